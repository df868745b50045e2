#include "store/database.h"

#include "store/catalog.h"
#include "store/disk_full.h"
#include "store/record_numbers.h"
#include "store/salvage.h"
#include "store/table_access.h"
#include "store/template_files.h"

#include <dbase/errors.h>
#include <platform/log.h>
#include <platform/services.h>

#include <QFileInfo>
#include <filesystem>

#include <unistd.h>

namespace store {
namespace {

std::string templatePath(const QString& programDir, const char* name)
{
    return tablePath(programDir, QLatin1String(name)).toStdString();
}

} // namespace

Database::Database(DatabaseLocation location, QWidget* messageParent)
    : location_(std::move(location)), messageParent_(messageParent),
      mark_([](const dbase::Table&) { return std::optional<char>(PassingMark[0]); })
{
    sortIndex_.setMessageParent(messageParent_);
}

Database::~Database()
{
    try {
        recordTable_.close();
        closeAll();
    } catch (const dbase::Error&) {
        // Nothing can be reported from here; the engine keeps what was posted.
    }
}

std::string Database::dataPath() const { return tablePath(location_.databaseDir, location_.fileName).toStdString(); }

void Database::setMarkFunction(MarkFunction mark) { mark_ = std::move(mark); }

bool Database::open()
{
    catalogName_.clear();
    movedDamagedFile_.clear();
    diskFullFolder_.clear();
    // Tables that cannot be written (a read-only mount, a disc, rights) are
    // shown read-only. The catalog and the copy buffer are then only read,
    // so one that is missing and cannot be made does not stop the opening.
    readOnly_ = dbase::Table::exists(dataPath()) && ::access(dataPath().c_str(), W_OK) != 0;
    if (!openCatalog() && !readOnly_) {
        showError(CatalogOpenFailedText);
        return false;
    }
    if (!openCopyTable() && !readOnly_) {
        showError(CopyOpenFailedText);
        return false;
    }
    createdNewDatabase_ = false;
    if (!openListTable())
        return false;
    readOnly_ = readOnly_ || listTable_.isReadOnly();
    learnLayout();
    installHandlers(listTable_);
    applySavedSort();
    if (!ensureCatalogEntry()) {
        showError(CatalogOpenFailedText);
        return false;
    }
    if (!readOnly_)
        raiseRecordCounter();
    // Only the first opening is quiet about a sort it could not apply.
    sortIndex_.setStartingUp(false);
    return true;
}

// A new database starts in Entry Order; an existing one in the order it
// was left in.
void Database::noteFailure(const std::exception& error, const QString& folder)
{
    if (isDiskFull(error))
        diskFullFolder_ = folder;
}

void Database::showError(const char* text)
{
    platform::messages().error(withDiskFullLine(QLatin1String(text), diskFullFolder_), messageParent_);
}

void Database::applySavedSort()
{
    if (createdNewDatabase_)
        sortIndex_.resetSort(dataPath());
    else
        sortIndex_.loadSort(dataPath());
    sortIndex_.applySort();
}

bool Database::openCatalog()
{
    const QString& dir = location_.databaseDir;
    try {
        if (!dbase::Table::exists(tablePath(dir, QLatin1String(CatalogFileName)).toStdString()) && !templatesPresent())
            return false;
        return openCatalogTable(catalogTable_, dir, location_.programDir, messageParent_);
    } catch (const dbase::Error& error) {
        noteFailure(error, dir);
        catalogTable_.close();
        return false;
    }
}

// The template tables are written at start-up; one that went missing since
// (or could not be written then) is written again, and a full disk noted.
bool Database::templatesPresent()
{
    try {
        writeMissingTemplateTables(location_.programDir);
        return true;
    } catch (const std::exception& error) {
        noteFailure(error, location_.programDir);
        return false;
    }
}

bool Database::openCopyTable()
{
    const QString& dir = location_.databaseDir;
    const QString name = QLatin1String(CopyFileName);
    try {
        OpenOutcome outcome = openTable(copyTable_, dir, name, dbase::OpenMode::Shared, messageParent_);
        if (outcome == OpenOutcome::Missing) {
            if (!templatesPresent())
                return false;
            const std::string path = tablePath(dir, name).toStdString();
            dbase::Table::copy(templatePath(location_.programDir, DataTemplateName), path);
            {
                // The copy buffer is read by position only: no tag to keep up.
                dbase::Table table;
                table.open(path, dbase::OpenMode::Exclusive);
                for (const dbase::TagDef& tag : table.indexTags())
                    table.deleteIndex(tag.name);
            }
            outcome = openTable(copyTable_, dir, name, dbase::OpenMode::Shared, messageParent_);
        }
        if (outcome != OpenOutcome::Opened)
            return false;
        if (copyTable_.recordCount() == 0 && !copyTable_.isReadOnly()) {
            // Position 0 is the copy buffer and must always exist.
            copyTable_.append();
            copyTable_.post();
            copyTable_.flush();
        }
        return true;
    } catch (const dbase::Error& error) {
        noteFailure(error, dir);
        if (copyTable_.isOpen() && copyTable_.state() != dbase::EditState::Browse)
            copyTable_.cancel();
        copyTable_.close();
        return false;
    }
}

bool Database::openListTable()
{
    const QString& dir = location_.databaseDir;
    const QString& name = location_.fileName;
    if (listTable_.isOpen())
        listTable_.close();
    const std::string path = dataPath();
    // Only a missing file is replaced by a new database: one that is busy or
    // unreadable still holds the user's records.
    if (!dbase::Table::exists(path))
        return createFromTemplate();

    switch (ensureOpen(listTable_, dir, name, location_.programDir, messageParent_)) {
    case OpenOutcome::Opened:
        return true;
    case OpenOutcome::Missing:
        return createFromTemplate();
    case OpenOutcome::Damaged:
        if (!moveDamagedFilesAside()) {
            platform::messages().error(QLatin1String(DatabaseInUseText), messageParent_);
            return false;
        }
        if (!onlyTheIndexWasDamaged() && !salvageDamagedFile())
            return false;
        return ensureOpen(listTable_, dir, name, location_.programDir, messageParent_) == OpenOutcome::Opened;
    case OpenOutcome::InUse:
    case OpenOutcome::Failed:
        break;
    }
    platform::messages().error(QLatin1String(DatabaseInUseText), messageParent_);
    return false;
}

bool Database::createFromTemplate()
{
    createdNewDatabase_ = true;
    try {
        if (!templatesPresent()) {
            showError(NewDatabaseOpenFailedText);
            return false;
        }
        dbase::Table::copy(templatePath(location_.programDir, DataTemplateName), dataPath());
    } catch (const dbase::Error& error) {
        noteFailure(error, location_.databaseDir);
        showError(NewDatabaseOpenFailedText);
        return false;
    }
    if (openTable(listTable_, location_.databaseDir, location_.fileName, dbase::OpenMode::Shared, messageParent_)
        != OpenOutcome::Opened) {
        showError(NewDatabaseOpenFailedText);
        return false;
    }
    return true;
}

// Renames the table, memo and index to "<name>_damaged<n>.dbf" beside them,
// so the repair function can still read what is left.
bool Database::moveDamagedFilesAside()
{
    const QFileInfo data(QString::fromStdString(dataPath()));
    for (int n = 1; n < 1000; ++n) {
        const QString target =
            tablePath(location_.databaseDir, data.completeBaseName() + QStringLiteral("_damaged%1.dbf").arg(n));
        if (QFileInfo::exists(target))
            continue;
        try {
            dbase::Table::rename(dataPath(), target.toStdString());
            movedDamagedFile_ = target;
            return true;
        } catch (const dbase::Error&) {
            return false; // in use by someone else, or the directory refuses
        }
    }
    return false;
}

// What can be read of the files moved aside goes into a new table under
// the data file's name. A file whose header cannot be read holds nothing
// that can be told apart: a new database replaces it. When the salvage
// cannot be written (a full disk), the damaged files go back under their
// name for the next try.
bool Database::salvageDamagedFile()
{
    const std::string moved = movedDamagedFile_.toStdString();
    try {
        const dbase::SalvageReport report = salvageInto(moved, dataPath(), location_.programDir);
        for (const dbase::LostMemo& lost : report.lostMemos)
            platform::logLine(QStringLiteral("Salvaging %1: field %2 of record %3 could not be read and was left empty")
                                  .arg(movedDamagedFile_, QString::fromStdString(lost.field))
                                  .arg(lost.record));
        platform::messages().warning(salvageMessage(report, dataPath(), movedDamagedFile_), messageParent_);
        return true;
    } catch (const dbase::DamagedFile&) {
        platform::messages().warning(QLatin1String(DatabaseOpenFailedText)
                                         + QStringLiteral("\rThe damaged files were moved to: ") + movedDamagedFile_,
                                     messageParent_);
        return createFromTemplate();
    } catch (const dbase::Error& error) {
        noteFailure(error, location_.databaseDir);
        try {
            dbase::Table::rename(moved, dataPath());
            movedDamagedFile_.clear();
        } catch (const dbase::Error&) {
            // They stay where the message says.
        }
        showError(NewDatabaseOpenFailedText);
        return false;
    }
}

// With the files moved aside nobody else can reach them. When the table
// opens without its index, only the index was lost: the table goes back
// under its name and gets a new index built from its records.
bool Database::onlyTheIndexWasDamaged()
{
    const std::string moved = movedDamagedFile_.toStdString();
    const std::filesystem::path index = dbase::Table::indexPathFor(moved);
    if (!std::filesystem::exists(index))
        return false;
    std::filesystem::path parked = index;
    parked += ".unreadable";
    try {
        std::filesystem::rename(index, parked);
        {
            dbase::Table table;
            table.open(moved, dbase::OpenMode::Exclusive);
        }
        dbase::Table::rename(moved, dataPath());
        std::filesystem::remove(parked);
        movedDamagedFile_.clear();
        return true;
    } catch (const std::exception&) {
        std::error_code ignored;
        std::filesystem::rename(parked, index, ignored);
        return false;
    }
}

void Database::learnLayout()
{
    fieldKinds_ = FieldKinds::classify(listTable_);
    decimals_.assign(std::size_t(listTable_.fieldCount()), 0);
    for (int column = 0; column < listTable_.fieldCount(); ++column) {
        if (listTable_.field(column).type == dbase::FieldType::Numeric)
            decimals_[std::size_t(column)] = listTable_.field(column).decimals;
    }
}

void Database::installHandlers(dbase::Table& table)
{
    table.setAfterInsert([this](dbase::Table& inserted) { takeRecordNumber(inserted); });
    table.setBeforePost([this](dbase::Table& posted) {
        if (const std::optional<char> mark = mark_(posted))
            posted.setString(FilterMarkColumn, std::string(1, *mark));
    });
}

bool Database::findCatalogEntry() { return store::findCatalogEntry(catalogTable_, location_.fileName.toStdString()); }

bool Database::ensureCatalogEntry()
{
    try {
        if (readOnly_ && (!catalogTable_.isOpen() || !findCatalogEntry())) {
            // Nothing can be added; no number is ever taken either.
            catalogName_ = location_.fileName;
            return true;
        }
        store::ensureCatalogEntry(catalogTable_, location_.fileName.toStdString());
        catalogName_ = QString::fromStdString(catalogTable_.asString(CatalogNameColumn));
        return true;
    } catch (const dbase::Error& error) {
        noteFailure(error, location_.databaseDir);
        if (catalogTable_.state() != dbase::EditState::Browse)
            catalogTable_.cancel();
        return false;
    }
}

// Records appended by other tools may lie above the counter. A counter
// that cannot be written now (a read-only catalog, an entry held by
// another user) is raised again before each number is handed out.
void Database::raiseRecordCounter()
{
    try {
        if (findCatalogEntry())
            reserveRecordNumbers(catalogTable_, dataPath(), 0);
    } catch (const dbase::Error&) {
        if (catalogTable_.state() != dbase::EditState::Browse)
            catalogTable_.cancel();
    }
}

void Database::rereadCatalogName()
{
    try {
        if (catalogTable_.isOpen() && findCatalogEntry())
            catalogName_ = QString::fromStdString(catalogTable_.asString(CatalogNameColumn));
    } catch (const dbase::Error&) {
        // the name shown stays
    }
}

void Database::takeRecordNumber(dbase::Table& inserted)
{
    if (!findCatalogEntry() && !(ensureCatalogEntry() && findCatalogEntry()))
        throw dbase::UsageError("The catalog has no entry for " + location_.fileName.toStdString());
    const double number = reserveRecordNumbers(catalogTable_, dataPath());
    if (inserted.asString(RecordNumberColumn).empty())
        inserted.setNumber(RecordNumberColumn, number);
}

bool Database::openRecordTable()
{
    try {
        recordTable_.close();
    } catch (const dbase::Error&) {
        // close() already dropped what could not be posted
    }
    if (!listTable_.isOpen())
        return false;
    if (openTable(recordTable_, location_.databaseDir, location_.fileName, dbase::OpenMode::Shared, messageParent_)
        != OpenOutcome::Opened)
        return false;
    installHandlers(recordTable_);
    return true;
}

void Database::closeAll()
{
    for (dbase::Table* table : {&copyTable_, &listTable_, &catalogTable_}) {
        if (table->isOpen())
            table->close();
    }
}

bool goToPosition(dbase::Table& table, std::uint64_t position)
{
    if (!table.isOpen())
        return false;
    if (position < table.recordCount() + 1) {
        table.first();
        table.moveBy(std::int64_t(position));
    } else {
        table.last();
        table.next();
    }
    return true;
}

} // namespace store
