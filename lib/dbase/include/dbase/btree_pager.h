#pragma once
// The page cache of one index file descriptor. Reads go through a bounded
// cache of clean pages; pages changed in a write batch stay in memory (they
// are never evicted) until flushDirty() writes them. Every page read from
// disk is checked: in range, complete, stamped with its own number and
// matching its checksum.

#include "dbase/btree_page.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace dbase::btree {

class Pager {
public:
    Pager(int fd, std::string fileName, std::size_t cleanPageLimit);
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Pages [kHeaderPages, pageCount()) are the file's tree and free pages.
    std::uint32_t pageCount() const { return pageCount_; }
    void setPageCount(std::uint32_t count) { pageCount_ = count; }
    const std::string& fileName() const { return fileName_; }

    std::shared_ptr<const PageBuffer> read(std::uint32_t page);
    // The page's cached copy, marked for writing at the next flush.
    PageBuffer& modify(std::uint32_t page);
    // A zeroed page that replaces whatever the page held.
    PageBuffer& create(std::uint32_t page);
    // Seals the page and writes it at once (bulk builds of new pages).
    void writeThrough(std::uint32_t page, PageBuffer& data);
    // The page was freed: its cached copy (changed or not) is dropped.
    void forget(std::uint32_t page);

    void flushDirty();
    void dropAll();
    // Grows whenever a page is changed; lets callers see whether a failed
    // operation had already changed something.
    std::uint64_t changeCount() const { return changes_; }

    // Raw file access for the header; errors become IoError / DiskFull.
    // Returns the bytes read (short at the end of the file).
    std::size_t readAt(void* buffer, std::size_t size, std::uint64_t offset) const;
    void writeAt(const void* buffer, std::size_t size, std::uint64_t offset);

private:
    struct Slot {
        std::shared_ptr<PageBuffer> data;
        bool dirty = false;
        std::list<std::uint32_t>::iterator lruPosition; // only while clean
    };

    std::shared_ptr<PageBuffer> loadChecked(std::uint32_t page) const;
    Slot& insertClean(std::uint32_t page, std::shared_ptr<PageBuffer> data);
    void markDirty(Slot& slot);
    void evictBeyondLimit();

    int fd_;
    std::string fileName_;
    std::size_t cleanPageLimit_;
    std::uint32_t pageCount_ = kHeaderPages;
    std::uint64_t changes_ = 0;
    std::unordered_map<std::uint32_t, Slot> slots_;
    std::list<std::uint32_t> cleanLru_; // most recently used first
};

} // namespace dbase::btree
