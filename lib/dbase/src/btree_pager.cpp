/*
 * Caches fixed-size pages of one file descriptor, reading them with pread and writing them with
 * pwrite. Each cached page is a slot in slots_ holding a shared buffer and a dirty flag. Clean
 * pages are also listed in cleanLru_ with the most recent at the front, and evictBeyondLimit drops
 * entries from the back while more than cleanPageLimit_ are clean. Eviction never reaches dirty
 * pages: modify and create make pages dirty, and flushDirty seals and writes them in page order
 * and then lists them as clean. Every page loaded from disk must pass range, length, page-number
 * and checksum checks, or DamagedFile is thrown.
 */
#include "dbase/btree_pager.h"

#include "dbase/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace dbase::btree {

namespace {

[[noreturn]] void throwWriteError(const std::string& fileName, int error)
{
    const std::string text = "cannot write " + fileName + ": " + std::strerror(error);
    // Running out of space or quota throws its own exception type, so callers can tell a full disk
    // from other I/O failures.
    if (error == ENOSPC || error == EDQUOT)
        throw DiskFull(text);
    throw IoError(text);
}

} // namespace

Pager::Pager(int fd, std::string fileName, std::size_t cleanPageLimit)
    : fd_(fd), fileName_(std::move(fileName)), cleanPageLimit_(cleanPageLimit)
{
}

std::size_t Pager::readAt(void* buffer, std::size_t size, std::uint64_t offset) const
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError("cannot read " + fileName_ + ": " + std::strerror(errno));
        }
        // At end of file the short count is returned instead of throwing, so loadChecked can
        // report the truncation itself.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void Pager::writeAt(const void* buffer, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, size - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(fileName_, errno);
        }
        // A write that returns 0 for a nonzero request makes no progress. Treating it as a full
        // disk stops the loop from spinning forever.
        if (n == 0)
            throwWriteError(fileName_, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

std::shared_ptr<PageBuffer> Pager::loadChecked(std::uint32_t page) const
{
    const std::string where = fileName_ + ": page " + std::to_string(page);
    // Only pages from kHeaderPages up to the known page count can be loaded here.
    if (page < kHeaderPages || page >= pageCount_)
        throw DamagedFile(where + " lies outside the file's " + std::to_string(pageCount_) + " pages");
    auto data = std::make_shared<PageBuffer>();
    if (readAt(data->data(), kPageSize, std::uint64_t{page} * kPageSize) != kPageSize)
        throw DamagedFile(where + " is cut off (the file is truncated)");
    // The stored page number is checked before the checksum, so a page found at the wrong position
    // gets its own message.
    if (load32(data->data() + 4) != page)
        throw DamagedFile(where + " carries the number of page " + std::to_string(load32(data->data() + 4)));
    if (!isSealedAs(*data, page))
        throw DamagedFile(where + " does not match its checksum");
    return data;
}

Pager::Slot& Pager::insertClean(std::uint32_t page, std::shared_ptr<PageBuffer> data)
{
    cleanLru_.push_front(page);
    Slot& slot = slots_[page];
    slot.data = std::move(data);
    slot.dirty = false;
    // std::list iterators stay valid through later inserts and splices, so the stored position can
    // later be used to move or erase this exact entry.
    slot.lruPosition = cleanLru_.begin();
    return slot;
}

void Pager::markDirty(Slot& slot)
{
    if (!slot.dirty) {
        // A page leaves the clean list when it turns dirty, so eviction cannot drop unwritten
        // changes. changes_ grows on every call, even for a page that is already dirty.
        cleanLru_.erase(slot.lruPosition);
        slot.dirty = true;
    }
    ++changes_;
}

void Pager::evictBeyondLimit()
{
    while (cleanLru_.size() > cleanPageLimit_) {
        slots_.erase(cleanLru_.back());
        cleanLru_.pop_back();
    }
}

std::shared_ptr<const PageBuffer> Pager::read(std::uint32_t page)
{
    if (const auto found = slots_.find(page); found != slots_.end()) {
        Slot& slot = found->second;
        // A hit on a clean page moves it to the front. Dirty pages are not in the list at all.
        if (!slot.dirty)
            cleanLru_.splice(cleanLru_.begin(), cleanLru_, slot.lruPosition);
        return slot.data;
    }
    auto data = loadChecked(page);
    insertClean(page, data);
    // Eviction runs after the insert. With a limit of 0 the page just read is dropped from the
    // cache at once, and only the returned shared_ptr keeps its buffer alive.
    evictBeyondLimit();
    return data;
}

PageBuffer& Pager::modify(std::uint32_t page)
{
    auto found = slots_.find(page);
    if (found == slots_.end()) {
        insertClean(page, loadChecked(page));
        found = slots_.find(page);
    }
    // No eviction is needed here: the page is inserted as clean and leaves the clean list again
    // straight away.
    markDirty(found->second);
    return *found->second.data;
}

PageBuffer& Pager::create(std::uint32_t page)
{
    // Any cached copy, clean or dirty, is discarded. The new page starts zeroed and dirty without
    // reading the file, so it may lie past the file's current end.
    forget(page);
    Slot& slot = slots_[page];
    slot.data = std::make_shared<PageBuffer>();
    slot.data->fill(0);
    slot.dirty = true;
    ++changes_;
    return *slot.data;
}

void Pager::writeThrough(std::uint32_t page, PageBuffer& data)
{
    // Bypasses the cache. The page is sealed and written now, and any cached copy is dropped, so
    // the next read loads the written page through loadChecked.
    forget(page);
    sealPage(data, page);
    writeAt(data.data(), kPageSize, std::uint64_t{page} * kPageSize);
    ++changes_;
}

void Pager::forget(std::uint32_t page)
{
    const auto found = slots_.find(page);
    if (found == slots_.end())
        return;
    if (!found->second.dirty)
        cleanLru_.erase(found->second.lruPosition);
    slots_.erase(found);
}

void Pager::flushDirty()
{
    std::vector<std::uint32_t> dirty;
    for (const auto& [page, slot] : slots_)
        if (slot.dirty)
            dirty.push_back(page);
    // Sorting writes the pages in ascending file offset.
    std::sort(dirty.begin(), dirty.end());
    for (const std::uint32_t page : dirty) {
        Slot& slot = slots_[page];
        sealPage(*slot.data, page);
        writeAt(slot.data->data(), kPageSize, std::uint64_t{page} * kPageSize);
        slot.dirty = false;
        // Each written page goes back to the front of the clean list. The limit is applied once,
        // after all the writes.
        cleanLru_.push_front(page);
        slot.lruPosition = cleanLru_.begin();
    }
    evictBeyondLimit();
}

// Discards every slot, including dirty pages that were never written. Nothing is written to the
// file.
void Pager::dropAll()
{
    slots_.clear();
    cleanLru_.clear();
}

} // namespace dbase::btree
