/*
 * Checks when a maintenance reminder fires: a work date at least 14 whole days old makes it due,
 * firing stamps today and keeps it quiet for seven days, and zero work dates are not overdue until
 * stampMissingMaintenance fills them with today.
 */
#include <mainwindow/reminder.h>

#include <gtest/gtest.h>

using mainwindow::takeDueReminder;

TEST(Reminder, DueAfterTwoWeeksThenQuietForAWeek)
{
    const double today = 46000.4;
    shell::ReminderDates dates{today - 15, 0, today - 3, 0};
    EXPECT_TRUE(takeDueReminder(dates, today));
    EXPECT_EQ(dates.lastBackupReminder, today);
    EXPECT_EQ(dates.lastPackReminder, 0); // the pack is recent: its reminder is untouched
    EXPECT_FALSE(takeDueReminder(dates, today + 0.1));
    EXPECT_FALSE(takeDueReminder(dates, today + 6));
    // Fired at today, the reminder is next due seven whole days later.
    EXPECT_TRUE(takeDueReminder(dates, today + 7));
}

TEST(Reminder, ComparesWholeDays)
{
    // 13.9 days are 14 whole days once both dates are rounded...
    shell::ReminderDates dates{45986.4, 0, 46000.0, 0};
    // Rounding gives 45986 and 46000, so exactly 14 days.
    EXPECT_TRUE(takeDueReminder(dates, 46000.3));
    // ...13.8 days are 13.
    shell::ReminderDates notYet{45986.6, 0, 46000.0, 0};
    EXPECT_FALSE(takeDueReminder(notYet, 46000.4));
}

TEST(Reminder, WorkNeverDoneIsNotOverdueAndIsStampedAtTheEnd)
{
    shell::ReminderDates fresh;
    EXPECT_FALSE(takeDueReminder(fresh, 46000.0));
    mainwindow::stampMissingMaintenance(fresh, 46000.0);
    EXPECT_EQ(fresh, (shell::ReminderDates{46000.0, 0, 46000.0, 0}));
    shell::ReminderDates done{45000.0, 1, 45001.0, 2};
    mainwindow::stampMissingMaintenance(done, 46000.0);
    EXPECT_EQ(done, (shell::ReminderDates{45000.0, 1, 45001.0, 2}));
}
