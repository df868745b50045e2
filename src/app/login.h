#pragma once
// Logging in at start. Until user accounts exist every start is a
// single-user system without a password: the Supervisor logs in and the
// public data directory is the home directory.

#include <shell/paths.h>
#include <shell/system_options.h>
#include <shell/user_options.h>

#include <QString>

namespace app {

struct LoginOutcome {
    enum class Status { Accepted, Deactivated, Refused };
    Status status = Status::Accepted;
    QString homeDir;
    shell::LoginAccess access;
};

// Asks for a login only when the program directory holds the system
// settings (found) and they demand one.
LoginOutcome logIn(const shell::SystemOptions& options, bool found, const shell::Directories& directories);

} // namespace app
