#pragma once
// The memo file (.dbt) in 512-byte blocks. Block 0 holds the next free block
// and the block size. A dBase IV entry starts with FF FF 08 00 and a 32-bit
// length that counts those 8 bytes; dBase III entries (read only for other
// programs' tables, written in their own style) end with 1A 1A.

#include "posix_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dbase::detail {

class MemoFile {
public:
    static constexpr std::uint32_t kBlockSize = 512;

    // Writes an empty memo file for the table whose file name is tableName.
    static void create(const std::string& path, const std::string& tableName, bool dBase3);
    MemoFile(const std::string& path, bool dBase3);

    const std::string& path() const { return file_.path(); }
    // The entry that starts at block; the record number and field name are
    // for the DamagedFile message.
    std::string read(std::uint32_t block, std::uint32_t record, const std::string& field) const;
    // Stores data and returns its first block: in place of oldBlock when it
    // fits in the blocks that entry holds, else appended. Empty data is not
    // stored (returns 0).
    std::uint32_t write(std::string_view data, std::uint32_t oldBlock);
    void sync() { file_.sync(); }

    // Whole-table copies read the entries about in the order of the file:
    // with read-ahead on, dBase IV entries come from a window of the file
    // read in large pieces instead of a few system calls each. An entry
    // rewritten in place by another handle after its window was read is
    // seen as it was, so only a reader that takes the records in large
    // chunks anyway (a snapshot of about the same age) turns it on.
    void setReadAhead(bool on);

    // Bulk loads: holds the append lock and collects appended entries in
    // memory, written in large pieces (and before any read).
    void beginBatch();
    // Writes the pending entries; a failure leaves them pending.
    void flushPending() const;
    void endBatch();
    PosixFile& file() { return file_; }

    // The entry's data without trusting it: for pack.
    std::uint32_t blockCount() const;

private:
    std::uint32_t blocksHeldBy(std::uint32_t block) const;
    // Appends the entry for data (signature and length, or end marks) to
    // out, padded with zeros to whole blocks.
    void encodeInto(std::string& out, std::string_view data) const;
    std::uint32_t append(std::string_view data);
    // The window's bytes from start on, read anew from start (at least
    // `bytes` of them) when the window does not hold that many.
    std::string_view windowAt(std::uint64_t start, std::size_t bytes) const;

    mutable PosixFile file_;
    bool dBase3_;
    bool inBatch_ = false;
    std::uint32_t batchNextFree_ = 0;            // next free block, counting the pending entries
    mutable std::uint32_t pendingFirstBlock_ = 0; // where the pending entries go
    mutable std::string pending_;
    bool readAhead_ = false;
    mutable std::string window_;
    mutable std::uint64_t windowStart_ = 0;
};

// Read-ahead on a memo file (none: nothing) for as long as it lives.
class MemoReadAhead {
public:
    explicit MemoReadAhead(MemoFile* memo) : memo_(memo)
    {
        if (memo_)
            memo_->setReadAhead(true);
    }
    ~MemoReadAhead()
    {
        if (memo_)
            memo_->setReadAhead(false);
    }
    MemoReadAhead(const MemoReadAhead&) = delete;
    MemoReadAhead& operator=(const MemoReadAhead&) = delete;

private:
    MemoFile* memo_;
};

} // namespace dbase::detail
