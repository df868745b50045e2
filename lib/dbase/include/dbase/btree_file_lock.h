#pragma once
// Open-file-description locks on one byte of a file. They belong to the
// descriptor's open file description, so two descriptors of one process
// exclude each other, and they vanish when the process dies.

#include <chrono>
#include <string>

namespace dbase::btree {

enum class LockKind { Shared, Exclusive };

// Waits up to `timeout`, then raises TableInUse naming `fileName`.
void acquireFileLock(int fd, LockKind kind, std::chrono::milliseconds timeout, const std::string& fileName);
void releaseFileLock(int fd);

} // namespace dbase::btree
