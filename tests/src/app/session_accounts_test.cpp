// A whole run with accounts: the login at start, the user's own directory,
// the password command, and the system settings written back only when
// this run changed them.

#include "modal_answers.h"

#include "app/session.h"

#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <shell/settings_file.h>
#include <shell/system_options.h>
#include <shell/user_accounts.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs whole app::Session lifetimes against a temporary home that holds one saved user account,
// checking the login at start, the per-user data directory, the password command and when the
// home's options.dat is rewritten. SetUp saves the account with its own data directory data0007.
// Each test writes the system options first, then builds a session whose tips callback returns
// false. Dialog answers are queued in ModalAnswers before start() or the triggering action, and
// each run ends with the Exit button followed by finish(). The fake services field records message
// boxes and hands out queued answers.
class SessionAccountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        shell::TUserRec anna;
        anna.number = 7;
        anna.name = QStringLiteral("Anna");
        anna.userId = QStringLiteral("anna");
        anna.password = QStringLiteral("secret");
        anna.dataDir = QStringLiteral("data0007");
        // If saving the account list into the home fails, SetUp stops here, so no test runs
        // without the account.
        ASSERT_TRUE(shell::saveUsers(home.path(), shell::TUserList{{anna}}));
    }

    void writeSystemOptions(const shell::SystemOptions& options)
    {
        // System options are stored encoded in options.dat at the home root; tests write them
        // before start() so the session reads them at login.
        ASSERT_TRUE(shell::writeWholeFile(home.path() + "/options.dat", shell::encodeSystemOptions(options)));
    }
    shell::SystemOptions readSystemOptions() const
    {
        // Reads back what the session last wrote, to compare with what the test stored before or
        // during the run.
        return shell::decodeSystemOptions(*shell::readWholeFile(home.path() + "/options.dat"));
    }
    static shell::SystemOptions options(int password, int usersCount, const char* supervisorPassword)
    {
        shell::SystemOptions o;
        o.password = password;
        o.usersCount = usersCount;
        o.supervisorPassword = QString::fromLatin1(supervisorPassword);
        return o;
    }
    std::unique_ptr<app::Session> newSession()
    {
        // The second argument is the tips callback; here it returns false and counts nothing.
        return std::make_unique<app::Session>(home.path(), [](QWidget*, const QString&) { return false; });
    }
    static void exit(app::Session& session)
    {
        // The click asks the main window to end the run; finish() then completes the shutdown
        // whose written files the tests check afterwards.
        QTest::mouseClick(session.mainWindow()->findChild<QPushButton*>("B_Exit"), Qt::LeftButton);
        session.finish();
    }

    QTemporaryDir home;
    platform::FakeServices fake;
};

TEST_F(SessionAccountsTest, AUserLogsInAndWorksInTheirOwnDirectory)
{
    // With one user counted, start() shows TLoginDlg, which is answered below with the saved
    // account's user id and password.
    writeSystemOptions(options(0, 1, "boss"));
    auto session = newSession();
    ModalAnswers answers;
    answers.fill("TLoginDlg", {{"UserID_Ed", "anna"}, {"Password_Ed", "secret"}});
    ASSERT_TRUE(session->start()) << fake.messages.texts().join("|").toStdString();
    // No pending answers left proves the login dialog really was shown and took both fields.
    EXPECT_EQ(answers.pending(), 0u);
    const QString own = home.path() + "/data0007";
    EXPECT_TRUE(QDir(own + "/BACKUP").exists());
    // The database directory is the user's own data0007, not the shared home.
    EXPECT_EQ(session->mainWindow()->database().location().databaseDir, own);
    EXPECT_EQ(session->accounts().login.userId, "anna");
    EXPECT_FALSE(session->accounts().login.supervisor);
    exit(*session);
    // Options and the database are written into the user's directory at exit.
    EXPECT_TRUE(QFile::exists(own + "/options.dat"));
    EXPECT_TRUE(QFile::exists(own + "/data.dbf"));
}

TEST_F(SessionAccountsTest, ARefusedLoginEndsTheProgramWithNothingWritten)
{
    writeSystemOptions(options(0, 1, "boss"));
    auto session = newSession();
    ModalAnswers answers;
    answers.fill("TLoginDlg", {{"UserID_Ed", "anna"}, {"Password_Ed", "guess"}});
    EXPECT_FALSE(session->start());
    // A wrong password gives exactly this one message, and start() returns false.
    EXPECT_EQ(fake.messages.texts(), QStringList{"Incorrect Login!"});
    session->finish();
    EXPECT_FALSE(QFile::exists(home.path() + "/data0007"));
    // Neither the user's directory nor the shared DATA marker exists, so a refused login leaves no
    // trace of a run.
    EXPECT_FALSE(QFile::exists(home.path() + "/DATA/shut.dat"));
}

TEST_F(SessionAccountsTest, SystemSettingsAreWrittenOnlyWhenThisRunChangedThem)
{
    // With no users counted, the run starts without a login dialog.
    writeSystemOptions(options(1, 0, "boss"));
    auto session = newSession();
    ASSERT_TRUE(session->start());
    // Meanwhile the Supervisor changes the password in another program.
    writeSystemOptions(options(1, 0, "chief"));
    exit(*session);
    // This run never changed the system options, so the outside change survives instead of being
    // overwritten with the value read at start.
    EXPECT_EQ(readSystemOptions().supervisorPassword, "chief");

    // This run changes it, and activates the passwords.
    session = newSession();
    ASSERT_TRUE(session->start());
    // Answers for the two message boxes the password command shows, taken in queue order.
    fake.messages.queueAnswer(platform::MessageAnswer::Ok);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    ModalAnswers answers;
    // Three password dialogs in order: the current supervisor password, then the new one and its
    // repetition.
    answers.fill("TPasswordDlg", {{"Edit1", "chief"}})
        .fill("TPasswordDlg", {{"Edit1", "new one"}})
        .fill("TPasswordDlg", {{"Edit1", "new one"}});
    session->mainWindow()->action("Password1")->trigger();
    EXPECT_EQ(answers.pending(), 0u);
    exit(*session);
    const shell::SystemOptions written = readSystemOptions();
    EXPECT_EQ(written.supervisorPassword, "new one");
    // The Yes answer switched the passwords on, and the written file reports it through
    // passwordRequired.
    EXPECT_TRUE(written.passwordRequired());
}

} // namespace
