#pragma once
// The lock a running copy of the program holds beside its shutdown marker.
// The system drops it when the process ends in any way (also on a network
// file system), so a lock found taken always means a copy that still runs.

#include <QString>

namespace mainwindow {

class RunLock {
public:
    explicit RunLock(const QString& path);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // False only when another running copy holds the lock; a lock file
    // that cannot be opened at all takes nothing from anybody.
    bool acquired() const { return !takenElsewhere_; }
    void release();

private:
    int fd_ = -1;
    bool takenElsewhere_ = false;
};

} // namespace mainwindow
