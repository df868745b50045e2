/*
 * Gives each main-window test a temporary program directory holding the template tables and an
 * empty DATA folder, and opens a window over data.dbf there when asked. SetUp must run before
 * openWindow, which hands options, reminders and accounts to the window by pointer. window is
 * declared after them, so it is destroyed first and never outlives them. child looks widgets up by
 * object name in the open window.
 */
#pragma once
// A main window over a fresh database in a temporary program directory.

#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <store/template_files.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(store::installTemplateTables(home.path()));
        ASSERT_TRUE(QDir().mkpath(home.path() + "/DATA"));
        options = shell::defaultUserOptions(home.path() + "/DATA");
    }

    TForm3& openWindow(bool readOnly = false)
    {
        TForm3::Setup setup;
        setup.location = {home.path(), home.path() + "/DATA", QStringLiteral("data.dbf")};
        setup.options = &options;
        setup.reminders = &reminders;
        // A user whose public rights are "Read Only", in the public
        // directory.
        accounts.programDir = home.path();
        accounts.dataRoot = home.path();
        // readOnly gives a non-supervisor with public read-only rights; otherwise the user is a
        // supervisor with read-write rights.
        accounts.login.supervisor = !readOnly;
        accounts.login.access = readOnly ? shell::PublicReadOnly : shell::PublicReadWrite;
        accounts.login.homeDir = home.path() + "/DATA";
        setup.accounts = &accounts;
        setup.homeDir = homeDir;
        window = std::make_unique<TForm3>(std::move(setup));
        // Stands in for the reminder dialog: it counts each call in remindersShown and answers
        // with the remindersOn it was given and false.
        window->setReminderPresenter([this](QWidget*, bool remindersOn, bool) {
            ++remindersShown;
            return TForm3::ReminderAnswer{remindersOn, false};
        });
        return *window;
    }

    template <typename T = QWidget>
    T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        // EXPECT, not ASSERT: a missing name is reported with that name, and nullptr comes back to
        // the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir home;
    platform::FakeServices fake;
    shell::UserOptions options;
    shell::Accounts accounts;
    shell::ReminderDates reminders;
    // The user's settings directory; none when empty.
    QString homeDir;
    std::unique_ptr<TForm3> window;
    int remindersShown = 0;
};
