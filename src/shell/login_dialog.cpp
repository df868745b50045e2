/*
 * Builds the login dialog, whose user ID and password edits are byte-limited and can each be
 * hidden, and runs the security check: it asks for an ID and password, loads the accounts unless
 * the Supervisor's ID was typed, and checks them against the current login without changing it.
 */
#include "shell/login_dialog.h"

#include "shell/byte_limit.h"
#include "shell/dialog_buttons.h"

#include <platform/log.h>
#include <platform/services.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

TLoginDlg::TLoginDlg(Purpose purpose, LoginFields fields, QWidget* parent)
    : QDialog(parent), fields_(fields), Label1(new QLabel(QStringLiteral("User ID:"), this)),
      UserID_Ed(new QLineEdit(this)), Label2(new QLabel(QStringLiteral("Password:"), this)),
      Password_Ed(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TLoginDlg"));
    setWindowTitle(purpose == Purpose::Login ? QStringLiteral("Login") : QStringLiteral("Security Check"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(UserID_Ed);
    UserID_Ed->setObjectName(QStringLiteral("UserID_Ed"));
    // The limit counts UTF-8 bytes, not characters, so an ID of accented letters holds fewer
    // characters.
    limitBytes(UserID_Ed, maxUserIdBytes);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(Password_Ed);
    Password_Ed->setObjectName(QStringLiteral("Password_Ed"));
    Password_Ed->setEchoMode(QLineEdit::Password);
    limitBytes(Password_Ed, maxPasswordBytes);

    auto* form = new QFormLayout;
    form->addRow(Label1, UserID_Ed);
    form->addRow(Label2, Password_Ed);

    const OkCancelButtons buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    // A one-user system has only the Supervisor.
    if (!fields_.userId) {
        // The hidden ID field still holds the Supervisor's ID, so typed() names the Supervisor.
        UserID_Ed->setText(QLatin1String(supervisorUserId));
        Label1->hide();
        UserID_Ed->hide();
    }
    if (!fields_.password) {
        Label2->hide();
        Password_Ed->hide();
    }
    // Room for a whole user ID and password in any font.
    for (QLineEdit* edit : {UserID_Ed, Password_Ed})
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 24);
    // Fixed size, so hidden rows take no room and the dialog shrinks to what is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TLoginDlg::showEvent(QShowEvent* event)
{
    // Focus is set after the base show: on the ID edit, or on the password edit when the ID is
    // hidden.
    QDialog::showEvent(event);
    (fields_.userId ? UserID_Ed : Password_Ed)->setFocus();
}

TypedLogin TLoginDlg::typed() const { return {UserID_Ed->text(), Password_Ed->text()}; }

std::optional<TypedLogin> TLoginDlg::ask(Purpose purpose, const SystemOptions& options, QWidget* parent)
{
    TLoginDlg dialog(purpose, loginFields(options), parent);
    // Cancel, Escape and closing the window all give a result other than Accepted.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.typed();
}

bool securityCheck(const Accounts& accounts, QWidget* parent)
{
    if (!securityCheckNeeded(accounts.system))
        return true;
    const std::optional<TypedLogin> typed = TLoginDlg::ask(TLoginDlg::Purpose::SecurityCheck, accounts.system, parent);
    if (!typed)
        return false;
    // The Supervisor's ID is checked against the system settings alone, so the accounts file is
    // not read for it.
    const TUserList users = typed->userId == QLatin1String(supervisorUserId)
                                ? TUserList{}
                                : loadUsers(accounts.dataRoot, accounts.programDir).list;
    // Example: a logged-in user who types another user's ID with that user's correct password
    // fails; only their own ID or the Supervisor's can pass.
    if (passesSecurityCheck(accounts.system, accounts.login, users, typed->userId, typed->password))
        return true;
    platform::logLine(QStringLiteral("Security check failed for user ID \"%1\"").arg(typed->userId));
    platform::messages().error(QStringLiteral("Incorrect Login!"), parent);
    return false;
}

} // namespace shell
