#include "editors/lookup_entries.h"

#include <algorithm>
#include <string>
#include <vector>

namespace editors {

namespace {

// UTF-16 units in code point order: the surrogates, which stand for code
// points above U+FFFF, go after U+E000..U+FFFF.
char16_t codePointUnit(char16_t u)
{
    if (u < 0xD800)
        return u;
    return u >= 0xE000 ? char16_t(u - 0x800) : char16_t(u + 0x2000);
}

char16_t keyUnit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : codePointUnit(u);
}

// <0, 0, >0 for a's key against b's key.
int compareKeys(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = keyUnit(a.at(i));
        const char16_t y = keyUnit(b.at(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareExact(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = codePointUnit(a.at(i).unicode());
        const char16_t y = codePointUnit(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool keyStartsWith(const QString& text, const QString& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (keyUnit(text.at(i)) != keyUnit(prefix.at(i)))
            return false;
    return true;
}

} // namespace

bool lookupLess(const QString& a, const QString& b)
{
    const int byKey = compareKeys(a, b);
    return byKey != 0 ? byKey < 0 : compareExact(a, b) < 0;
}

void LookupEntries::assign(QStringList texts)
{
    // One sort key per text, worked out once: its key, a zero byte, then
    // the text itself, in UTF-8, whose byte order is the code point order.
    // The key's bytes are the text's with a to z in upper case.
    std::vector<std::pair<std::string, qsizetype>> keyed;
    keyed.reserve(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QByteArray utf8 = texts.at(i).toUtf8();
        std::string sortKey;
        sortKey.reserve(std::size_t(utf8.size()) * 2 + 1);
        for (const char c : utf8)
            sortKey.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
        sortKey.push_back('\0');
        sortKey.append(utf8.constData(), std::size_t(utf8.size()));
        keyed.emplace_back(std::move(sortKey), i);
    }
    std::sort(keyed.begin(), keyed.end());
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const auto& [sortKey, index] : keyed)
        if (sorted.isEmpty() || sorted.constLast() != texts.at(index))
            sorted.append(texts.at(index));
    items_ = std::move(sorted);
}

int LookupEntries::insert(const QString& text)
{
    const auto at = std::lower_bound(items_.begin(), items_.end(), text, lookupLess);
    const int position = int(at - items_.begin());
    if (at == items_.end() || *at != text)
        items_.insert(position, text);
    return position;
}

bool LookupEntries::containsIgnoringCase(const QString& text) const
{
    return std::any_of(items_.begin(), items_.end(),
                       [&text](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
}

int LookupEntries::firstStartingWith(const QString& prefix) const
{
    // Every entry that starts with the prefix has a key that starts with
    // the prefix's key, and those form one run in list order.
    auto it = std::lower_bound(items_.begin(), items_.end(), prefix,
                               [](const QString& item, const QString& p) { return compareKeys(item, p) < 0; });
    for (; it != items_.end() && keyStartsWith(*it, prefix); ++it)
        if (it->startsWith(prefix))
            return int(it - items_.begin());
    return -1;
}

} // namespace editors
