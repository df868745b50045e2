/*
 * Maintains a data file and its catalog: reindexing, dropping tags, packing, emptying, batch
 * deletion, backup, restore, repair and copying the list files. Backup, restore and repair build a
 * complete new table under a unique work name and only then swap it in over the held target.
 * WorkTable deletes the new table if any step before the swap throws, and removeStaleWorkTables
 * clears work tables left by dead processes. Restore and repair go through fillFrom, which
 * salvages the readable records into the template layout and numbers them 1 to n through
 * Numbering; the catalog counter is then set to n + 1. Every operation returning MaintenanceResult
 * turns a thrown std::exception into that result through resultOf.
 */
#include "store/maintenance.h"

#include "store/record_layout.h"
#include "store/record_numbers.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <dbase/salvage.h>
#include <dbase/table.h>
#include <dbase/table_hold.h>
#include <dbase/template_tables.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include <unistd.h>

namespace store {
namespace fs = std::filesystem;
namespace {

// Records between two progress reports.
constexpr std::uint64_t ProgressStep = 256;
// Appends held in one batch of the target.
constexpr std::uint64_t BatchRecords = 1000;
// A work table this old that nobody holds was left by a process that died;
// a younger one may be between its creation and its exclusive open.
constexpr auto StaleWorkTableAge = std::chrono::minutes(1);
// Two users backing up at once: the second waits for the first one's swap.
constexpr std::chrono::milliseconds BackupSwapPatience(10000);

std::string upper(std::string text)
{
    // Each byte is cast to unsigned char because std::toupper is undefined for negative values,
    // which UTF-8 bytes above 0x7F become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The file of that name in the directory, found ignoring case;
// directory/name when there is none.
std::string findInDirectory(const std::string& directory, const std::string& name)
{
    const std::string wanted = upper(name);
    // With the error_code overload, a missing or unreadable directory ends the loop without
    // throwing and falls through to the joined path. Example: with "Data.dbf" present, asking for
    // "DATA.DBF" returns ".../Data.dbf".
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        if (upper(entry.path().filename().string()) == wanted)
            return entry.path().string();
    }
    return (fs::path(directory) / name).string();
}

MaintenanceResult resultOf(const std::exception& error)
{
    MaintenanceResult result;
    result.reason = error.what();
    // The reason is always what(). Filesystem errors for no space, quota exceeded or a file too
    // large count as DiskFull like dbase::DiskFull; for example, fs::create_directories in
    // backupDatabase can throw them.
    if (dynamic_cast<const dbase::TableInUse*>(&error))
        result.outcome = MaintenanceOutcome::InUse;
    else if (dynamic_cast<const dbase::DiskFull*>(&error))
        result.outcome = MaintenanceOutcome::DiskFull;
    else if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error);
             fileError
             && (fileError->code().value() == ENOSPC || fileError->code().value() == EDQUOT
                 || fileError->code().value() == EFBIG))
        result.outcome = MaintenanceOutcome::DiskFull;
    else
        result.outcome = MaintenanceOutcome::Failed;
    return result;
}

// The layout and tags a new data file gets.
struct TableTemplate {
    dbase::Schema fields;
    std::vector<dbase::TagDef> tags;
};

TableTemplate loadTemplate(const std::string& templatePath)
{
    // With no template path, the built-in record schema is used with the entry-order and title
    // tags. Otherwise the template table gives both its fields and its tags, and a failed open
    // throws to the caller's catch.
    if (templatePath.empty())
        return {dbase::recordTableSchema(),
                {{EntryOrderTag, EntryOrderTagExpression, false, 0}, {TitleTag, TitleTagExpression, false, 0}}};
    dbase::Table table;
    table.open(templatePath);
    return {table.fields(), table.indexTags()};
}

bool sameColumns(const dbase::Schema& a, const dbase::Schema& b)
{
    // The four-iterator std::equal returns false when the counts differ. Columns must match
    // position by position, with names compared ignoring case, and type, length and decimals
    // exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const dbase::FieldDef& x, const dbase::FieldDef& y) {
        return upper(x.name) == upper(y.name) && x.type == y.type && x.length == y.length && x.decimals == y.decimals;
    });
}

std::uint64_t estimatedRecords(const std::string& path, const dbase::Schema& fields)
{
    // One byte is added for the record's deletion flag. Example: fields of 10 and 40 bytes give
    // 51, and a 51,000-byte file gives 1000. The header is counted too, so this is a rough total
    // used only for progress.
    std::uint64_t recordLength = 1;
    for (const dbase::FieldDef& field : fields)
        recordLength += field.length;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size / recordLength;
}

// A table of a name no other operation reaches, removed again unless it
// was put in place.
class WorkTable {
public:
    explicit WorkTable(const std::string& directory)
    {
        static std::atomic<unsigned> counter {0};
        // The process id keeps names apart between processes, and the atomic counter keeps them
        // apart within one process. removeStaleWorkTables recognises them by the prefix.
        path_ = (fs::path(directory) / (std::string(WorkTablePrefix) + std::to_string(::getpid()) + "-"
                                        + std::to_string(counter++) + ".DBF"))
                    .string();
    }
    ~WorkTable()
    {
        // An empty path means placed() was called and the file is now the real table, so it must
        // stay.
        if (path_.empty())
            return;
        try {
            if (dbase::Table::exists(path_))
                dbase::Table::remove(path_);
        } catch (const dbase::Error&) {
            // Left for the next operation's clean-up.
        }
    }
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    const std::string& path() const { return path_; }
    // Called once the file has been moved into place, so the destructor leaves it alone.
    void placed() { path_.clear(); }

private:
    std::string path_;
};

// Work tables of processes that died (a kill, a power cut) are removed.
void removeStaleWorkTables(const std::string& directory)
{
    const std::string prefix = upper(WorkTablePrefix);
    std::error_code error;
    std::vector<std::string> stale;
    // Matches are collected first and removed after the loop, so the directory is not changed
    // while it is being iterated.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const std::string name = upper(entry.path().filename().string());
        if (name.rfind(prefix, 0) != 0 || entry.path().extension().string().size() != 4
            || upper(entry.path().extension().string()) != ".DBF")
            continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(entry.path(), timeError);
        // A file whose time cannot be read is kept, as is any file younger than StaleWorkTableAge.
        if (!timeError && fs::file_time_type::clock::now() - written > StaleWorkTableAge)
            stale.push_back(entry.path().string());
    }
    for (const std::string& path : stale) {
        try {
            dbase::Table::remove(path); // refused while its owner holds it
        } catch (const dbase::Error&) {
        }
    }
}

// Numbers the records posted to the table 1, 2, 3 ... and reports the
// progress.
class Numbering {
public:
    Numbering(dbase::Table& table, std::uint64_t total, const MaintenanceProgress& progress)
        : table_(table), total_(total), progress_(progress)
    {
        // Each record gets the next number 1, 2, 3 … in RecordNumberColumn just before it is
        // written, and progress is reported every ProgressStep records. max(total_, numbered_)
        // keeps the reported total at least the count done when the estimate was too low.
        table.setBeforePost([this](dbase::Table& posted) {
            ++numbered_;
            posted.setNumber(RecordNumberColumn, double(numbered_));
            if (progress_ && numbered_ % ProgressStep == 0)
                progress_(numbered_, std::max(total_, numbered_));
        });
    }
    // The hook is removed so the table never calls into a destroyed Numbering. progress_ is a
    // reference, so the callback passed in must outlive this object.
    ~Numbering() { table_.setBeforePost({}); }
    Numbering(const Numbering&) = delete;
    Numbering& operator=(const Numbering&) = delete;

    std::uint64_t numbered() const { return numbered_; }

private:
    dbase::Table& table_;
    std::uint64_t total_;
    const MaintenanceProgress& progress_;
    std::uint64_t numbered_ = 0;
};

// Fills a new table at workPath in the template's layout with every record
// of the source that can be read, in the source's order and numbered, and
// builds the template's tags once at the end.
dbase::SalvageReport fillFrom(const std::string& sourcePath, const std::string& workPath, const TableTemplate& layout,
                              const MaintenanceProgress& progress)
{
    dbase::Table::create(workPath, layout.fields);
    dbase::Table work;
    // Exclusive, so no other user sees the table while it is being filled.
    work.open(workPath, dbase::OpenMode::Exclusive);
    dbase::SalvageReport report;
    {
        // The scope ends the numbering hook before the tags are built and the table is flushed and
        // closed.
        const Numbering numbering(work, estimatedRecords(sourcePath, layout.fields), progress);
        report = dbase::salvageRecords(sourcePath, work);
    }
    if (!layout.tags.empty())
        work.addIndexes(layout.tags);
    work.flush();
    work.close();
    return report;
}

// The counter of the data file's catalog entry := next, under the entry's
// lock. Where the counter cannot be set, new numbers still go above every
// number in the table.
void setCatalogCounter(const std::string& dataPath, double next)
{
    try {
        // An empty path means there is no catalog beside the file; the counter is then left as it
        // is.
        const std::string catalogPath = catalogBeside(dataPath);
        if (catalogPath.empty())
            return;
        dbase::Table catalog;
        catalog.open(catalogPath);
        if (!findCatalogEntry(catalog, fileNameOf(dataPath)))
            return;
        // The lock is taken before the counter is set; post() writes the change.
        takeEntryLock(catalog);
        catalog.setNumber(CatalogCounterColumn, next);
        catalog.post();
    } catch (const dbase::Error&) {
    }
}

void swapIntoPlace(dbase::TableHold& target, WorkTable& work, const std::string& keepAs)
{
    dbase::TableHold fresh(work.path());
    // If swapIn throws, placed() is not reached and the WorkTable destructor deletes the new
    // table. Backup passes an empty keepAs; restore and repair pass previousDataPath().
    target.swapIn(fresh, keepAs);
    work.placed();
}

MaintenanceResult copyResult(std::uint64_t copied, std::uint64_t failed)
{
    MaintenanceResult result;
    result.copied = copied;
    result.failed = failed;
    // Any unreadable record turns the result into RecordsFailed, while the count of copied records
    // is still reported.
    result.outcome = failed > 0 ? MaintenanceOutcome::RecordsFailed : MaintenanceOutcome::Done;
    return result;
}

template <typename Work>
MaintenanceResult onExclusiveOpen(const std::string& path, Work&& work)
{
    try {
        dbase::Table table;
        // A refused exclusive open that throws dbase::TableInUse becomes MaintenanceOutcome::InUse
        // through resultOf.
        table.open(path, dbase::OpenMode::Exclusive);
        work(table);
        table.close();
        return {};
    } catch (const std::exception& error) {
        return resultOf(error);
    }
}

} // namespace

std::string MaintenancePaths::directory() const
{
    const fs::path parent = fs::path(dataPath).parent_path();
    // A bare file name such as "DATA.DBF" has an empty parent, so "." is used.
    return parent.empty() ? std::string(".") : parent.string();
}

// Found ignoring case, so an existing backup folder or file in another letter case is reused
// instead of a second one being created.
std::string MaintenancePaths::backupDirectory() const { return findInDirectory(directory(), BackupFolderName); }

std::string MaintenancePaths::backupPath() const { return findInDirectory(backupDirectory(), fileNameOf(dataPath)); }

std::string MaintenancePaths::previousDataPath() const { return findInDirectory(directory(), PreviousDataFileName); }

MaintenanceResult reindexTable(const std::string& path)
{
    return onExclusiveOpen(path, [](dbase::Table& table) { table.regenerateIndexes(); });
}

MaintenanceResult deleteIndexes(const std::string& path)
{
    return onExclusiveOpen(path, [](dbase::Table& table) {
        for (const dbase::TagDef& tag : table.indexTags()) {
            // A tag is kept only when its upper-cased name equals a KeptTags entry as written, so
            // those entries must be in upper case.
            if (std::none_of(std::begin(KeptTags), std::end(KeptTags),
                             [&](const char* kept) { return upper(tag.name) == kept; }))
                table.deleteIndex(tag.name);
        }
    });
}

MaintenanceResult packTable(const std::string& path)
{
    return onExclusiveOpen(path, [](dbase::Table& table) { table.pack(); });
}

MaintenanceResult emptyTable(const std::string& path)
{
    return onExclusiveOpen(path, [](dbase::Table& table) { table.empty(); });
}

DeletedRecords deleteRecordsInRange(dbase::Table& table, const MaintenanceProgress& progress)
{
    DeletedRecords result;
    const std::uint64_t total = table.recordCount();
    try {
        table.first();
        // The loop stops once a single delete has failed.
        while (!table.eof() && result.complete) {
            // Short batches: the index is locked and written once per batch
            // instead of once per record, and others wait for one batch at
            // most.
            dbase::Table::Batch batch(table);
            // Each pass deletes the record at first() and returns to first(), so the loop ends
            // when nothing is left there. Example: 2500 records give batches of 1000, 1000 and
            // 500, with progress reported at 256, 512 and so on.
            for (std::uint64_t inBatch = 0; inBatch < BatchRecords && !table.eof(); ++inBatch, table.first()) {
                try {
                    table.deleteRecord();
                } catch (const dbase::Error&) {
                    result.complete = false;
                    // The break still reaches commit(), so the deletions already made in this
                    // batch are written.
                    break;
                }
                ++result.deleted;
                if (progress && result.deleted % ProgressStep == 0)
                    progress(result.deleted, total);
            }
            batch.commit();
        }
    } catch (const dbase::Error&) {
        // The table stayed busy, or a write of the batch failed: the records
        // deleted so far stay deleted.
        result.complete = false;
    }
    return result;
}

std::vector<std::string> copyListFiles(const std::string& fromDir, const std::string& toDir)
{
    std::vector<std::string> notCopied;
    int n = 1;
    // The numbers go up from 1 until a list is missing in the source, so a gap stops the copy.
    // Example: with only list1 and list3, list3 is not copied.
    for (;; ++n) {
        const std::string name = "list" + std::to_string(n) + ".dbf";
        const std::string source = findInDirectory(fromDir, name);
        if (!dbase::Table::exists(source))
            break;
        try {
            dbase::Table::copy(source, findInDirectory(toDir, name));
        } catch (const std::exception&) {
            notCopied.push_back(name);
        }
    }
    // Lists the source no longer has go last, once the others are whole.
    for (;; ++n) {
        const std::string stale = findInDirectory(toDir, "list" + std::to_string(n) + ".dbf");
        if (!dbase::Table::exists(stale))
            break;
        try {
            dbase::Table::remove(stale);
        } catch (const dbase::Error&) {
            notCopied.push_back(fileNameOf(stale));
        }
    }
    return notCopied;
}

MaintenanceResult backupDatabase(const MaintenancePaths& paths, const MaintenanceProgress& progress)
{
    try {
        const std::string backupDir = paths.backupDirectory();
        // This creates the backup folder on the first backup; it does nothing when the folder
        // already exists.
        fs::create_directories(backupDir);
        removeStaleWorkTables(backupDir);
        WorkTable work(backupDir);
        std::uint64_t copied = 0;
        {
            dbase::Table source;
            source.open(paths.dataPath);
            const std::uint64_t total = source.recordCount();
            dbase::Table::create(work.path(), source.fields());
            dbase::Table target;
            target.open(work.path(), dbase::OpenMode::Exclusive);
            // The backup copy is numbered 1 to n as well, and that count is what the result
            // reports.
            const Numbering numbering(target, total, progress);
            target.appendAllFrom(source);
            copied = numbering.numbered();
            target.flush();
        }
        const std::string backupPath = paths.backupPath();
        if (dbase::Table::exists(backupPath)) {
            dbase::TableHold previous(backupPath, BackupSwapPatience);
            swapIntoPlace(previous, work, {});
        } else {
            // With no previous backup, a rename is enough; placed() then stops the WorkTable
            // destructor from deleting the new backup.
            dbase::Table::rename(work.path(), backupPath);
            work.placed();
        }
        MaintenanceResult result = copyResult(copied, 0);
        // Lists are copied only after the data backup is in place. A list that fails is reported
        // by name and does not fail the backup.
        result.listsNotCopied = copyListFiles(paths.directory(), backupDir);
        return result;
    } catch (const std::exception& error) {
        return resultOf(error);
    }
}

MaintenanceResult restoreDatabase(const MaintenancePaths& paths, bool withLists, const MaintenanceProgress& progress)
{
    try {
        const std::string backupPath = paths.backupPath();
        if (!dbase::Table::exists(backupPath)) {
            MaintenanceResult result;
            result.outcome = MaintenanceOutcome::NoBackup;
            return result;
        }
        // The data file is held for the whole restore, from before the backup is checked until the
        // swap.
        dbase::TableHold data(paths.dataPath);
        const TableTemplate layout = loadTemplate(paths.templatePath);
        try {
            dbase::Table backup;
            backup.open(backupPath);
            // A backup whose columns differ from the template is refused as ForeignBackup instead
            // of being salvaged.
            if (!sameColumns(backup.fields(), layout.fields)) {
                MaintenanceResult result;
                result.outcome = MaintenanceOutcome::ForeignBackup;
                return result;
            }
        } catch (const dbase::DamagedFile&) {
            // What can be read of it is still restored, column by name.
        }
        removeStaleWorkTables(paths.directory());
        WorkTable work(paths.directory());
        const dbase::SalvageReport report = fillFrom(backupPath, work.path(), layout, progress);
        swapIntoPlace(data, work, paths.previousDataPath());
        // The next number follows the renumbered records. Example: 120 records recovered set the
        // counter to 121.
        setCatalogCounter(paths.dataPath, double(report.recovered + 1));
        MaintenanceResult result = copyResult(report.recovered, report.unreadable);
        if (withLists)
            result.listsNotCopied = copyListFiles(paths.backupDirectory(), paths.directory());
        return result;
    } catch (const std::exception& error) {
        return resultOf(error);
    }
}

MaintenanceResult repairDatabase(const MaintenancePaths& paths, const MaintenanceProgress& progress)
{
    try {
        dbase::TableHold data(paths.dataPath);
        const TableTemplate layout = loadTemplate(paths.templatePath);
        removeStaleWorkTables(paths.directory());
        WorkTable work(paths.directory());
        // The data file is its own source: its readable records are salvaged into a new table,
        // which replaces it, and the old file is kept as previousDataPath().
        const dbase::SalvageReport report = fillFrom(paths.dataPath, work.path(), layout, progress);
        swapIntoPlace(data, work, paths.previousDataPath());
        setCatalogCounter(paths.dataPath, double(report.recovered + 1));
        return copyResult(report.recovered, report.unreadable);
    } catch (const std::exception& error) {
        return resultOf(error);
    }
}

} // namespace store
