#pragma once
// A system lock on one byte of a small lock file, taken without waiting.
// The system drops it when the process ends in any way (also on a network
// file system), so a lock found taken always means a program that still
// holds it: a running copy (the lock beside the shutdown marker), or the
// one changing the user accounts (the lock beside users.lst). Open file
// description locks: two locks of one process exclude each other too.

#include <QString>

namespace shell {

// The lock a running copy holds beside its shutdown marker "shut.dat".
inline constexpr const char* runLockFileName = "shut.lck";

class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False only when another holder has the lock; a lock file that cannot
    // be opened at all takes nothing from anybody.
    bool acquired() const { return !takenElsewhere_; }
    void release();

    // Whether somebody holds the lock now (looked at by taking it for a
    // moment; a missing file is created for that).
    static bool isHeld(const QString& path);

private:
    int fd_ = -1;
    bool takenElsewhere_ = false;
};

} // namespace shell
