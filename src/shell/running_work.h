#pragma once
// Long commands that run in the user-interface thread and let events run
// between records (Find, Replace) register while they run. An end of the
// program asked for meanwhile (the tray, a termination signal) stops them
// first and goes on only once they have finished, their cleanup done:
// the end must not close the tables under a loop that still uses them.

#include <functional>

class QObject;

namespace shell {

class RunningWork {
public:
    // stop asks the run to end soon (after the current record).
    explicit RunningWork(std::function<void()> stop);
    ~RunningWork();
    RunningWork(const RunningWork&) = delete;
    RunningWork& operator=(const RunningWork&) = delete;

    static bool anyRunning();
    // Asks every run to stop.
    static void stopAll();

private:
    std::function<void()> stop_;
};

// Runs then from the event loop once no work runs any more, stopping
// what runs first. While nothing runs it runs then at once.
void afterRunningWork(QObject* context, std::function<void()> then);

} // namespace shell
