/*
 * Tests a record field against a search text that setText prepares once: upper-cased, kept as
 * UTF-8 bytes, read as a number, and read as a day for each date column. matches dispatches on the
 * field type. Character and memo fields go through find, which searches folded bytes when the
 * stored text is valid UTF-8 and decodes it otherwise. Memo matches report their place in UTF-16
 * units, with CR LF counted as one break. Until setText is called the text is empty and no field
 * matches.
 */
#include "search/field_search.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <editors/date_mask.h>
#include <editors/text_lines.h>
#include <filter/filter_model.h>
#include <platform/log.h>
#include <store/record_layout.h>

#include <QByteArrayView>
#include <cmath>
#include <cstring>

namespace search {

namespace {

constexpr char toUpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// UTF-16 units of valid UTF-8 bytes: one per character, two for those
// beyond the basic plane (lead bytes from 0xF0).
qsizetype utf16Units(std::string_view utf8)
{
    // Continuation bytes (10xxxxxx) add nothing. For example "aé" plus a four-byte emoji is 1+2+4
    // bytes and gives 1+1+2 = 4 units.
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

template <typename Text>
qsizetype crLfPairs(const Text& text, qsizetype end)
{
    qsizetype pairs = 0;
    // Counts CR LF pairs that end before end, each of which the editor holds as one break. For
    // "A\r\nB" with a match at 3, there is 1 pair, so the offset becomes 2.
    for (qsizetype i = 1; i < end; ++i)
        if (text[i] == '\n' && text[i - 1] == '\r')
            ++pairs;
    return pairs;
}

std::string_view withoutTrailingBlanks(std::string_view raw)
{
    // Drops the padding of character fields, so a search text ending in a space cannot match the
    // trailing blanks.
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0'))
        raw.remove_suffix(1);
    return raw;
}

} // namespace

QString upperAscii(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

void upperAsciiInPlace(std::string& bytes)
{
    for (char& c : bytes)
        c = toUpperAscii(c);
}

std::optional<double> searchNumber(const QString& text)
{
    // A comma refuses the text outright, so "1,000" is not a number in any locale.
    if (text.contains(u','))
        return std::nullopt;
    const std::optional<long double> number = filter::parseNumber(text);
    // A value beyond a double, such as 1e400, becomes infinite when narrowed and is refused.
    if (!number || !std::isfinite(double(*number)))
        return std::nullopt;
    return double(*number);
}

FieldSearch::FieldSearch(dbase::Schema fields, std::map<int, QString> datePatterns, int currentYear)
    : fields_(std::move(fields)), datePatterns_(std::move(datePatterns)), currentYear_(currentYear)
{
}

void FieldSearch::setText(const QString& text)
{
    text_ = upperAscii(text);
    // The UTF-8 bytes serve find's byte search of valid UTF-8 fields.
    utf8_ = text_.toStdString();
    number_ = searchNumber(text_);
    days_.clear();
    // Each date column gets its own day, parsed in that column's pattern. A text that is no date
    // there stores an empty optional, which matches nothing.
    for (int column = store::FirstDataField; column <= lastColumn(); ++column) {
        if (fields_[std::size_t(column)].type != dbase::FieldType::Date)
            continue;
        const auto pattern = datePatterns_.find(column);
        days_[column] = editors::date_mask::toDay(
            text_, pattern == datePatterns_.end() ? editors::date_mask::defaultPattern() : pattern->second,
            currentYear_);
    }
}

bool FieldSearch::isSearchable(int column) const
{
    return column >= store::FirstDataField && column <= lastColumn()
        && fields_[std::size_t(column)].type != dbase::FieldType::Binary;
}

std::optional<qsizetype> FieldSearch::find(std::string_view stored, bool lineBreaks) const
{
    // Returns early for an empty search text, and when the stored bytes are fewer than the search
    // text's UTF-8 bytes.
    if (utf8_.empty() || stored.size() < utf8_.size())
        return std::nullopt;
    if (QByteArrayView(stored.data(), qsizetype(stored.size())).isValidUtf8()) {
        // UTF-8 finds characters as bytes: no character can start inside
        // another, and folding a..z keeps every other byte.
        folded_.assign(stored);
        upperAsciiInPlace(folded_);
        // memmem returns the first occurrence, so a field holding the text twice reports the
        // earlier place.
        const void* at = memmem(folded_.data(), folded_.size(), utf8_.data(), utf8_.size());
        if (!at)
            return std::nullopt;
        const auto bytes = qsizetype(static_cast<const char*>(at) - folded_.data());
        // Converts the byte offset into UTF-16 units of the prefix before the match.
        const qsizetype units = utf16Units(std::string_view(folded_).substr(0, std::size_t(bytes)));
        return lineBreaks ? units - crLfPairs(folded_, bytes) : units;
    }
    // Text of the Windows-1252 days (or marked as UTF-16): read as the pane
    // reads it.
    const QString text = upperAscii(editors::decodeText(QByteArray::fromRawData(stored.data(), qsizetype(stored.size()))));
    const qsizetype at = text.indexOf(text_);
    if (at < 0)
        return std::nullopt;
    return lineBreaks ? at - crLfPairs(text, at) : at;
}

bool FieldSearch::memoMatches(const dbase::Table& record, int column, MemoMatch* memo) const
{
    if (skipMemos_ || record.isNull(column))
        return false;
    std::string stored;
    try {
        stored = record.blob(column);
    } catch (const dbase::DamagedFile& error) {
        platform::logError(QStringLiteral("Find skipped field %1 of record %2: %3")
                               .arg(QString::fromStdString(fields_[std::size_t(column)].name))
                               .arg(record.recNo())
                               .arg(QString::fromUtf8(error.what())));
        return false;
    }
    // Only memos translate CR LF, because their offset is used to select the match in the editor.
    const std::optional<qsizetype> at = find(stored, true);
    if (!at)
        return false;
    if (memo)
        *memo = {int(*at), int(text_.size())};
    return true;
}

bool FieldSearch::matches(const dbase::Table& record, int column, MemoMatch* memo) const
{
    if (column < store::FirstDataField || column > lastColumn() || text_.isEmpty())
        return false;
    switch (fields_[std::size_t(column)].type) {
    case dbase::FieldType::Character:
        return find(withoutTrailingBlanks(record.raw(column)), false).has_value();
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float:
        // A number match needs exact equality with the parsed value. Empty numeric fields and
        // non-numeric search texts never match.
        return number_ && !record.isNull(column) && record.asNumber(column) == *number_;
    case dbase::FieldType::Date: {
        const auto day = days_.find(column);
        // A date column that setText did not parse, or whose text was no date there, never
        // matches.
        return day != days_.end() && day->second && record.asDate(column) == *day->second;
    }
    case dbase::FieldType::Memo:
        return memoMatches(record, column, memo);
    default:
        return false; // pictures, logical fields
    }
}

bool FieldSearch::recordMatches(const dbase::Table& record) const
{
    // Stops at the first matching column. No MemoMatch is passed, so memo positions are not
    // recorded.
    for (int column = store::FirstDataField; column <= lastColumn(); ++column)
        if (matches(record, column))
            return true;
    return false;
}

} // namespace search
