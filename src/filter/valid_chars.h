#pragma once
// The characters a filter value editor takes, written as a set literal:
// "[" + elements separated by "," + "]", an element being a character, a
// quoted character ('x', also ',' ']' '.' and '\'') or a range "a..z".
// "[]" allows every character. Any Unicode character may appear.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace filter {

class CharSet {
public:
    // Ranges of code points, both ends included.
    using Range = std::pair<char32_t, char32_t>;

    // The set the literal describes; nothing when it is malformed. "[]"
    // is the empty set. A reversed range adds nothing.
    static std::optional<CharSet> parse(const QString& literal);

    // No characters at all: every character is allowed.
    bool allowsAll() const { return ranges_.empty(); }
    bool allows(char32_t c) const;
    // The text without the characters the set does not allow.
    QString filtered(const QString& text) const;

    const std::vector<Range>& ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;
};

} // namespace filter
