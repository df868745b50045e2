#pragma once
// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C, the
// terminal closed or an ssh session dropped) reach the event loop as a
// call, so they end the program the way Exit does.

#include <functional>

namespace app {

// Installs the handlers; onSignal runs in the event loop.
void handleTerminationSignals(std::function<void()> onSignal);

} // namespace app
