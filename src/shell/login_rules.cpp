/*
 * Decides from the system settings whether a login is asked for and which fields it shows, checks
 * a typed login against the Supervisor's password or the accounts to produce the login values, and
 * checks the security prompt against the current login.
 */
#include "shell/login_rules.h"

namespace shell {

namespace {

LoginCheck refused(const QString& reason)
{
    LoginCheck check;
    check.reason = reason;
    return check;
}

// The system's setting for all users, or the account's own; a setting no
// program writes counts as no access.
int publicAccessOf(const SystemOptions& options, const TUserRec& account)
{
    // A system setting of 0 defers to the account's rights plus one: rights of 1, for example,
    // give PublicReadOnly.
    if (options.publicAccess == 0)
        return account.accessRights() + 1;
    return options.publicAccess >= PublicReadWrite && options.publicAccess <= PublicNone ? options.publicAccess
                                                                                          : PublicNone;
}

} // namespace

bool loginSkipped(const SystemOptions& options)
{
    // Example: a one-user system with no password required skips the login; a multi-user system
    // never does.
    return (!options.passwordRequired() || options.supervisorPassword.isEmpty()) && !options.multiUser();
}

LoginFields loginFields(const SystemOptions& options)
{
    // One-user systems hide the ID field and show the password field.
    if (!options.multiUser())
        return {false, true};
    return {true, options.passwordRequired()};
}

LoginCheck checkLogin(const SystemOptions& options, const QString& dataRoot, const TUserList& accounts,
                      const QString& userId, const QString& password)
{
    LoginCheck check;
    check.values.supervisor = false;
    check.values.access = PublicReadWrite;
    // The public data directory is the Supervisor's home; an accepted user's own folder replaces
    // it below.
    check.values.homeDir = joinPath(dataRoot, QLatin1String(publicDataName));
    if (userId == QLatin1String(supervisorUserId)) {
        // When no password is required, any password passes, for the Supervisor as for users.
        if (options.passwordRequired() && password != options.supervisorPassword)
            return refused(QStringLiteral("wrong password"));
        check.values.supervisor = true;
        check.result = LoginCheck::Result::Accepted;
        return check;
    }
    const TUserRec* account = accounts.findUserId(userId);
    if (!account)
        return refused(QStringLiteral("no such account"));
    if (options.passwordRequired() && password != account->password)
        return refused(QStringLiteral("wrong password"));
    // Only one folder of its own below the data root: a stored name that
    // leads elsewhere would open, and let delete, someone else's files.
    if (!isPlainFolderName(account->dataDir))
        return refused(QStringLiteral("its data directory \"%1\" is not a folder below the data root")
                           .arg(account->dataDir));
    check.values.userId = account->userId;
    check.values.homeDir = joinPath(dataRoot, account->dataDir);
    check.values.access = publicAccessOf(options, *account);
    // A deactivated account still gets its full values, with a reason set, and the caller decides
    // what to do with it.
    check.result = account->active() ? LoginCheck::Result::Accepted : LoginCheck::Result::Deactivated;
    if (!account->active())
        check.reason = QStringLiteral("the account is not active");
    return check;
}

bool securityCheckNeeded(const SystemOptions& options)
{
    return options.passwordRequired() && !options.supervisorPassword.isEmpty();
}

bool passesSecurityCheck(const SystemOptions& options, const LoginValues& login, const TUserList& accounts,
                         const QString& userId, const QString& password)
{
    if (userId == QLatin1String(supervisorUserId))
        return password == options.supervisorPassword;
    // The Supervisor's login cannot confirm with a user's ID, and a user can confirm only with
    // their own ID.
    if (login.supervisor || userId != login.userId)
        return false;
    const TUserRec* account = accounts.findUserId(userId);
    return account && account->password == password;
}

} // namespace shell
