#pragma once
// Byte-length limits on UTF-8 text.

#include <cstddef>
#include <string_view>

namespace dbase {

// The longest prefix of text that is at most maxBytes long and does not end
// inside a UTF-8 sequence.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

// text without trailing spaces.
std::string_view trimRight(std::string_view text);

} // namespace dbase
