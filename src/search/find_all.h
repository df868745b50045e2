#pragma once
// Find's non-stop search: every record of the list table is searched in
// one pass and its filter mark becomes "2" when it matches, "0" when it
// does not, so that the normal filter then shows exactly the matches.
// The marks are Find's own: the evaluation switch goes off, so that later
// posts keep them, and the table's before-post handler is off while the
// pass writes them.
//
// A record another user holds keeps its mark and is not counted; the
// pass goes on. Stop ends the pass where it stands (the marks written
// stay); any other error ends it too.

#include "search/find_walk.h"

#include <filter/mark_pass.h>

#include <QString>
#include <cstdint>

namespace filter {
class TFilterList;
}

namespace search {

struct FindAllResult {
    std::uint64_t found = 0; // matching records, now marked "2"
    std::uint64_t inUse = 0; // records held by other users, not searched
    bool stopped = false;
    QString error; // what ended the pass; empty when it ran to the end
};

// Searches the field (or AllFields) of every record of the list table in
// natural order. The table is left without its range on its tag: the
// caller applies the sort again.
FindAllResult findAll(dbase::Table& list, filter::TFilterList& filter, const FieldSearch& search, int field,
                      const filter::MarkProgress& progress = {}, const filter::MarkKeepGoing& keepGoing = {});

// "n Record(s) Found!\r..." or "No Records Found!".
QString findAllResultText(std::uint64_t found);
// The records held by other users that were left out.
QString notSearchedText(std::uint64_t inUse);

} // namespace search
