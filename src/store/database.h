#pragma once
// The four tables over the loaded database: the list table (the page list's
// sorted view), the record table (the record pane's cursor), the copy
// table (the copy buffer "copy.dbf") and the catalog table ("master.dbf").

#include "store/record_layout.h"
#include "store/sort_index.h"

#include <dbase/table.h>

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace store {

// Where the loaded database lives.
struct DatabaseLocation {
    QString programDir;  // holds the template tables
    QString databaseDir; // the current database directory
    QString fileName = QStringLiteral("data.dbf");
};

// The steps of opening a database report their failures with these texts.
inline constexpr const char* CatalogOpenFailedText = "Could not Open the Master.dbf file!";
inline constexpr const char* CopyOpenFailedText = "Could not Open the Copy/Paste file!";
inline constexpr const char* DatabaseOpenFailedText = "Could not Open the database! A new database will be created.";
inline constexpr const char* NewDatabaseOpenFailedText = "Could not Open the new database!";
inline constexpr const char* DatabaseInUseText =
    "Could not Open the database!\rIt is used by someone else in a way that allows no other user. "
    "Please try again later.";

class Database {
public:
    // Computes the filter mark of the record about to be posted on the list
    // or the record table; none leaves the record's mark as it is.
    using MarkFunction = std::function<std::optional<char>(const dbase::Table&)>;

    explicit Database(DatabaseLocation location, QWidget* messageParent = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the catalog, the copy buffer and the data file, then makes sure
    // the catalog lists the data file. Each step reports its own failure;
    // false at the first one that fails.
    bool open();
    // (Re)opens the record table on the list table's file.
    bool openRecordTable();
    // Closes the copy, list and catalog tables.
    void closeAll();

    const DatabaseLocation& location() const { return location_; }
    std::string dataPath() const;
    // The database's name in the catalog ("" before open()).
    const QString& catalogName() const { return catalogName_; }
    // Reads the name again from the catalog entry (another handle may
    // have changed it).
    void rereadCatalogName();

    dbase::Table& listTable() { return listTable_; }
    dbase::Table& recordTable() { return recordTable_; }
    dbase::Table& copyTable() { return copyTable_; }
    dbase::Table& catalogTable() { return catalogTable_; }
    // The list table's order; open() applies the database's saved sort.
    TIndex& sortIndex() { return sortIndex_; }

    const FieldKinds& fieldKinds() const { return fieldKinds_; }
    // Decimals the table declares for each column (0 for non-numeric ones).
    const std::vector<int>& columnDecimals() const { return decimals_; }

    // The before-post handler of the list and record tables marks each
    // posted record with this (every record passes until one is given).
    // Code that writes marks of its own saves, clears and restores the
    // handler through dbase::Table::beforePost()/setBeforePost().
    void setMarkFunction(MarkFunction mark);

    // After-insert handler: takes the next record number from the data
    // file's catalog entry (under its record lock, re-read first, so two
    // users never get the same one; above every number in the table) and
    // stores it in an empty column 0.
    void takeRecordNumber(dbase::Table& inserted);

    // The data file could only be opened for reading (a read-only mount or
    // disc, no write permission): the database is shown read-only and
    // nothing of it is written.
    bool readOnly() const { return readOnly_; }
    // The folder whose disk was found full by the last opening ("" when
    // none was): the messages about it say so.
    const QString& diskFullFolder() const { return diskFullFolder_; }
    // open() had to create the data file (it was missing or damaged).
    bool createdNewDatabase() const { return createdNewDatabase_; }

    // Where the files of a damaged data file were moved ("" when none were).
    const QString& movedDamagedFile() const { return movedDamagedFile_; }

private:
    bool openCatalog();
    bool templatesPresent();
    void noteFailure(const std::exception& error, const QString& folder);
    void showError(const char* text);
    bool openCopyTable();
    bool openListTable();
    bool createFromTemplate();
    bool moveDamagedFilesAside();
    bool onlyTheIndexWasDamaged();
    bool salvageDamagedFile();
    bool ensureCatalogEntry();
    bool findCatalogEntry();
    void raiseRecordCounter();
    void installHandlers(dbase::Table& table);
    void learnLayout();
    void applySavedSort();

    DatabaseLocation location_;
    QWidget* messageParent_;
    dbase::Table listTable_;
    dbase::Table recordTable_;
    dbase::Table copyTable_;
    dbase::Table catalogTable_;
    TIndex sortIndex_ {listTable_};
    bool createdNewDatabase_ = false;
    bool readOnly_ = false;
    QString diskFullFolder_;
    FieldKinds fieldKinds_;
    std::vector<int> decimals_;
    MarkFunction mark_;
    QString catalogName_;
    QString movedDamagedFile_;
};

// Goes to the n-th record (from 0) in the table's order, or past the last
// one when n is beyond the count. False when the table is not open.
bool goToPosition(dbase::Table& table, std::uint64_t position);

} // namespace store
