/*
 * Formats a day number as day, month and year, padded to two, two and four digits and joined by
 * the separator in the order the format names. A day number of 0 stands for a blank date and gives
 * an empty string.
 */
#include "store/date_text.h"

#include <dbase/date.h>

#include <cstdint>

namespace store {
namespace {

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString fourDigits(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

} // namespace

QString formatDate(double days, shell::DateFormat format, QChar separator)
{
    if (days == 0.0)
        return {};
    // The day count is cut to a whole number before conversion, so any fraction of a day is
    // dropped.
    const dbase::CivilDate date = dbase::civilFromDays(std::int64_t(days));
    const QString day = twoDigits(date.day);
    const QString month = twoDigits(date.month);
    // A year below 1000 is padded with zeros, so 987 becomes 0987.
    const QString year = fourDigits(date.year);
    switch (format) {
    case shell::DateFormat::DayMonthYear:
        return day + separator + month + separator + year;
    case shell::DateFormat::YearMonthDay:
        return year + separator + month + separator + day;
    case shell::DateFormat::YearOnly:
        return year;
    case shell::DateFormat::MonthDayYear:
        // MonthDayYear, and any value outside the listed cases, falls through to the
        // month-day-year order below.
        break;
    }
    return month + separator + day + separator + year;
}

} // namespace store
