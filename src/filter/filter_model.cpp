/*
 * Evaluates filter conditions against table records and holds the list of them. After its values
 * change, each TFilter is prepared once: the values are upper-cased and parsed as numbers, days
 * and UTF-8 text, and two flags decide how a text column is compared. judge chooses the comparison
 * from the condition's fieldType and the column's stored type, and falls back to byte-wise text
 * comparison. TFilterList owns the conditions, the layout and the DateReading they share; a change
 * to the date order or the year prepares every condition again.
 */
#include "filter/filter_model.h"

#include <dbase/table.h>
#include <editors/date_mask.h>
#include <editors/text_lines.h>
#include <store/record_layout.h>

#include <QDate>
#include <algorithm>
#include <charconv>

namespace filter {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional fraction (at least one digit in all), then an
// optional exponent; the whole text.
bool isNumberSyntax(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    // Digits before and after the point are counted together, so ".5" and "5." pass but "." alone
    // fails.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponentDigits;
        // An "e" needs at least one exponent digit after it, so "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, such as a blank or a second point, rejects the text; parseNumber trims
    // blanks before calling.
    return i == s.size();
}

// Text as stored upper-cased and as UTF-8 bytes; stored bytes that are not
// UTF-8 are read as Windows-1252 first.
std::string upperUtf8(const std::string& bytes)
{
    // Pure ASCII is upper-cased byte by byte; only text with high bytes goes through decoding and
    // Qt's upper-casing.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) {
        std::string upper = bytes;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return upper;
    }
    return editors::decodeText(QByteArray::fromStdString(bytes)).toUpper().toStdString();
}

std::string upperUtf8(const QString& text) { return text.toUpper().toStdString(); }

QString textOf(const std::string& bytes)
{
    return editors::decodeText(QByteArray::fromStdString(bytes));
}

template <typename T>
bool test(std::uint8_t op, const T& x, const T& v1, const T& v2)
{
    // Between excludes both ends: with v1 = 1 and v2 = 5, x = 1 and x = 5 fail and x = 3 passes.
    // OneOf and unknown operators give false here, so callers must handle OneOf first.
    switch (op) {
    case Less: return x < v1;
    case LessOrEqual: return x <= v1;
    case Equal: return x == v1;
    case GreaterOrEqual: return x >= v1;
    case Greater: return x > v1;
    case Between: return v1 < x && x < v2;
    default: return false;
    }
}

template <typename T>
bool oneOf(const T& x, const std::vector<T>& list)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}

} // namespace

// Orders 0 to 2 give full date patterns; any other order, negative ones included, gives the
// year-only pattern.
QString datePatternForOrder(int order)
{
    switch (order) {
    case 0: return QStringLiteral("mm/dd/yyyy");
    case 1: return QStringLiteral("dd/mm/yyyy");
    case 2: return QStringLiteral("yyyy/mm/dd");
    default: return QStringLiteral("yyyy");
    }
}

// The match is exact and case-sensitive, so "MM/DD/YYYY" gives 3.
int dateOrderForPattern(const QString& pattern)
{
    for (int order = 0; order < 3; ++order)
        if (pattern == datePatternForOrder(order))
            return order;
    return 3;
}

std::optional<long double> parseNumber(std::string_view utf8)
{
    // Every comma is dropped wherever it stands, so "1,2,3" reads as 123 and "1,,0" as 10;
    // grouping is not checked.
    std::string text;
    text.reserve(utf8.size());
    for (const char c : utf8)
        if (c != ',')
            text.push_back(c);
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Only spaces and tabs are trimmed, and only after the commas are gone.
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    std::string_view number(text.data() + begin, end - begin);
    if (!isNumberSyntax(number))
        return std::nullopt;
    // from_chars takes no "+".
    const bool plus = number.front() == '+';
    // number is never empty here, because isNumberSyntax rejects text with no digits.
    if (plus)
        number.remove_prefix(1);
    long double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports an out-of-range value as an error, so overflow gives nothing; the pointer
    // check rejects text that was not fully consumed.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::optional<long double> parseNumber(const QString& text) { return parseNumber(text.toStdString()); }

std::optional<double> DateReading::toDay(const QString& text) const
{
    return editors::date_mask::toDay(text, pattern, currentYear);
}

// ---------------------------------------------------------------- TFilter

TFilter::TFilter(std::uint8_t position, std::uint8_t type)
    : fieldPosition(position), fieldType(type)
{
}

void TFilter::set(const QString& v1, const QString& v2, std::uint8_t type, std::uint8_t oper,
                  const QStringList& list, const DateReading& dates)
{
    // set marks the condition as holding values and prepares it at once, so judge never works from
    // the old prepared forms.
    empty = false;
    value1 = v1;
    value2 = v2;
    fieldType = type;
    op = oper;
    values = list;
    prepare(dates);
}

void TFilter::prepare(const DateReading& dates)
{
    // Upper-casing the stored values means the values kept in the condition and written to filter
    // files are upper-case too.
    value1 = value1.toUpper();
    value2 = value2.toUpper();
    numeric_ = false;
    date_ = false;
    const std::optional<long double> n1 = parseNumber(value1);
    const std::optional<long double> n2 = parseNumber(value2);
    const std::optional<double> d1 = dates.toDay(value1);
    const std::optional<double> d2 = dates.toDay(value2);
    // Ordering and equality operators need only value 1 to parse, and Between needs both ends. One
    // Of leaves both flags false, so on a text column it compares as text. A value that reads both
    // as a number and as a date counts as a number.
    if (op < Between) {
        numeric_ = n1.has_value();
        date_ = !numeric_ && d1.has_value();
    } else if (op == Between) {
        numeric_ = n1 && n2;
        date_ = !numeric_ && d1 && d2;
    }
    // Values that do not parse count as 0 where a number or date is needed.
    number1_ = n1.value_or(0);
    number2_ = n2.value_or(0);
    day1_ = d1.value_or(0);
    day2_ = d2.value_or(0);
    text1_ = upperUtf8(value1);
    text2_ = upperUtf8(value2);
    listNumbers_.clear();
    listDays_.clear();
    listTexts_.clear();
    // The three list vectors stay index-aligned with values, one entry for each typed value.
    for (const QString& value : values) {
        listNumbers_.push_back(parseNumber(value).value_or(0));
        listDays_.push_back(dates.toDay(value).value_or(0));
        listTexts_.push_back(upperUtf8(value));
    }
}

bool TFilter::sameAs(const TFilter& other) const
{
    return fieldPosition == other.fieldPosition && fieldType == other.fieldType && empty == other.empty
        && op == other.op && value1 == other.value1 && value2 == other.value2 && values == other.values;
}

bool TFilter::judge(const dbase::Table& record, const DateReading& dates) const
{
    // A position past the record's fields passes the record instead of failing it.
    if (empty || fieldPosition >= record.fieldCount())
        return true;
    const dbase::FieldDef& field = record.field(fieldPosition);
    if (field.isMemoLike())
        return true;
    // A Numeric or Float column gives its number directly; any other column has its text parsed,
    // and text that does not parse counts as 0.
    const bool numberColumn = field.type == dbase::FieldType::Numeric || field.type == dbase::FieldType::Float;
    switch (fieldType) {
    case TextField: return judgeText(record.asString(fieldPosition), dates);
    case IntegerField:
    case FloatField:
    case CurrencyField:
    case BcdField:
        return judgeNumber(numberColumn ? (long double)record.asNumber(fieldPosition)
                                        : parseNumber(record.asString(fieldPosition)).value_or(0));
    // A Date column gives its day directly; any other column has its text read with the date
    // pattern, and unreadable text counts as day 0.
    case DateField:
        return judgeDay(field.type == dbase::FieldType::Date
                            ? record.asDate(fieldPosition)
                            : dates.toDay(textOf(record.asString(fieldPosition))).value_or(0));
    // Any other fieldType, including 0 from fieldTypeOf, never excludes a record.
    default: return true;
    }
}

bool TFilter::judgeText(const std::string& fieldText, const DateReading& dates) const
{
    // A number or date comparison is used only when the field text itself parses. Otherwise the
    // condition falls back to text: "N/A" tested with Less against "10" fails, because byte 'N'
    // sorts after '1'.
    if (numeric_) {
        if (const std::optional<long double> x = parseNumber(fieldText))
            return test(op, *x, number1_, number2_);
    } else if (date_) {
        if (const std::optional<double> x = dates.toDay(textOf(fieldText)))
            return test(op, *x, day1_, day2_);
    }
    return judgeBytes(upperUtf8(fieldText));
}

bool TFilter::judgeBytes(const std::string& upperText) const
{
    if (op == OneOf)
        return oneOf(upperText, listTexts_);
    // The comparison is byte-wise on UTF-8, so "10" < "9" holds, and non-ASCII letters sort by
    // their encoded bytes.
    return test(op, upperText, text1_, text2_);
}

bool TFilter::judgeNumber(long double x) const
{
    // Entries match by exact equality with the prepared list, so the entries "1.0" and "1" both
    // match a field holding 1, and an entry that did not parse became 0 and matches a field
    // reading 0.
    if (op == OneOf)
        return oneOf(x, listNumbers_);
    return test(op, x, number1_, number2_);
}

bool TFilter::judgeDay(double x) const
{
    if (op == OneOf)
        return oneOf(x, listDays_);
    return test(op, x, day1_, day2_);
}

// ---------------------------------------------------------------- TFilterList

TFilterList::TFilterList()
{
    // dates_ starts with the pattern of order 0, which matches dateOrder_'s default, and with the
    // current calendar year.
    dates_.pattern = datePatternForOrder(dateOrder_);
    dates_.currentYear = QDate::currentDate().year();
}

bool TFilterList::hasValues() const
{
    return std::any_of(conditions_.begin(), conditions_.end(), [](const TFilter& c) { return !c.empty; });
}

int TFilterList::indexOfField(int fieldPosition) const
{
    for (std::size_t i = 0; i < conditions_.size(); ++i)
        if (conditions_[i].fieldPosition == fieldPosition)
            return int(i);
    return -1;
}

int TFilterList::addField(int fieldPosition)
{
    // The new condition is empty, so it passes every record until setCondition gives it values.
    conditions_.emplace_back(std::uint8_t(fieldPosition), fieldTypeOf(fieldPosition));
    conditions_.back().prepare(dates_);
    return count() - 1;
}

void TFilterList::remove(int index)
{
    // An index out of range is ignored without a report.
    if (index >= 0 && index < count())
        conditions_.erase(conditions_.begin() + index);
}

void TFilterList::setCondition(int index, const QString& v1, const QString& v2, std::uint8_t type, std::uint8_t op,
                               const QStringList& list)
{
    if (index >= 0 && index < count())
        conditions_[std::size_t(index)].set(v1, v2, type, op, list, dates_);
}

void TFilterList::replace(std::vector<TFilter> conditions)
{
    conditions_ = std::move(conditions);
    prepareAll();
}

std::uint8_t TFilterList::fieldTypeOf(int fieldPosition) const
{
    // A position outside the layout gets kind 0, which judge never tests.
    if (fieldPosition < 0 || fieldPosition >= int(layout_.size()))
        return 0;
    switch (layout_[std::size_t(fieldPosition)].type) {
    case dbase::FieldType::Character: return TextField;
    case dbase::FieldType::Date: return DateField;
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float: return FloatField;
    default: return 0;
    }
}

bool TFilterList::isFilterableColumn(int fieldPosition) const
{
    // Columns below store::FirstDataField are excluded whatever their type.
    return fieldPosition >= store::FirstDataField && fieldPosition < int(layout_.size())
        && !layout_[std::size_t(fieldPosition)].isMemoLike();
}

void TFilterList::setDateOrder(int order)
{
    dateOrder_ = order;
    dates_.pattern = datePatternForOrder(order);
    // A new pattern changes the day every date value parses to, so every condition is prepared
    // again; setCurrentYear does the same for the year.
    prepareAll();
}

void TFilterList::setCurrentYear(int year)
{
    dates_.currentYear = year;
    prepareAll();
}

void TFilterList::prepareAll()
{
    for (TFilter& condition : conditions_)
        condition.prepare(dates_);
}

bool TFilterList::passes(const dbase::Table& record) const
{
    // An empty list passes every record, and an empty condition passes through judge.
    return std::all_of(conditions_.begin(), conditions_.end(),
                       [&](const TFilter& condition) { return condition.judge(record, dates_); });
}

std::optional<char> TFilterList::markFor(const dbase::Table& record) const
{
    // With no conditions, every posted record is marked as passing, even while evaluation is off.
    if (conditions_.empty())
        return PassingMark;
    if (!evaluationOn_)
        return std::nullopt;
    return passes(record) ? PassingMark : FailingMark;
}

} // namespace filter
