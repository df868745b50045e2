/*
 * Parses a bracketed set literal into inclusive code-point ranges and tests or filters text
 * against them; an empty range list, from "[]" or from only reversed ranges, allows every
 * character.
 */
#include "filter/valid_chars.h"

#include <QList>
#include <algorithm>

namespace filter {

std::optional<CharSet> CharSet::parse(const QString& literal)
{
    // Works on UCS-4 code points, so a character outside the BMP is one element, not a surrogate
    // pair.
    const QList<uint> chars = literal.toUcs4();
    if (chars.size() < 2 || chars.front() != u'[' || chars.back() != u']')
        return std::nullopt;
    CharSet set;
    if (chars.size() == 2)
        return set;
    std::optional<char32_t> first;
    std::optional<char32_t> last;
    bool range = false;
    // The element being read takes c: its first character, or the end of
    // its range after "..".
    const auto take = [&](char32_t c) {
        std::optional<char32_t>& slot = range ? last : first;
        if (slot)
            return false; // two characters in one place: "[ab]"
        slot = c;
        return true;
    };
    for (qsizetype i = 1; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == u'\'') {
            // A quoted character, then its closing quote.
            if (i + 2 >= chars.size() || chars[i + 2] != u'\'' || !take(chars[i + 1]))
                return std::nullopt;
            i += 2;
        } else if (c == u'.') {
            // ".." between the ends of a range.
            if (!first || last || i + 1 >= chars.size() || chars[i + 1] != u'.' || range)
                return std::nullopt;
            range = true;
            ++i;
        } else if (c == u',' || c == u']') {
            // Rejects an empty element such as "[a,]" or "[,a]", and an open range "[a..]".
            if (!first || (range && !last))
                return std::nullopt;
            const char32_t high = range ? *last : *first;
            // A reversed range such as "z..a" is dropped, but the literal stays valid.
            if (*first <= high)
                set.ranges_.emplace_back(*first, high);
            first.reset();
            last.reset();
            range = false;
            // Text after the first "]" fails: "[a]b]".
            if (c == u']' && i != chars.size() - 1)
                return std::nullopt;
        } else if (!take(c)) {
            return std::nullopt;
        }
    }
    return set;
}

bool CharSet::allows(char32_t c) const
{
    if (ranges_.empty())
        return true;
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [c](const Range& r) { return r.first <= c && c <= r.second; });
}

QString CharSet::filtered(const QString& text) const
{
    if (ranges_.empty())
        return text;
    QList<uint> kept;
    for (const uint c : text.toUcs4())
        if (allows(char32_t(c)))
            kept.append(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

} // namespace filter
