#pragma once
// Reading what is left of a damaged table: the records whose bytes are
// whole, with their memos where the memo file still holds them. Repairs and
// the opening of a damaged database copy them into a new table.

#include <cstdint>
#include <string>
#include <vector>

namespace dbase {

class Table;

// A memo or picture entry that could not be read and was left empty.
struct LostMemo {
    std::uint32_t record = 0;       // physical record number in the damaged table, from 1
    std::uint32_t targetRecord = 0; // the same in the target
    std::string field;              // the field's name
};

struct SalvageReport {
    std::uint64_t recovered = 0;   // records copied
    std::uint64_t unreadable = 0;  // places that held no record (a damaged or zeroed stretch, a cut-off end)
    std::vector<LostMemo> lostMemos;
};

// Appends every whole, undeleted record of the damaged table at
// damagedPath to target (open, writable; fields are matched by name), in
// their order in the file. The header's record count is not trusted: the
// records are read up to an end-of-file mark beyond the counted records or
// the end of the file, and a place whose deletion flag is neither " " nor
// "*" (an end mark among the counted records too) is skipped. A value the
// target cannot take is left blank; a memo or picture that cannot be read
// (the memo file missing or damaged) is left empty and listed. Nothing is
// written to the damaged files. Throws DamagedFile when the header cannot
// be read (then nothing can be told apart), and what the target throws.
SalvageReport salvageRecords(const std::string& damagedPath, Table& target);

} // namespace dbase
