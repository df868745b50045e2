/*
 * Runs the login at start-up. It skips the dialog when there are no system settings or they ask
 * for none, checks the typed user against the Supervisor or the loaded accounts, and turns each
 * refusal into a logged outcome.
 */
#include "app/login.h"

#include <platform/log.h>
#include <platform/services.h>
#include <shell/login_dialog.h>
#include <shell/login_rules.h>
#include <shell/user_accounts.h>

#include <QDir>

namespace app {

namespace {

LoginOutcome refused(LoginOutcome::Status status, const QString& userId, const QString& reason)
{
    // Only the user ID and the reason are logged; a cancelled login logs an empty ID.
    platform::logLine(QStringLiteral("Login refused for user ID \"%1\": %2").arg(userId, reason));
    LoginOutcome outcome;
    outcome.status = status;
    return outcome;
}

} // namespace

LoginOutcome logIn(const shell::SystemOptions& options, bool found, const shell::Directories& directories)
{
    LoginOutcome outcome;
    // This home directory holds only when the login is skipped. refused builds a fresh outcome, so
    // a refusal carries default values instead.
    outcome.values.homeDir = directories.publicDataDir();
    if (!found || shell::loginSkipped(options))
        return outcome;
    const auto typed = shell::TLoginDlg::ask(shell::TLoginDlg::Purpose::Login, options);
    if (!typed)
        return refused(LoginOutcome::Status::Refused, {}, QStringLiteral("the login was cancelled"));
    // The Supervisor is checked against an empty account list, so no accounts are loaded for it.
    const bool supervisor = typed->userId == QLatin1String(shell::supervisorUserId);
    const shell::TUserList accounts =
        supervisor ? shell::TUserList{} : shell::loadUsers(directories.dataRoot(), directories.programDir()).list;
    const shell::LoginCheck check =
        shell::checkLogin(options, directories.dataRoot(), accounts, typed->userId, typed->password);
    switch (check.result) {
    case shell::LoginCheck::Result::Refused:
        return refused(LoginOutcome::Status::Refused, typed->userId, check.reason);
    case shell::LoginCheck::Result::Deactivated:
        return refused(LoginOutcome::Status::Deactivated, typed->userId, check.reason);
    case shell::LoginCheck::Result::Accepted:
        break;
    }
    // The accepted values replace the default, home directory included.
    outcome.values = check.values;
    // mkpath creates the home directory and BACKUP beneath it. A failure only warns, and the
    // outcome stays Accepted.
    if (!QDir().mkpath(shell::joinPath(outcome.values.homeDir, QLatin1String(shell::backupName))))
        platform::messages().warning(QStringLiteral("Could not create data directory!"));
    return outcome;
}

} // namespace app
