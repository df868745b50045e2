/*
 * Wraps one POSIX descriptor per object. Opening falls back to read-only when write access is
 * refused. Reads and writes loop over pread and pwrite until done, retrying EINTR, and each
 * failing errno becomes DiskFull, FileMissing or IoError with the file's path in the message.
 * Byte-range locks are open-file-description fcntl locks, so two PosixFile objects on one file
 * conflict even within one process; lockWithin polls tryLock with a growing pause. The free
 * functions only inspect path strings or directory entries.
 */
#include "posix_file.h"

#include "dbase/errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbase::detail {

namespace {

std::string errnoText(int error) { return std::strerror(error); }

// ENOSPC, EDQUOT and EFBIG all become DiskFull, ENOENT becomes FileMissing, and any other error
// becomes IoError with the system's text.
[[noreturn]] void throwFor(int error, const std::string& message)
{
    if (error == ENOSPC || error == EDQUOT)
        throw DiskFull(message + ": the disk is full");
    // A file size limit (ulimit -f, a quota on one file) leaves no room
    // just the same.
    if (error == EFBIG)
        throw DiskFull(message + ": the file cannot grow any further");
    if (error == ENOENT)
        throw FileMissing(message + ": " + errnoText(error));
    throw IoError(message + ": " + errnoText(error));
}

} // namespace

PosixFile::PosixFile(const std::string& path) : path_(path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // tryLock reads writable_ and refuses exclusive locks when the read-write open failed.
    writable_ = fd_ >= 0;
    // Only a permission refusal or a read-only file system retries read-only; errno still holds
    // the first open's error here.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS))
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is copied before building the message, since later calls may overwrite it.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw FileMissing("The file does not exist: " + path);
        throwFor(error, "Cannot open " + path);
    }
    struct stat info {};
    // A failed fstat is let through; only a confirmed non-regular file such as a directory is
    // rejected. The descriptor is closed and set to -1 first, so the destructor does not close it
    // again.
    if (::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw IoError("Not a regular file: " + path);
    }
}

PosixFile PosixFile::create(const std::string& path)
{
    PosixFile file;
    file.path_ = path;
    // O_TRUNC empties an existing file; 0644 is further reduced by the umask.
    file.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd_ < 0)
        throwFor(errno, "Cannot create " + path);
    file.writable_ = true;
    return file;
}

PosixFile PosixFile::createUnnamed(const std::string& directory)
{
    // mkostemp rewrites the six X's in place with a unique suffix, which is why it needs
    // name.data() and why the name is built before the call.
    std::string name = (directory.empty() ? std::string(".") : directory) + "/.netkessel-scratch-XXXXXX";
    PosixFile file;
    file.fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (file.fd_ < 0)
        throwFor(errno, "Cannot create a scratch file in " + directory);
    ::unlink(name.c_str());
    // The name has already been unlinked, so path_ serves only in error messages.
    file.path_ = name;
    file.writable_ = true;
    return file;
}

PosixFile::~PosixFile() { close(); }

// The default member initializers leave fd_ at -1, so the close() inside the assignment does
// nothing for a new object.
PosixFile::PosixFile(PosixFile&& other) noexcept { *this = std::move(other); }

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept
{
    if (this != &other) {
        // The target's own descriptor is closed first so it is not leaked, and other.fd_ is
        // cleared so other's destructor leaves the moved descriptor open.
        close();
        fd_ = other.fd_;
        writable_ = other.writable_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void PosixFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PosixFile::fail(std::string_view what) const
{
    // Reads errno as it is now, so this must be called straight after the failing system call.
    throwFor(errno, std::string(what) + " " + path_);
}

std::size_t PosixFile::readAt(std::uint64_t offset, void* data, std::size_t size) const
{
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot read");
        }
        // A zero return is end of file: asking 512 bytes with 100 left returns 100.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PosixFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t PosixFile::size() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        fail("Cannot examine");
    return static_cast<std::uint64_t>(info.st_size);
}

bool PosixFile::isAt(const std::string& path) const
{
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void PosixFile::truncate(std::uint64_t newSize)
{
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        fail("Cannot truncate");
}

void PosixFile::sync()
{
    // EINVAL means this kind of file cannot be synced, which is not treated as a failure.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        fail("Cannot flush");
}

bool PosixFile::tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind)
{
    struct flock request {};
    request.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    // An l_len of 0 locks from offset to the end of the file, however far it grows.
    request.l_pid = 0; // required for open-file-description locks
    // A read-only descriptor cannot take a write lock; treat that as a
    // refusal rather than an error so callers report "in use".
    if (kind == LockKind::Exclusive && !writable_)
        return false;
    while (::fcntl(fd_, F_OFD_SETLK, &request) != 0) {
        if (errno == EINTR)
            continue;
        // EAGAIN or EACCES means a conflicting lock is held, reported as false.
        if (errno == EAGAIN || errno == EACCES)
            return false;
        fail("Cannot lock");
    }
    return true;
}

bool PosixFile::lockWithin(std::uint64_t offset, std::uint64_t length, LockKind kind,
                           std::chrono::milliseconds patience)
{
    // The deadline is checked only after a failed try, so a zero patience still makes one attempt.
    // The pauses run 50, 100, 200, up to 3200 microseconds, then stay at 5000, so the wait can run
    // past the deadline by one pause.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::microseconds(50);
    while (!tryLock(offset, length, kind)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return true;
}

void PosixFile::unlock(std::uint64_t offset, std::uint64_t length)
{
    struct flock request {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;
    ::fcntl(fd_, F_OFD_SETLK, &request);
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", "a" gives ".", and "x/y/z" gives "x/y".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string replaceExtension(const std::string& path, std::string_view extension)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // The dot must come after the last slash: "a.dbf" gives "a.dbt", but "dir.v/file" keeps its
    // name and gains ".dbt".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

std::string findCaseInsensitive(const std::string& directory, const std::string& name)
{
    const std::string exact = directory + "/" + name;
    if (fileExists(exact))
        return exact;
    // When several names differ only in case, the first one readdir returns is taken. When the
    // directory cannot be opened or nothing matches, the exact path is returned even though it
    // does not exist.
    if (DIR* dir = ::opendir(directory.c_str())) {
        std::string found;
        while (const dirent* entry = ::readdir(dir)) {
            if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = directory + "/" + entry->d_name;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty())
            return found;
    }
    return exact;
}

void syncDirectory(const std::string& directory)
{
    // Errors from open and fsync are ignored; the directory is synced only when it can be opened.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace dbase::detail
