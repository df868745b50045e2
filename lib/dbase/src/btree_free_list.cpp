/*
 * Keeps the set of free pages in memory, lowest first, and stores it as a chain of trunk pages,
 * each listing free page numbers and the next trunk. Trunk pages are free pages themselves and
 * stay in the set. load reads and checks a chain, allocate and release change the set, and store
 * writes the set back as a fresh chain and returns its first trunk.
 */
#include "dbase/btree_free_list.h"

#include "dbase/errors.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace dbase::btree {

namespace {

constexpr std::size_t kNextTrunkOffset = kPageHeaderSize;
constexpr std::size_t kTrunkEntriesOffset = kPageHeaderSize + 4;
constexpr std::size_t kPagesPerTrunk = (kPageSize - kTrunkEntriesOffset) / 4;

} // namespace

void FreeList::load(std::uint32_t firstTrunk)
{
    // Pages are gathered in a local set, so a damaged chain leaves pages_ as it was.
    std::set<std::uint32_t> found;
    const auto claim = [&](std::uint32_t page, std::uint32_t trunk) {
        // Every trunk and every listed page must lie inside the file and appear only once.
        if (page < kHeaderPages || page >= pager_.pageCount() || !found.insert(page).second)
            throw DamagedFile(pager_.fileName() + ": free-page list page " + std::to_string(trunk)
                              + " names page " + std::to_string(page) + " wrongly");
    };
    for (std::uint32_t trunk = firstTrunk; trunk != 0;) {
        const auto data = pager_.read(trunk);
        const unsigned char* bytes = data->data();
        const std::size_t count = load16(bytes + 10);
        if (bytes[8] != static_cast<unsigned char>(PageType::FreeTrunk) || count > kPagesPerTrunk)
            throw DamagedFile(pager_.fileName() + ": page " + std::to_string(trunk)
                              + " is not a valid free-page list page");
        claim(trunk, trunk);
        for (std::size_t i = 0; i < count; ++i)
            claim(load32(bytes + kTrunkEntriesOffset + 4 * i), trunk);
        trunk = load32(bytes + kNextTrunkOffset);
        // A next trunk that was already met means the chain loops.
        if (found.count(trunk))
            throw DamagedFile(pager_.fileName() + ": the free-page list runs in a circle");
    }
    pages_ = std::move(found);
}

std::uint32_t FreeList::allocate()
{
    // Hands out the lowest free page, or grows the file by one page when none is free.
    if (!pages_.empty()) {
        const std::uint32_t page = *pages_.begin();
        pages_.erase(pages_.begin());
        return page;
    }
    const std::uint32_t page = pager_.pageCount();
    if (page == UINT32_MAX)
        throw UsageError(pager_.fileName() + ": the index file is full");
    pager_.setPageCount(page + 1);
    return page;
}

void FreeList::release(std::uint32_t page)
{
    pager_.forget(page);
    pages_.insert(page);
}

std::uint32_t FreeList::store()
{
    // Free pages at the end of the file are cut off by shrinking the page count instead of being
    // listed.
    while (!pages_.empty() && *pages_.rbegin() + 1 == pager_.pageCount()) {
        pages_.erase(std::prev(pages_.end()));
        pager_.setPageCount(pager_.pageCount() - 1);
    }
    if (pages_.empty())
        return 0;
    const std::vector<std::uint32_t> all(pages_.begin(), pages_.end());
    // The lowest free pages become trunks, and trunks is the fewest t with t + t * kPagesPerTrunk
    // at least the number of free pages. With room for 3 numbers per trunk and 8 free pages: 2
    // trunks, listing the third to fifth and sixth to eighth.
    const std::size_t trunks = (all.size() + kPagesPerTrunk) / (kPagesPerTrunk + 1);
    PageBuffer buffer;
    std::uint32_t next = 0;
    // Trunks are written last to first so each one knows the page of the one after it; next ends
    // as the first trunk.
    for (std::size_t t = trunks; t-- > 0;) {
        const std::size_t first = trunks + t * kPagesPerTrunk;
        const std::size_t count = std::min(kPagesPerTrunk, all.size() - first);
        buffer.fill(0);
        buffer[8] = static_cast<unsigned char>(PageType::FreeTrunk);
        store16(buffer.data() + 10, static_cast<std::uint16_t>(count));
        store32(buffer.data() + kNextTrunkOffset, next);
        for (std::size_t i = 0; i < count; ++i)
            store32(buffer.data() + kTrunkEntriesOffset + 4 * i, all[first + i]);
        pager_.writeThrough(all[t], buffer);
        next = all[t];
    }
    return next;
}

} // namespace dbase::btree
