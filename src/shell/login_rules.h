#pragma once
// The rules of the login at start and of the security check before a
// dangerous command, kept apart from the dialog that asks.

#include "shell/accounts.h"
#include "shell/system_options.h"
#include "shell/user_accounts.h"

#include <QString>

namespace shell {

// No login at start: no password asked for (none required, or no
// Supervisor password set) in a one-user system.
bool loginSkipped(const SystemOptions& options);

// What the login dialog shows: a multi-user system asks for the user ID,
// and for the password only when one is required; a one-user system asks
// only for the Supervisor's password.
struct LoginFields {
    bool userId = true;
    bool password = true;
};
LoginFields loginFields(const SystemOptions& options);

struct LoginCheck {
    enum class Result { Accepted, Deactivated, Refused };
    Result result = Result::Refused;
    LoginValues values;
    // Why a login was refused, for the log (never the password).
    QString reason;
};

// The typed user ID and password checked against the Supervisor and the
// accounts. On success the values hold the login: the Supervisor's home is
// the public data directory, a user's the account's folder below the data
// root.
LoginCheck checkLogin(const SystemOptions& options, const QString& dataRoot, const TUserList& accounts,
                      const QString& userId, const QString& password);

// The security check asks nothing when no password is required or no
// Supervisor password is set.
bool securityCheckNeeded(const SystemOptions& options);
// Passes for the logged-in user's own ID and password, or for the
// Supervisor's; sets nothing.
bool passesSecurityCheck(const SystemOptions& options, const LoginValues& login, const TUserList& accounts,
                         const QString& userId, const QString& password);

} // namespace shell
