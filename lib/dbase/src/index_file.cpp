/*
 * Implements an index file that holds several tags, each a B-tree of fixed-length keys paired with
 * record numbers, and guards it with whole-file locks. A handle takes a shared lock to read or an
 * exclusive lock to write. Impl counts nested ReadLock and WriteLock objects, and the file lock is
 * released only when the last of them ends. A write batch first marks the header dirty on disk,
 * then changes pages through the pager and free list. At commit it stores the free list, flushes
 * pages, clears the flag and bumps the change counter, which other handles compare to know whether
 * their cached pages still hold.
 */
#include "dbase/index_file.h"

#include "dbase/btree.h"
#include "dbase/btree_file_header.h"
#include "dbase/btree_file_lock.h"
#include "dbase/btree_free_list.h"
#include "dbase/btree_pager.h"
#include "dbase/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dbase {

using btree::BTree;
using btree::FileHeader;
using btree::kHeaderSize;
using btree::LockKind;

namespace {

// Clean pages kept between operations: 4 MiB.
constexpr std::size_t kReadCachePages = 512;

// Owns a descriptor and closes it on destruction unless it is negative; copying is forbidden so
// that no descriptor is closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens read-write when it can and falls back to read-only when access or a read-only file system
// refuses writing, so reading still works there. A missing file becomes FileMissing; any other
// failure becomes IoError.
int openIndex(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw FileMissing(path + " does not exist");
        throw IoError("cannot open " + path + ": " + std::strerror(errno));
    }
    return fd;
}

// Folds only the ASCII letters A to Z. Names of different lengths never match.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Sorts the entries of a bulk build and checks them.
void prepareEntries(std::vector<IndexEntry>& entries, const TagDef& def)
{
    for (const IndexEntry& entry : entries)
        if (entry.key.size() != def.keyLength)
            throw UsageError("tag " + def.name + ": a key of " + std::to_string(entry.key.size())
                             + " bytes where the tag has " + std::to_string(def.keyLength));
    // Comparing a.key.size() bytes is sound because the loop above has made every key exactly
    // keyLength long. Entries order by key bytes, then by record number.
    const auto less = [](const IndexEntry& a, const IndexEntry& b) {
        const int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
        return c < 0 || (c == 0 && a.recno < b.recno);
    };
    std::sort(entries.begin(), entries.end(), less);
    // After sorting, identical pairs sit side by side. The same key for two records, or two keys
    // for one record, is allowed; only a repeated (key, recno) pair is refused.
    const auto twice = std::adjacent_find(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.recno == b.recno && a.key == b.key;
    });
    if (twice != entries.end())
        throw UsageError("tag " + def.name + ": record " + std::to_string(twice->recno)
                         + " is given twice with the same key");
}

// Sorted entries held in a vector.
class VectorEntries : public SortedEntries {
public:
    // Keeps a reference to the vector, which must outlive this object; next() walks it once, from
    // the front.
    explicit VectorEntries(const std::vector<IndexEntry>& entries) : entries_(entries) {}
    std::uint64_t size() const override { return entries_.size(); }
    bool next(std::string_view& key, std::uint32_t& recno) override
    {
        if (next_ == entries_.size())
            return false;
        key = entries_[next_].key;
        recno = entries_[next_].recno;
        ++next_;
        return true;
    }

private:
    const std::vector<IndexEntry>& entries_;
    std::size_t next_ = 0;
};

} // namespace

// Holds one handle's open descriptor, page cache, free list and decoded header, together with the
// lock state shared by the ReadLock and WriteLock objects.
class IndexFile::Impl {
public:
    enum class Mode { None, Read, Write };

    // The members are built in declaration order: descriptor first, then the pager over fd, then
    // the free list over the pager.
    Impl(std::string filePath, int fd)
        : path(std::move(filePath)), descriptor(fd), pager(fd, path, kReadCachePages), freeList(pager)
    {
    }

    void refreshFromDisk();
    void writeHeader();
    void beginBatch();
    void commitBatch();
    void abandonBatch() noexcept;
    btree::FreeList& freePages();
    void releaseTree(btree::TagRecord& tag);
    std::set<std::uint32_t> unusedPages();
    template <class Change>
    void change(Change&& apply);

    void requireLock() const
    {
        if (mode == Mode::None)
            throw UsageError(path + ": index used without a lock");
    }
    void requireWriteLock() const
    {
        if (mode != Mode::Write)
            throw UsageError(path + ": index changed without a write lock");
    }
    // Tag numbers are positions in header.tags, so dropping a tag shifts the numbers of every tag
    // after it.
    btree::TagRecord& tagAt(int tag)
    {
        if (tag < 0 || static_cast<std::size_t>(tag) >= header.tags.size())
            throw UsageError(path + ": there is no tag number " + std::to_string(tag));
        return header.tags[static_cast<std::size_t>(tag)];
    }
    // A fresh BTree view is built for every call from the tag's key length, tree record and name.
    BTree treeOf(btree::TagRecord& tag) { return BTree(pager, tag.def.keyLength, tag.tree, tag.def.name); }
    // Exact length for stored entries; when prefixAllowed, a shorter key also passes. For example,
    // with keyLength 10, a 3-byte key is accepted by the rank queries but refused by insert.
    void requireKeyLength(const btree::TagRecord& tag, std::string_view key, bool prefixAllowed) const
    {
        if (key.size() == tag.def.keyLength || (prefixAllowed && key.size() < tag.def.keyLength))
            return;
        throw UsageError("tag " + tag.def.name + ": a key of " + std::to_string(key.size()) + " bytes where the tag has "
                         + std::to_string(tag.def.keyLength));
    }

    std::string path;
    FileDescriptor descriptor;
    btree::Pager pager;
    btree::FreeList freeList;
    FileHeader header;
    std::chrono::milliseconds lockTimeout = kDefaultLockTimeout;
    // The kind of lock held; Read also after a batch ended while ReadLocks
    // taken inside it live on (the lock is kept until they end).
    Mode mode = Mode::None;
    int readLocks = 0;  // live ReadLock objects
    int writeLocks = 0; // live WriteLock objects of the current batch
    // Whether the header read at the last lock was marked dirty, meaning a writer stopped before
    // committing.
    bool dirtyWhenLocked = false;
    bool cacheValid = false;         // cached pages belong to header.changeCounter
    bool freeListLoaded = false;     // freeList holds the current free pages
    bool recomputeFreePages = false; // the stored list cannot be trusted: derive it from the trees at commit
    bool batchFailed = false;        // a change failed half-way; the batch must not be written
};

// Rereads the header under the current lock. On a decode failure it discards every cache and
// rethrows, so the next lock starts from disk.
void IndexFile::Impl::refreshFromDisk()
{
    std::vector<unsigned char> bytes(kHeaderSize);
    const std::size_t got = pager.readAt(bytes.data(), bytes.size(), 0);
    FileHeader fresh;
    try {
        fresh = btree::decodeHeader(bytes.data(), got, path);
    } catch (...) {
        cacheValid = false;
        pager.dropAll();
        freeListLoaded = false;
        throw;
    }
    // A dirty file may hold pages written by a batch that never committed.
    if (!cacheValid || fresh.changeCounter != header.changeCounter || fresh.dirty) {
        pager.dropAll();
        freeListLoaded = false;
    }
    header = std::move(fresh);
    // The pager's page count follows the header, so pages past it are never taken as existing.
    pager.setPageCount(header.pageCount);
    dirtyWhenLocked = header.dirty;
    cacheValid = true;
}

void IndexFile::Impl::writeHeader()
{
    header.pageCount = pager.pageCount();
    const std::vector<unsigned char> bytes = btree::encodeHeader(header);
    pager.writeAt(bytes.data(), bytes.size(), 0);
}

// Must run under the exclusive lock. The header goes to disk marked dirty before any page changes,
// so a crash mid-batch leaves a dirty file that the next writer recognises.
void IndexFile::Impl::beginBatch()
{
    refreshFromDisk();
    // Pages a dead writer left behind may also be listed as free: the list is
    // derived anew from the trees at commit.
    recomputeFreePages = header.dirty;
    batchFailed = false;
    header.dirty = true;
    writeHeader();
}

// Loads the free list lazily, once per batch. Read-only operations never pay for it.
btree::FreeList& IndexFile::Impl::freePages()
{
    if (!freeListLoaded) {
        if (!recomputeFreePages) {
            try {
                freeList.load(header.firstFreeTrunk);
            } catch (const DamagedFile&) {
                recomputeFreePages = true;
            }
        }
        // The stored list cannot be trusted, but pages that no tree reaches
        // can be reused: without this every recovery would add a full copy
        // of the trees to the file.
        if (recomputeFreePages)
            freeList.assign(unusedPages());
        freeListLoaded = true;
    }
    return freeList;
}

// A tree page of 0 means the tag has no tree, so there is nothing to release.
void IndexFile::Impl::releaseTree(btree::TagRecord& tag)
{
    if (tag.tree.page == 0)
        return;
    btree::FreeList& free = freePages();
    if (!recomputeFreePages) {
        std::vector<std::uint32_t> pages;
        try {
            // Pages are gathered first and released only after the whole walk succeeds and no page
            // repeats, so a damaged tree never puts a live page on the free list twice.
            treeOf(tag).visitPages([&](std::uint32_t page) { pages.push_back(page); });
            std::sort(pages.begin(), pages.end());
            if (std::adjacent_find(pages.begin(), pages.end()) != pages.end())
                throw DamagedFile(path + ": tag " + tag.def.name + " uses a page twice");
            for (const std::uint32_t page : pages)
                free.release(page);
        } catch (const DamagedFile&) {
            // The tree cannot be walked, so its pages are unknown: find the
            // free pages from the other trees at commit instead.
            recomputeFreePages = true;
        }
    }
    // Cleared in both cases, so the record no longer points at released pages.
    tag.tree = {};
}

// Marks every page that some tree reaches. Every other page from kHeaderPages to the page count is
// returned as unused.
std::set<std::uint32_t> IndexFile::Impl::unusedPages()
{
    std::vector<bool> used(pager.pageCount(), false);
    try {
        for (btree::TagRecord& tag : header.tags)
            treeOf(tag).visitPages([&](std::uint32_t page) {
                if (used[page])
                    throw DamagedFile(path + ": page " + std::to_string(page) + " belongs to two trees");
                used[page] = true;
            });
    } catch (const DamagedFile&) {
        return {}; // pages of a broken tree are unknown: rather leak than reuse them
    }
    std::set<std::uint32_t> unused;
    // Pages are visited in ascending order, so inserting at end() is a constant-time hint.
    for (std::uint32_t page = btree::kHeaderPages; page < pager.pageCount(); ++page)
        if (!used[page])
            unused.insert(unused.end(), page);
    return unused;
}

// Runs only when the outer WriteLock commits.
void IndexFile::Impl::commitBatch()
{
    if (batchFailed)
        throw DamagedFile(path + ": a change failed half-way, so the batch was not saved; rebuild the tags");
    // The derived list replaces whatever was loaded, and it is then stored like a normal list.
    if (recomputeFreePages) {
        freeList.assign(unusedPages());
        freeListLoaded = true;
        recomputeFreePages = false;
    }
    // An unloaded list was never touched, so the header keeps its previous first trunk.
    if (freeListLoaded)
        header.firstFreeTrunk = freeList.store();
    // Pages are written before the header that clears the dirty flag and raises the counter.
    pager.flushDirty();
    header.dirty = false;
    ++header.changeCounter;
    writeHeader();
    // Free pages at the end were dropped from the page count: give them back.
    const auto used = static_cast<off_t>(std::uint64_t{header.pageCount} * btree::kPageSize);
    struct stat info {};
    // A failed fstat or ftruncate is ignored on purpose; the batch has already been committed.
    if (::fstat(descriptor.get(), &info) == 0 && info.st_size > used && ::ftruncate(descriptor.get(), used) != 0) {
        // The file keeps an unused tail, which is harmless.
    }
}

// Drops every cached page and reloads the header, so the in-memory tag directory matches the last
// committed state again. Errors are swallowed because this runs during cleanup.
void IndexFile::Impl::abandonBatch() noexcept
{
    pager.dropAll();
    freeListLoaded = false;
    cacheValid = false;
    try {
        refreshFromDisk(); // forget the batch's directory changes too
    } catch (...) {
        // The next lock reads the header again and reports the damage.
    }
}

// Runs one change under the write lock. If it throws after the pager recorded any page change, the
// batch is poisoned and commitBatch will refuse it. A throw before any page change, such as a
// refused argument, leaves the batch usable.
template <class Change>
void IndexFile::Impl::change(Change&& apply)
{
    requireWriteLock();
    const std::uint64_t before = pager.changeCount();
    try {
        apply();
    } catch (...) {
        if (pager.changeCount() != before)
            batchFailed = true;
        throw;
    }
}

// ---- opening and creating -------------------------------------------------

void IndexFile::create(const std::string& path)
{
    // Creates the file or reuses an existing one. The old contents are only emptied after the
    // exclusive lock is held and the old header has been read.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw IoError("cannot create " + path + ": " + std::strerror(errno));
    const FileDescriptor descriptor(fd);
    btree::Pager io(fd, path, 0);
    btree::acquireFileLock(fd, LockKind::Exclusive, kDefaultLockTimeout, path);
    // Handles that still cache the old file must see a different counter.
    FileHeader header;
    // The clock value is the fallback counter, used when no readable index was there.
    header.changeCounter = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
        std::vector<unsigned char> old(kHeaderSize);
        const std::size_t got = io.readAt(old.data(), old.size(), 0);
        // One more than the old counter, so any handle that cached the replaced file sees a change
        // and rereads.
        header.changeCounter = btree::decodeHeader(old.data(), got, path).changeCounter + 1;
    } catch (const Error&) {
        // No readable index there before.
    }
    const std::vector<unsigned char> bytes = btree::encodeHeader(header);
    if (::ftruncate(fd, 0) != 0)
        throw IoError("cannot empty " + path + ": " + std::strerror(errno));
    io.writeAt(bytes.data(), bytes.size(), 0);
    // The new file holds only a header with no tags; pageCount and the other fields keep
    // FileHeader's defaults.
    btree::releaseFileLock(fd);
}

// Validates the file once under a brief shared lock: the header must decode and the file must be
// at least pageCount pages long. The lock is released on both paths.
IndexFile::IndexFile(const std::string& path) : impl_(std::make_unique<Impl>(path, openIndex(path)))
{
    const int fd = impl_->descriptor.get();
    btree::acquireFileLock(fd, LockKind::Shared, impl_->lockTimeout, path);
    try {
        impl_->refreshFromDisk();
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            throw IoError("cannot examine " + path + ": " + std::strerror(errno));
        if (static_cast<std::uint64_t>(info.st_size) < std::uint64_t{impl_->header.pageCount} * btree::kPageSize)
            throw DamagedFile(path + ": the file is shorter than its header claims (truncated)");
    } catch (...) {
        btree::releaseFileLock(fd);
        throw;
    }
    btree::releaseFileLock(fd);
}

IndexFile::~IndexFile() = default;

// Reads only the header bytes, without any lock, and salvages whatever tag definitions it can. It
// returns an empty list when the file cannot be opened or read.
std::vector<TagDef> IndexFile::readTagDefinitions(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const FileDescriptor descriptor(fd);
    std::vector<unsigned char> bytes(kHeaderSize);
    try {
        const std::size_t got = btree::Pager(fd, path, 0).readAt(bytes.data(), bytes.size(), 0);
        return btree::salvageTagDefinitions(bytes.data(), got);
    } catch (const Error&) {
        return {};
    }
}

// ---- locks --------------------------------------------------------------------

IndexFile::ReadLock::ReadLock(ReadLock&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

IndexFile::ReadLock::~ReadLock()
{
    if (file_)
        file_->releaseRead();
}

IndexFile::WriteLock::WriteLock(WriteLock&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

// A WriteLock that ends without commit() abandons its batch.
IndexFile::WriteLock::~WriteLock()
{
    if (file_)
        file_->releaseWrite(false);
}

// Clearing file_ first means the destructor does nothing more afterwards. A second commit() is a
// no-op.
void IndexFile::WriteLock::commit()
{
    if (IndexFile* const file = std::exchange(file_, nullptr))
        file->releaseWrite(true);
}

// Taken inside a write batch, it leaves the mode at Write and only counts itself. That lock then
// outlives the batch as a read lock; see releaseWrite.
IndexFile::ReadLock IndexFile::lockForRead()
{
    Impl& d = *impl_;
    if (d.mode == Impl::Mode::None) {
        btree::acquireFileLock(d.descriptor.get(), LockKind::Shared, d.lockTimeout, d.path);
        try {
            d.refreshFromDisk();
        } catch (...) {
            btree::releaseFileLock(d.descriptor.get());
            throw;
        }
        d.mode = Impl::Mode::Read;
    }
    ++d.readLocks;
    return ReadLock(this);
}

// Nested write locks join the running batch. Upgrading a held read lock is refused rather than
// risking a deadlock with another reader.
IndexFile::WriteLock IndexFile::lockForWrite()
{
    Impl& d = *impl_;
    if (d.mode == Impl::Mode::Read)
        throw UsageError(d.path + ": a read lock cannot become a write lock");
    if (d.mode == Impl::Mode::None) {
        btree::acquireFileLock(d.descriptor.get(), LockKind::Exclusive, d.lockTimeout, d.path);
        try {
            d.beginBatch();
        } catch (...) {
            btree::releaseFileLock(d.descriptor.get());
            throw;
        }
        d.mode = Impl::Mode::Write;
    }
    ++d.writeLocks;
    return WriteLock(this);
}

// The file lock is released only when no read locks or write locks remain.
void IndexFile::releaseRead()
{
    Impl& d = *impl_;
    if (--d.readLocks == 0 && d.writeLocks == 0) {
        d.mode = Impl::Mode::None;
        btree::releaseFileLock(d.descriptor.get());
    }
}

// Only the outermost WriteLock ends the batch. endLock keeps the file locked in Read mode while
// ReadLocks taken inside the batch still live.
void IndexFile::releaseWrite(bool commit)
{
    Impl& d = *impl_;
    if (--d.writeLocks > 0)
        return; // the outer WriteLock ends the batch
    const auto endLock = [&] {
        if (d.readLocks > 0) {
            d.mode = Impl::Mode::Read;
            return;
        }
        d.mode = Impl::Mode::None;
        btree::releaseFileLock(d.descriptor.get());
    };
    if (!commit) {
        d.abandonBatch();
        endLock();
        return;
    }
    // A failed commit is undone like an abandoned batch before the error propagates, so the handle
    // is left unlocked or read-locked.
    try {
        d.commitBatch();
    } catch (...) {
        d.abandonBatch();
        endLock();
        throw;
    }
    endLock();
}

void IndexFile::setLockTimeout(std::chrono::milliseconds timeout) { impl_->lockTimeout = timeout; }

void IndexFile::flush()
{
    // EINVAL, which fdatasync returns for a descriptor that cannot be synced, is not treated as a
    // failure.
    if (::fdatasync(impl_->descriptor.get()) != 0 && errno != EINVAL)
        throw IoError("cannot flush " + impl_->path + ": " + std::strerror(errno));
}

// Reflects the header as read at the last lock or refresh, not the live state of the file.
bool IndexFile::isDirty() const { return impl_->dirtyWhenLocked; }

// ---- tag directory --------------------------------------------------------

std::vector<TagDef> IndexFile::tags() const
{
    std::vector<TagDef> defs;
    for (const btree::TagRecord& tag : impl_->header.tags)
        defs.push_back(tag.def);
    return defs;
}

// Searches linearly, ignoring case, and returns the first matching position or -1. It reads the
// cached header without any lock check.
int IndexFile::findTag(std::string_view name) const
{
    const auto& tags = impl_->header.tags;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (sameNameIgnoringCase(tags[i].def.name, name))
            return static_cast<int>(i);
    return -1;
}

// Requires the write lock. It refuses a full directory, a name that is empty, too long or holds
// NUL, a name already taken in any case, a key length outside its bounds, and an overlong
// expression.
void IndexFile::checkNewTag(const TagDef& def) const
{
    const Impl& d = *impl_;
    d.requireWriteLock();
    const auto refuse = [&](const std::string& why) { throw UsageError(d.path + ": cannot add tag \"" + def.name + "\": " + why); };
    if (d.header.tags.size() >= kMaxTags)
        refuse("the index already holds " + std::to_string(kMaxTags) + " tags");
    if (def.name.empty() || def.name.size() > btree::kMaxTagNameLength || def.name.find('\0') != std::string::npos)
        refuse("a tag name has 1 to 10 characters");
    if (findTag(def.name) >= 0)
        refuse("the name is taken");
    if (def.keyLength == 0 || def.keyLength > btree::kMaxKeyLength)
        refuse("keys have 1 to 240 bytes");
    if (def.expression.size() > btree::kMaxExpressionLength)
        refuse("the expression is longer than 288 bytes");
}

// Checks before sorting, so a refused tag costs no sort.
void IndexFile::addTag(const TagDef& def, std::vector<IndexEntry> entries)
{
    checkNewTag(def);
    prepareEntries(entries, def);
    VectorEntries sorted(entries);
    addTag(def, sorted);
}

void IndexFile::addTag(const TagDef& def, SortedEntries& entries)
{
    Impl& d = *impl_;
    checkNewTag(def);
    d.change([&] {
        btree::TagRecord tag{def, {}};
        // The tree is built before the tag joins the directory, so a failed build adds no tag.
        d.treeOf(tag).build(d.freePages(), entries);
        d.header.tags.push_back(std::move(tag));
    });
}

void IndexFile::dropTag(std::string_view name)
{
    Impl& d = *impl_;
    d.requireWriteLock();
    const int tag = findTag(name);
    if (tag < 0)
        throw UsageError(d.path + ": there is no tag \"" + std::string(name) + "\"");
    // Erasing shifts the numbers of later tags down by one.
    d.change([&] {
        d.releaseTree(d.tagAt(tag));
        d.header.tags.erase(d.header.tags.begin() + tag);
    });
}

void IndexFile::rebuildTag(int tag, std::vector<IndexEntry> entries)
{
    impl_->requireWriteLock();
    prepareEntries(entries, impl_->tagAt(tag).def);
    VectorEntries sorted(entries);
    rebuildTag(tag, sorted);
}

// The old tree's pages are released first, so the new build can reuse them within the same batch.
void IndexFile::rebuildTag(int tag, SortedEntries& entries)
{
    Impl& d = *impl_;
    d.requireWriteLock();
    btree::TagRecord& record = d.tagAt(tag);
    d.change([&] {
        d.releaseTree(record);
        d.treeOf(record).build(d.freePages(), entries);
    });
}

// Keys must be exactly keyLength bytes, with no prefixes allowed.
void IndexFile::insert(int tag, std::string_view key, std::uint32_t recno)
{
    Impl& d = *impl_;
    d.requireWriteLock();
    btree::TagRecord& record = d.tagAt(tag);
    d.requireKeyLength(record, key, false);
    d.change([&] { d.treeOf(record).insert(d.freePages(), key, recno); });
}

void IndexFile::erase(int tag, std::string_view key, std::uint32_t recno)
{
    Impl& d = *impl_;
    d.requireWriteLock();
    btree::TagRecord& record = d.tagAt(tag);
    d.requireKeyLength(record, key, false);
    d.change([&] { d.treeOf(record).erase(d.freePages(), key, recno); });
}

// ---- queries ------------------------------------------------------------------

std::uint64_t IndexFile::size(int tag) const
{
    // The count comes from the tag record in the header, not from walking the tree.
    impl_->requireLock();
    return impl_->tagAt(tag).tree.count;
}

// Returns the number of entries ordered before (key, recno), which is the position that pair has
// or would have.
std::uint64_t IndexFile::lowerRank(int tag, std::string_view key, std::uint32_t recno) const
{
    impl_->requireLock();
    btree::TagRecord& record = impl_->tagAt(tag);
    impl_->requireKeyLength(record, key, false);
    return impl_->treeOf(record).countBelow(key, recno);
}

// Counts entries whose key sorts below the given prefix. keyUpperRank passes true, so keys that
// start with the prefix are counted too. The difference is the number of matches.
std::uint64_t IndexFile::keyLowerRank(int tag, std::string_view key) const
{
    impl_->requireLock();
    btree::TagRecord& record = impl_->tagAt(tag);
    impl_->requireKeyLength(record, key, true);
    return impl_->treeOf(record).countPrefixBelow(key, false);
}

std::uint64_t IndexFile::keyUpperRank(int tag, std::string_view key) const
{
    impl_->requireLock();
    btree::TagRecord& record = impl_->tagAt(tag);
    impl_->requireKeyLength(record, key, true);
    return impl_->treeOf(record).countPrefixBelow(key, true);
}

// Ranks are 0-based, so 0 up to size()-1 are valid. For example, in a tag of 5 entries rank 5 is
// refused.
IndexEntry IndexFile::entryAt(int tag, std::uint64_t rank) const
{
    impl_->requireLock();
    btree::TagRecord& record = impl_->tagAt(tag);
    if (rank >= record.tree.count)
        throw UsageError("tag " + record.def.name + ": no entry at position " + std::to_string(rank) + " of "
                         + std::to_string(record.tree.count));
    return impl_->treeOf(record).at(rank);
}

// Needs only a read lock; its failures come from the tree's own checks.
void IndexFile::verify(int tag) const
{
    impl_->requireLock();
    impl_->treeOf(impl_->tagAt(tag)).verify();
}

} // namespace dbase
