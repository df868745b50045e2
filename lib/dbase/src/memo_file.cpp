/*
 * Stores memo texts in a file made of fixed-size blocks, where the first four bytes of block 0
 * hold the next free block number. dBase3 entries are raw bytes ending in two 0x1A markers; other
 * entries start with a signature and a little-endian length that includes the 8-byte header.
 * Appends are serialised by an exclusive lock on a byte beyond any data. Outside a batch, each
 * append locks, reads the pointer, writes the entry and moves the pointer. Between beginBatch and
 * endBatch, the lock stays held and entries collect in pending_, which is written out every MiB,
 * before reads, and at endBatch.
 */
#include "memo_file.h"

#include "dbase/errors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbase::detail {

namespace {

// Serialises appends between handles and processes (a region of our own,
// far beyond any data).
constexpr std::uint64_t kAppendLockOffset = 0xF0000001ULL;
// The 4-byte signature followed by the 4-byte entry length.
constexpr std::size_t kEntryHeader = 8;
constexpr std::string_view kSignature("\xFF\xFF\x08\x00", 4);
constexpr std::chrono::milliseconds kAppendPatience(10000);
// A batch writes its pending entries once they reach this many bytes.
constexpr std::size_t kBatchFlushBytes = 1 << 20;
// Reads in read-ahead mode fetch at least this much at once.
constexpr std::size_t kReadAheadBytes = 1 << 20;

// Reads four bytes as a little-endian number; putU32 writes the same layout.
std::uint32_t getU32(const char* p)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0]))
         | static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8
         | static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16
         | static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

void putU32(char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Rounds up to whole blocks: an entry one byte longer than a block takes two blocks, and 0 bytes
// take 0 blocks.
std::uint32_t blocksFor(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize);
}

} // namespace

// Writes a single header block whose next-free pointer is 1. The block-size and name fields are
// added only for the non-dBase3 layout.
void MemoFile::create(const std::string& path, const std::string& tableName, bool dBase3)
{
    std::string header(kBlockSize, '\0');
    putU32(header.data(), 1); // next free block
    if (!dBase3) {
        putU32(header.data() + 4, kBlockSize);
        // Bytes 8..15: the table's name without extension; 20..21: block size.
        const std::string stem = tableName.substr(0, tableName.find('.')).substr(0, 8);
        header.replace(8, stem.size(), stem);
        header[20] = static_cast<char>(kBlockSize & 0xFF);
        header[21] = static_cast<char>(kBlockSize >> 8);
    }
    PosixFile file = PosixFile::create(path);
    file.writeAt(0, header);
}

MemoFile::MemoFile(const std::string& path, bool dBase3) : file_(path), dBase3_(dBase3) {}

std::uint32_t MemoFile::blockCount() const
{
    return blocksFor(file_.size());
}

std::string MemoFile::read(std::uint32_t block, std::uint32_t record, const std::string& field) const
{
    // Pending batch entries are written first, so a block handed out by append can be read at
    // once.
    flushPending();
    const auto damaged = [&](const std::string& what) {
        return DamagedFile("The memo file " + file_.path() + " is damaged (record " + std::to_string(record)
                           + ", field " + field + ", block " + std::to_string(block) + "): " + what);
    };
    const std::uint64_t start = std::uint64_t(block) * kBlockSize;
    // The read-ahead path serves the header and the entry from the cached window.
    if (readAhead_ && !dBase3_) {
        // Block 0 is the file header, so it is treated like a block outside the file.
        const std::string_view head = block == 0 ? std::string_view() : windowAt(start, kEntryHeader);
        if (head.empty())
            throw damaged("the block lies outside the file");
        if (head.size() < kEntryHeader)
            throw damaged("the entry header is cut short");
        if (head.substr(0, 4) != kSignature)
            throw damaged("the entry has no memo signature");
        const std::uint32_t length = getU32(head.data() + 4);
        // The file's size is asked only for an entry beyond the window, so
        // a damaged length never makes a huge read.
        if (length < kEntryHeader || (head.size() < length && start + length > file_.size()))
            throw damaged("the entry length " + std::to_string(length) + " does not fit the file");
        const std::string_view entry = windowAt(start, length);
        if (entry.size() < length)
            throw damaged("the entry is cut short");
        return std::string(entry.substr(kEntryHeader, length - kEntryHeader));
    }
    const std::uint64_t fileSize = file_.size();
    if (block == 0 || start >= fileSize)
        throw damaged("the block lies outside the file");
    if (dBase3_) {
        std::string data;
        std::array<char, kBlockSize> chunk {};
        // dBase3 entries have no length. The loop reads block after block until the first 0x1A
        // byte or the end of the file.
        for (std::uint64_t at = start; at < fileSize; at += kBlockSize) {
            const std::size_t n = file_.readAt(at, chunk.data(), chunk.size());
            const std::string_view piece(chunk.data(), n);
            const auto end = piece.find('\x1A');
            if (end != std::string_view::npos) {
                data.append(piece.substr(0, end));
                return data;
            }
            data.append(piece);
        }
        return data; // no end marker: the entry runs to the end of the file
    }
    std::array<char, kEntryHeader> head {};
    if (file_.readAt(start, head.data(), head.size()) != head.size())
        throw damaged("the entry header is cut short");
    if (std::string_view(head.data(), 4) != kSignature)
        throw damaged("the entry has no memo signature");
    const std::uint32_t length = getU32(head.data() + 4);
    // Refuses a length below the header size or one that runs past the end of the file, before
    // allocating anything.
    if (length < kEntryHeader || start + length > fileSize)
        throw damaged("the entry length " + std::to_string(length) + " does not fit the file");
    std::string data(length - kEntryHeader, '\0');
    if (file_.readAt(start + kEntryHeader, data.data(), data.size()) != data.size())
        throw damaged("the entry is cut short");
    return data;
}

// The window is freed whichever way the mode is switched.
void MemoFile::setReadAhead(bool on)
{
    readAhead_ = on;
    window_.clear();
    window_.shrink_to_fit();
}

// Returns the rest of the window from start when it holds at least bytes there; otherwise it
// reloads from start. The bounds test is written to avoid overflow. Near the end of the file the
// view can be shorter than bytes, and callers check its size.
std::string_view MemoFile::windowAt(std::uint64_t start, std::size_t bytes) const
{
    if (start >= windowStart_ && bytes <= window_.size() && start - windowStart_ <= window_.size() - bytes)
        return std::string_view(window_).substr(std::size_t(start - windowStart_));
    // Reads at least kReadAheadBytes, or the whole entry when it is larger.
    window_.resize(std::max(kReadAheadBytes, bytes));
    window_.resize(file_.readAt(start, window_.data(), window_.size()));
    windowStart_ = start;
    return window_;
}

// Appends one entry, zero-padded to whole blocks. For example, 10 bytes of dBase3 data make a
// 12-byte entry (data plus two 0x1A bytes), which is padded to one block.
void MemoFile::encodeInto(std::string& out, std::string_view data) const
{
    const std::size_t start = out.size();
    const std::size_t entryLength = dBase3_ ? data.size() + 2 : data.size() + kEntryHeader;
    out.resize(start + std::size_t(blocksFor(entryLength)) * kBlockSize, '\0');
    char* const entry = out.data() + start;
    if (dBase3_) {
        std::memcpy(entry, data.data(), data.size());
        entry[data.size()] = entry[data.size() + 1] = '\x1A';
    } else {
        std::memcpy(entry, kSignature.data(), kSignature.size());
        putU32(entry + 4, static_cast<std::uint32_t>(entryLength));
        std::memcpy(entry + kEntryHeader, data.data(), data.size());
    }
}

// Returns how many blocks the entry at block occupies, or 0 when that cannot be read or trusted,
// which makes write append instead.
std::uint32_t MemoFile::blocksHeldBy(std::uint32_t block) const
{
    flushPending();
    const std::uint64_t start = std::uint64_t(block) * kBlockSize;
    const std::uint64_t fileSize = file_.size();
    if (block == 0 || start >= fileSize)
        return 0;
    if (dBase3_) {
        // Only the first block is certainly this entry's.
        return 1;
    }
    std::array<char, kEntryHeader> head {};
    if (file_.readAt(start, head.data(), head.size()) != head.size()
        || std::string_view(head.data(), 4) != kSignature)
        return 0;
    const std::uint32_t length = getU32(head.data() + 4);
    if (length < kEntryHeader || start + length > fileSize)
        return 0;
    return blocksFor(length);
}

// Returns 0 for empty data, meaning the memo has no block.
std::uint32_t MemoFile::write(std::string_view data, std::uint32_t oldBlock)
{
    if (data.empty())
        return 0;
    if (data.size() > 0x7FFFFFF0u)
        throw UsageError("A memo of " + std::to_string(data.size()) + " bytes is too large");
    // The write may change bytes the window holds, so the window is dropped.
    window_.clear();
    const std::size_t entryLength = dBase3_ ? data.size() + 2 : data.size() + kEntryHeader;
    // The new entry is written over the old one only when it fits in the blocks the old entry
    // already holds.
    if (oldBlock != 0 && blocksFor(entryLength) <= blocksHeldBy(oldBlock)) {
        std::string entry;
        encodeInto(entry, data);
        entry.resize(entryLength); // the tail of its last block stays as it is
        file_.writeAt(std::uint64_t(oldBlock) * kBlockSize, entry);
        return oldBlock;
    }
    return append(data);
}

// Holds the append lock until endBatch. On a short header read it is released before throwing.
void MemoFile::beginBatch()
{
    if (!file_.lockWithin(kAppendLockOffset, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The memo file " + file_.path() + " is busy");
    std::array<char, 4> next {};
    if (file_.readAt(0, next.data(), next.size()) != next.size()) {
        file_.unlock(kAppendLockOffset, 1);
        throw DamagedFile("The memo file " + file_.path() + " is damaged: its header is cut short");
    }
    // Starts at the highest of the stored pointer, the block count and 1, so a pointer left behind
    // by a dead writer never leads onto used blocks.
    batchNextFree_ = std::max({getU32(next.data()), blockCount(), std::uint32_t(1)});
    pendingFirstBlock_ = batchNextFree_;
    pending_.clear();
    inBatch_ = true;
}

// Writes pending entries at pendingFirstBlock_, then moves the stored pointer. For example, 3
// pending blocks from block 20 make the pointer 23.
void MemoFile::flushPending() const
{
    if (pending_.empty())
        return;
    file_.writeAt(std::uint64_t(pendingFirstBlock_) * kBlockSize, pending_);
    const std::uint32_t next = pendingFirstBlock_ + static_cast<std::uint32_t>(pending_.size() / kBlockSize);
    char bytes[4];
    putU32(bytes, next);
    file_.writeAt(0, bytes, 4);
    pendingFirstBlock_ = next;
    pending_.clear();
}

// Calling it outside a batch does nothing. inBatch_ is cleared first, so a failure does not leave
// the handle in a batch.
void MemoFile::endBatch()
{
    if (!inBatch_)
        return;
    inBatch_ = false;
    try {
        flushPending();
    } catch (...) {
        // Entries that could not be written are dropped here, under the
        // lock: written later they could land on another writer's blocks.
        pending_.clear();
        file_.unlock(kAppendLockOffset, 1);
        throw;
    }
    file_.unlock(kAppendLockOffset, 1);
}

// In a batch, block numbers are handed out before the entries reach the file; flushPending later
// writes them at exactly those blocks.
std::uint32_t MemoFile::append(std::string_view data)
{
    if (inBatch_) {
        const std::uint32_t block = batchNextFree_;
        const std::size_t before = pending_.size();
        encodeInto(pending_, data);
        batchNextFree_ += static_cast<std::uint32_t>((pending_.size() - before) / kBlockSize);
        if (pending_.size() >= kBatchFlushBytes)
            flushPending();
        return block;
    }
    if (!file_.lockWithin(kAppendLockOffset, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The memo file " + file_.path() + " is busy");
    RangeLock held(file_, kAppendLockOffset, 1);
    std::array<char, 4> next {};
    if (file_.readAt(0, next.data(), next.size()) != next.size())
        throw DamagedFile("The memo file " + file_.path() + " is damaged: its header is cut short");
    std::uint32_t block = getU32(next.data());
    // A next-free pointer inside the used part (a writer died before it
    // moved the pointer on) would overwrite entries: never go below the end.
    const std::uint32_t endBlock = std::max<std::uint32_t>(1, blockCount());
    if (block < endBlock || block == 0)
        block = endBlock;
    // Whole blocks, so the next entry starts on a block boundary.
    std::string padded;
    encodeInto(padded, data);
    file_.writeAt(std::uint64_t(block) * kBlockSize, padded);
    // The pointer moves only after the entry is written. A crash in between leaves the pointer
    // behind the end, and the end-block check above handles that.
    putU32(next.data(), block + static_cast<std::uint32_t>(padded.size() / kBlockSize));
    file_.writeAt(0, next.data(), next.size());
    return block;
}

} // namespace dbase::detail
