#pragma once
// Logging in at start: skipped without system settings or when they ask
// for no login, else the login dialog checked against the Supervisor and
// the user accounts. A refused login is logged with the user ID and the
// reason, never the password.

#include <shell/accounts.h>
#include <shell/paths.h>
#include <shell/system_options.h>

namespace app {

struct LoginOutcome {
    enum class Status { Accepted, Deactivated, Refused };
    Status status = Status::Accepted;
    shell::LoginValues values;
};

// Asks for a login only when the program directory holds the system
// settings (found) and they demand one. An accepted user's home directory
// and its BACKUP are created where missing.
LoginOutcome logIn(const shell::SystemOptions& options, bool found, const shell::Directories& directories);

} // namespace app
