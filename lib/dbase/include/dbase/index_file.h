#pragma once
// The production index of a table: one file holding up to 47 tags, each a
// counted B+tree of (key, record number) in ascending order (keys compare as
// unsigned bytes, equal keys by record number). Keys reach this class as
// finished byte strings of the tag's key length.
//
// Handles coordinate through open-file-description locks on the file: every
// IndexFile has its own descriptor, so two objects in one process exclude
// each other just like two processes. Queries need a ReadLock, changes a
// WriteLock. Changes are collected in memory and written by commit(); a
// writer that ends its batch in any other way leaves the file marked dirty
// so the next user rebuilds the tags.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbase {

struct IndexEntry {
    std::string key; // exactly the tag's key length
    std::uint32_t recno;
};

// The entries of a bulk build handed over one at a time in ascending order,
// so that a tag of any size is built without holding it all in memory.
class SortedEntries {
public:
    virtual ~SortedEntries() = default;
    // How many entries next() yields in all.
    virtual std::uint64_t size() const = 0;
    // The next entry; the key stays valid until the next call. False after
    // the last one.
    virtual bool next(std::string_view& key, std::uint32_t& recno) = 0;
};

struct TagDef {
    std::string name;       // 1 to 10 bytes, unique ignoring case
    std::string expression; // kept as given, up to 288 bytes
    bool descending = false;
    std::uint16_t keyLength = 0; // 1 to 240
};

class IndexFile {
public:
    static constexpr int kMaxTags = 47;
    static constexpr std::chrono::milliseconds kDefaultLockTimeout{5000};

    // A new index without tags; replaces any file at the path (after taking
    // its exclusive lock, so no handle loses changes unnoticed).
    static void create(const std::string& path);
    // FileMissing, or DamagedFile saying what is wrong with the header.
    explicit IndexFile(const std::string& path);
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    // The tag definitions that can still be read from a possibly damaged
    // file (empty when none can), so the table can rebuild the index.
    static std::vector<TagDef> readTagDefinitions(const std::string& path);

    // A shared lock; nests inside any lock of the same object.
    class ReadLock {
    public:
        ReadLock(ReadLock&& other) noexcept;
        ReadLock& operator=(ReadLock&&) = delete;
        ~ReadLock();

    private:
        friend class IndexFile;
        explicit ReadLock(IndexFile* file) : file_(file) {}
        IndexFile* file_;
    };

    // An exclusive lock around one batch of changes. commit() writes the
    // batch and releases the lock; destroying it without commit() drops the
    // batch and leaves the file dirty. When a change failed half-way (damage
    // or an I/O error met after pages were altered), commit() drops the batch
    // too and raises DamagedFile. A WriteLock taken while this object already
    // holds one joins the outer batch: only the outer one commits.
    class WriteLock {
    public:
        WriteLock(WriteLock&& other) noexcept;
        WriteLock& operator=(WriteLock&&) = delete;
        ~WriteLock();
        void commit();

    private:
        friend class IndexFile;
        explicit WriteLock(IndexFile* file) : file_(file) {}
        IndexFile* file_;
    };

    // Both wait up to the lock timeout, then raise TableInUse. Taking a lock
    // re-reads the header and forgets cached pages when another handle
    // committed in between. A WriteLock inside a ReadLock is a UsageError.
    ReadLock lockForRead();
    WriteLock lockForWrite();
    void setLockTimeout(std::chrono::milliseconds timeout);

    // Forces what was committed onto the disk (fdatasync). A commit alone
    // survives the death of the process, not a crash of the machine.
    void flush();

    // Under a lock: a writer died or failed in the middle of a batch, so the
    // tags may be wrong; rebuild them all with rebuildTag() and commit.
    bool isDirty() const;

    // The directory as last read (in order of creation).
    std::vector<TagDef> tags() const;
    int findTag(std::string_view name) const; // ignoring case; -1 when none

    // Under a WriteLock. addTag sorts the entries and builds the tree bottom-up.
    // UsageError: a 48th tag, a duplicate, empty or over-long name, a key
    // length outside 1..240, an expression over 288 bytes, a key of the wrong
    // length, the same entry twice.
    void addTag(const TagDef& def, std::vector<IndexEntry> entries);
    void dropTag(std::string_view name);
    void rebuildTag(int tag, std::vector<IndexEntry> entries);
    // The same from entries already sorted, written page by page as they
    // come. Entries out of order, twice or fewer than announced are a
    // UsageError met half-way: the batch then cannot be committed.
    void addTag(const TagDef& def, SortedEntries& entries);
    void rebuildTag(int tag, SortedEntries& entries);
    void insert(int tag, std::string_view key, std::uint32_t recno); // UsageError when already there
    void erase(int tag, std::string_view key, std::uint32_t recno);  // DamagedFile when missing

    // Under a ReadLock (or WriteLock). Ranks count in ascending order.
    std::uint64_t size(int tag) const;
    std::uint64_t lowerRank(int tag, std::string_view key, std::uint32_t recno) const; // entries < (key, recno)
    // Entries whose key is below / at most `key`. A key shorter than the
    // tag's key length is a prefix: keys are compared cut to its length, so
    // keyUpperRank("B") counts every key that starts with "B" or less.
    std::uint64_t keyLowerRank(int tag, std::string_view key) const;
    std::uint64_t keyUpperRank(int tag, std::string_view key) const;
    IndexEntry entryAt(int tag, std::uint64_t rank) const; // UsageError when rank >= size
    // Structure, order and counts; DamagedFile saying what is wrong.
    void verify(int tag) const;

private:
    class Impl;
    void checkNewTag(const TagDef& def) const; // UsageError saying what is wrong
    void releaseRead();
    void releaseWrite(bool commit);
    std::unique_ptr<Impl> impl_;
};

} // namespace dbase
