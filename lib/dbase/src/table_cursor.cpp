// Moving through a table: natural order and index-tag order with ranges.

#include "table_impl.h"

namespace dbase {

// Returns the half-open rank range [lo, hi) that the cursor may visit in the current tag. Without
// a range, that is the whole tag. With one, both limits are cut to the tag's key length, and the
// index turns them into ranks.
Table::Impl::Span Table::Impl::span() const
{
    const std::uint64_t size = indexFile->size(tag);
    if (!ranged)
        return {0, size};
    const std::size_t length = tagDefs[std::size_t(tag)].keyLength;
    const std::string_view low = std::string_view(rangeLow).substr(0, length);
    const std::string_view high = std::string_view(rangeHigh).substr(0, length);
    return {indexFile->keyLowerRank(tag, low), indexFile->keyUpperRank(tag, high)};
}

// Reads the index entry at this rank and loads its record. The cursor's buffer, number and key
// change only after the deleted-record check passes, so a throw leaves the old position in place.
// It returns true whenever it returns.
bool Table::Impl::settleOnRank(std::uint64_t rank)
{
    const IndexEntry entry = indexFile->entryAt(tag, rank);
    std::string bytes;
    readRecord(entry.recno, bytes);
    if (bytes[0] == detail::kDeletedFlag)
        throw DamagedFile("The index of " + path + " is damaged: tag " + tagName + " lists deleted record "
                          + std::to_string(entry.recno));
    buffer = std::move(bytes);
    recno = entry.recno;
    currentKey = entry.key;
    atEof = atBof = false;
    return true;
}

// Looks up where the (key, record number) pair of the current record sits in the tag. If that
// exact entry has been removed or rekeyed, present stays false and the rank is where the pair
// would fall, which is the entry now following it.
std::uint64_t Table::Impl::currentRank(bool& present) const
{
    const std::uint64_t rank = indexFile->lowerRank(tag, currentKey, recno);
    present = false;
    if (rank < indexFile->size(tag)) {
        const IndexEntry entry = indexFile->entryAt(tag, rank);
        present = entry.recno == recno && entry.key == currentKey;
    }
    return rank;
}

// An empty span settles on record 0, meaning no record. A descending tag starts at the top rank of
// the span.
void Table::Impl::tagFirst()
{
    const auto lock = readIndex();
    const Span s = span();
    if (s.lo >= s.hi) {
        settleOn(0);
        return;
    }
    settleOnRank(descending() ? s.hi - 1 : s.lo);
}

void Table::Impl::tagLast()
{
    const auto lock = readIndex();
    const Span s = span();
    if (s.lo >= s.hi) {
        settleOn(0);
        return;
    }
    settleOnRank(descending() ? s.lo : s.hi - 1);
}

void Table::Impl::tagStep(bool forward)
{
    const auto lock = readIndex();
    const Span s = span();
    bool present = false;
    const std::uint64_t rank = currentRank(present);
    // Up the ranks: the next entry after the current one (or the one that
    // took its place when it has gone); down: the entry before it.
    const bool up = forward != descending();
    std::optional<std::uint64_t> target;
    // For example, if the current entry is at rank 5 and still present, the target is 6. If it has
    // gone, the target is 5, the entry that now holds its place.
    if (up)
        target = present ? rank + 1 : rank;
    else if (rank > 0)
        target = rank - 1;
    // Leaving the span only raises eof or bof. The current record stays loaded.
    if (!target || !s.contains(*target)) {
        (forward ? atEof : atBof) = true;
        return;
    }
    settleOnRank(*target);
}

// The first step goes through tagStep, which copes with a current entry that has gone. The rest is
// rank arithmetic. For example, in span [0, 10) with count 5, if the first step lands on rank 7,
// then remaining is 4 and room is 2. The cursor settles on rank 9, eof is set, and the call
// returns 3.
std::int64_t Table::Impl::tagMoveBy(std::int64_t count)
{
    if (count == 0)
        return 0;
    const bool forward = count > 0;
    if ((forward && atEof) || (!forward && atBof))
        return 0;
    tagStep(forward);
    if ((forward && atEof) || (!forward && atBof))
        return 0;
    // The rest by rank arithmetic, without walking.
    const auto lock = readIndex();
    const Span s = span();
    bool present = false;
    const std::uint64_t rank = currentRank(present);
    const bool up = forward != descending();
    const std::uint64_t remaining = std::uint64_t(forward ? count : -count) - 1;
    const std::uint64_t room = up ? s.hi - 1 - rank : rank - s.lo;
    const std::uint64_t steps = std::min(remaining, room);
    if (steps > 0)
        settleOnRank(up ? rank + steps : rank - steps);
    if (steps < remaining)
        (forward ? atEof : atBof) = true;
    const std::int64_t moved = std::int64_t(steps) + 1;
    return forward ? moved : -moved;
}

// Walks live records from the neighbour of the current one, stopping once the requested count is
// reached. The last record visited becomes current. For example, moving by -3 when only two live
// records lie before the current one settles on the second of them, sets bof and returns -2.
std::int64_t Table::Impl::naturalMoveBy(std::int64_t count)
{
    refreshCount();
    const int step = count > 0 ? 1 : -1;
    // Record number 0 means there is no current record, so nothing moves.
    if (count == 0 || recno == 0 || (step > 0 && atEof) || (step < 0 && atBof))
        return 0;
    const std::int64_t wanted = count > 0 ? count : -count;
    std::int64_t moved = 0;
    std::uint32_t reached = recno;
    walkLive(std::int64_t(recno) + step, step, [&](std::uint32_t r) {
        reached = r;
        return ++moved < wanted;
    });
    if (moved > 0)
        settleOn(reached);
    if (moved < wanted)
        (step > 0 ? atEof : atBof) = true;
    return step * moved;
}

void Table::Impl::goFirst()
{
    // The count is refreshed first, so records appended through other handles are reachable.
    refreshCount();
    if (tag >= 0)
        tagFirst();
    else
        settleOn(findLive(1, +1));
}

void Table::Impl::goLast()
{
    refreshCount();
    if (tag >= 0)
        tagLast();
    else
        settleOn(findLive(header.recordCount, -1));
}

void Table::Impl::goNext()
{
    refreshCount();
    if (atEof)
        return;
    // With no current record, stepping only marks the end.
    if (recno == 0) {
        atEof = true;
        return;
    }
    if (tag >= 0) {
        tagStep(true);
        return;
    }
    const std::uint32_t found = findLive(std::int64_t(recno) + 1, +1);
    if (found == 0)
        atEof = true;
    else
        settleOn(found);
}

void Table::Impl::goPrior()
{
    refreshCount();
    if (atBof)
        return;
    if (recno == 0) {
        atBof = true;
        return;
    }
    if (tag >= 0) {
        tagStep(false);
        return;
    }
    const std::uint32_t found = findLive(std::int64_t(recno) - 1, -1);
    if (found == 0)
        atBof = true;
    else
        settleOn(found);
}

// --- cursor ---

void Table::postPending()
{
    // An edit in progress is posted before any move, so every cursor method below calls this
    // first.
    impl_->requireOpen();
    if (impl_->state != EditState::Browse)
        post();
}

void Table::first()
{
    Impl& d = *impl_;
    postPending();
    d.goFirst();
}

void Table::last()
{
    Impl& d = *impl_;
    postPending();
    d.goLast();
}

void Table::next()
{
    Impl& d = *impl_;
    postPending();
    d.goNext();
}

void Table::prior()
{
    Impl& d = *impl_;
    postPending();
    d.goPrior();
}

std::int64_t Table::moveBy(std::int64_t count)
{
    Impl& d = *impl_;
    postPending();
    // With a tag and no current record, the move does nothing and reports 0.
    if (d.tag >= 0) {
        d.refreshCount();
        return d.recno == 0 ? 0 : d.tagMoveBy(count);
    }
    return d.naturalMoveBy(count);
}

bool Table::eof() const { return impl_->atEof; }
bool Table::bof() const { return impl_->atBof; }

void Table::scan(const std::function<bool(Table&)>& visit)
{
    // Visits live records in file order whatever the tag. The tag key is cleared while a visit
    // runs. After a stop on a tagged table, the key is rebuilt so that later tag steps continue
    // from that record. A finished walk or an exception leaves the cursor on no record.
    Impl& d = *impl_;
    postPending();
    d.refreshCount();
    bool stopped = false;
    try {
        d.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
            d.buffer.assign(record);
            d.recno = number;
            d.atEof = d.atBof = false;
            d.currentKey.clear();
            stopped = !visit(*this);
            return !stopped;
        });
    } catch (...) {
        d.settleOn(0);
        throw;
    }
    if (!stopped)
        d.settleOn(0); // like walking off the end
    else if (d.tag >= 0)
        d.currentKey = d.keyOf(d.buffer, d.recno, d.tag, nullptr);
}

std::uint64_t Table::recordCount()
{
    Impl& d = *impl_;
    d.requireOpen();
    d.refreshCount();
    // With a tag, the count is the number of entries in the range, not the number of live records.
    if (d.tag >= 0) {
        const auto lock = d.readIndex();
        const Impl::Span s = d.span();
        return s.hi > s.lo ? s.hi - s.lo : 0;
    }
    return d.countLive();
}

std::uint32_t Table::recNo() const
{
    const Impl& d = *impl_;
    // Returns 0 while a new record is being inserted.
    return d.state == EditState::Insert ? 0 : d.recno;
}

void Table::gotoRecNo(std::uint32_t recno)
{
    Impl& d = *impl_;
    postPending();
    d.refreshCount();
    // Both a missing number and a deleted record raise RecordDeleted. The key is rebuilt
    // afterwards so tag steps work from the new position.
    if (recno == 0 || recno > d.header.recordCount)
        throw RecordDeleted("There is no record " + std::to_string(recno) + " in " + d.path);
    std::string bytes;
    d.readRecord(recno, bytes);
    if (bytes[0] == detail::kDeletedFlag)
        throw RecordDeleted("Record " + std::to_string(recno) + " of " + d.path + " is deleted");
    d.buffer = std::move(bytes);
    d.recno = recno;
    d.atEof = d.atBof = false;
    d.currentKey = d.tag >= 0 ? d.keyOf(d.buffer, recno, d.tag, nullptr) : std::string();
}

std::optional<std::uint64_t> Table::position()
{
    Impl& d = *impl_;
    d.requireOpen();
    postPending();
    // Returns nothing when there is no tag, no current record, or the cursor is at an end. It also
    // returns nothing when the current entry is missing from the index or lies outside the range.
    if (d.tag < 0 || d.recno == 0 || d.atEof || d.atBof)
        return std::nullopt;
    d.refreshCount();
    const auto lock = d.readIndex();
    const Impl::Span s = d.span();
    bool present = false;
    const std::uint64_t rank = d.currentRank(present);
    if (!present || !s.contains(rank))
        return std::nullopt;
    // Returns the zero-based offset in the direction of travel. For example, in span [4, 10) with
    // rank 6, an ascending tag gives 2 and a descending one gives 3.
    return d.descending() ? s.hi - 1 - rank : rank - s.lo;
}

} // namespace dbase
