#pragma once
// Who is logged in, and what the account commands of one run work on: the
// system settings (the Supervisor's password lives there) and the
// directories that hold the accounts file and the users' folders.

#include "shell/paths.h"
#include "shell/system_options.h"

#include <QString>

namespace shell {

// A user's rights on the public databases, as the login sets them.
enum PublicAccess { PublicReadWrite = 1, PublicReadOnly = 2, PublicNone = 3 };

// The values the login sets.
struct LoginValues {
    // True without any login.
    bool supervisor = true;
    // Empty for the Supervisor.
    QString userId;
    int access = PublicReadWrite;
    // The user's settings and private databases: the public data directory
    // for the Supervisor.
    QString homeDir;

    bool publicAccessNone() const { return !supervisor && access == PublicNone; }
};

struct Accounts {
    SystemOptions system;
    QString programDir;
    QString dataRoot;
    LoginValues login;

    QString publicDataDir() const { return joinPath(dataRoot, QLatin1String(publicDataName)); }
    bool isPublicDataDir(const QString& dir) const { return isSameDirectory(dir, publicDataDir()); }
    // The whole database in this directory is read-only for the user.
    bool readOnlyDatabase(const QString& databaseDir) const
    {
        return !login.supervisor && login.access == PublicReadOnly && isPublicDataDir(databaseDir);
    }
};

} // namespace shell
