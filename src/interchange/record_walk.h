#pragma once
// Walks the records an export writes. With ranges (the letter tabs "A" to
// "Z") each range is entered in turn and walked from its first record;
// without, the table is walked once as it stands: its order and range (a
// tag, a filter) or natural order. The caller chooses the ranges, so the
// window walks its book and nkdb a tag or natural order.

#include "interchange/progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace interchange {

struct WalkRange {
    std::string label;
    // Restricts the table to the range and goes to its first record.
    std::function<void(dbase::Table&)> enter;
};

class RecordWalk {
public:
    explicit RecordWalk(dbase::Table& table, std::vector<WalkRange> ranges = {});

    dbase::Table& table() { return table_; }
    // The records the walk visits (enters every range to count it).
    std::uint64_t total();
    // Visits each record; visit returns false to end the walk. The
    // progress hears of each range and of each record visited.
    void run(const std::function<bool(const dbase::Table&)>& visit, Progress& progress);

private:
    // False when visit ended the walk.
    bool walkFromFirst(const std::function<bool(const dbase::Table&)>& visit, Progress& progress);

    dbase::Table& table_;
    std::vector<WalkRange> ranges_;
    std::uint64_t done_ = 0;
};

} // namespace interchange
