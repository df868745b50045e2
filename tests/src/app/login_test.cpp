// The login at start, offscreen: which fields the dialog shows in each
// system, what each answer gives, and what reaches the log.

#include "modal_answers.h"

#include "app/login.h"

#include <platform/fakes.h>
#include <shell/file_log.h>
#include <shell/paths.h>
#include <shell/user_accounts.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a read-only account whose name is the upper-cased user ID and whose data directory
// follows the number. The status defaults to active.
shell::TUserRec account(int number, const char* userId, const char* password,
                        std::uint8_t status = shell::TUserRec::Active)
{
    shell::TUserRec user;
    user.number = static_cast<std::uint16_t>(number);
    user.name = QString::fromLatin1(userId).toUpper();
    user.userId = QString::fromLatin1(userId);
    user.password = QString::fromLatin1(password);
    user.dataDir = shell::userDataDirectoryName(number);
    user.status = status;
    user.access = shell::TUserRec::ReadOnly;
    return user;
}

class LoginTest : public ::testing::Test {
protected:
    // directories is built here because it needs root's path. The optional lets it be constructed
    // after root exists. The accounts are anna (active), ben (deactivated) and fifteen, whose
    // password is 15 characters long.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        directories.emplace(root.path(), root.path());
        const shell::TUserList users{{account(7, "anna", "secret"), account(8, "ben", "pw", shell::TUserRec::NotActive),
                                      account(9, "fifteen", "abcdefghijklmno")}};
        ASSERT_TRUE(shell::saveUsers(root.path(), users));
    }

    QString logText() const
    {
        // Gives an empty string while no log file exists yet.
        QFile file(shell::joinPath(root.path(), shell::logFileName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir root;
    std::optional<shell::Directories> directories;
    platform::FakeServices fake;
};

// No ModalAnswers is set up, so both calls must return without opening the login dialog. The first
// has no settings file and the second has no Supervisor password; each yields the Supervisor, the
// first with its home in root/DATA.
TEST_F(LoginTest, NoSettingsOrNoPasswordInAOneUserSystemAsksNothing)
{
    shell::SystemOptions options;
    options.password = 0;
    options.supervisorPassword = QStringLiteral("boss");
    // Without a settings file nobody logs in, whatever they say.
    app::LoginOutcome outcome = app::logIn(options, false, *directories);
    EXPECT_EQ(outcome.status, app::LoginOutcome::Status::Accepted);
    EXPECT_TRUE(outcome.values.supervisor);
    EXPECT_EQ(outcome.values.homeDir, root.path() + "/DATA");
    options.supervisorPassword.clear();
    outcome = app::logIn(options, true, *directories);
    EXPECT_TRUE(outcome.values.supervisor);
}

TEST_F(LoginTest, TheLoginCases)
{
    using Status = app::LoginOutcome::Status;
    struct Case {
        const char* what;
        int password;      // 0: required
        int usersCount;    // 1: multi-user
        int publicAccess;
        bool userIdShown;
        bool passwordShown;
        const char* userId;
        QString typedPassword;
        Status status;
        bool supervisor;
        int access;
    };
    // usersCount 1 is a multi-user system that asks for a user ID. 0 is the one-user system, whose
    // hidden user-ID field holds Supervisor, and only the Supervisor's password "boss" is checked.
    // Deactivated is reported only when ben's password matches; a wrong one is plainly Refused.
    // publicAccess 0 gives PublicReadOnly and 1 gives PublicReadWrite.
    const Case cases[] = {
        {"user with password", 0, 1, 0, true, true, "anna", "secret", Status::Accepted, false, shell::PublicReadOnly},
        {"all users read and write", 0, 1, 1, true, true, "anna", "secret", Status::Accepted, false,
         shell::PublicReadWrite},
        {"no password required asks only the user ID", 1, 1, 0, true, false, "anna", {}, Status::Accepted, false,
         shell::PublicReadOnly},
        {"wrong password", 0, 1, 0, true, true, "anna", "Secret", Status::Refused, false, 0},
        {"deactivated, wrong password", 0, 1, 0, true, true, "ben", "nope", Status::Refused, false, 0},
        {"deactivated, right password", 0, 1, 0, true, true, "ben", "pw", Status::Deactivated, false, 0},
        {"a 15-character password", 0, 1, 0, true, true, "fifteen", "abcdefghijklmno", Status::Accepted, false,
         shell::PublicReadOnly},
        {"one-user system: the Supervisor's password", 0, 0, 0, false, true, nullptr, "boss", Status::Accepted, true,
         shell::PublicReadWrite},
        {"one-user system, wrong password", 0, 0, 0, false, true, nullptr, "Boss", Status::Refused, false, 0},
    };
    for (const Case& c : cases) {
        shell::SystemOptions options;
        options.password = c.password;
        options.usersCount = c.usersCount;
        options.publicAccess = c.publicAccess;
        options.supervisorPassword = QStringLiteral("boss");
        // A fresh ModalAnswers for each case, so a step left over from one case cannot answer the
        // next. A pending count of 0 afterwards proves the dialog appeared.
        ModalAnswers answers;
        answers.then("TLoginDlg", [&c](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Login") << c.what;
            auto* userId = dialog.findChild<QLineEdit*>("UserID_Ed");
            auto* password = dialog.findChild<QLineEdit*>("Password_Ed");
            EXPECT_EQ(!userId->isHidden(), c.userIdShown) << c.what;
            EXPECT_EQ(!dialog.findChild<QLabel*>("Label1")->isHidden(), c.userIdShown) << c.what;
            EXPECT_EQ(!password->isHidden(), c.passwordShown) << c.what;
            EXPECT_EQ(!dialog.findChild<QLabel*>("Label2")->isHidden(), c.passwordShown) << c.what;
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            // Focus must start in the first shown field: the user ID, or the password when the
            // user ID is hidden.
            EXPECT_EQ(dialog.focusWidget(), c.userIdShown ? userId : password) << c.what;
            if (c.userId)
                QTest::keyClicks(userId, c.userId);
            else
                EXPECT_EQ(userId->text(), "Supervisor");
            if (c.passwordShown)
                QTest::keyClicks(password, c.typedPassword);
            // Return accepts the dialog without any button being clicked.
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        const app::LoginOutcome outcome = app::logIn(options, true, *directories);
        EXPECT_EQ(answers.pending(), 0u) << c.what;
        EXPECT_EQ(outcome.status, c.status) << c.what;
        // Outcomes that are not accepted carry no values to check.
        if (c.status != Status::Accepted)
            continue;
        EXPECT_EQ(outcome.values.supervisor, c.supervisor) << c.what;
        EXPECT_EQ(outcome.values.access, c.access) << c.what;
        if (!c.supervisor) {
            EXPECT_EQ(outcome.values.userId, c.userId) << c.what;
            // The home directory and its BACKUP exist from the login on.
            EXPECT_TRUE(QDir(outcome.values.homeDir + "/BACKUP").exists()) << c.what;
        }
    }
}

// The file log writes into root, where logText reads it. A wrong password and an Escape-cancel
// must both be logged as refused. None of the typed passwords, nor anna's stored one, may appear
// in the log.
TEST_F(LoginTest, TheLogNamesARefusedUserButNeverAPassword)
{
    const shell::InstalledFileLog log(root.path());
    shell::SystemOptions options;
    options.password = 0;
    options.usersCount = 1;
    {
        ModalAnswers answers;
        // fill types into both edits and then presses the default "OKBtn".
        answers.fill("TLoginDlg", {{"UserID_Ed", "anna"}, {"Password_Ed", "Guessed99"}});
        EXPECT_EQ(app::logIn(options, true, *directories).status, app::LoginOutcome::Status::Refused);
    }
    {
        // Escape cancels: refused as well.
        ModalAnswers answers;
        answers.then("TLoginDlg", [](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("Password_Ed")->setText("Typed77");
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(app::logIn(options, true, *directories).status, app::LoginOutcome::Status::Refused);
    }
    const QString text = logText();
    EXPECT_TRUE(text.contains("Login refused for user ID \"anna\": wrong password")) << text.toStdString();
    EXPECT_TRUE(text.contains("the login was cancelled"));
    for (const char* secret : {"Guessed99", "Typed77", "secret"})
        EXPECT_FALSE(text.contains(secret)) << secret;
}

} // namespace
