/*
 * Keeps the catalog table of one database directory: it checks which file names an entry may name,
 * opens the catalog (copying the program directory's template and rebuilding a lost tag), and
 * lists, finds, creates, updates and removes entries. Catalog::open stores the directory and
 * program directory that create, inUse, remove and packWhenAlone use later, so open must come
 * first. All methods share the one table_ handle, and every findEntry moves its current record. In
 * create, update and remove, engine errors are logged and turned into return values, and a pending
 * edit is cancelled first.
 */
#include "store/catalog.h"

#include "store/record_numbers.h"
#include "store/sort_index.h"
#include "store/table_access.h"
#include "store/template_files.h"

#include <dbase/errors.h>
#include <platform/log.h>
#include <shell/paths.h>
#include <shell/user_accounts.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <filesystem>

namespace store {

namespace {

// Counts UTF-8 bytes, not characters: "data_999.dbf" is exactly 12, while a name with accented
// letters reaches the limit sooner.
constexpr qsizetype MaxFileNameBytes = 12;

// The catalog's full path, as the std::string that the engine's static calls and exclusive opens
// take.
std::string catalogPath(const QString& directory) { return tablePath(directory, QLatin1String(CatalogFileName)).toStdString(); }

// The error_code overload drops every failure, a missing file included, instead of throwing.
void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

bool isDatabaseFileName(const QString& fileName)
{
    // Example: "Data.DBF" passes because the suffix is compared without case and the base is
    // "Data"; ".dbf" fails on the leading dot, and "x.txt" fails on the suffix.
    const QByteArray bytes = fileName.toUtf8();
    if (bytes.size() > MaxFileNameBytes || !shell::isPlainFolderName(fileName) || fileName.startsWith(u'.'))
        return false;
    const QFileInfo info(fileName);
    if (info.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0 || info.completeBaseName().isEmpty())
        return false;
    // The comparison ignores case, so a differently cased spelling of the catalog or the copy
    // buffer is refused too.
    for (const char* own : {CatalogFileName, CopyFileName}) {
        if (fileName.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

bool openCatalogTable(dbase::Table& table, const QString& directory, const QString& programDir,
                      QWidget* messageParent)
{
    const QString name = QLatin1String(CatalogFileName);
    OpenOutcome outcome = openTable(table, directory, name, dbase::OpenMode::Shared, messageParent);
    // Only a missing catalog is replaced by the template. Any other outcome after that, such as
    // InUse or Damaged, returns false below.
    if (outcome == OpenOutcome::Missing) {
        dbase::Table::copy(tablePath(programDir, name).toStdString(), catalogPath(directory));
        outcome = openTable(table, directory, name, dbase::OpenMode::Shared, messageParent);
    }
    if (outcome != OpenOutcome::Opened)
        return false;
    if (table.indexTags().empty()) {
        // setIndex is skipped on this path, so entries() then walks in record order rather than by
        // file name.
        if (table.isReadOnly())
            return true; // entries are found without the tag
        // A catalog that lost its index gets its tag back; it is small.
        table.close();
        // The shared handle was closed just before, because this program's own handle would
        // otherwise stand in the way of the exclusive open. If the exclusive open or addIndex
        // throws, the error reaches the caller.
        dbase::Table exclusive;
        exclusive.open(catalogPath(directory), dbase::OpenMode::Exclusive);
        exclusive.addIndex(CatalogTag, CatalogTagExpression);
        exclusive.close();
        if (openTable(table, directory, name, dbase::OpenMode::Shared, messageParent) != OpenOutcome::Opened)
            return false;
    }
    table.setIndex(CatalogTag);
    return true;
}

bool Catalog::open(const QString& directory, const QString& programDir, QWidget* messageParent)
{
    // directory_ and programDir_ are stored before the attempt, so they hold the new directory
    // even when false comes back.
    close();
    directory_ = directory;
    programDir_ = programDir;
    try {
        return openCatalogTable(table_, directory, programDir, messageParent);
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Opening the catalog of %1: %2").arg(directory, QString::fromUtf8(error.what())));
        // After a failure isOpen() is false. entries() then returns nothing, find and update
        // report no entry, and create returns Failed without writing.
        close();
        return false;
    }
}

void Catalog::close()
{
    // Called from open, packWhenAlone and the failure paths. An engine error while closing is
    // swallowed so those callers can go on.
    try {
        table_.close();
    } catch (const dbase::Error&) {
        // nothing is left pending between the catalog's writes
    }
}

std::vector<CatalogEntry> Catalog::entries()
{
    std::vector<CatalogEntry> entries;
    if (!table_.isOpen())
        return entries;
    // The loop leaves the table at eof, so any caller that needs a particular entry afterwards
    // must find it again.
    for (table_.first(); !table_.eof(); table_.next()) {
        entries.push_back({QString::fromStdString(table_.asString(CatalogFileColumn)),
                           QString::fromStdString(table_.asString(CatalogNameColumn)),
                           QString::fromStdString(table_.asString(CatalogDescriptionColumn))});
    }
    return entries;
}

bool Catalog::findEntry(const QString& fileName)
{
    // As a side effect this leaves table_ on the found entry. find, update and remove read or
    // write that current record.
    return table_.isOpen() && findCatalogEntry(table_, fileName.toStdString());
}

std::optional<CatalogEntry> Catalog::find(const QString& fileName)
{
    if (!findEntry(fileName))
        return std::nullopt;
    return CatalogEntry{QString::fromStdString(table_.asString(CatalogFileColumn)),
                        QString::fromStdString(table_.asString(CatalogNameColumn)),
                        QString::fromStdString(table_.asString(CatalogDescriptionColumn))};
}

Catalog::Created Catalog::create(const QString& name, const QString& description)
{
    // A default Created is Failed with an empty fileName, which is what a closed catalog gets
    // back.
    Created created;
    if (!table_.isOpen())
        return created;
    std::string path;
    try {
        // Held from choosing the name to the entry written: another
        // program choosing meanwhile waits and then sees both.
        dbase::Table::Batch appending(table_);
        QSet<QString> listed;
        table_.scan([&listed](dbase::Table& entry) {
            // Names are lowercased so that the test below ignores case, matching the
            // case-insensitive check in isDatabaseFileName.
            listed.insert(QString::fromStdString(entry.asString(CatalogFileColumn)).toLower());
            return true;
        });
        // A file left behind (a table, its memo, index or sort file) may
        // hold records: never adopted, never overwritten.
        QSet<QString> onDisk;
        // completeBaseName drops only the last suffix, so any file named "data_3" plus one
        // extension blocks n = 3. Hidden and System files are listed as well.
        for (const QFileInfo& file : QDir(directory_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            onDisk.insert(file.completeBaseName().toLower());
        // The loop stops at the first free n. For example, with "data_1.dbf" listed and a "data_2"
        // file on disk, n = 3 gives "data_3.dbf".
        for (int n = 1; n <= MaxNewDatabases && created.fileName.isEmpty(); ++n) {
            const QString stem = QStringLiteral("data_%1").arg(n);
            if (!listed.contains(stem + QStringLiteral(".dbf")) && !onDisk.contains(stem))
                created.fileName = stem + QStringLiteral(".dbf");
        }
        // This return comes before path is set and without commit, so no file is copied and no
        // entry is appended.
        if (created.fileName.isEmpty()) {
            created.outcome = Created::Outcome::LimitReached;
            return created;
        }
        // path is set only here, so the catch block deletes a file only when this call may have
        // created it.
        path = tablePath(directory_, created.fileName).toStdString();
        // The table is copied before the entry is appended, so an entry never names a file that is
        // not there. If a later step throws, the catch removes the copy.
        dbase::Table::copy(tablePath(programDir_, QLatin1String(DataTemplateName)).toStdString(), path);
        table_.append();
        table_.setString(CatalogFileColumn, created.fileName.toStdString());
        table_.setString(CatalogNameColumn, name.toStdString());
        table_.setString(CatalogDescriptionColumn, description.toStdString());
        table_.setNumber(CatalogCounterColumn, 1);
        table_.post();
        appending.commit();
        table_.flush();
        created.outcome = Created::Outcome::Created;
    } catch (const dbase::Error& error) {
        // A throw between append and post leaves the table editing. Cancelling drops the
        // half-written entry so later calls start in browse state.
        if (table_.state() != dbase::EditState::Browse)
            table_.cancel();
        // No file without its entry.
        if (!path.empty()) {
            try {
                dbase::Table::remove(path);
            } catch (const dbase::Error&) {
                // someone opened it meanwhile; it stays as an empty table
            }
        }
        platform::logError(QStringLiteral("Creating a database in %1: %2").arg(directory_, QString::fromUtf8(error.what())));
        created.outcome = Created::Outcome::Failed;
    }
    return created;
}

bool Catalog::update(const CatalogEntry& entry)
{
    try {
        if (!findEntry(entry.fileName))
            return false;
        // The lock is taken only after the entry is found, and the entry stays in edit state just
        // until the post below.
        takeEntryLock(table_);
        table_.setString(CatalogNameColumn, entry.name.toStdString());
        table_.setString(CatalogDescriptionColumn, entry.description.toStdString());
        table_.post();
        table_.flush();
        return true;
    } catch (const dbase::Error& error) {
        if (table_.state() != dbase::EditState::Browse)
            table_.cancel();
        platform::logError(QStringLiteral("Updating the catalog entry of %1: %2")
                               .arg(entry.fileName, QString::fromUtf8(error.what())));
        return false;
    }
}

bool Catalog::inUse(const QString& fileName) const
{
    // A separate handle tries an exclusive open, and only InUse counts. A missing or damaged file
    // therefore reports false.
    dbase::Table probe;
    return openTable(probe, directory_, fileName, dbase::OpenMode::Exclusive) == OpenOutcome::InUse;
}

Catalog::Removed Catalog::remove(const QString& fileName)
{
    // This check runs before anything is touched, so an entry naming the catalog itself or the
    // copy buffer can never get that file deleted.
    if (!isDatabaseFileName(fileName))
        return Removed::Failed;
    // With no entry, nothing on disk is deleted.
    if (!findEntry(fileName))
        return Removed::EntryMissing;
    const std::string path = tablePath(directory_, fileName).toStdString();
    try {
        // A missing table is not an error, and its entry is still removed below. A refusal returns
        // InUse while the table, its backup and the entry are all left as they were.
        if (dbase::Table::exists(path))
            dbase::Table::remove(path);
    } catch (const dbase::TableInUse&) {
        return Removed::InUse;
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Deleting %1: %2").arg(QString::fromStdString(path), QString::fromUtf8(error.what())));
        return Removed::Failed;
    }
    // The sort file is removed only after the table itself is gone, and quietly, since it may
    // never have been written.
    removeQuietly(sortFilePath(path));
    const std::string backup =
        tablePath(shell::joinPath(directory_, QLatin1String(shell::backupName)), fileName).toStdString();
    try {
        if (dbase::Table::exists(backup))
            dbase::Table::remove(backup);
    } catch (const dbase::Error&) {
        // a backup somebody holds open stays; the database itself is gone
    }
    removeQuietly(sortFilePath(backup));
    try {
        // The entry is searched for again rather than trusting the earlier find. If it is gone by
        // now, the removal still counts as Deleted.
        if (findEntry(fileName)) {
            // The entry may be handing out a record number right now.
            takeEntryLock(table_);
            table_.deleteRecord();
            table_.flush();
        }
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Deleting the catalog entry of %1: %2")
                               .arg(fileName, QString::fromUtf8(error.what())));
        return Removed::Failed;
    }
    // packWhenAlone closes and reopens the catalog, so table_ is a fresh handle when remove
    // returns.
    packWhenAlone();
    return Removed::Deleted;
}

// The deleted entry stays in the file, invisible, until a pack; the pack
// needs the catalog to itself, which it never has while this program or
// another one has a database of the directory loaded.
void Catalog::packWhenAlone()
{
    // This program's own shared handle has to go first, or the exclusive open below could never
    // succeed.
    close();
    try {
        dbase::Table exclusive;
        exclusive.open(catalogPath(directory_), dbase::OpenMode::Exclusive);
        exclusive.pack();
    } catch (const dbase::Error&) {
        // in use elsewhere: the next maintenance pack removes the entry
    }
    // The reopen passes no message parent. If it fails, isOpen() turns false and later calls find
    // nothing.
    open(directory_, programDir_);
}

} // namespace store
