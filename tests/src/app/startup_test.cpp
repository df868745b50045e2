/*
 * Drives app::Session through whole runs in a temporary program home with fake platform services,
 * checking what a start builds, how each way of ending a run stores the user files and the record
 * typed into the pane, and how the next start reacts to a run that did not end normally.
 * StartupTest makes sessions whose tips callback counts its calls. TypedRecordTest adds typing a
 * new record and reading titles back from data.dbf. ProgramTest launches the built executable on
 * the same home with the offscreen platform and sends it real signals. The first line of
 * DATA/shut.dat reads #10* while a run is live and @a$) after a normal end.
 */
#include "app/session.h"

#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <platform/services.h>
#include <shell/user_options.h>

#include <dbase/table.h>

#include <mainwindow/owner_dialog.h>
#include <shell/file_lock.h>
#include <mainwindow/tray_window.h>
#include <shell/paths.h>
#include <shell/user_files.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QMenu>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <thread>

namespace {

QString firstLine(const QString& path)
{
    QFile file(path);
    // Returns an empty string when the file cannot be opened, so a missing marker compares unequal
    // to both marker values.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // With no name this is the DATA directory itself; otherwise a path inside it, e.g.
    // data("shut.dat") is home/DATA/shut.dat.
    QString data(const QString& name = {}) const { return home.path() + "/DATA" + (name.isEmpty() ? "" : "/" + name); }

    std::unique_ptr<app::Session> startSession() { return startSession(home.path()); }
    std::unique_ptr<app::Session> startSession(const QString& programDir)
    {
        // The tips callback counts each call and returns true.
        auto session = std::make_unique<app::Session>(programDir, [this](QWidget*, const QString&) {
            ++tipsShown;
            return true;
        });
        // A failed start is reported with every message box text joined by |, but the session is
        // still returned so the test can continue.
        EXPECT_TRUE(session->start()) << fake.messages.texts().join("|").toStdString();
        return session;
    }

    static void clickExit(app::Session& session)
    {
        QTest::mouseClick(session.mainWindow()->findChild<QPushButton*>("B_Exit"), Qt::LeftButton);
        // finish() follows the click so that every test ending this way sees the files of a
        // completed end.
        session.finish();
    }

    QString readLog() const
    {
        QFile file(home.path() + "/netkessel.log");
        // Empty when the log does not exist yet.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    platform::FakeServices fake;
    int tipsShown = 0;
};

TEST_F(StartupTest, FirstStartBuildsTheDataDirectoryAndExitMarksANormalEnd)
{
    auto session = startSession();
    EXPECT_TRUE(fake.messages.shown.empty());
    // Default user options show tips, so a first start calls the callback once.
    EXPECT_EQ(tipsShown, 1);
    // These files must exist in the program home itself, next to DATA.
    for (const char* name : {"data.dbf", "DATA.MDX", "master.dbf", "list.dbf", "hints.txt"})
        EXPECT_TRUE(QFile::exists(home.path() + "/" + name)) << name;
    EXPECT_TRUE(QDir(data("BACKUP")).exists());
    EXPECT_TRUE(QFile::exists(data("data.dbf")));
    EXPECT_EQ(firstLine(data("shut.dat")), "#10*");
    TForm3* window = session->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Kavrel Netkessel - Database: data.dbf");
    {
        dbase::Table master;
        master.open(data("master.dbf").toStdString());
        ASSERT_EQ(master.recordCount(), 1u);
        EXPECT_EQ(master.asString(0), "data.dbf");
        // The one master record names data.dbf and holds 1 in its fourth field.
        EXPECT_EQ(master.asNumber(3), 1.0);
        dbase::Table copy;
        copy.open(data("copy.dbf").toStdString());
        EXPECT_EQ(copy.recordCount(), 1u);
    }

    clickExit(*session);
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
    for (const char* name : {"wnd.dat", "options.dat", "remind.dat"})
        EXPECT_TRUE(QFile::exists(data(name))) << name;
    // Every table is closed: maintenance could take the database now.
    dbase::Table exclusive;
    // The test relies on an exclusive open throwing when it cannot be had.
    EXPECT_NO_THROW(exclusive.open(data("data.dbf").toStdString(), dbase::OpenMode::Exclusive));
}

TEST_F(StartupTest, AbnormalEndIsReportedOnceAtTheNextStart)
{
    clickExit(*startSession());
    QFile marker(data("shut.dat"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // Writing the running marker by hand after a clean exit makes the next start see an unfinished
    // run.
    marker.write("#10*\r\n");
    marker.close();

    auto second = startSession();
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    const platform::Message& warning = fake.messages.shown[0];
    EXPECT_TRUE(warning.text.startsWith("Kavrel Netkessel was not Closed normally!\rIt is STRONGLY recommended"));
    EXPECT_EQ(warning.kind, platform::MessageKind::Warning);
    EXPECT_EQ(warning.buttons, platform::MessageButtons::OkHelp);
    EXPECT_EQ(warning.helpTopic, 123);
    EXPECT_EQ(fake.beeper.beeps, 1);
    // The warned start writes the running marker for itself, so only its own clean exit clears it.
    EXPECT_EQ(firstLine(data("shut.dat")), "#10*");
    clickExit(*second);

    auto third = startSession();
    // Still one box in total: after the second run's clean exit the third start does not warn
    // again.
    EXPECT_EQ(fake.messages.shown.size(), 1u);
    clickExit(*third);
}

TEST_F(StartupTest, AnotherCopyRunningIsNoCrashAndKeepsItsMarker)
{
    clickExit(*startSession());
    {
        // Another copy of the program runs for this user.
        shell::FileLock other(TMainDlg::runLockPath(data("shut.dat")));
        // While this lock is held the marker belongs to a live run, so the second start shows no
        // warning and its exit leaves #10* in place.
        ASSERT_TRUE(other.acquired());
        QFile marker(data("shut.dat"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("#10*\r\n");
        marker.close();

        auto second = startSession();
        EXPECT_TRUE(fake.messages.shown.empty());
        clickExit(*second);
        EXPECT_EQ(firstLine(data("shut.dat")), "#10*");
    }
    // That copy is gone without ending normally: the next start says so.
    auto third = startSession();
    EXPECT_EQ(fake.messages.shown.size(), 1u);
    clickExit(*third);
    // Once the lock is released at the end of the scope, the leftover marker counts as an abnormal
    // end: one warning, then this clean exit writes the normal-end marker.
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
}

// A message box that runs something while it waits, as a termination
// signal arriving then does.
class InterruptedMessageBox : public platform::FakeMessageBox {
public:
    // Called at the start of each present(), before the base fake records and answers the box.
    std::function<void()> whileShown;

protected:
    platform::MessageAnswer present(const platform::Message& message, QWidget* parent) override
    {
        if (whileShown)
            whileShown();
        return FakeMessageBox::present(message, parent);
    }
};

TEST_F(StartupTest, EndAskedForDuringTheCrashWarningStandsAndNoTipsFollow)
{
    clickExit(*startSession());
    QFile marker(data("shut.dat"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("#10*\r\n");
    marker.close();

    InterruptedMessageBox box;
    // The interrupting box replaces the fixture's message fake for the rest of this test.
    platform::ScopedServices installed({.messages = &box});
    tipsShown = 0;
    app::Session session(home.path(), [this](QWidget*, const QString&) {
        ++tipsShown;
        return true;
    });
    // exit() arrives while the crash warning is open, so start() must honour it afterwards: one
    // box, an exited session and no tips.
    box.whileShown = [&session] { session.exit(); };
    session.start();
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(tipsShown, 0);
    session.finish();
    // An end asked for during the warning still writes the normal-end marker at finish().
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
}

TEST_F(StartupTest, TipsFollowTheUserSetting)
{
    QDir().mkpath(data());
    shell::UserOptions options = shell::defaultUserOptions(data());
    // With displayTips false in the saved user options, the callback is never called.
    options.displayTips = false;
    ASSERT_TRUE(shell::saveUserOptions(data("options.dat"), options));
    clickExit(*startSession());
    EXPECT_EQ(tipsShown, 0);
}

TEST_F(StartupTest, AutoFillFlippedInTheFieldMenuIsStoredAtExit)
{
    auto session = startSession();
    QAction* autoFill = session->mainWindow()->findChild<QAction*>("AutoFill1");
    ASSERT_NE(autoFill, nullptr);
    autoFill->trigger();
    // This local home shadows the fixture's directory; it is the user home the session reports,
    // read before the exit.
    const QString home = session->directories().homeDir();
    clickExit(*session);
    // AutoFill is on by default, so one trigger leaves it false in the options saved at exit.
    EXPECT_FALSE(shell::loadUserOptions(home + "/options.dat", home).autoFill);
}

TEST_F(StartupTest, ACopiedProgramDirectoryOpensItsOwnTables)
{
    QDir().mkpath(data());
    shell::UserOptions options = shell::defaultUserOptions(data());
    options.initialDataFile = 1; // the last used file
    ASSERT_TRUE(shell::saveUserOptions(data("options.dat"), options));
    {
        auto session = startSession();
        // Opening data_1.dbf makes it the last used file that the exit stores.
        session->mainWindow()->LoadDatabase(data(), QStringLiteral("data_1.dbf"));
        clickExit(*session);
    }
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.path() + "/copy";
    // The whole home, DATA included, is copied; the copy's stored paths must resolve inside the
    // copy.
    ASSERT_EQ(QProcess::execute("cp", {"-a", home.path(), copy}), 0);
    const auto stamp = [](const QString& path) { return QFileInfo(path).lastModified(); };
    const QDateTime originalStamp = stamp(home.path() + "/options.dat");

    auto session = startSession(copy);
    // The last used file opens from the copy's own DATA, so the stored directory is resolved
    // against the program directory given to the session.
    EXPECT_EQ(QString::fromStdString(session->mainWindow()->database().dataPath()), copy + "/DATA/data_1.dbf");
    clickExit(*session);
    // An unchanged modification time on the original's options.dat shows the copy wrote nothing
    // there.
    EXPECT_EQ(stamp(home.path() + "/options.dat"), originalStamp) << "the copy wrote into the original";
}

TEST_F(StartupTest, DataDirectoryThatCannotBeCreatedIsReportedAndTheStartEnds)
{
    QFile blocker(data()); // a file where the directory belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Constructed without a tips callback.
    app::Session session(home.path());
    EXPECT_FALSE(session.start());
    // At least two boxes, in this order: the directory failure and then the master table failure.
    ASSERT_GE(fake.messages.shown.size(), 2u);
    EXPECT_EQ(fake.messages.shown[0].text, "Could not Create Data Directory!");
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(fake.messages.shown[1].text, "Could not Open the Master.dbf file!");
}

TEST_F(StartupTest, CloseBoxHidesBehindTheTrayIconAndOnlyExitEnds)
{
    auto session = startSession();
    TForm3* window = session->mainWindow();
    int exits = 0;
    QObject::connect(window, &TForm3::exitRequested, [&exits] { ++exits; });
    // With hides-on-close the close box only hides the window: no exitRequested signal and the
    // marker stays #10*.
    window->setHidesOnClose(true);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(firstLine(data("shut.dat")), "#10*");
    // Without a notification area nothing could bring the window back.
    window->setHidesOnClose(false);
    window->show();
    window->close();
    // Without hiding, close emits exitRequested once and the normal-end marker is written even
    // before finish().
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
    session->finish();
}

TEST_F(StartupTest, WindowPlacementIsFiveLittleEndianIntegersAndASizeOfZeroIsIgnored)
{
    auto session = startSession();
    TForm3* window = session->mainWindow();
    // Top right of the screen at first.
    EXPECT_EQ(window->pos(), QPoint(fake.metrics.screen.width() - window->width(), 1));
    window->applyPlacement({40, 50, 700, 520, 320});
    clickExit(*session);

    QFile file(data("wnd.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Five values of four bytes each: 5 × 4 = 20 bytes.
    ASSERT_EQ(bytes.size(), 20);
    const auto value = [&bytes](int index) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * index); };
    EXPECT_EQ(value(0), 40);
    EXPECT_EQ(value(1), 50);
    EXPECT_EQ(value(2), 700);
    EXPECT_EQ(value(3), 520);
    EXPECT_EQ(value(4), 320);
    file.close();

    auto second = startSession();
    // The position comes back as (50, 40), so the first stored value is y and the second x; the
    // third and fourth give the size.
    EXPECT_EQ(second->mainWindow()->pos(), QPoint(50, 40));
    EXPECT_EQ(second->mainWindow()->size(), QSize(700, 520));
    clickExit(*second);

    // A width of 0: the whole placement is ignored.
    QByteArray zeroWidth = bytes;
    // Offset 8 is the third integer, so the stored width 700 becomes 0.
    qToLittleEndian<qint32>(0, zeroWidth.data() + 8);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zeroWidth);
    file.close();
    auto third = startSession();
    // A zero width drops the whole placement, so the window returns to the default top-right
    // position.
    EXPECT_EQ(third->mainWindow()->pos(), QPoint(fake.metrics.screen.width() - third->mainWindow()->width(), 1));
    clickExit(*third);
}

TEST_F(StartupTest, WithATrayCloseKeepsTheProgramRunningUntilTerminate)
{
    // The third argument turns the tray on; no tips callback is passed.
    app::Session session(home.path(), {}, true);
    ASSERT_TRUE(session.start());
    TForm3* window = session.mainWindow();
    // With the tray, closing only hides the window: the session stays live and the marker stays
    // #10*.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(session.exited());
    EXPECT_EQ(firstLine(data("shut.dat")), "#10*");
    // "Hide On Startup" is kept for the next start.
    session.tray()->menu()->findChild<QAction*>("StartHidden1")->trigger();
    session.tray()->menu()->findChild<QAction*>("Terminate1")->trigger();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
    session.finish();
    // StartHidden1 triggered during the run is saved at Terminate and read back from options.dat.
    EXPECT_TRUE(shell::loadUserOptions(data("options.dat"), data()).startsHidden());
    // Maintenance never done counts from this run's end.
    const shell::ReminderDates dates = shell::readReminderDates(data("remind.dat"));
    EXPECT_GT(dates.lastBackup, 0);
    EXPECT_GT(dates.lastPack, 0);
}

// A new record typed into the pane, as the user types it.
class TypedRecordTest : public StartupTest {
protected:
    void typeNewRecord(app::Session& session, const QString& title, const QString& date = {})
    {
        TForm3* window = session.mainWindow();
        // The window must be active for the Ctrl+N shortcut to reach it.
        QApplication::setActiveWindow(window);
        // Ctrl+N opens a new record; R0 takes the title, R1 the address and R7 the date.
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClicks(window->findChild<QLineEdit*>("R0"), title);
        QTest::keyClicks(window->findChild<QLineEdit*>("R1"), "http://example.org/" + title);
        if (!date.isEmpty())
            QTest::keyClicks(window->findChild<QLineEdit*>("R7"), date);
    }

    // The stored records' titles, with their dates.
    std::map<QString, double> stored()
    {
        std::map<QString, double> titles;
        dbase::Table table;
        table.open(data("data.dbf").toStdString());
        for (table.first(); !table.eof(); table.next())
            titles[QString::fromStdString(table.asString(2)).trimmed()] = table.asDate(9);
        return titles;
    }
};

TEST_F(TypedRecordTest, EveryEndKeepsTheRecordTypedIntoThePane)
{
    // Each entry names one way to end a run; the name is also the typed title, so stored() can
    // find that run's record.
    struct End {
        const char* name;
        std::function<void(app::Session&)> end;
    } const ends[] = {
        {"Exit", [](app::Session& session) { clickExit(session); }},
        {"tray", [](app::Session& session) {
             session.tray()->menu()->findChild<QAction*>("Terminate1")->trigger();
             session.finish();
         }},
        {"signal", [](app::Session& session) {
             // requestEnd() does not end at once; QTRY_VERIFY spins the event loop until exited()
             // holds.
             session.requestEnd();
             QTRY_VERIFY(session.exited());
             session.finish();
         }},
        {"signal while a dialog waits", [](app::Session& session) {
             bool endedInsideTheDialog = true;
             // The dialog opens from the event loop and the end request fires inside its exec();
             // exited() still being false when exec() returns shows the end waits until the nested
             // loop has unwound.
             QTimer::singleShot(0, session.mainWindow(), [&session, &endedInsideTheDialog] {
                 QDialog dialog(session.mainWindow());
                 QTimer::singleShot(0, &session, &app::Session::requestEnd);
                 dialog.exec();
                 endedInsideTheDialog = session.exited();
             });
             QTRY_VERIFY(session.exited());
             EXPECT_FALSE(endedInsideTheDialog);
             session.finish();
         }},
        {"after the loop", [](app::Session& session) { session.finish(); }},
    };
    for (const End& end : ends) {
        auto session = startSession();
        typeNewRecord(*session, end.name);
        end.end(*session);
        // Exactly one record with this title, whichever way the run ended.
        EXPECT_EQ(stored().count(end.name), 1u) << end.name;
        EXPECT_EQ(firstLine(data("shut.dat")), "@a$)") << end.name;
    }
    // Not one box for any of the five ends, though each left a record unsaved in the pane.
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
}

TEST_F(TypedRecordTest, ADateTypedInPartIsDroppedWhereNobodyCanBeAskedAndRefusedWhereTheUserIs)
{
    // Exit and the tray's Terminate ask the user, who stays to mend it.
    auto session = startSession();
    // "123" typed into the date field leaves an incomplete date.
    typeNewRecord(*session, "Asked", "123");
    session->tray()->menu()->findChild<QAction*>("Terminate1")->trigger();
    EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
    // Terminate shows Invalid Date! and leaves the run going with the window visible, so the user
    // can correct the date.
    EXPECT_FALSE(session->exited());
    EXPECT_TRUE(session->mainWindow()->isVisible());

    // A signal asks nobody: the record is kept without that date.
    session->requestEnd();
    QTRY_VERIFY(session->exited());
    session->finish();
    ASSERT_EQ(stored().count("Asked"), 1u);
    // The record is stored with no date, read back as 0.0.
    EXPECT_EQ(stored()["Asked"], 0.0);
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
    // The log records the partial entry as the field's mask shows it, together with the record's
    // title.
    EXPECT_TRUE(readLog().contains("\"12/3_/____\" typed into Date:")) << readLog().toStdString();
    EXPECT_TRUE(readLog().contains("\"Asked\"")) << readLog().toStdString();
}

TEST_F(StartupTest, TheDatabaseThisRunOpenedIsTheLastUsedOne)
{
    QDir().mkpath(data());
    shell::UserOptions options = shell::defaultUserOptions(data());
    options.lastDataFile = "data_7.dbf";
    options.lastDatabaseDir = home.path() + "/elsewhere";
    ASSERT_TRUE(shell::saveUserOptions(data("options.dat"), options));
    clickExit(*startSession());
    const shell::UserOptions written = shell::loadUserOptions(data("options.dat"), data());
    // The database this run opened replaces the stored data_7.dbf and its directory.
    EXPECT_EQ(written.lastDataFile, "data.dbf");
    // Stored relative to the data root, so a copied home keeps its own.
    EXPECT_EQ(written.lastDatabaseDir, "DATA");
    // resolvedPath turns the stored DATA back into home/DATA.
    EXPECT_EQ(shell::resolvedPath(written.lastDatabaseDir, home.path()), data());
}

// The real program, as a desktop session or a killer ends it.
class ProgramTest : public StartupTest {
protected:
    void startProgram(QProcess& program, bool showTips = false)
    {
        QDir().mkpath(data());
        shell::UserOptions options = shell::defaultUserOptions(data());
        options.displayTips = showTips;
        ASSERT_TRUE(shell::saveUserOptions(data("options.dat"), options));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // NETKESSEL_HOME points the real program at this test's home, and the offscreen platform
        // lets it run without a display.
        env.insert("NETKESSEL_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(NK_NETKESSEL);
        ASSERT_TRUE(program.waitForStarted(10000));
        // Polls up to 200 × 50 ms = 10 s for the running marker, which shows start-up has
        // finished.
        for (int waited = 0; waited < 200 && firstLine(data("shut.dat")) != "#10*"; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(firstLine(data("shut.dat")), "#10*") << program.readAllStandardError().toStdString();
    }
};

TEST_F(ProgramTest, TerminationSignalsEndTheProgramLikeExit)
{
    // Each signal gets a fresh run; the previous clean end leaves the normal-end marker, so no
    // crash warning blocks the next start.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess program;
        startProgram(program);
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        // A signal ends the program like Exit: normal exit with code 0 and the window file
        // written.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(firstLine(data("shut.dat")), "@a$)") << signal;
        EXPECT_TRUE(QFile::exists(data("wnd.dat")));
    }
}

TEST_F(ProgramTest, SignalWhileTheTipsWindowWaitsStillEndsTheRun)
{
    QProcess program;
    startProgram(program, true);
    // The pause lets the tips window open before the signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(firstLine(data("shut.dat")), "@a$)");
}

TEST_F(ProgramTest, KilledRunLeavesTheRunningMarkAndTheNextStartWarns)
{
    QProcess program;
    startProgram(program);
    // kill() sends SIGKILL, which cannot be caught, so the running marker is left behind.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(firstLine(data("shut.dat")), "#10*");

    // The next start, here in-process, sees the marker and shows the warning once.
    clickExit(*startSession());
    EXPECT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown.at(0).helpTopic, 123);
    // The warning is in the log, with the time it was shown.
    const QString log = readLog();
    // A log line starts with a date and time to the second, then the message kind and its text.
    const QRegularExpression warning(QStringLiteral(
        "(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Message \\(warning\\): Kavrel Netkessel was not Closed normally!"));
    EXPECT_TRUE(warning.match(log).hasMatch()) << log.toStdString();
}

TEST_F(ProgramTest, AMessageNobodyCanAnswerIsLoggedBeforeTheProgramStops)
{
    QProcess program;
    startProgram(program);
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    // Offscreen, the crash warning of the next start cannot be answered.
    program.start(NK_NETKESSEL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    // The box's \r line break appears escaped as backslash r in the log.
    EXPECT_TRUE(readLog().contains("Refused a message box on the offscreen platform: Kavrel Netkessel was not Closed "
                                   "normally!\\rIt is STRONGLY"))
        << readLog().toStdString();
}

} // namespace
