/*
 * Carries out Find's walk over the list table. walk() returns the table to the bookmark, or to the
 * stored position when the bookmarked record was deleted, and steps past the previous match if
 * there was one. It then tests record after record with recordTest until a match, a Stop or the
 * end of the last range. position_ follows the walk through step(), and a match saves the record
 * number and position so that the next call resumes from there. With AllFields, currentField_
 * carries the column across calls.
 */
#include "search/find_walk.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <store/database.h>

#include <algorithm>

namespace search {

FindWalk::FindWalk(dbase::Table& table, const FieldSearch& search)
    : table_(table), search_(search), currentField_(store::FirstDataField)
{
}

// A record number of 0 counts as no record, as does standing past either end; the walk's loop
// treats each of these as the end of the range.
bool FindWalk::onRecord() const { return !table_.eof() && !table_.bof() && table_.recNo() != 0; }

void FindWalk::goToStart(bool forward)
{
    if (forward) {
        table_.first();
        currentField_ = store::FirstDataField;
        position_ = 0;
    } else {
        table_.last();
        currentField_ = search_.lastColumn();
        // Backward the position starts at the last index: 10 records give 9, and an empty range
        // gives -1.
        position_ = std::int64_t(table_.recordCount()) - 1;
    }
    // Cleared first, so that an empty range keeps no bookmark and goToBookmark falls back to the
    // position.
    bookmark_.reset();
    if (onRecord())
        bookmark_ = table_.recNo();
}

void FindWalk::startNew(bool forward)
{
    goToStart(forward);
    found_ = false;
    positionAtLastMatch_ = -1;
    memoMatch_.reset();
}

void FindWalk::forgetLastMatch()
{
    bookmark_.reset();
    found_ = false;
    positionAtLastMatch_ = -1;
    memoMatch_.reset();
}

// position_ moves only while the table stays on a record, so stepping off either end leaves it at
// the end index.
void FindWalk::step(bool forward)
{
    if (forward) {
        table_.next();
        if (!table_.eof())
            ++position_;
    } else {
        table_.prior();
        if (!table_.bof())
            --position_;
    }
    if (positionChanged_)
        positionChanged_(position_);
}

bool FindWalk::recordTest(bool forward)
{
    memoMatch_.reset();
    // Only a memo match says where it lies.
    MemoMatch memo {0, -1};
    // A single field sets currentField_ only on a match.
    if (field_ != AllFields) {
        if (!search_.matches(table_, field_, &memo))
            return false;
        currentField_ = field_;
    } else {
        const int last = search_.lastColumn();
        const int step = forward ? 1 : -1;
        // Resumes at the carried column, clamped to the data columns. A miss resets it to the
        // direction's first column, so the next record is scanned whole.
        int column = std::clamp(currentField_, int(store::FirstDataField), last);
        for (; column >= store::FirstDataField && column <= last; column += step)
            if (search_.matches(table_, column, &memo))
                break;
        if (column < store::FirstDataField || column > last) {
            currentField_ = forward ? store::FirstDataField : last;
            return false;
        }
        currentField_ = column;
    }
    // length stays -1 unless matches filled it for a memo.
    if (memo.length >= 0)
        memoMatch_ = memo;
    return true;
}

void FindWalk::advancePastMatch(bool forward)
{
    if (field_ != AllFields) {
        step(forward);
        return;
    }
    // The walk moves to the neighbouring column of the same record, and goes on to the next or
    // previous record only after passing the last or first column.
    currentField_ += forward ? 1 : -1;
    if (currentField_ < store::FirstDataField) {
        currentField_ = search_.lastColumn();
        step(false);
    } else if (currentField_ > search_.lastColumn()) {
        currentField_ = store::FirstDataField;
        step(true);
    }
}

bool FindWalk::goToBookmark()
{
    if (bookmark_) {
        try {
            table_.gotoRecNo(*bookmark_);
            return true;
        } catch (const dbase::RecordDeleted&) {
            // gone meanwhile: the record now at its position stands in
        }
    }
    // A -1 left by an empty range is clamped to 0.
    store::goToPosition(table_, std::uint64_t(std::max<std::int64_t>(position_, 0)));
    return false;
}

WalkResult FindWalk::walk(bool forward, const WalkHooks& hooks)
{
    positionChanged_ = hooks.positionChanged;
    const bool previousFound = found_;
    found_ = false;
    // This happens only after a match. The hook may refuse, and the walk resumes from the match's
    // position even if a range change moved position_.
    if (positionAtLastMatch_ >= 0) {
        if (hooks.beforeFindNext && !hooks.beforeFindNext())
            return WalkResult::Refused;
        position_ = positionAtLastMatch_;
    }
    if (goToBookmark()) {
        if (previousFound)
            advancePastMatch(forward);
    } else if (previousFound) {
        // The match is gone and the record that followed it took its
        // position: forward it is searched whole; backward the walk goes
        // on before it.
        currentField_ = forward ? int(store::FirstDataField) : search_.lastColumn();
        // The deleted match's successor now holds its position. Backward, the walk goes one back,
        // and at position 0 it goes before the first record, so the loop ends the range at once.
        if (!forward && --position_ >= 0) {
            store::goToPosition(table_, std::uint64_t(position_));
        } else if (!forward) {
            position_ = 0;
            table_.first();
            table_.prior(); // before the first record: nothing is left
        }
    }
    bool exhausted = false;
    // Each pass checks for Stop, then tests the record and steps only on a miss. When the step
    // leaves the range, rangeEnd answering false loads the next range, and the walk restarts there
    // from goToStart.
    while (!found_ && !exhausted) {
        if (hooks.keepGoing && !hooks.keepGoing())
            return WalkResult::Stopped;
        if (onRecord()) {
            found_ = recordTest(forward);
            if (!found_)
                step(forward);
        }
        if (!found_ && !onRecord()) {
            exhausted = true;
            if (hooks.rangeEnd && !hooks.rangeEnd(forward)) {
                goToStart(forward);
                exhausted = false;
            }
        }
    }
    if (!found_)
        return WalkResult::NotFound;
    // These become the next walk's starting point.
    bookmark_ = table_.recNo();
    positionAtLastMatch_ = position_;
    if (positionChanged_)
        positionChanged_(position_);
    return WalkResult::Found;
}

} // namespace search
