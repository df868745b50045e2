/*
 * Takes a write lock on the first byte of a lock file without waiting, through an open file
 * description lock; when it cannot be had, the descriptor is closed at once.
 */
#include "shell/file_lock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

FileLock::FileLock(const QString& path)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
        return;
    // Only a busy lock counts as taken elsewhere; any other error leaves acquired() true.
    takenElsewhere_ = errno == EAGAIN || errno == EACCES;
    release();
}

FileLock::~FileLock() { release(); }

void FileLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FileLock::isHeld(const QString& path) { return !FileLock(path).acquired(); }

} // namespace shell
