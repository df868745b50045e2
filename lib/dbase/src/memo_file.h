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
    // The entry that starts at block; context names the record and field for
    // the DamagedFile message.
    std::string read(std::uint32_t block, const std::string& context) const;
    // Stores data and returns its first block: in place of oldBlock when it
    // fits in the blocks that entry holds, else appended. Empty data is not
    // stored (returns 0).
    std::uint32_t write(std::string_view data, std::uint32_t oldBlock);
    void sync() { file_.sync(); }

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
    std::string encode(std::string_view data) const;
    std::uint32_t append(const std::string& entry);

    mutable PosixFile file_;
    bool dBase3_;
    bool inBatch_ = false;
    std::uint32_t batchNextFree_ = 0;            // next free block, counting the pending entries
    mutable std::uint32_t pendingFirstBlock_ = 0; // where the pending entries go
    mutable std::string pending_;
};

} // namespace dbase::detail
