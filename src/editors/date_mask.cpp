/*
 * Holds the date field's rules that need no window. It maps patterns to menu codes and normalises
 * outside patterns. It fills typed masks and converts between mask text and a day number through
 * dbase's civil-date functions. It moves the caret through the mask and steps a shown day by month
 * or year. Patterns come in as parameters, so the functions share no state and can be called in
 * any order. The one condition is that a text must be run through completed before toDay;
 * typedToDay does this itself.
 */
#include "editors/date_mask.h"

#include "dbase/date.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace editors::date_mask {

namespace {

// The index of each pattern is its menu code: patternForCode and codeForPattern depend on this
// order, and element 0 is the default pattern.
const std::array<QString, 4> MenuPatterns = {
    QStringLiteral("mm/dd/yyyy"),
    QStringLiteral("dd/mm/yyyy"),
    QStringLiteral("yyyy/mm/dd"),
    QStringLiteral("yyyy"),
};

// Kept in the same order as the first three menu patterns, because codeForPattern compares the two
// arrays index by index.
const std::array<QString, 3> ShortYearPatterns = {
    QStringLiteral("mm/dd/yy"),
    QStringLiteral("dd/mm/yy"),
    QStringLiteral("yy/mm/dd"),
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Day numbers may carry a fraction; floor sends every moment of a day to that day's date, and for
// negative numbers floor rather than truncation keeps -0.5 on day -1.
dbase::CivilDate civilOf(double day)
{
    return dbase::civilFromDays(static_cast<std::int64_t>(std::floor(day)));
}

// Reads one group of 1 to 4 digits at pos, moving pos past it.
std::optional<int> readNumber(const QString& text, qsizetype& pos)
{
    int value = 0;
    const qsizetype start = pos;
    // At most four digits are read, so the value stays at or below 9999; in "12345" the read stops
    // before "5", and toDay then rejects the text because a separator or the end must follow.
    while (pos < text.size() && isAsciiDigit(text[pos]) && pos - start < 4)
        value = value * 10 + (text[pos++].unicode() - u'0');
    if (pos == start)
        return std::nullopt;
    return value;
}

} // namespace

QString defaultPattern()
{
    return MenuPatterns[0];
}

QString patternForCode(int code)
{
    // An out-of-range code, negative or above 3, gives the default pattern rather than failing.
    return code >= 0 && code < static_cast<int>(MenuPatterns.size()) ? MenuPatterns[code] : defaultPattern();
}

int codeForPattern(const QString& pattern)
{
    // Only codes 0 to 2 have a day, month and year order with a short-year form; "yyyy" and every
    // unknown pattern fall through to 3.
    for (int code = 0; code < 3; ++code) {
        if (pattern == MenuPatterns[code] || pattern == ShortYearPatterns[code])
            return code;
    }
    return 3;
}

QString normalizePattern(const QString& pattern)
{
    // The pattern is cut to 10 characters, the length of the longest known pattern, before its
    // characters are rewritten.
    QString normal = pattern.left(10);
    for (QChar& c : normal)
        c = isAsciiLetter(c) ? c.toLower() : Separator;
    // The second doubling depends on the first: "d.M.yyyy" gives "d/m/yyyy", then "dd/m/yyyy",
    // then "dd/mm/yyyy". The 'y' test leaves year-first patterns alone, since there index 4 is the
    // separator after "yyyy".
    if (normal.size() > 1 && normal[1] == Separator)
        normal.insert(0, normal[0]);
    if (normal.size() > 4 && normal[4] == Separator && normal[3] != u'y')
        normal.insert(3, normal[3]);
    return normal;
}

bool isKnownPattern(const QString& pattern)
{
    for (const QString& known : MenuPatterns) {
        if (pattern == known)
            return true;
    }
    for (const QString& known : ShortYearPatterns) {
        if (pattern == known)
            return true;
    }
    return false;
}

QString patternFrom(const QString& pattern)
{
    const QString normal = normalizePattern(pattern);
    // Anything not known after normalising falls back to "mm/dd/yyyy".
    return isKnownPattern(normal) ? normal : defaultPattern();
}

QString blankMask(const QString& pattern)
{
    QString mask = pattern;
    for (QChar& c : mask)
        c = isAsciiLetter(c) ? Placeholder : Separator;
    return mask;
}

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != Placeholder && c != Separator)
            return false;
    }
    return true;
}

QString completed(const QString& text)
{
    // A blank mask is returned untouched, so an empty field stays empty instead of turning into
    // zeros.
    if (isBlank(text))
        return text;
    QString result;
    const QStringList groups = text.split(Separator);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            result += Separator;
        QString group = groups[g];
        // A group with no digit at all stays as it is, so that a part never
        // typed (the year) stays missing however often the text is checked.
        if (std::any_of(group.cbegin(), group.cend(), isAsciiDigit)) {
            for (QChar& c : group) {
                if (c != Placeholder)
                    break;
                // Only the placeholders before the first non-placeholder change, so "_5" becomes
                // "05" but "5_" keeps its placeholder.
                c = u'0';
            }
        }
        result += group;
    }
    return result;
}

std::optional<double> toDay(const QString& text, const QString& pattern, int currentYear)
{
    // A year-only text gets "01/01/" in front, so "2024" is read as "01/01/2024" in day-first
    // order, which gives January 1.
    const bool yearOnly = pattern == QLatin1String("yyyy");
    const QString source = yearOnly ? QStringLiteral("01/01/") + text : text;
    std::array<int, 3> numbers{};
    qsizetype pos = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            // The three numbers must be split by exactly one separator each; "12-31-1998" fails
            // here.
            if (pos >= source.size() || source[pos] != Separator)
                return std::nullopt;
            ++pos;
        }
        const std::optional<int> number = readNumber(source, pos);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    // Any character left after the third number makes the text invalid, for example "12/31/1998x".
    if (pos != source.size())
        return std::nullopt;

    dbase::CivilDate date;
    // The first letter of the pattern picks the order; an empty pattern and any pattern starting
    // with 'm' are read month first.
    const QChar order = yearOnly ? u'd' : pattern.isEmpty() ? u'm' : pattern[0];
    if (order == u'd')
        date = {numbers[2], numbers[1], numbers[0]};
    else if (order == u'y')
        date = {numbers[0], numbers[1], numbers[2]};
    else
        date = {numbers[2], numbers[0], numbers[1]};
    // The test is on the number read, so with currentYear 2024 both "98" and a typed "0098" give
    // 98 + 2000 = 2098.
    if (date.year < 100)
        date.year += currentYear / 100 * 100;
    // Dates that do not exist, such as 02/30/2023, are rejected here.
    if (!dbase::isValidCivil(date))
        return std::nullopt;
    return static_cast<double>(dbase::daysFromCivil(date));
}

std::optional<double> typedToDay(const QString& text, const QString& pattern, int currentYear)
{
    bool digitInGroup = false;
    // The appended separator closes the last group, so each group, the last included, must hold a
    // digit; "12//1998" fails as well as "12/31/____".
    for (const QChar c : text + Separator) {
        if (c == Separator) {
            if (!digitInGroup)
                return std::nullopt;
            digitInGroup = false;
        } else if (isAsciiDigit(c)) {
            digitInGroup = true;
        }
    }
    return toDay(completed(text), pattern, currentYear);
}

QString fromDay(double day, const QString& pattern)
{
    const dbase::CivilDate date = civilOf(day);
    QString text;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar letter = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == letter)
            ++run;
        // Letters are read in runs: a run of four or more 'y' gives the full year, a shorter one
        // gives the year modulo 100. Month and day always take two digits, even from a single
        // letter.
        if (letter == u'y' && run >= 4)
            text += QStringLiteral("%1").arg(date.year, 4, 10, QLatin1Char('0'));
        else if (letter == u'y')
            text += QStringLiteral("%1").arg(date.year % 100, 2, 10, QLatin1Char('0'));
        else if (letter == u'm')
            text += QStringLiteral("%1").arg(date.month, 2, 10, QLatin1Char('0'));
        else if (letter == u'd')
            text += QStringLiteral("%1").arg(date.day, 2, 10, QLatin1Char('0'));
        else
            text += QString(run, Separator);
        i += run;
    }
    // The result is cut to 10 characters, the length of the longest known pattern.
    return text.left(10);
}

MaskEdit typeDigit(MaskEdit edit, QChar digit)
{
    const int length = static_cast<int>(edit.text.size());
    // A caret in front of a separator never overwrites it.
    if (edit.caret < length && edit.text[edit.caret] == Separator)
        ++edit.caret;
    // With the caret at the end the edit comes back unchanged, so extra digits are dropped.
    if (edit.caret >= length)
        return edit;
    edit.text[edit.caret++] = digit;
    if (edit.caret < length && edit.text[edit.caret] == Separator)
        ++edit.caret;
    return edit;
}

MaskEdit backspace(MaskEdit edit)
{
    if (edit.caret <= 0)
        return edit;
    // Trace on "12/__" with caret 3: the separator at index 2 is skipped, index 1 becomes a
    // placeholder, and the caret ends at 1, giving "1_/__".
    if (edit.text[edit.caret - 1] == Separator)
        --edit.caret;
    // A second check is needed because skipping a separator at index 0 can bring the caret to 0.
    if (edit.caret <= 0)
        return edit;
    edit.text[--edit.caret] = Placeholder;
    return edit;
}

MaskEdit clearRightOfCaret(MaskEdit edit)
{
    // The bounds check makes a caret at the end, or out of range, a no-op.
    if (edit.caret >= 0 && edit.caret < edit.text.size() && edit.text[edit.caret] != Separator)
        edit.text[edit.caret] = Placeholder;
    return edit;
}

int caretLeft(const QString& text, int caret)
{
    if (caret > 0)
        --caret;
    // Trace on "__/__" from caret 3: the caret goes to 2, where the separator sits, and then to 1.
    if (caret > 0 && caret < text.size() && text[caret] == Separator)
        --caret;
    return caret;
}

int caretRight(const QString& text, int caret)
{
    if (caret < text.size())
        ++caret;
    // Trace on "__/__" from caret 1: the caret goes to 2, which is in front of the separator, so
    // it moves on to 3.
    if (caret < text.size() && text[caret] == Separator)
        ++caret;
    return caret;
}

int caretAfterClick(const QString& text, int caret)
{
    // A click that puts the caret at 2 in "__/__" moves it back to 1.
    if (caret > 0 && caret < text.size() && text[caret] == Separator)
        --caret;
    return caret;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month)
{
    static constexpr std::array<int, 12> Days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Table index is month minus 1; only February depends on the year.
    return month == 2 && isLeapYear(year) ? 29 : Days[(month - 1) % 12];
}

bool isStorableDay(double day)
{
    // Both limits are computed once, on the first call.
    static const double First = static_cast<double>(dbase::daysFromCivil({1, 1, 1}));
    static const double Last = static_cast<double>(dbase::daysFromCivil({9999, 12, 31}));
    // The upper limit is exclusive at Last + 1, so any fraction of December 31, 9999 still counts.
    return day >= First && day < Last + 1;
}

double monthBack(double day)
{
    const dbase::CivilDate date = civilOf(day);
    const int year = date.month == 1 ? date.year - 1 : date.year;
    const int month = date.month == 1 ? 12 : date.month - 1;
    // March 15, 2023 minus February's 28 days gives February 15, 2023.
    return day - monthLength(year, month);
}

double monthOn(double day)
{
    const dbase::CivilDate date = civilOf(day);
    // January 15 plus January's 31 days gives February 15.
    return day + monthLength(date.year, date.month);
}

// A year of 365 days, plus the February 29 that lies between the two
// dates: in the shown year when the shown month is January or February,
// in the next year when it is March or later.
double yearOn(double day)
{
    const dbase::CivilDate date = civilOf(day);
    // From February 29, 2024: plus 1 is March 1, 2024, and plus 365 is March 1, 2025. The test
    // below reads the shown month (2), so no further day is added.
    if (isLeapYear(date.year) && date.month <= 2)
        day += 1;
    day += 365;
    // From March 10, 2023: plus 365 is March 9, 2024; 2024 is a leap year, so one more day gives
    // March 10, 2024.
    if (isLeapYear(civilOf(day).year) && date.month >= 3)
        day += 1;
    return day;
}

double yearBack(double day)
{
    const dbase::CivilDate date = civilOf(day);
    // From March 10, 2024: minus 1 is March 9, and minus 365 is March 10, 2023.
    if (isLeapYear(date.year) && date.month >= 3)
        day -= 1;
    day -= 365;
    // From January 15, 2025: minus 365 is January 16, 2024; that year is leap and the shown month
    // is January, so one more day gives January 15, 2024.
    if (isLeapYear(civilOf(day).year) && date.month <= 2)
        day -= 1;
    return day;
}

} // namespace editors::date_mask
