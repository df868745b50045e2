#pragma once
// The pages of an index file that no tree uses. During a write batch the list
// lives in memory; commit stores it in "trunk" pages (themselves free) that
// list the others, and drops free pages at the end of the file.

#include "dbase/btree_pager.h"

#include <cstdint>
#include <set>

namespace dbase::btree {

class FreeList {
public:
    explicit FreeList(Pager& pager) : pager_(pager) {}

    // Reads the trunk chain that starts at `firstTrunk` (0: nothing free).
    // Throws DamagedFile when the chain is inconsistent.
    void load(std::uint32_t firstTrunk);
    void assign(std::set<std::uint32_t> pages) { pages_ = std::move(pages); }
    void clear() { pages_.clear(); }

    // The lowest free page, or a new page at the end of the file.
    std::uint32_t allocate();
    void release(std::uint32_t page);

    // Shrinks the file past trailing free pages, writes the trunk pages and
    // returns the first one (0 when nothing is free).
    std::uint32_t store();

private:
    Pager& pager_;
    std::set<std::uint32_t> pages_;
};

} // namespace dbase::btree
