/*
 * Takes and drops a shared or exclusive open-file-description lock on a file's first byte, so the
 * lock belongs to the open file, not the process. acquireFileLock repeats a non-blocking attempt
 * until it succeeds or the timeout passes.
 */
#include "dbase/btree_file_lock.h"

#include "dbase/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>

namespace dbase::btree {

namespace {

bool tryLock(int fd, short type, const std::string& fileName)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &request) == 0)
            return true;
        // Interrupted calls are retried, a conflicting lock gives false, and any other error
        // throws IoError.
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw IoError("cannot lock " + fileName + ": " + std::strerror(errno));
    }
}

} // namespace

void acquireFileLock(int fd, LockKind kind, std::chrono::milliseconds timeout, const std::string& fileName)
{
    // F_OFD_SETLKW cannot time out, so poll with a growing pause.
    const short type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    // Pauses double from 1 ms up to 50 ms, and no pause runs past the deadline; a zero timeout
    // makes a single attempt.
    while (!tryLock(fd, type, fileName)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw TableInUse(fileName + " is in use by another handle");
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Errors from unlocking are ignored.
void releaseFileLock(int fd)
{
    struct flock request {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &request);
}

} // namespace dbase::btree
