// The password change, the security check and the user administration
// dialogs, offscreen, answered by objectName; a second program over the
// same data root where the accounts lock matters.

#include "modal_answers.h"

#include "shell/file_lock.h"
#include "shell/login_dialog.h"
#include "shell/password_dialog.h"
#include "shell/paths.h"
#include "shell/user_accounts.h"
#include "shell/user_dialogs.h"
#include "shell/user_folders.h"

#include <dbase/table.h>
#include <dbase/template_tables.h>
#include <platform/fakes.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Builds an account whose data folder name comes from its number, for example 1 gives "data0001"
// as the edit test expects.
TUserRec account(int number, const QString& name, const QString& userId, const QString& password)
{
    TUserRec user;
    user.number = static_cast<std::uint16_t>(number);
    user.name = name;
    user.userId = userId;
    user.password = password;
    user.dataDir = userDataDirectoryName(number);
    return user;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A second program, started and stopped by the test.
class Child {
public:
    // Starts the helper program named by NK_SHELL_CHILD with the given arguments. A failed start
    // is reported but does not stop the test.
    explicit Child(const QStringList& arguments)
    {
        process_.start(QStringLiteral(NK_SHELL_CHILD), arguments);
        EXPECT_TRUE(process_.waitForStarted());
    }
    // Closes the child's standard input, then waits up to 10 seconds for it to end; finishedOutput
    // follows the same order, with a 20-second limit.
    ~Child()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    // Reads the output as it arrives and checks each chunk read for the text. It returns false
    // once 10 seconds pass without new output.
    bool waitForLine(const QByteArray& line)
    {
        while (process_.waitForReadyRead(10000)) {
            if (process_.readAllStandardOutput().contains(line))
                return true;
        }
        return false;
    }
    QString finishedOutput()
    {
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(20000));
        return QString::fromUtf8(process_.readAllStandardOutput());
    }

private:
    QProcess process_;
};

class AccountWindows : public ::testing::Test {
protected:
    // The program folder and the data root are both the temporary folder. Supervisor password
    // "boss" and three accounts, Cleo with an empty password, are saved before each test, so every
    // test starts from the same users file.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        accounts.programDir = root.path();
        accounts.dataRoot = root.path();
        accounts.system.password = 0;
        accounts.system.usersCount = 1;
        accounts.system.supervisorPassword = QStringLiteral("boss");
        list.users = {account(1, "Anna", "anna", "secret"), account(2, "Ben", "ben", "pw"),
                      account(3, "Cleo", "cleo", "")};
        ASSERT_TRUE(saveUsers(root.path(), list));
    }

    // Sets the login values of a non-supervisor with read and write access, whose home is the
    // account's data folder under the root. userId must be one of the fixture's accounts.
    void logInAs(const QString& userId)
    {
        accounts.login.supervisor = false;
        accounts.login.userId = userId;
        accounts.login.access = PublicReadWrite;
        accounts.login.homeDir = joinPath(root.path(), list.findUserId(userId)->dataDir);
    }

    QString usersFile() const { return usersFilePath(root.path()); }
    // Reloads the users file from disk, so checks see what was saved, not the dialog's copy.
    TUserList stored() const { return loadUsers(root.path(), root.path()).list; }

    QTemporaryDir root;
    platform::FakeServices fake;
    Accounts accounts;
    TUserList list;
};

TEST_F(AccountWindows, PasswordChangeRefusesAWrongOldPasswordAndADifferentRepeat)
{
    logInAs("anna");
    const QByteArray before = fileBytes(usersFile());
    {
        ModalAnswers answers;
        // Only the old-password prompt is answered. A wrong answer ends the change after "Wrong
        // Password!", with no further prompt.
        answers.fill("TPasswordDlg", {{"Edit1", "wrong"}});
        changePassword(accounts);
        EXPECT_EQ(answers.pending(), 0u);
    }
    EXPECT_EQ(fake.messages.texts(), QStringList{"Wrong Password!"});
    {
        ModalAnswers answers;
        // The repeat differs from the new password only in one capital letter, and that is enough
        // for a refusal: the comparison is case-sensitive.
        answers.fill("TPasswordDlg", {{"Edit1", "secret"}})
            .fill("TPasswordDlg", {{"Edit1", "new one"}})
            .fill("TPasswordDlg", {{"Edit1", "new One"}});
        changePassword(accounts);
        EXPECT_EQ(answers.pending(), 0u);
    }
    EXPECT_EQ(fake.messages.texts().last(), "Reentered Password is different!");
    {
        // Cancel at any step ends the change.
        ModalAnswers answers;
        answers.fill("TPasswordDlg", {{"Edit1", "secret"}}).cancel("TPasswordDlg");
        changePassword(accounts);
    }
    // After the two refusals and the cancel, the users file is still the same byte for byte.
    EXPECT_EQ(fileBytes(usersFile()), before);
}

TEST_F(AccountWindows, AcceptedPasswordChangesOnlyThatAccountAndMayActivateThePasswords)
{
    logInAs("ben");
    // A system password value of 1 is set before the change. The queued Ok answers "accepted" and
    // the queued Yes answers the activation question, after which the value must be 0.
    accounts.system.password = 1; // not required yet
    fake.messages.queueAnswer(platform::MessageAnswer::Ok);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    ModalAnswers answers;
    // The dialog takes 20 bytes: typing more keeps the first 20.
    const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    answers.then("TPasswordDlg",
                 [](QDialog& dialog) {
                     EXPECT_EQ(dialog.windowTitle(), "Password Dialog");
                     EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Enter Your Old Password:");
                     EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit1")->echoMode(), QLineEdit::Password);
                     dialog.findChild<QLineEdit*>("Edit1")->setText("pw");
                     ModalAnswers::press(dialog, "OKBtn");
                 })
        .then("TPasswordDlg",
              [typed](QDialog& dialog) {
                  QTest::keyClicks(dialog.findChild<QLineEdit*>("Edit1"), typed);
                  ModalAnswers::press(dialog, "OKBtn");
              })
        .fill("TPasswordDlg", {{"Edit1", typed.left(20)}});
    changePassword(accounts);
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(fake.messages.texts(),
              (QStringList{"New Password accepted!",
                           "Do you want to activate the Password System next time you start the program?"}));
    EXPECT_EQ(accounts.system.password, 0);

    TUserList expected = list;
    expected.users[1].password = typed.left(20);
    // The file must equal the fixture's list with only Ben's password (index 1) changed, so no
    // other account was touched.
    EXPECT_EQ(fileBytes(usersFile()), encodeUserList(expected));
}

TEST_F(AccountWindows, TheSupervisorsPasswordStaysWithTheSystemSettings)
{
    // No logInAs here: the change goes to system.supervisorPassword, and the users file keeps its
    // bytes.
    const QByteArray before = fileBytes(usersFile());
    ModalAnswers answers;
    answers.fill("TPasswordDlg", {{"Edit1", "boss"}})
        .fill("TPasswordDlg", {{"Edit1", "chief"}})
        .fill("TPasswordDlg", {{"Edit1", "chief"}});
    changePassword(accounts);
    EXPECT_EQ(accounts.system.supervisorPassword, "chief");
    EXPECT_EQ(fileBytes(usersFile()), before);
}

TEST_F(AccountWindows, PasswordChangeWaitsForTheAccountsAndRefusesADamagedFile)
{
    logInAs("anna");
    {
        // The child holds the users lock until it is destroyed at the end of this block.
        // changePassword then only shows AccountsBusyText.
        Child other({"hold-lock", usersLockPath(root.path())});
        ASSERT_TRUE(other.waitForLine("holding"));
        changePassword(accounts);
        EXPECT_EQ(fake.messages.texts(), QStringList{AccountsBusyText});
    }
    QFile file(usersFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cutting 3 bytes from the encoded list damages the file. The change must report "damaged" and
    // leave these bytes unwritten.
    const QByteArray damaged = encodeUserList(list).chopped(3);
    file.write(damaged);
    file.close();
    changePassword(accounts);
    EXPECT_TRUE(fake.messages.texts().last().contains("damaged"));
    EXPECT_EQ(fileBytes(usersFile()), damaged);
}

TEST_F(AccountWindows, SecurityCheckAcceptsTheUserOrTheSupervisorAndChangesNoLoginValue)
{
    logInAs("anna");
    const LoginValues before = accounts.login;
    struct Case {
        const char* userId;
        const char* password;
        bool passes;
    };
    // Anna with her own password passes, and so does the Supervisor with "boss". A wrong password
    // fails, and so does Ben with his correct password, because the check is for the logged-in
    // user.
    for (const Case& c : {Case{"anna", "secret", true}, Case{"Supervisor", "boss", true}, Case{"anna", "x", false},
                          Case{"ben", "pw", false}}) {
        ModalAnswers answers;
        answers.then("TLoginDlg", [&c](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Security Check");
            dialog.findChild<QLineEdit*>("UserID_Ed")->setText(c.userId);
            dialog.findChild<QLineEdit*>("Password_Ed")->setText(c.password);
            ModalAnswers::press(dialog, "OKBtn");
        });
        EXPECT_EQ(securityCheck(accounts), c.passes) << c.userId;
        EXPECT_EQ(accounts.login.userId, before.userId);
        EXPECT_EQ(accounts.login.homeDir, before.homeDir);
        // Even a passing Supervisor check leaves the login as Anna, not as a supervisor.
        EXPECT_FALSE(accounts.login.supervisor);
    }
    // Without a Supervisor password nothing is asked.
    accounts.system.supervisorPassword.clear();
    // No answer is queued here, so this passes only if no dialog opens.
    EXPECT_TRUE(securityCheck(accounts));
}

TEST_F(AccountWindows, NewAccountsAreNumberedAroundWhatIsTakenAndGetTheirFolders)
{
    // Accounts 1 to 3 exist and a folder named data0004 is already there. The new account must get
    // number 5.
    ASSERT_TRUE(QDir(root.path()).mkdir("data0004"));
    TUserLstDlg dialog(root.path(), root.path());
    dialog.show();
    auto* users = dialog.findChild<QListWidget*>("User_Lst");
    ASSERT_EQ(users->count(), 3);
    // Offscreen there may be no focus widget at all; the check accepts that or focus on the list.
    EXPECT_TRUE(users->hasFocus() || !QApplication::focusWidget());

    ModalAnswers answers;
    answers.then("TUserDlg", [this](QDialog& account) {
        EXPECT_EQ(account.windowTitle(), "User Account");
        EXPECT_TRUE(account.findChild<QLineEdit*>("DataDir_Ed")->isHidden());
        const auto access = account.findChild<QGroupBox*>("Access_GB")->findChildren<QRadioButton*>();
        ASSERT_EQ(access.size(), 3);
        EXPECT_EQ(access[0]->text(), "Read and Write");
        EXPECT_TRUE(access[0]->isChecked());
        EXPECT_TRUE(account.findChild<QGroupBox*>("Status_GB")->findChildren<QRadioButton*>()[0]->isChecked());
        auto* name = account.findChild<QLineEdit*>("Name_Ed");
        auto* userId = account.findChild<QLineEdit*>("UserID_Ed");
        // Taken name, taken user ID, the Supervisor's ID: refused, the
        // dialog stays open.
        for (const auto& [n, id] : {std::pair{"Ben", "dora"}, {"Dora", "ben"}, {"Dora", "Supervisor"}, {"", "dora"}}) {
            name->setText(n);
            userId->setText(id);
            ModalAnswers::press(account, "OKBtn");
            EXPECT_TRUE(account.isVisible()) << n << id;
        }
        EXPECT_EQ(fake.messages.shown.size(), 4u);
        name->setText("Dora");
        userId->setText("dora");
        account.findChild<QLineEdit*>("Pass_Ed")->setText("door");
        ModalAnswers::press(account, "OKBtn");
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("New_Btn"), Qt::LeftButton);
    EXPECT_EQ(answers.pending(), 0u);

    const TUserList after = stored();
    ASSERT_EQ(after.users.size(), 4u);
    const TUserRec& dora = after.users.back();
    EXPECT_EQ(dora.name, "Dora");
    // The account list and the folders on disk are both checked, and the new account also gets a
    // BACKUP subfolder.
    EXPECT_EQ(dora.number, 5); // 4 has a folder left behind
    EXPECT_EQ(dora.dataDir, "data0005");
    EXPECT_TRUE(QDir(root.path() + "/data0005/BACKUP").exists());
    EXPECT_EQ(users->count(), 4);
    EXPECT_EQ(users->currentItem()->text(), "Dora");
}

TEST_F(AccountWindows, EditedDataDirectoriesMustBeTheAccountsOwn)
{
    TUserLstDlg dialog(root.path(), root.path());
    dialog.show();
    ModalAnswers answers;
    answers.then("TUserDlg", [this](QDialog& account) {
        auto* dir = account.findChild<QLineEdit*>("DataDir_Ed");
        EXPECT_FALSE(dir->isHidden());
        EXPECT_EQ(dir->text(), "data0001");
        // The root, a parent step, "data", another account's folder written in capitals, and a
        // nested path are refused. With the four earlier ones this gives the five messages counted
        // below.
        for (const char* bad : {"/", "..", "data", "DATA0002", "x/y"}) {
            dir->setText(bad);
            ModalAnswers::press(account, "OKBtn");
            EXPECT_TRUE(account.isVisible()) << bad;
        }
        dir->setText("anna_home");
        account.findChild<QGroupBox*>("Access_GB")->findChildren<QRadioButton*>().at(1)->setChecked(true);
        ModalAnswers::press(account, "OKBtn");
    });
    auto* users = dialog.findChild<QListWidget*>("User_Lst");
    const QPoint first = users->visualItemRect(users->item(0)).center();
    // A click selects the first account, and the double click opens its editor.
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(users->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(fake.messages.shown.size(), 5u);
    EXPECT_EQ(stored().users[0].dataDir, "anna_home");
    EXPECT_EQ(stored().users[0].accessRights(), TUserRec::ReadOnly);
}

TEST_F(AccountWindows, DeletingAUserAsksTwiceAndRemovesOnlyItsRegularFiles)
{
    const QString folder = root.path() + "/data0002";
    ASSERT_TRUE(createUserFolders(root.path(), "data0002"));
    dbase::createTemplateTables(folder.toStdString());
    // A BACKUP/data.dbf file and a link to a folder outside the data root are added, so deletion
    // has both a subfolder and a link to go through.
    QFile(folder + "/BACKUP/data.dbf").open(QIODevice::WriteOnly);
    // A link to files elsewhere: the link may go, never what it points to.
    QTemporaryDir elsewhere;
    QFile precious(elsewhere.path() + "/precious.txt");
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder + "/linked"));

    TUserLstDlg dialog(root.path(), root.path());
    dialog.show();
    auto* users = dialog.findChild<QListWidget*>("User_Lst");
    users->setCurrentRow(1);
    auto* remove = dialog.findChild<QPushButton*>("Delete_Btn");

    // No, then "yes" in small letters: nothing happens.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    QTest::mouseClick(remove, Qt::LeftButton);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.input.queueAnswer(QStringLiteral("yes"));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(stored().users.size(), 3u);
    EXPECT_TRUE(QFile::exists(folder + "/data.dbf"));

    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.input.queueAnswer(QStringLiteral("YES"));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(fake.input.asked.size(), 2u);
    EXPECT_EQ(fake.input.asked[1].caption, "Confirm User Deletion");
    EXPECT_EQ(fake.input.asked[1].prompt, "Type in YES:");
    // The last message box asked before deleting, and the input prompt wanted capitals.
    EXPECT_EQ(fake.messages.texts().last(), "Delete Selected User and his Data?");
    EXPECT_EQ(stored().users.size(), 2u);
    EXPECT_EQ(users->count(), 2);
    EXPECT_FALSE(QFile::exists(folder + "/data.dbf"));
    EXPECT_FALSE(QFile::exists(folder + "/BACKUP"));
    // The linked folder's file survives while Ben's folder loses its files and BACKUP.
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/precious.txt"));
}

TEST_F(AccountWindows, DeletingIsRefusedWhileTheUserRunsOrUsesATable)
{
    const QString folder = root.path() + "/data0001";
    ASSERT_TRUE(createUserFolders(root.path(), "data0001"));
    dbase::createTemplateTables(folder.toStdString());
    TUserLstDlg dialog(root.path(), root.path());
    dialog.show();
    auto* remove = dialog.findChild<QPushButton*>("Delete_Btn");
    const auto confirmDelete = [&] {
        fake.messages.queueAnswer(platform::MessageAnswer::Yes);
        fake.input.queueAnswer(QStringLiteral("YES"));
        QTest::mouseClick(remove, Qt::LeftButton);
    };
    {
        // The child holds the user's run lock, so deletion is refused with a "running the program"
        // message.
        Child running({"hold-lock", folder + "/" + runLockFileName});
        ASSERT_TRUE(running.waitForLine("holding"));
        confirmDelete();
        EXPECT_TRUE(fake.messages.texts().last().contains("running the program"));
    }
    {
        // An open table inside the folder also refuses deletion ("in use"). Once the table closes
        // at the end of this block, the third attempt removes the account and the whole folder.
        dbase::Table open;
        open.open((folder + "/data.dbf").toStdString());
        confirmDelete();
        EXPECT_TRUE(fake.messages.texts().last().contains("in use"));
    }
    EXPECT_EQ(stored().users.size(), 3u);
    EXPECT_TRUE(QFile::exists(folder + "/data.dbf"));
    confirmDelete();
    EXPECT_EQ(stored().users.size(), 2u);
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(AccountWindows, TheOpenListKeepsOthersFromChangingTheAccounts)
{
    const QByteArray before = fileBytes(usersFile());
    ModalAnswers answers;
    QString childSaw;
    // The child runs while the account list is open. Its attempt to change Anna's password prints
    // AccountsBusyText, and the Child temporary is finished before Close is pressed.
    answers.then("TUserLstDlg", [&](QDialog& dialog) {
        childSaw = Child({"change-password", root.path(), "anna"}).finishedOutput();
        ModalAnswers::press(dialog, "Close_Btn");
    });
    showUserAccounts(root.path(), root.path());
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(childSaw.trimmed(), AccountsBusyText);
    EXPECT_EQ(fileBytes(usersFile()), before);

    // And a second list while the first is open is refused at once.
    const FileLock other(usersLockPath(root.path()));
    showUserAccounts(root.path(), root.path());
    EXPECT_EQ(fake.messages.texts().last(), AccountsBusyText);
}

TEST_F(AccountWindows, ADamagedFileIsShownButNeverWritten)
{
    // Four bytes cut from the end leave 2 readable accounts. The dialog shows them with New, Edit
    // and Delete disabled, and the file keeps its damaged bytes.
    const QByteArray damaged = encodeUserList(list).chopped(4);
    QFile file(usersFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    ModalAnswers answers;
    answers.then("TUserLstDlg", [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QListWidget*>("User_Lst")->count(), 2);
        for (const char* name : {"New_Btn", "Edit_Btn", "Delete_Btn"})
            EXPECT_FALSE(dialog.findChild<QPushButton*>(name)->isEnabled()) << name;
        ModalAnswers::press(dialog, "Close_Btn");
    });
    showUserAccounts(root.path(), root.path());
    EXPECT_TRUE(fake.messages.texts().value(0).contains("damaged"));
    EXPECT_EQ(fileBytes(usersFile()), damaged);
}

TEST_F(AccountWindows, TheTenThousandthAccountIsRefusedWithNothingWritten)
{
    // Every number up to maxUserNumber is given an account except multiples of 256. The list shows
    // maxUserNumber − maxUserNumber/256 entries, and New must still refuse with the file
    // unchanged.
    list.users.clear();
    for (int n = 1; n <= maxUserNumber; ++n) {
        if (n % 256 != 0)
            list.users.push_back(account(n, QString::number(n), QString::number(n), ""));
    }
    ASSERT_TRUE(saveUsers(root.path(), list));
    const QByteArray before = fileBytes(usersFile());
    TUserLstDlg dialog(root.path(), root.path());
    dialog.show();
    EXPECT_EQ(dialog.findChild<QListWidget*>("User_Lst")->count(), maxUserNumber - maxUserNumber / 256);
    QTest::mouseClick(dialog.findChild<QPushButton*>("New_Btn"), Qt::LeftButton);
    EXPECT_TRUE(fake.messages.texts().value(0).startsWith("Cannot create a new account!"));
    EXPECT_EQ(fileBytes(usersFile()), before);
}

} // namespace
