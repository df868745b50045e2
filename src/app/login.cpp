#include "app/login.h"

namespace app {

LoginOutcome logIn(const shell::SystemOptions& /*options*/, bool /*found*/, const shell::Directories& directories)
{
    LoginOutcome outcome;
    outcome.homeDir = directories.publicDataDir();
    return outcome;
}

} // namespace app
