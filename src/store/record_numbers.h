#pragma once
// Record numbers (column 0) are unique within a database and never reused.
// The catalog entry of the data file counts the numbers handed out; records
// that other tools appended (a fill, a load, a restore, another dBase
// program) may lie above that counter, so every number handed out is above
// both the counter and the largest number in the table. Knows only the
// engine: the program, the import and the command-line tool number records
// through these functions alike.

#include <cstdint>
#include <string>

namespace dbase {
class Table;
}

namespace store {

// The largest record number in the table at dataPath: the last key of its
// entry-order tag and the last record of the file (a tool that left the
// index behind appends there), so a few page reads; a scan only when the
// table has no such tag. 0 for an empty table. Opens a handle of its own:
// not while a Batch on the same table holds its index.
double largestRecordNumber(const std::string& dataPath);

// Puts the catalog on the entry of the data file named fileName (its name
// without directory, compared ignoring case). False when there is none.
bool findCatalogEntry(dbase::Table& catalog, const std::string& fileName);

// Puts the catalog's current entry into edit state, taking its record lock
// and reading it afresh; waits a few seconds while another user holds it
// (for one increment), then throws RecordLocked.
void takeEntryLock(dbase::Table& catalog);

// On the catalog's current entry, under its record lock (waiting a few
// seconds while another user takes a number): counter := the larger of the
// counter and the largest record number in the table at dataPath, + count.
// Returns the first of the count numbers now the caller's; count 0 only
// raises the counter. Throws dbase::Error (RecordLocked when the entry
// stays locked).
double reserveRecordNumbers(dbase::Table& catalog, const std::string& dataPath, std::uint32_t count = 1);

// Puts the catalog on the data file's entry, adding the entry (counter 1,
// the file name as the database's name) when there is none; the second
// look under the catalog's append lock keeps two programs from both adding
// it. Throws dbase::Error.
void ensureCatalogEntry(dbase::Table& catalog, const std::string& fileName);

// Gives the unused numbers first .. last of a block reserved before back to
// the catalog's current entry when its counter still stands at last (nobody
// took numbers since): the counter goes back to first - 1. False when the
// counter moved on; the numbers then stay unused. Throws dbase::Error.
bool returnRecordNumbers(dbase::Table& catalog, double first, double last);

// The catalog "master.dbf" in the data file's directory, found ignoring
// case; "" when there is none.
std::string catalogBeside(const std::string& dataPath);

} // namespace store
