#pragma once
// The four ways a date field shows its dates (one code per date field in
// date.dat), and their patterns.

#include <QChar>
#include <QString>

namespace shell {

enum class DateFormat { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2, YearOnly = 3 };

// "mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd" or "yyyy" with the given
// separator in place of "/".
QString datePattern(DateFormat format, QChar separator);

} // namespace shell
