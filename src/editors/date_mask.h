#pragma once
// The rules of the date field that need no window: its patterns and
// masks, the conversions between its text and a day number (see
// dbase/date.h), the typing and caret rules of its overwrite-only mask,
// and the date moves of its calendar. Every conversion takes the pattern
// explicitly, so fields with different patterns never disturb each other.

#include <QString>
#include <optional>

namespace editors::date_mask {

// Stands in every empty digit position.
inline constexpr QChar Placeholder = u'_';
// The date separator of every date field.
inline constexpr QChar Separator = u'/';

// "mm/dd/yyyy": the pattern a field falls back to.
QString defaultPattern();

// The four patterns of the field's menu, by code 0 to 3: "mm/dd/yyyy",
// "dd/mm/yyyy", "yyyy/mm/dd", "yyyy".
QString patternForCode(int code);
// The menu code that shows as chosen for a pattern: its order of day,
// month and year (the two-digit-year patterns count with their long
// forms); 3 for anything else.
int codeForPattern(const QString& pattern);

// Every character that is not an ASCII letter becomes the separator, the
// letters become lower case, and single leading month or day letters are
// doubled ("M/d/yy" becomes "mm/dd/yy").
QString normalizePattern(const QString& pattern);
// True for the patterns a field can hold: the four of the menu and
// "mm/dd/yy", "dd/mm/yy", "yy/mm/dd".
bool isKnownPattern(const QString& pattern);
// The field's pattern for a pattern given from outside (a system short
// date format such as "dd.MM.yyyy", or a host's choice): the normalised
// form when it is a known pattern, otherwise the default pattern.
QString patternFrom(const QString& pattern);

// The pattern's blank text: a placeholder for every letter, the separator
// where the pattern has one ("__/__/____").
QString blankMask(const QString& pattern);
// True when the text holds nothing but placeholders and separators.
bool isBlank(const QString& text);
// The text made ready for checking: in each group with a digit the
// placeholders before its first digit become "0" ("_5/_3/1998" gives
// "05/03/1998"); a placeholder after a digit stays, so "5_" remains
// invalid, and a group without any digit stays as it is ("12/31/____").
// A blank text stays blank.
QString completed(const QString& text);

// The day number of a text under the pattern: three numbers split by the
// separator in the pattern's order (month-day-year, day-month-year or
// year-month-day; "yyyy" is the year alone, read as January 1), a year
// below 100 taken in the century of currentYear, forming a real date.
// Nothing for a text that does not convert.
std::optional<double> toDay(const QString& text, const QString& pattern, int currentYear);
// The day number of a text as typed into the mask: completed, and
// nothing when a group holds no digit at all (a year never typed is not
// the year 2000).
std::optional<double> typedToDay(const QString& text, const QString& pattern, int currentYear);
// The date written in the pattern ("yyyy": the four-digit year alone).
QString fromDay(double day, const QString& pattern);

// The text and the caret (characters left of it) while typing.
struct MaskEdit {
    QString text;
    int caret = 0;
    bool operator==(const MaskEdit&) const = default;
};

// A digit overwrites the character right of the caret and the caret
// moves on, past a separator too; at the end nothing happens.
MaskEdit typeDigit(MaskEdit edit, QChar digit);
// The character left of the caret (left of the separator when the caret
// stands right after one) becomes a placeholder and the caret moves onto
// it.
MaskEdit backspace(MaskEdit edit);
// The character right of the caret becomes a placeholder unless it is a
// separator; the caret stays.
MaskEdit clearRightOfCaret(MaskEdit edit);

// Caret moves that never leave the caret right in front of a separator.
int caretLeft(const QString& text, int caret);
int caretRight(const QString& text, int caret);
// Where a mouse click leaves the caret that the edit put at caret.
int caretAfterClick(const QString& text, int caret);

// Calendar moves of a shown day (a day number), as the keys make them.
int monthLength(int year, int month);
// True for the days a date field can show and a D field can store:
// January 1, 0001 to December 31, 9999.
bool isStorableDay(double day);
bool isLeapYear(int year);
// Back by the length of the previous month (Page Up).
double monthBack(double day);
// On by the length of the shown month (Page Down).
double monthOn(double day);
// One year on (Home) and back (End): the same day of the month a year
// away; from February 29 both land on March 1.
double yearOn(double day);
double yearBack(double day);

} // namespace editors::date_mask
