#pragma once
// The delimited text layout records are exported to and imported from: no
// header line, one record per line ending in CR LF, the chosen fields in
// their order, each between two delimiters when a delimiter is set, a
// separator between two fields, a memo's text between two memo markers.

#include <cstddef>

namespace interchange {

// Opens and closes the text of a memo field (ETX).
inline constexpr char MemoMarker = 3;
inline constexpr char LineEnd[] = "\r\n";
// A value that is not a memo is cut to this many bytes (at a character
// boundary), then to its column's width.
inline constexpr std::size_t MaxValueBytes = 255;
// A memo still open after this many bytes ends the import: its closing
// marker is missing and the rest of the file would be swallowed.
inline constexpr std::size_t MaxMemoBytes = std::size_t(16) << 20;

struct TextFormat {
    char separator = '\t';
    char delimiter = 0; // 0: values stand without delimiters

    // A separator is set and the delimiter differs from it; neither is a
    // line end or the memo marker.
    bool usable() const
    {
        const auto fits = [](char c) { return c != '\r' && c != '\n' && c != MemoMarker; };
        return separator != 0 && separator != delimiter && fits(separator) && (delimiter == 0 || fits(delimiter));
    }
};

} // namespace interchange
