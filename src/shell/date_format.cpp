/*
 * Builds the display pattern of a date format, with the separator between its parts.
 */
#include "shell/date_format.h"

namespace shell {

QString datePattern(DateFormat format, QChar separator)
{
    const QString s(separator);
    switch (format) {
    case DateFormat::MonthDayYear: return QStringLiteral("mm") + s + QStringLiteral("dd") + s + QStringLiteral("yyyy");
    case DateFormat::DayMonthYear: return QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yyyy");
    case DateFormat::YearMonthDay: return QStringLiteral("yyyy") + s + QStringLiteral("mm") + s + QStringLiteral("dd");
    case DateFormat::YearOnly: return QStringLiteral("yyyy");
    }
    // Reached only for a value outside the four enumerators, such as static_cast<DateFormat>(7);
    // it falls back to the year alone.
    return QStringLiteral("yyyy");
}

} // namespace shell
