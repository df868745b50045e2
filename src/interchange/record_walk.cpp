/*
 * Drives a visitor over a table's records and reports each range and a running count to Progress.
 * It goes either range by range, with each WalkRange's enter placing the table, or once over the
 * table as it stands. done_ counts across all ranges and is reset only by run.
 */
#include "interchange/record_walk.h"

#include <dbase/table.h>

namespace interchange {

RecordWalk::RecordWalk(dbase::Table& table, std::vector<WalkRange> ranges)
    : table_(table), ranges_(std::move(ranges))
{
}

std::uint64_t RecordWalk::total()
{
    if (ranges_.empty())
        return table_.recordCount();
    std::uint64_t sum = 0;
    for (const WalkRange& range : ranges_) {
        range.enter(table_);
        // recordCount is read after enter, so it counts only the range the table is now restricted
        // to.
        sum += table_.recordCount();
    }
    return sum;
}

bool RecordWalk::walkFromFirst(const std::function<bool(const dbase::Table&)>& visit, Progress& progress)
{
    for (table_.first(); !table_.eof(); table_.next()) {
        if (!visit(table_))
            return false;
        progress.advanced(++done_);
    }
    return true;
}

void RecordWalk::run(const std::function<bool(const dbase::Table&)>& visit, Progress& progress)
{
    done_ = 0;
    if (!ranges_.empty()) {
        for (const WalkRange& range : ranges_) {
            range.enter(table_);
            progress.rangeEntered(range.label);
            if (!walkFromFirst(visit, progress))
                return;
        }
        return;
    }
    // An empty label stands for one unnamed range covering the whole walk.
    progress.rangeEntered({});
    // An active index is walked record by record in its order; the chunked scan is used only for
    // natural order.
    if (!table_.indexName().empty()) {
        walkFromFirst(visit, progress);
        return;
    }
    // Natural order over the whole table: the engine reads it in large
    // chunks.
    table_.scan([&](dbase::Table& record) {
        if (!visit(record))
            return false;
        progress.advanced(++done_);
        return true;
    });
}

} // namespace interchange
