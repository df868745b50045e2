/*
 * Turns the backup, restore and repair subcommands into calls of the store's maintenance
 * functions. Each command resolves its arguments to the data file's path, runs one store operation
 * and passes the result to report. report prints the counts and a reason, then maps the outcome to
 * an exit code. maintenanceCommands lists the three commands with their usage and help text for
 * the command line.
 */
#include "maintenance_commands.h"

#include "store/maintenance.h"

#include <filesystem>
#include <iostream>

namespace nkdb {
namespace {

using store::MaintenanceOutcome;
using store::MaintenanceResult;

// Resolves DIR and the optional FILE to one path, so DIR /db with FILE people.dbf gives
// /db/people.dbf. A FILE such as sub/x.dbf is refused, so the file always lies directly in DIR.
// The second member of the result is left default-constructed.
store::MaintenancePaths pathsOf(const Args& args)
{
    const std::string directory = args.at(0);
    if (!std::filesystem::is_directory(directory))
        throw UsageFault("no such database directory: " + directory);
    // With only DIR given, the file is DIR/data.dbf.
    const std::string file = args.count() > 1 ? args.at(1) : std::string("data.dbf");
    if (file.find('/') != std::string::npos)
        throw UsageFault("FILE is a name in the database directory: " + file);
    return {(std::filesystem::path(directory) / file).string(), {}};
}

// "copied N failed M" on standard output, the reason on standard error, and
// the exit code of the outcome.
int report(const MaintenanceResult& result)
{
    std::cout << "copied " << result.copied << " failed " << result.failed << std::endl;
    for (const std::string& list : result.listsNotCopied)
        std::cerr << "nkdb: the list file " << list << " could not be copied\n";
    switch (result.outcome) {
    case MaintenanceOutcome::Done:
        // A finished run still exits with kFailed when any list file was left uncopied, after each
        // such list was named on standard error above.
        return result.listsNotCopied.empty() ? exits::kOk : exits::kFailed;
    case MaintenanceOutcome::RecordsFailed:
        std::cerr << "nkdb: " << result.failed << " records could not be read\n";
        return exits::kFailed;
    case MaintenanceOutcome::InUse:
        std::cerr << "nkdb: the table is used by someone else; nothing was changed (" << result.reason << ")\n";
        return exits::kInUse;
    case MaintenanceOutcome::NoBackup:
        std::cerr << "nkdb: there is no backup of the data file; nothing was changed\n";
        return exits::kMissing;
    case MaintenanceOutcome::ForeignBackup:
        std::cerr << "nkdb: the backup's columns are not those of a database; nothing was changed\n";
        return exits::kDamaged;
    case MaintenanceOutcome::DiskFull:
        std::cerr << "nkdb: there is not enough free disk space; nothing was changed (" << result.reason << ")\n";
        return exits::kDiskFull;
    // Failed leaves the switch and gets the generic message below, as does any outcome value the
    // switch does not name.
    case MaintenanceOutcome::Failed:
        break;
    }
    std::cerr << "nkdb: " << result.reason << "; nothing was changed\n";
    return exits::kFailed;
}

int cmdBackup(const Args& args) { return report(store::backupDatabase(pathsOf(args))); }

// --lists is a bare flag: its presence alone asks restoreDatabase to put the list files back too.
int cmdRestore(const Args& args) { return report(store::restoreDatabase(pathsOf(args), args.has("--lists"))); }

int cmdRepair(const Args& args) { return report(store::repairDatabase(pathsOf(args))); }

} // namespace

std::vector<Command> maintenanceCommands()
{
// The help text's shared tail is spliced into each entry by string-literal concatenation. It is
// undefined right after the list so the name stays local to this function.
#define NK_MAINTENANCE_EXITS                                                                                           \
    " (prints \"copied N failed M\"; exit 0 done, 1 records failed, 4 in use, 5 no backup, 6 foreign backup, "        \
    "7 disk full; nothing is changed unless it exits 0 or 1)"
    return {
        {"backup", "DIR [FILE]", "copy the database FILE (default data.dbf) of DIR and its lists into DIR/BACKUP" NK_MAINTENANCE_EXITS,
         cmdBackup},
        {"restore", "DIR [FILE] [--lists]",
         "put the backup of FILE back, the current file kept as TEMP$$$.DBF; --lists restores the lists too" NK_MAINTENANCE_EXITS,
         cmdRestore},
        {"repair", "DIR [FILE]",
         "copy every readable record of FILE into a new table, the damaged file kept as TEMP$$$.DBF" NK_MAINTENANCE_EXITS,
         cmdRepair},
    };
#undef NK_MAINTENANCE_EXITS
}

} // namespace nkdb
