// Closing, minimising and the tray: with a notification area the window
// hides there; without one it behaves like any other window.

#include "window_fixture.h"

#include <mainwindow/book_view.h>
#include <mainwindow/record_pane.h>
#include <mainwindow/reminder_dialog.h>
#include <mainwindow/tray_window.h>

#include <dbase/errors.h>
#include <dbase/table.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Today has a half-day fraction, so adding 0.2 stays on the same day while adding 7 moves a week
// on.
constexpr double Today = 46000.5;

class WindowCloseTest : public MainWindowTest {
protected:
    // A true tray argument makes closing hide the window. Its clock reads `now`, so a test can
    // move time between closes.
    TForm3& shownWindow(bool tray)
    {
        TForm3& form = openWindow();
        form.setHidesOnClose(tray);
        form.setClock([this] { return now; });
        form.show();
        return form;
    }

    double now = Today;
};

TEST_F(WindowCloseTest, WithATrayClosingHidesAndTheProgramRuns)
{
    TForm3& form = shownWindow(true);
    QSignalSpy exits(&form, &TForm3::exitRequested);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(exits.count(), 0);
    form.showFromTray();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowCloseTest, WithoutATrayClosingEndsTheProgram)
{
    TForm3& form = shownWindow(false);
    QSignalSpy exits(&form, &TForm3::exitRequested);
    form.close();
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(WindowCloseTest, MinimisingGoesToTheTrayThroughTheCloseSequence)
{
    // A backup fifteen days old makes a reminder due when the window is closed.
    reminders = {Today - 15, 0, Today, 0};
    TForm3& form = shownWindow(true);
    QSignalSpy exits(&form, &TForm3::exitRequested);
    form.showMinimized();
    // Minimising runs the close sequence: the window ends hidden, not minimised, and the reminder
    // shows once.
    QTRY_VERIFY(!form.isVisible());
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(remindersShown, 1);
    EXPECT_EQ(exits.count(), 0);
}

TEST_F(WindowCloseTest, WithoutATrayMinimisingMinimises)
{
    TForm3& form = shownWindow(false);
    QSignalSpy exits(&form, &TForm3::exitRequested);
    form.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(exits.count(), 0);
}

TEST_F(WindowCloseTest, HideOnStartupOnlyWithATray)
{
    for (const bool tray : {true, false}) {
        // Each pass opens a window. Hiding at the first show happens only with a tray; without one
        // the window stays visible, and neither case asks to exit.
        TForm3& form = openWindow();
        form.setHidesOnClose(tray);
        form.setHideOnFirstShow(true);
        QSignalSpy exits(&form, &TForm3::exitRequested);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.isVisible(), !tray) << tray;
        EXPECT_EQ(exits.count(), 0) << tray;
    }
}

TEST_F(WindowCloseTest, ReminderOnTheFirstCloseFifteenDaysAfterTheBackupOnly)
{
    reminders = {Today - 15, Today - 20, Today - 2, 0};
    TForm3& form = shownWindow(true);
    form.close();
    EXPECT_EQ(remindersShown, 1);
    // The first close shows the reminder and records today as the day it was shown.
    EXPECT_EQ(reminders.lastBackupReminder, Today);
    // Still the same day, so a second close shows no reminder.
    now = Today + 0.2;
    form.show();
    form.close();
    EXPECT_EQ(remindersShown, 1);
    // A week later it is due again.
    now = Today + 7;
    form.show();
    form.close();
    EXPECT_EQ(remindersShown, 2);
}

TEST_F(WindowCloseTest, ReminderAnswersReachTheSettingsAndMaintenance)
{
    reminders = {Today - 30, 0, Today - 30, 0};
    TForm3& form = shownWindow(true);
    // Maintenance is offered only while its command can run.
    QAction* maintenance = form.action("Maintenance1");
    ASSERT_TRUE(maintenance->isEnabled());
    QSignalSpy maintenanceRuns(maintenance, &QAction::triggered);
    // Opened from the reminder, the maintenance window points at the
    // functions the reminder recommends.
    bool pointersShown = false;
    // This runs inside the maintenance window's modal loop. Label1 and Label3 are the pointers
    // shown only when maintenance is opened from the reminder.
    QTimer::singleShot(0, [&pointersShown] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_TRUE(window && window->objectName() == "TMntnDlg");
        pointersShown = window->findChild<QLabel*>("Label1")->isVisible()
                     && window->findChild<QLabel*>("Label3")->isVisible();
        window->findChild<QPushButton*>("OKBtn")->click();
    });
    bool offered = false;
    form.setReminderPresenter([&offered](QWidget*, bool, bool maintenanceAvailable) {
        offered = maintenanceAvailable;
        // This answer turns reminders off and asks for maintenance, as the checks after close()
        // confirm.
        return TForm3::ReminderAnswer{false, true};
    });
    form.close();
    EXPECT_TRUE(offered);
    EXPECT_EQ(maintenanceRuns.count(), 1);
    EXPECT_TRUE(pointersShown);
    EXPECT_FALSE(options.maintenanceReminders);
    // Reminders off: none at all, however overdue.
    form.setReminderPresenter([this](QWidget*, bool, bool) {
        ++remindersShown;
        return TForm3::ReminderAnswer{};
    });
    now = Today + 60;
    form.show();
    form.close();
    // With reminders switched off by the first answer, sixty days later the presenter is still not
    // called.
    EXPECT_EQ(remindersShown, 0);
    EXPECT_EQ(maintenanceRuns.count(), 1);
}

TEST_F(WindowCloseTest, ABackupFromTheMaintenanceWindowSetsItsReminderDatesAndTheBookComesBack)
{
    TForm3& form = shownWindow(true);
    const int recordsBefore = int(form.database().listTable().recordCount());
    // The maintenance window: Edit Lists, Backup, the "YES" window, then
    // Pack, then Close.
    QTimer::singleShot(0, [] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_TRUE(window && window->objectName() == "TMntnDlg");
        // Label1 stays hidden when maintenance is opened from the menu rather than from the
        // reminder.
        EXPECT_FALSE(window->findChild<QLabel*>("Label1")->isVisible()) << "opened from the menu";
        QTimer::singleShot(0, [window] {
            QWidget* lists = QApplication::activeModalWidget();
            ASSERT_TRUE(lists && lists->objectName() == "ListDlg");
            EXPECT_EQ(lists->parentWidget(), window) << "Edit Lists opens over the maintenance window";
            lists->close();
        });
        window->findChild<QPushButton*>("Button8")->click();
        QTimer::singleShot(0, [] {
            QWidget* yes = QApplication::activeModalWidget();
            ASSERT_TRUE(yes && yes->objectName() == "TDeleteDlg1");
            QTest::keyClicks(yes->findChild<QLineEdit*>("Edit1"), "YES");
            yes->findChild<QPushButton*>("OKBtn")->click();
        });
        window->findChild<QPushButton*>("Button6")->click();
        window->findChild<QPushButton*>("Button3")->click();
        window->findChild<QPushButton*>("OKBtn")->click();
    });
    // The two queued answers are used in order: first the backup's message, then the packing
    // question.
    fake.messages.queueAnswer(platform::MessageAnswer::Ok);  // the backup's message
    fake.messages.queueAnswer(platform::MessageAnswer::Yes); // "Packing the Database ..."
    form.action("Maintenance1")->trigger();
    EXPECT_TRUE(fake.messages.texts().join('|').startsWith("Database Backed Up Successfully."))
        << fake.messages.texts().join('|').toStdString();
    EXPECT_EQ(reminders.lastBackup, Today);
    EXPECT_EQ(reminders.lastBackupReminder, Today);
    EXPECT_EQ(reminders.lastPack, Today);
    EXPECT_TRUE(QFile::exists(form.database().location().databaseDir + "/BACKUP/data.dbf"));
    // The packed database is open again in the book.
    EXPECT_TRUE(form.database().listTable().isOpen());
    EXPECT_TRUE(form.database().recordTable().isOpen());
    // Packing removes no records here, so the count after reopening matches the count before.
    EXPECT_EQ(int(form.database().listTable().recordCount()), recordsBefore);
}

TEST_F(WindowCloseTest, ReminderDialogButtonsFollowTheCheckBox)
{
    struct Case {
        bool tick;
        const char* button;
        bool remindersOn, maintenance;
    } const cases[] = {{false, "B_Close", true, false},
                       {true, "B_Close", false, false},
                       {true, "B_GoTo", false, true},
                       {false, "B_GoTo", true, true}};
    // A ticked box turns reminders off whichever button closes the dialog. Only B_GoTo requests
    // maintenance.
    for (const Case& c : cases) {
        TReminderDlg dialog(false, true);
        EXPECT_EQ(dialog.windowTitle(), "Reminder");
        dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(c.tick);
        dialog.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.remindersOn(), c.remindersOn) << c.button << c.tick;
        EXPECT_EQ(dialog.maintenanceRequested(), c.maintenance) << c.button << c.tick;
    }
    // Built with these arguments, the dialog starts with the box ticked and B_GoTo disabled.
    TReminderDlg dialog(true, false);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("CheckBox1")->isChecked());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("B_GoTo")->isEnabled());
    dialog.findChild<QPushButton*>("B_Help")->click();
    EXPECT_EQ(fake.help.topics, std::vector<int>{28});
}

TEST_F(WindowCloseTest, TrayMenuShowsHidesAndEnds)
{
    TForm3& form = shownWindow(true);
    TTrayForm tray(false, false);
    EXPECT_FALSE(tray.hasIcon());
    tray.setMainWindow(&form);
    QSignalSpy terminate(&tray, &TTrayForm::terminateRequested);
    QMenu* menu = tray.menu();
    auto* show = menu->findChild<QAction*>("Show1");
    emit menu->aboutToShow();
    // The Show1 text is set on each aboutToShow to match the window's visibility, and triggering
    // it toggles that visibility.
    EXPECT_EQ(show->text(), "Hide Netkessel");
    show->trigger();
    EXPECT_FALSE(form.isVisible());
    emit menu->aboutToShow();
    EXPECT_EQ(show->text(), "Show Netkessel");
    show->trigger();
    EXPECT_TRUE(form.isVisible());

    auto* startHidden = menu->findChild<QAction*>("StartHidden1");
    startHidden->trigger();
    EXPECT_TRUE(tray.startHidden());
    emit menu->aboutToShow();
    EXPECT_TRUE(startHidden->isChecked());
    EXPECT_TRUE(menu->findChild<QAction*>("Get1")->isEnabled());
    menu->findChild<QAction*>("Terminate1")->trigger();
    EXPECT_EQ(terminate.count(), 1);
}

// While the window is hidden another user changes the pane's record: every
// way back shows that change, holds the record's lock again, and the next
// save keeps the other user's field.
TEST_F(WindowCloseTest, ARecordShownAgainIsReadAndLockedAfresh)
{
    // List column numbers. Pane field n shows column n + 2.
    constexpr int Title = 2, Keywords = 6;
    const std::string data = (home.path() + "/DATA/data.dbf").toStdString();
    struct Way {
        const char* name;
        bool hideOnStartup;
        std::function<void(TForm3&)> hide;
    } const ways[] = {
        {"close box", false, [](TForm3& form) { form.close(); }},
        {"minimise", false, [](TForm3& form) { form.showMinimized(); }},
        {"hide on startup", true, {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QString theirs = QStringLiteral("theirs ") + way.name;
        const QString mine = QStringLiteral("mine ") + way.name;
        // A fresh window is opened for every way. Only the first pass adds Alpha, because later
        // passes find it already in the file.
        window.reset();
        TForm3& form = openWindow();
        form.setHidesOnClose(true);
        form.setClock([this] { return now; });
        dbase::Table& list = form.database().listTable();
        if (list.recordCount() == 0) {
            list.append();
            list.setString(Title, "Alpha");
            list.post();
            form.bookView()->orderChanged();
            form.bookView()->ShowRecordAt(0);
        }
        form.setHideOnFirstShow(way.hideOnStartup);
        form.show();
        if (way.hide)
            way.hide(form);
        // The "hide on startup" way has no hide function. setHideOnFirstShow alone hides the
        // window.
        QTRY_VERIFY(!form.isVisible());

        dbase::Table other;
        other.open(data);
        other.first();
        other.edit();
        // While the window is hidden, the other handle changes Keywords on the pane's record and
        // posts it, then lets go of its lock.
        other.setString(Keywords, theirs.toStdString());
        other.post();

        form.showFromTray();
        const auto* keywords = static_cast<QLineEdit*>(form.recordPane()->field(Keywords - 2));
        EXPECT_EQ(keywords->text().toStdString(), theirs.toStdString());
        EXPECT_FALSE(form.recordInUse());
        // Being shown again re-reads the record and locks it afresh, so the other handle can no
        // longer edit it.
        EXPECT_THROW(other.edit(), dbase::RecordLocked);

        static_cast<QLineEdit*>(form.recordPane()->field(Title - 2))->setText(mine);
        // LeaveRecord saves the pane's Title change. Because the record was re-read, the save also
        // carries the other user's Keywords.
        ASSERT_TRUE(form.LeaveRecord());
        other.close();
        // The file is reopened so the values are read from disk rather than from the old handle.
        other.open(data);
        other.first();
        EXPECT_EQ(QString::fromStdString(other.asString(Title)).trimmed().toStdString(), mine.toStdString());
        EXPECT_EQ(QString::fromStdString(other.asString(Keywords)).trimmed().toStdString(), theirs.toStdString());
    }
}

TEST_F(WindowCloseTest, LoadingTheOpenDatabaseDoesNothingAnotherOneRenamesTheCaption)
{
    TForm3& form = shownWindow(true);
    const QString dir = home.path() + "/DATA";
    // Loading the database that is already open leaves it as it is.
    form.LoadDatabase(dir, "data.dbf");
    EXPECT_EQ(form.database().location().fileName, "data.dbf");
    form.LoadDatabase(dir, "data_1.dbf");
    EXPECT_TRUE(form.databaseOpen()) << fake.messages.texts().join("|").toStdString();
    // Opening another file changes the caption and the remembered last data file.
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: data_1.dbf");
    EXPECT_EQ(options.lastDataFile, "data_1.dbf");
}

} // namespace
