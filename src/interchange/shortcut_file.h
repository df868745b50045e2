#pragma once
// Internet shortcut files (".URL"), the sites of a Favorites folder: the
// address one holds, the title its name gives, and the names and contents
// the export writes.

#include <optional>
#include <string>
#include <string_view>

namespace interchange {

// What is read of a file at most: a shortcut is a few lines.
inline constexpr std::size_t ShortcutReadBytes = 64 * 1024;
inline constexpr const char* ShortcutExtension = ".URL";
inline constexpr const char* UntitledName = "untitled";

// The address of a shortcut: the rest of the second line after "URL=" (in
// any case, anywhere in the line), else the first line of the
// [InternetShortcut] section that begins with "URL=" (as Windows writes
// shortcuts today); trailing blanks cut. Nothing for any other file.
std::optional<std::string> shortcutAddress(std::string_view bytes);

// The title a shortcut's file name gives: the name without its extension
// ("news.example.com.URL" is "news.example.com").
std::string shortcutTitle(std::string_view fileName);

// A title or category made a file or folder name: every character below
// 32 and each of  " * . / : < > ? \ |  becomes a blank; "" when only
// blanks are left.
std::string favoritesName(std::string_view text);

// The shortcut file's name for a title ("untitled" for a blank one),
// without its extension.
std::string shortcutBaseName(std::string_view title);

// "[InternetShortcut]" CR LF "URL=" address CR LF; an address is cut at a
// line end it holds.
std::string shortcutContents(std::string_view address);

} // namespace interchange
