/*
 * The password-change command. changePassword sends the Supervisor to the system settings held in
 * memory, and anyone else to the users file. askNewPassword runs the prompts through
 * TPasswordDlg::ask; a cancel or a mismatch at any step ends the change with nothing stored.
 * acceptNewPassword then confirms and may offer to turn on the password requirement. A user's
 * change reloads the accounts under the file lock, edits the logged-in user's record and saves the
 * whole list before confirming.
 */
#include "shell/password_dialog.h"

#include "shell/byte_limit.h"
#include "shell/dialog_buttons.h"
#include "shell/bytes.h"
#include "shell/dialog_help.h"
#include "shell/file_lock.h"
#include "shell/user_accounts.h"

#include <platform/services.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Steps 2 to 3: the old password, then the new one twice. The new
// password, or nullopt when the change ended.
std::optional<QString> askNewPassword(const QString& current, QWidget* parent)
{
    // An empty stored password skips the old-password prompt, so a first password needs only the
    // new one twice.
    if (!current.isEmpty()) {
        const std::optional<QString> old = TPasswordDlg::ask(QStringLiteral("Enter Your Old Password:"), parent);
        if (!old)
            return std::nullopt;
        if (*old != current) {
            platform::messages().error(QStringLiteral("Wrong Password!"), parent);
            return std::nullopt;
        }
    }
    const std::optional<QString> first = TPasswordDlg::ask(QStringLiteral("Enter New Password:"), parent);
    if (!first)
        return std::nullopt;
    const std::optional<QString> second = TPasswordDlg::ask(QStringLiteral("Reenter New Password:"), parent);
    if (!second)
        return std::nullopt;
    // Both entries pass through cutToBytes with the same limit the edit field uses before they are
    // compared. The cut first entry is what is returned.
    const QString entered = cutToBytes(*first, maxPasswordBytes);
    if (entered != cutToBytes(*second, maxPasswordBytes)) {
        platform::messages().error(QStringLiteral("Reentered Password is different!"), parent);
        return std::nullopt;
    }
    return entered;
}

void acceptNewPassword(Accounts& accounts, QWidget* parent)
{
    platform::messages().information(QStringLiteral("New Password accepted!"), parent);
    // Offered only while passwordRequired() is false. A yes stores 0 in system.password; a no
    // leaves the settings as they were.
    if (!accounts.system.passwordRequired()
        && platform::messages().confirm(QStringLiteral("Do you want to activate the Password System next time you "
                                                       "start the program?"),
                                        parent))
        accounts.system.password = 0;
}

void changeUserPassword(Accounts& accounts, QWidget* parent)
{
    // Held from the reading to the writing: another program's change in
    // between would be lost.
    const FileLock lock(usersLockPath(accounts.dataRoot));
    if (!lock.acquired()) {
        platform::messages().warning(QLatin1String(AccountsBusyText), parent);
        return;
    }
    LoadedUsers loaded = loadUsers(accounts.dataRoot, accounts.programDir);
    TUserRec* account = loaded.list.findUserId(accounts.login.userId);
    // A logged-in user missing from the reloaded list ends the command without a message.
    if (!account)
        return;
    // Checked before any prompt, so the user is never asked for passwords that could not be
    // stored.
    if (!loaded.writable()) {
        platform::messages().error(QStringLiteral("The user accounts file \"%1\" is damaged: the password cannot "
                                                  "be changed. Please, contact the System Supervisor.")
                                       .arg(loaded.path),
                                   parent);
        return;
    }
    const std::optional<QString> password = askNewPassword(account->password, parent);
    if (!password)
        return;
    // Only the loaded copy changes here. If the save fails, the account on disk keeps its old
    // password.
    account->password = *password;
    if (!saveUsers(accounts.dataRoot, loaded.list)) {
        platform::messages().error(
            QStringLiteral("Could not save the user accounts to \"%1\"! The password is unchanged.")
                .arg(usersFilePath(accounts.dataRoot)),
            parent);
        return;
    }
    // Reached only after a successful save, so the acceptance message never follows a failed
    // write.
    acceptNewPassword(accounts, parent);
}

} // namespace

// The prompt becomes the label, bound as buddy to the masked edit field. limitBytes caps what the
// field takes at maxPasswordBytes, and the fixed size constraint keeps the window at its layout's
// size.
TPasswordDlg::TPasswordDlg(const QString& prompt, QWidget* parent)
    : QDialog(parent), Label1(new QLabel(prompt, this)), Edit1(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TPasswordDlg"));
    setWindowTitle(QStringLiteral("Password Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(Edit1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    limitBytes(Edit1, maxPasswordBytes);

    const OkCancelButtons buttons = okCancelButtons(this);
    addHelpButton(this, buttons.row, HelpTopic);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons.row);
    // Room for about 32 average characters, whatever the font.
    Edit1->setMinimumWidth(Edit1->fontMetrics().averageCharWidth() * 32);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Edit1->setFocus();
}

QString TPasswordDlg::password() const { return Edit1->text(); }

std::optional<QString> TPasswordDlg::ask(const QString& prompt, QWidget* parent)
{
    // The dialog lives on the stack and runs modally. Its text is read before it is destroyed, and
    // any result other than Accepted gives nullopt.
    TPasswordDlg dialog(prompt, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

void changePassword(Accounts& accounts, QWidget* parent)
{
    if (!accounts.login.supervisor) {
        changeUserPassword(accounts, parent);
        return;
    }
    // The Supervisor's new password only replaces the value in the settings held in memory; no
    // lock is taken and no file is written here.
    const std::optional<QString> password = askNewPassword(accounts.system.supervisorPassword, parent);
    if (!password)
        return;
    accounts.system.supervisorPassword = *password;
    acceptNewPassword(accounts, parent);
}

} // namespace shell
