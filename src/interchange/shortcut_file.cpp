/*
 * Reads and writes Internet shortcut text. It splits bytes into lines and finds the address by a
 * case-insensitive search for "URL=". It turns titles into file names by blanking forbidden bytes
 * and cutting at a UTF-8 boundary. Case folding is ASCII only.
 */
#include "interchange/shortcut_file.h"

#include <shell/stored_text.h>

#include <algorithm>
#include <vector>

namespace interchange {
namespace {

// The longest name the export makes, in bytes: room for " (99999)" and
// the extension within the file system's 255.
constexpr std::size_t MaxBaseNameBytes = 200;

// Only A to Z are folded, so bytes of non-ASCII text compare exactly as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

std::size_t findNoCase(std::string_view text, std::string_view what)
{
    // Every start position is tried in turn, so the cost is text length times key length; an empty
    // key matches at 0.
    for (std::size_t at = 0; at + what.size() <= text.size(); ++at) {
        if (startsWithNoCase(text.substr(at), what))
            return at;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> linesOf(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        // A line ends at CR, LF or CR LF. A lone CR or LF is one break, so "a\r\rb" gives "a", "",
        // "b".
        const std::size_t end = bytes.find_first_of("\r\n");
        lines.push_back(bytes.substr(0, end));
        // Bytes that end in a line break give no empty last line, because the loop stops when
        // nothing remains.
        if (end == std::string_view::npos)
            break;
        const std::size_t next = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2 : end + 1;
        bytes.remove_prefix(next);
    }
    return lines;
}

std::string_view trimmedStart(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

std::string addressOf(std::string_view rest)
{
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
    return shell::utf8FromStored(rest);
}

} // namespace

std::optional<std::string> shortcutAddress(std::string_view bytes)
{
    constexpr std::string_view key = "URL=";
    const std::vector<std::string_view> lines = linesOf(bytes);
    // The second line is searched anywhere and needs no section header, so "xyzurl=a" there gives
    // "a".
    if (lines.size() >= 2) {
        if (const std::size_t at = findNoCase(lines[1], key); at != std::string_view::npos)
            return addressOf(lines[1].substr(at + key.size()));
    }
    bool inSection = false;
    for (const std::string_view line : lines) {
        const std::string_view text = trimmedStart(line);
        // Any bracketed line starts a section. Only [InternetShortcut] turns the search on, and
        // any later header turns it off again.
        if (text.starts_with('[')) {
            inSection = startsWithNoCase(text, "[InternetShortcut]");
            continue;
        }
        // Here URL= must open the line after leading blanks, unlike the second-line rule.
        if (inSection && startsWithNoCase(text, key))
            return addressOf(text.substr(key.size()));
    }
    return std::nullopt;
}

std::string shortcutTitle(std::string_view fileName)
{
    // rfind removes only the last extension; a name without a dot is kept whole.
    const std::size_t dot = fileName.rfind('.');
    return std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
}

std::string favoritesName(std::string_view text)
{
    std::string name(text);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast keeps bytes of 128 and up, which make up UTF-8 sequences, out of the below-32
        // test, since a plain char may be negative.
        if (byte < 32 || std::string_view("\"*./:<>?\\|").find(c) != std::string_view::npos)
            c = ' ';
    }
    // Blanks are kept, not trimmed; only a name made entirely of blanks becomes empty.
    if (name.find_first_not_of(' ') == std::string::npos)
        return {};
    return name;
}

std::string shortcutBaseName(std::string_view title)
{
    std::string name = favoritesName(shell::utf8FromStored(title));
    if (name.empty())
        return UntitledName;
    if (name.size() > MaxBaseNameBytes) {
        std::size_t cut = MaxBaseNameBytes;
        // Steps back while name[cut] is a UTF-8 continuation byte (10xxxxxx), so no sequence is
        // split. For example, a two-byte character at 199 and 200 is cut at 199, dropping the
        // whole character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string shortcutContents(std::string_view address)
{
    const std::string text = shell::utf8FromStored(address);
    // Only the address's first line is written. find_first_of gives npos when there is no line
    // end, and substr then keeps all of it.
    const std::string_view line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    std::string contents = "[InternetShortcut]\r\nURL=";
    contents += line;
    contents += "\r\n";
    return contents;
}

} // namespace interchange
