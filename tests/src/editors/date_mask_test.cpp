/*
 * Tests the pure date-mask functions. They map a system short date format to a mask pattern, build
 * blank masks and menu codes, complete half-typed groups, convert mask text to day numbers and
 * back, edit a MaskEdit by keystroke and caret, and move the calendar by month and year. Expected
 * days are written as civil dates through day(), which goes through dbase::daysFromCivil. Every
 * text-to-day call gets ThisYear as its reference year. Table-driven tests stream the failing
 * input after each assertion so a broken row names itself.
 */
#include "editors/date_mask.h"

#include "dbase/date.h"

#include <gtest/gtest.h>

namespace editors::date_mask {
namespace {

// Returns the expected day number as a double, the type the mask functions take and return, so
// cases can be written as year, month and day.
double day(int year, int month, int dayOfMonth)
{
    return static_cast<double>(dbase::daysFromCivil({year, month, dayOfMonth}));
}

// Inverse of day(): truncates the double to a whole day count and splits it into fields, so the
// year-move test can compare month and day separately.
dbase::CivilDate civil(double dayNumber)
{
    return dbase::civilFromDays(static_cast<std::int64_t>(dayNumber));
}

// Reference year for every conversion below; the two-digit year expectations, such as 98 reading
// as 2098, are stated for this value.
constexpr int ThisYear = 2026;

// A system format maps to a pattern only in the shapes listed first: numeric month, day and year
// in one of these orders, with '.', '-' or '/' between them. Widths become two letters for day and
// month, and every separator becomes '/'; "d.M.yy" gives "dd/mm/yy". Named months, weekday names,
// "yyyy.M.d" and the empty string all fall back to mm/dd/yyyy.
TEST(DateMask, PatternFromSystemShortFormat)
{
    const struct {
        const char* system;
        const char* pattern;
    } cases[] = {
        {"M/d/yy", "mm/dd/yy"},
        {"M/d/yyyy", "mm/dd/yyyy"},
        {"dd.MM.yyyy", "dd/mm/yyyy"},
        {"d.M.yy", "dd/mm/yy"},
        {"yyyy-MM-dd", "yyyy/mm/dd"},
        {"yy-MM-dd", "yy/mm/dd"},
        {"dd/MM/yyyy", "dd/mm/yyyy"},
        // Odd ones fall back.
        {"d MMM yyyy", "mm/dd/yyyy"},
        {"dddd, MMMM d, yyyy", "mm/dd/yyyy"},
        {"yyyy.M.d", "mm/dd/yyyy"},
        {"", "mm/dd/yyyy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternFrom(QString::fromLatin1(c.system)), QString::fromLatin1(c.pattern)) << c.system;
}

// A blank mask keeps each '/' and turns every pattern letter into an underscore.
TEST(DateMask, BlankMasksAndMenuCodes)
{
    EXPECT_EQ(blankMask(QStringLiteral("mm/dd/yyyy")), QStringLiteral("__/__/____"));
    EXPECT_EQ(blankMask(QStringLiteral("dd/mm/yy")), QStringLiteral("__/__/__"));
    EXPECT_EQ(blankMask(QStringLiteral("yyyy/mm/dd")), QStringLiteral("____/__/__"));
    EXPECT_EQ(blankMask(QStringLiteral("yyyy")), QStringLiteral("____"));
    // Codes 0 to 3 round-trip through patternForCode and codeForPattern, and a two-digit-year
    // pattern takes the code of its field order: mm/dd/yy is 0, dd/mm/yy 1 and yy/mm/dd 2.
    for (int code = 0; code < 4; ++code)
        EXPECT_EQ(codeForPattern(patternForCode(code)), code);
    EXPECT_EQ(codeForPattern(QStringLiteral("mm/dd/yy")), 0);
    EXPECT_EQ(codeForPattern(QStringLiteral("dd/mm/yy")), 1);
    EXPECT_EQ(codeForPattern(QStringLiteral("yy/mm/dd")), 2);
    // isBlank is true only while no digit is typed; a single digit in the middle group makes it
    // false.
    EXPECT_TRUE(isBlank(QStringLiteral("____/__/__")));
    EXPECT_FALSE(isBlank(QStringLiteral("__/_1/____")));
}

// completed pads a group with zeros only when its digits are right-aligned behind leading
// underscores, so "_5" becomes "05" and "__98" becomes "0098". A gap after a digit, as in "5_" or
// "19_8", stays as typed, and an all-blank group stays blank.
TEST(DateMask, CompletionFillsOnlyTheStartOfEachGroup)
{
    const struct {
        const char* text;
        const char* completed;
    } cases[] = {
        {"__/__/____", "__/__/____"},
        {"_5/__/1998", "05/__/1998"},
        {"_5/_3/1998", "05/03/1998"},
        {"12/31/____", "12/31/____"},
        {"5_/31/1998", "5_/31/1998"},
        {"1_/_3/19_8", "1_/03/19_8"},
        {"____", "____"},
        {"__98", "0098"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(completed(QString::fromLatin1(c.text)), QString::fromLatin1(c.completed)) << c.text;
}

// toDay accepts only complete, existing dates laid out exactly like the pattern. February 30 and
// February 29, 1900 give nothing, while February 29, 2000 is kept. Day 00, month 13, an unfilled
// digit, a trailing '/', a short text and a blank mask also give nothing. A year-only pattern
// reads as January 1 of that year.
TEST(DateMask, TextToDayUnderEachPattern)
{
    const struct {
        const char* text;
        const char* pattern;
        std::optional<double> day;
    } cases[] = {
        {"12/31/1998", "mm/dd/yyyy", day(1998, 12, 31)},
        {"31/12/1998", "dd/mm/yyyy", day(1998, 12, 31)},
        {"1998/12/31", "yyyy/mm/dd", day(1998, 12, 31)},
        {"1998", "yyyy", day(1998, 1, 1)},
        {"12/31/98", "mm/dd/yy", day(2098, 12, 31)},
        {"02/29/2000", "mm/dd/yyyy", day(2000, 2, 29)},
        {"02/30/1998", "mm/dd/yyyy", std::nullopt},
        {"02/29/1900", "mm/dd/yyyy", std::nullopt},
        {"05/00/1998", "mm/dd/yyyy", std::nullopt},
        {"5_/31/1998", "mm/dd/yyyy", std::nullopt},
        {"13/01/1998", "mm/dd/yyyy", std::nullopt},
        {"12/31/1998/", "mm/dd/yyyy", std::nullopt},
        {"12/31", "mm/dd/yyyy", std::nullopt},
        {"__/__/____", "mm/dd/yyyy", std::nullopt},
        {"19_8", "yyyy", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toDay(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern), ThisYear), c.day)
            << c.text << " as " << c.pattern;
    }
}

// typedToDay completes each group before converting, so "_2/_1/1998" reads as February 1. A group
// with no digit at all, like the year in "12/31/____" or the whole of "____", gives no day. "__98"
// completes to 0098 and is expected as 2098, the same day the mm/dd/yy row gives for 98.
TEST(DateMask, TypedTextNeedsADigitInEveryGroup)
{
    const QString pattern = QStringLiteral("mm/dd/yyyy");
    EXPECT_EQ(typedToDay(QStringLiteral("_2/_1/1998"), pattern, ThisYear), day(1998, 2, 1));
    EXPECT_EQ(typedToDay(QStringLiteral("12/31/__98"), pattern, ThisYear), day(2098, 12, 31));
    EXPECT_EQ(typedToDay(QStringLiteral("12/31/____"), pattern, ThisYear), std::nullopt);
    EXPECT_EQ(typedToDay(QStringLiteral("____"), QStringLiteral("yyyy"), ThisYear), std::nullopt);
    EXPECT_EQ(typedToDay(QStringLiteral("1998"), QStringLiteral("yyyy"), ThisYear), day(1998, 1, 1));
}

// fromDay zero-pads month and day to two digits and writes four year digits, or the last two under
// a yy pattern: March 7, 1998 becomes "98/03/07".
TEST(DateMask, DayToTextUnderEachPattern)
{
    const double d = day(1998, 3, 7);
    EXPECT_EQ(fromDay(d, QStringLiteral("mm/dd/yyyy")), QStringLiteral("03/07/1998"));
    EXPECT_EQ(fromDay(d, QStringLiteral("dd/mm/yyyy")), QStringLiteral("07/03/1998"));
    EXPECT_EQ(fromDay(d, QStringLiteral("yyyy/mm/dd")), QStringLiteral("1998/03/07"));
    EXPECT_EQ(fromDay(d, QStringLiteral("yyyy")), QStringLiteral("1998"));
    EXPECT_EQ(fromDay(d, QStringLiteral("yy/mm/dd")), QStringLiteral("98/03/07"));
    // Every menu pattern reads back what it writes (the year alone aside).
    for (int code = 0; code < 3; ++code) {
        const QString pattern = patternForCode(code);
        // Writing and then reading must give back exactly d. A year-only text would read back as
        // January 1, 1998 rather than March 7, which is why the loop stops before code 3.
        EXPECT_EQ(toDay(fromDay(d, pattern), pattern, ThisYear), d) << pattern.toStdString();
    }
}

// typeDigit writes at the caret and steps over a following '/'. Once the caret reaches the end it
// changes nothing, so the ninth digit here is dropped and the caret stays at 10.
TEST(DateMask, TypingRunsOverSeparatorsAndStopsAtTheEnd)
{
    MaskEdit edit{QStringLiteral("__/__/____"), 0};
    for (const QChar digit : QStringLiteral("123119989"))
        edit = typeDigit(edit, digit);
    EXPECT_EQ(edit, (MaskEdit{QStringLiteral("12/31/1998"), 10}));

    // A caret put in front of a separator does not overwrite it.
    EXPECT_EQ(typeDigit({QStringLiteral("1_/__/____"), 2}, u'4'), (MaskEdit{QStringLiteral("1_/4_/____"), 4}));
}

// backspace blanks the digit before the caret and moves the caret onto it, first skipping back
// over a '/'. From caret 3 in "12/3_/____", the '2' at index 1 is cleared and the caret lands at
// 1. At caret 0 nothing changes.
TEST(DateMask, BackspaceAndClearing)
{
    const struct {
        MaskEdit before;
        MaskEdit after;
    } cases[] = {
        // Right after a separator: the digit before it goes.
        {{QStringLiteral("12/3_/____"), 3}, {QStringLiteral("1_/3_/____"), 1}},
        {{QStringLiteral("12/31/1998"), 10}, {QStringLiteral("12/31/199_"), 9}},
        {{QStringLiteral("12/31/1998"), 0}, {QStringLiteral("12/31/1998"), 0}},
        {{QStringLiteral("1998"), 2}, {QStringLiteral("1_98"), 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backspace(c.before), c.after) << c.before.text.toStdString() << " at " << c.before.caret;

    // clearRightOfCaret blanks only the digit at the caret. At caret 2 there is a '/' and at caret
    // 10 there is nothing, so those edits come back unchanged.
    EXPECT_EQ(clearRightOfCaret({QStringLiteral("12/31/1998"), 0}), (MaskEdit{QStringLiteral("_2/31/1998"), 0}));
    EXPECT_EQ(clearRightOfCaret({QStringLiteral("12/31/1998"), 2}), (MaskEdit{QStringLiteral("12/31/1998"), 2}));
    EXPECT_EQ(clearRightOfCaret({QStringLiteral("12/31/1998"), 10}), (MaskEdit{QStringLiteral("12/31/1998"), 10}));
}

// Index 2 and index 5 sit in front of '/', so caretRight from 1 jumps to 3 and caretLeft from 3
// jumps to 1; both stop at the text's ends. A click at 5 is pulled back to 4, just after the day
// group.
TEST(DateMask, CaretNeverRestsInFrontOfASeparator)
{
    const QString text = QStringLiteral("12/31/1998");
    EXPECT_EQ(caretRight(text, 1), 3);
    EXPECT_EQ(caretRight(text, 3), 4);
    EXPECT_EQ(caretRight(text, 10), 10);
    EXPECT_EQ(caretLeft(text, 4), 3);
    EXPECT_EQ(caretLeft(text, 3), 1);
    EXPECT_EQ(caretLeft(text, 0), 0);
    EXPECT_EQ(caretAfterClick(text, 5), 4);
    EXPECT_EQ(caretAfterClick(text, 3), 3);
    EXPECT_EQ(caretAfterClick(text, 10), 10);
}

// The rows show each move adding or subtracting a month's days. From January 15, 1999 Page Up
// subtracts December's 31 days and Page Down adds January's 31. From February 10, 2000 Page Down
// adds 29 to reach March 10. From January 31, 1999, adding 31 days passes the 28-day February and
// lands on March 3.
TEST(DateMask, CalendarMonthMoves)
{
    const struct {
        dbase::CivilDate from;
        dbase::CivilDate back; // Page Up
        dbase::CivilDate on;   // Page Down
    } cases[] = {
        {{1999, 1, 15}, {1998, 12, 15}, {1999, 2, 15}},
        {{2000, 3, 15}, {2000, 2, 15}, {2000, 4, 15}},
        {{2000, 2, 10}, {2000, 1, 10}, {2000, 3, 10}},
        // Moves by the month's length: from the 31st they can skip a month.
        {{1999, 1, 31}, {1998, 12, 31}, {1999, 3, 3}},
    };
    for (const auto& c : cases) {
        const double from = day(c.from.year, c.from.month, c.from.day);
        EXPECT_EQ(monthBack(from), day(c.back.year, c.back.month, c.back.day)) << c.from.year << "-" << c.from.month;
        EXPECT_EQ(monthOn(from), day(c.on.year, c.on.month, c.on.day)) << c.from.year << "-" << c.from.month;
    }
}

// Year moves keep month and day. The exception is February 29, which has no match in a common year
// and lands on March 1 in both directions. The loop covers 1999 through 2002, so 2000's leap day
// and the days after it are included.
TEST(DateMask, CalendarYearMovesKeepMonthAndDay)
{
    // Every day of four years, leap years and March among them.
    for (double d = day(1999, 1, 1); d < day(2003, 1, 1); ++d) {
        const dbase::CivilDate from = civil(d);
        const bool leapDay = from.month == 2 && from.day == 29;
        const dbase::CivilDate on = civil(yearOn(d));
        const dbase::CivilDate back = civil(yearBack(d));
        const int expectedMonth = leapDay ? 3 : from.month;
        const int expectedDay = leapDay ? 1 : from.day;
        // ASSERT rather than EXPECT stops at the first wrong date instead of reporting failures
        // for up to 1461 days.
        ASSERT_EQ(on.year, from.year + 1) << from.year << "-" << from.month << "-" << from.day;
        ASSERT_EQ(on.month, expectedMonth) << from.year << "-" << from.month << "-" << from.day;
        ASSERT_EQ(on.day, expectedDay) << from.year << "-" << from.month << "-" << from.day;
        ASSERT_EQ(back.year, from.year - 1) << from.year << "-" << from.month << "-" << from.day;
        ASSERT_EQ(back.month, expectedMonth) << from.year << "-" << from.month << "-" << from.day;
        ASSERT_EQ(back.day, expectedDay) << from.year << "-" << from.month << "-" << from.day;
    }
}

} // namespace
} // namespace editors::date_mask
