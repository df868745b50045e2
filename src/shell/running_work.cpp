/*
 * RunningWork objects add themselves to a static list when constructed and remove themselves when
 * destroyed, so the list holds exactly the live runs. afterRunningWork polls: while any run lives,
 * it asks all of them to stop and looks again every 10 ms through the event loop, calling then
 * once the list is empty.
 */
#include "shell/running_work.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace shell {

namespace {

// How often an end that waits looks again.
constexpr int WaitMilliseconds = 10;

std::vector<RunningWork*>& runs()
{
    static std::vector<RunningWork*> all;
    return all;
}

void whenDone(QPointer<QObject> context, std::function<void()> then)
{
    // A destroyed context ends the wait, and then is never called.
    if (!context)
        return;
    if (RunningWork::anyRunning()) {
        RunningWork::stopAll();
        // Each retry asks the runs to stop again.
        QTimer::singleShot(WaitMilliseconds, context, [context, then] { whenDone(context, then); });
        return;
    }
    then();
}

} // namespace

RunningWork::RunningWork(std::function<void()> stop) : stop_(std::move(stop)) { runs().push_back(this); }

RunningWork::~RunningWork() { std::erase(runs(), this); }

bool RunningWork::anyRunning() { return !runs().empty(); }

void RunningWork::stopAll()
{
    for (RunningWork* run : runs())
        if (run->stop_)
            run->stop_();
}

void afterRunningWork(QObject* context, std::function<void()> then) { whenDone(context, std::move(then)); }

} // namespace shell
