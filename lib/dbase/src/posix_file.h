#pragma once
// A file descriptor with the engine's error mapping and open-file-description
// locks. One PosixFile per table handle: OFD locks conflict between two
// descriptors even inside one process, which is what keeps two handles of
// one program apart.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace dbase::detail {

enum class LockKind { Shared, Exclusive };

class PosixFile {
public:
    PosixFile() = default;
    // Opens an existing file for reading and writing (read-only when the
    // file permits nothing else). Throws FileMissing or IoError.
    explicit PosixFile(const std::string& path);
    // Creates (or truncates) a file.
    static PosixFile create(const std::string& path);
    // A new scratch file in the directory whose name is removed at once:
    // it vanishes with its last descriptor, even when the process is killed.
    static PosixFile createUnnamed(const std::string& directory);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // After the file was renamed (the descriptor and its locks stay valid).
    void renamedTo(std::string path) { path_ = std::move(path); }
    bool writable() const { return writable_; }

    // Reads up to size bytes at offset; returns how many were read (fewer
    // only at the end of the file).
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) const;
    // Writes all bytes; throws DiskFull or IoError.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    void writeAt(std::uint64_t offset, std::string_view bytes) { writeAt(offset, bytes.data(), bytes.size()); }
    std::uint64_t size() const;
    // Whether path still names this descriptor's file (not one that
    // replaced it since it was opened).
    bool isAt(const std::string& path) const;
    void truncate(std::uint64_t size);
    void sync();
    void close();

    bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind);
    // Retries tryLock until the deadline passes.
    bool lockWithin(std::uint64_t offset, std::uint64_t length, LockKind kind,
                    std::chrono::milliseconds patience);
    void unlock(std::uint64_t offset, std::uint64_t length);

private:
    [[noreturn]] void fail(std::string_view what) const;

    int fd_ = -1;
    bool writable_ = false;
    std::string path_;
};

// Scoped byte-range lock.
class RangeLock {
public:
    RangeLock() = default;
    RangeLock(PosixFile& file, std::uint64_t offset, std::uint64_t length)
        : file_(&file), offset_(offset), length_(length) {}
    ~RangeLock() { release(); }
    RangeLock(RangeLock&& other) noexcept { *this = std::move(other); }
    RangeLock& operator=(RangeLock&& other) noexcept
    {
        if (this != &other) {
            release();
            file_ = other.file_;
            offset_ = other.offset_;
            length_ = other.length_;
            other.file_ = nullptr;
        }
        return *this;
    }
    void release()
    {
        if (file_ && file_->isOpen())
            file_->unlock(offset_, length_);
        file_ = nullptr;
    }
    explicit operator bool() const { return file_ != nullptr; }

private:
    PosixFile* file_ = nullptr;
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = 0;
};

// Whether path names an existing regular file.
bool fileExists(const std::string& path);
// The file in path's directory whose name equals name ignoring case, or
// directory/name when there is none.
std::string findCaseInsensitive(const std::string& directory, const std::string& name);
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);
// path with its extension (after the last dot of the file name) replaced.
std::string replaceExtension(const std::string& path, std::string_view extension);
// Writes the directory entry changes (rename, create) through to disk.
void syncDirectory(const std::string& directory);

} // namespace dbase::detail
