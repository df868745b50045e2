#pragma once
// Dates written as the user's date formats show them.

#include <shell/date_format.h>

#include <QChar>
#include <QString>

namespace store {

// A day number as the date format shows it ("" for a blank date).
QString formatDate(double days, shell::DateFormat format, QChar separator);

} // namespace store
