/*
 * Holds one session pointer for an exit handler registered once. The handler takes the pointer and
 * clears it, so endWithoutDisplay runs at most once for each session handed over.
 */
#include "app/abrupt_exit.h"

#include "app/session.h"

#include <cstdlib>
#include <utility>

namespace app {
namespace {

Session* runningSession = nullptr;

void endRunningSession()
{
    if (Session* const session = std::exchange(runningSession, nullptr))
        session->endWithoutDisplay();
}

} // namespace

void endSessionAtAbruptExit(Session& session)
{
    // Registered on the first call only; if atexit fails, no session is ever remembered.
    static const bool registered = std::atexit(endRunningSession) == 0;
    if (registered)
        runningSession = &session;
}

void forgetSessionAtAbruptExit() { runningSession = nullptr; }

} // namespace app
