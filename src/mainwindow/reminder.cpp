#include "mainwindow/reminder.h"

#include <dbase/date.h>

#include <QDateTime>
#include <cmath>

namespace mainwindow {
namespace {

// A date of 0 means the work was never done in this installation yet: it
// counts from today (it is stamped at the end of the run), so a first run
// is not greeted with an overdue reminder.
bool due(double done, double& reminded, double now)
{
    const double today = std::round(now);
    if (done == 0)
        return false;
    if (today - std::round(done) < ReminderAfterDays || today - std::round(reminded) < ReminderRepeatDays)
        return false;
    reminded = now;
    return true;
}

} // namespace

bool takeDueReminder(shell::ReminderDates& dates, double now)
{
    const bool backup = due(dates.lastBackup, dates.lastBackupReminder, now);
    const bool pack = due(dates.lastPack, dates.lastPackReminder, now);
    return backup || pack;
}

void stampMissingMaintenance(shell::ReminderDates& dates, double now)
{
    if (dates.lastBackup == 0)
        dates.lastBackup = now;
    if (dates.lastPack == 0)
        dates.lastPack = now;
}

double currentDayNumber()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const auto days = dbase::daysFromCivil({day.year(), day.month(), day.day()});
    return double(days) + now.time().msecsSinceStartOfDay() / 86'400'000.0;
}

} // namespace mainwindow
