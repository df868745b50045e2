#pragma once
// The keys of a tag build sorted within a fixed memory budget. Each producer
// collects entries in a chunk of bounded size; a full chunk is sorted and
// written to a scratch file as one sorted run, the last one stays in memory;
// the runs are merged while the tree is written.
//
// Keys are mostly padding (a title of 20 characters in a key of 100), so an
// entry is held without the spaces that end its key: a length byte, the
// rest of the key, then the record number big-endian. Entries compare as if
// the spaces were there: by the whole key, then by record number.

#include "dbase/index_file.h"
#include "posix_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dbase::detail {

// A scratch file for sorted runs, made on the first write in the first of
// the directories where that works. Its name is removed at once, so it
// never outlives the build, not even a killed one.
class SpillFile {
public:
    explicit SpillFile(std::vector<std::string> directories) : directories_(std::move(directories)) {}
    // Writes the bytes at the end of the file; returns where they start.
    // Safe to call from several threads at once.
    std::uint64_t append(const unsigned char* data, std::size_t size);
    void read(std::uint64_t offset, unsigned char* data, std::size_t size) const;
    std::uint64_t size() const { return end_; }

private:
    std::vector<std::string> directories_;
    std::once_flag opened_;
    PosixFile file_;
    std::atomic<std::uint64_t> end_ {0};
};

struct SortedRun {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
    std::vector<unsigned char> entries; // the run itself, or empty when spilled
    std::uint64_t offset = 0;           // where a spilled run starts
};

// The entries one producer makes for one tag.
class RunCollector {
public:
    // A chunk is sorted as a run before sorting it would need more than
    // `budget` bytes (the chunk, its sort order and its sorted copy).
    RunCollector(std::size_t keyLength, std::size_t budget, SpillFile& spill);
    // The key has the tag's key length.
    void add(std::string_view key, std::uint32_t recno);
    // Sorts the last chunk and hands over the runs, the last one in memory.
    std::vector<SortedRun> finish();

private:
    // Sorts the chunk in place.
    void sortChunk();

    std::size_t keyLength_;
    std::size_t budget_;
    SpillFile& spill_;
    std::vector<unsigned char> chunk_;
    std::vector<unsigned char> scratch_; // the chunk spread into parts while it is sorted
    std::size_t count_ = 0;
    std::vector<SortedRun> runs_;
};

// The runs of one tag merged into one ascending sequence.
class RunMerger : public SortedEntries {
public:
    // Spilled runs are read in pieces of about readBytes / (spilled runs).
    RunMerger(std::size_t keyLength, std::vector<SortedRun> runs, const SpillFile& spill, std::size_t readBytes);
    std::uint64_t size() const override { return total_; }
    bool next(std::string_view& key, std::uint32_t& recno) override;

private:
    struct Cursor {
        SortedRun run;
        std::vector<unsigned char> buffer; // the part of a spilled run read last
        const unsigned char* at = nullptr;
        const unsigned char* end = nullptr;
        std::uint64_t unread = 0;     // bytes of a spilled run still on disk
        std::uint64_t readOffset = 0; // where they start
    };
    bool advance(Cursor& cursor);
    bool refill(Cursor& cursor);
    bool before(std::size_t a, std::size_t b) const;
    void siftDown(std::size_t hole);

    std::size_t keyLength_;
    const SpillFile& spill_;
    std::size_t readBytes_ = 0; // per spilled run
    std::uint64_t total_ = 0;
    std::string key_; // the key handed out last, padded again
    std::vector<Cursor> cursors_;
    std::vector<std::size_t> heap_; // cursors with entries left, smallest first
    bool handedOut_ = false;        // the top cursor's entry was returned by next()
};

} // namespace dbase::detail
