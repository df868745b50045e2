#pragma once
// Find's walk from match to match through the list table, without a
// window: Find starts at one end of the current range, Find Next and Find
// Previous go on from the last match. With "ALL FIELDS" a walk resumes at
// the field after the last match, so a record matching in two fields is
// met twice. At the end of a range the host may hand over the next one
// (the next letter with records); the walk goes on there.
//
// Positions count from 0 within the current range; the last match is
// kept as a record number (a bookmark) and found again by position when
// its record has gone.

#include "search/field_search.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace dbase {
class Table;
}

namespace search {

// The field list's first entry: every field is searched.
inline constexpr int AllFields = -1;

// What the walk asks of its host.
struct WalkHooks {
    // Called between records: lets pending events run now and then, and
    // answers false once Stop was pressed.
    std::function<bool()> keepGoing;
    // The walk left the current range without a match: true when no range
    // is left, false when the table holds the next range (the walk
    // restarts at its first or last record). Absent: no range is left.
    std::function<bool(bool forward)> rangeEnd;
    // Before going on from a match: false ends the request.
    std::function<bool()> beforeFindNext;
    // The record position changed.
    std::function<void(std::int64_t position)> positionChanged;
};

enum class WalkResult { Found, NotFound, Stopped, Refused };

class FindWalk {
public:
    FindWalk(dbase::Table& table, const FieldSearch& search);

    // AllFields or the column searched.
    void setField(int column) { field_ = column; }
    int field() const { return field_; }

    // Go to start: the first (forward) or last record of the range; the
    // bookmark is taken there.
    void goToStart(bool forward);
    // A new Find from the start: no last match.
    void startNew(bool forward);
    // Walks in the direction from the bookmark (past the last match when
    // the previous walk ended on one) until a match, the end of the last
    // range or Stop.
    WalkResult walk(bool forward, const WalkHooks& hooks);
    // The list's order changed: the bookmark and the last match are gone.
    void forgetLastMatch();

    bool found() const { return found_; }
    bool hadMatch() const { return positionAtLastMatch_ >= 0; }
    std::int64_t recordPosition() const { return position_; }
    void setRecordPosition(std::int64_t position) { position_ = position; }
    // The column under test; after a match, the matching one.
    int currentField() const { return currentField_; }
    // Set by a memo match only.
    const std::optional<MemoMatch>& memoMatch() const { return memoMatch_; }
    std::optional<std::uint32_t> bookmark() const { return bookmark_; }

private:
    bool onRecord() const;
    bool recordTest(bool forward);
    void step(bool forward);
    void advancePastMatch(bool forward);
    // False when its record is gone: the table then stands at the record
    // position.
    bool goToBookmark();

    dbase::Table& table_;
    const FieldSearch& search_;
    int field_ = AllFields;
    std::optional<std::uint32_t> bookmark_;
    bool found_ = false;
    std::int64_t positionAtLastMatch_ = -1;
    std::int64_t position_ = 0;
    int currentField_;
    std::optional<MemoMatch> memoMatch_;
    std::function<void(std::int64_t)> positionChanged_;
};

} // namespace search
