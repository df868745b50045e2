#pragma once
// Keeping a database healthy without a window: rebuilding, deleting and
// packing index tags and records, emptying the table, repairing a damaged
// data file, and backing the database up into, or restoring it from, the
// BACKUP folder of its directory together with its lookup lists.
//
// Every copy renumbers the records 1, 2, 3 ... in the source's natural
// order and sets the catalog counter of the database to one more than the
// records copied. Copies go into a work table of a name no other operation
// uses; it replaces its target in one journalled step only when every
// record the source could give was written, so a failure or a crash leaves
// the previous files as they were. Knows only the engine: the command-line
// tool runs the same operations.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace store {

inline constexpr const char* BackupFolderName = "BACKUP";
// What a repair or restore keeps of the previous data file.
inline constexpr const char* PreviousDataFileName = "TEMP$$$.DBF";
// Work tables are this prefix and a name of their own.
inline constexpr const char* WorkTablePrefix = "TEMP$00-";
// The tags Delete Indexes keeps.
inline constexpr const char* KeptTags[] = {"IDX0", "IDX1"};

// Where a maintenance operation works.
struct MaintenancePaths {
    std::string dataPath;     // the database's data file
    std::string templatePath; // the record template next to the program; "" for the built-in layout

    std::string directory() const;
    std::string backupDirectory() const;
    std::string backupPath() const;        // the data file's name in BACKUP
    std::string previousDataPath() const;  // TEMP$$$.DBF beside the data file
};

enum class MaintenanceOutcome {
    Done,
    RecordsFailed, // some source records could not be read; the rest were copied
    InUse,         // another handle has the table open: nothing changed
    NoBackup,      // restore without a backup table: nothing changed
    ForeignBackup, // the backup's columns are not the database's: nothing changed
    DiskFull,      // a write failed for want of space: nothing changed
    Failed,        // any other error: nothing changed
};

struct MaintenanceResult {
    MaintenanceOutcome outcome = MaintenanceOutcome::Done;
    std::uint64_t copied = 0;
    std::uint64_t failed = 0;
    // List files that could not be copied (in use, damaged, no room).
    std::vector<std::string> listsNotCopied;
    // The engine's reason for a failure, for the log.
    std::string reason;

    bool changedData() const
    {
        return outcome == MaintenanceOutcome::Done || outcome == MaintenanceOutcome::RecordsFailed;
    }
};

// Records done of total (total 0 when not known); called every few hundred
// records, so a window can step its progress and let events run.
using MaintenanceProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Each of these opens the table exclusively: the caller closes its own
// handles on it first. A refused open is InUse with nothing changed.
MaintenanceResult reindexTable(const std::string& path);
// Deletes every tag but "IDX0" and "IDX1".
MaintenanceResult deleteIndexes(const std::string& path);
MaintenanceResult packTable(const std::string& path);
MaintenanceResult emptyTable(const std::string& path);

// Copies the data file's records into a new backup table (no index tags)
// and puts it in the place of the previous one, then copies the lookup
// lists, each whole, and removes backed-up lists the database no longer
// has. Needs no exclusive use: others may go on working meanwhile.
MaintenanceResult backupDatabase(const MaintenancePaths& paths, const MaintenanceProgress& progress = {});

// Holds the data file exclusively, copies every readable record of the
// backup into a new table from the template and swaps it in, the data file
// kept as TEMP$$$.DBF; then, with withLists, copies the backed-up lists.
MaintenanceResult restoreDatabase(const MaintenancePaths& paths, bool withLists,
                                  const MaintenanceProgress& progress = {});

// Holds the data file exclusively (even a damaged one), copies every
// readable record into a new table from the template and swaps it in, the
// damaged file kept as TEMP$$$.DBF.
MaintenanceResult repairDatabase(const MaintenancePaths& paths, const MaintenanceProgress& progress = {});

// Deletes the records of the table's current order and range, always the
// first one left, until none is left, in batches of a thousand. Stops at
// the first record that cannot be deleted (another user holds it) or when
// the table stays busy; the rest stay.
struct DeletedRecords {
    std::uint64_t deleted = 0;
    bool complete = true;
};
DeletedRecords deleteRecordsInRange(dbase::Table& table, const MaintenanceProgress& progress = {});

// Copies the lookup list files "list" + n + ".dbf" (with their index),
// n = 1, 2, ... as long as they exist in fromDir, each as a whole table,
// then removes those of toDir beyond the last one copied. Returns the
// file names that could not be copied.
std::vector<std::string> copyListFiles(const std::string& fromDir, const std::string& toDir);

} // namespace store
