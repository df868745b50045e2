#pragma once
// Marking a whole table with the filter: every record's filter mark
// becomes the filter's verdict on it. Records are read in natural order in
// one fast scan; only the records whose mark changes are written, each
// under its own record lock and in short batches.
//
// A record another user holds is skipped (it keeps its mark) and tried
// once more at the end; the pass never waits for a lock. Any other write
// error ends the pass.

#include "filter/filter_model.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace dbase {
class Table;
}

namespace filter {

struct MarkResult {
    std::uint64_t records = 0; // records judged
    std::uint64_t written = 0; // records whose mark was written
    std::uint64_t inUse = 0;   // records held by other users, not marked
    std::uint64_t passing = 0; // records that carry the passing mark now (of those marked)
    bool stopped = false;      // the caller asked the pass to end
    // The write error that ended the pass; empty when it ran to the end.
    QString error;

    bool completed() const { return error.isEmpty(); }
};

// Records written under one batch (see dbase::Table::Batch).
inline constexpr int MarkBatchSize = 500;

// Called as the pass goes on (done of total steps; the total grows once
// the records to write are known).
using MarkProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Asked between records, often (keep it cheap): false ends the pass where
// it stands; the marks written so far stay.
using MarkKeepGoing = std::function<bool()>;
// The mark a record gets; none leaves its mark as it is.
using MarkJudge = std::function<std::optional<char>(const dbase::Table& record)>;

// Marks every record of the open table with the judge's verdict, as
// below; the judge sees the record again, as it is on disk, before its
// mark is written.
MarkResult markRecords(dbase::Table& table, const MarkJudge& judge, const MarkProgress& progress = {},
                       const MarkKeepGoing& keepGoing = {});

// Marks every record of the open table. Turns the evaluation switch on.
// The table is left on the tag it had, without a range, on its first
// record: the caller applies the sort again (a filtered tag's ranges
// change with the marks).
MarkResult markAllRecords(dbase::Table& table, TFilterList& filter, const MarkProgress& progress = {});

// The text shown when records in use were left as they were.
QString recordsInUseText(std::uint64_t count);

} // namespace filter
