#pragma once
// When the maintenance reminder is due at close.

#include <shell/user_files.h>

namespace mainwindow {

// Days since the last backup (or reindex/pack) after which the reminder is
// shown, and the days it then waits before reminding again.
inline constexpr int ReminderAfterDays = 14;
inline constexpr int ReminderRepeatDays = 7;

// Compares whole days with now (a day number with its fraction). A due
// reminder stamps its reminder date with now, so the next close the same
// day stays quiet. True when either reminder is due. Work never done (date
// 0) is not overdue: it counts from the end of this run.
bool takeDueReminder(shell::ReminderDates& dates, double now);

// Dates of work never done count from the end of this run.
void stampMissingMaintenance(shell::ReminderDates& dates, double now);

// Now as a day number with the day fraction.
double currentDayNumber();

} // namespace mainwindow
