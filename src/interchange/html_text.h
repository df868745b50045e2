#pragma once
// Text inside HTML files the way browsers read and write it: character
// references decoded on the way in, the four markup characters escaped on
// the way out. Both sides are UTF-8; bytes that are not valid UTF-8 read
// as Windows-1252.

#include <string>
#include <string_view>

namespace interchange {

// The text with its character references decoded: the named ones of HTML 4
// (and &apos;) and numeric ones ("&#233;", "&#xE9;"). A reference without
// its ";" or of an unknown name stays as written; a number that is no
// character (0, a surrogate, beyond U+10FFFF) reads as U+FFFD.
std::string decodeHtmlText(std::string_view bytes);

// Appends the stored text with "&", "<", ">" and '"' escaped.
void appendEscapedHtml(std::string& out, std::string_view stored);

} // namespace interchange
