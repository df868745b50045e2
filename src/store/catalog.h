#pragma once
// The catalog "master.dbf" of a database directory: one entry per
// database with its file name, name, description and the counter of its
// record numbers. Choosing a new file name, appending and creating run
// under the catalog's append lock, so that two programs creating
// databases at once never take the same name; an entry is in edit state
// only for the moment of one write, because every program's record-number
// handler waits for that lock.

#include "store/table_names.h"

#include <dbase/table.h>

#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace store {

// The catalog column beside those of table_names.h.
inline constexpr int CatalogDescriptionColumn = 2;
inline constexpr int CatalogNameBytes = 60;
inline constexpr int CatalogDescriptionBytes = 250;
// "data_1.dbf" to "data_999.dbf" besides "data.dbf".
inline constexpr int MaxNewDatabases = 999;

inline constexpr const char* CatalogOpenErrorText = "Error openning master.dbf file!";
inline constexpr const char* DatabaseLimitText =
    "Cannot Create a new Table! You have reached the limit of 999 per user.";
inline constexpr const char* TableInUseText = "Table in use - cannot be deleted at this time!";
inline constexpr const char* TableNotDeletedText = "Table Could Not Be Deleted!";
inline constexpr const char* TableDeletedText = "Table Deleted.";

struct CatalogEntry {
    QString fileName;
    QString name;
    QString description;
    bool operator==(const CatalogEntry&) const = default;
};

// A database file the catalog may name: a plain "*.dbf" of at most 12
// bytes in the directory itself, and not one of the directory's own
// tables (the catalog, the copy buffer). Entries naming anything else
// (edited by hand, written by other tools) are listed but never loaded or
// deleted.
bool isDatabaseFileName(const QString& fileName);

// Opens the directory's "master.dbf" shared on its "IDX0" tag, first
// copying the program directory's template where it is missing and giving
// back a lost tag (a catalog that cannot be written is used without it).
// False when it cannot be opened; dbase::Error when a copy or the tag
// fails.
bool openCatalogTable(dbase::Table& table, const QString& directory, const QString& programDir,
                      QWidget* messageParent = nullptr);

class Catalog {
public:
    // False when the catalog cannot be opened.
    bool open(const QString& directory, const QString& programDir, QWidget* messageParent = nullptr);
    void close();
    bool isOpen() const { return table_.isOpen(); }
    const QString& directory() const { return directory_; }

    // In the order of the "IDX0" tag (by file name).
    std::vector<CatalogEntry> entries();
    std::optional<CatalogEntry> find(const QString& fileName);

    struct Created {
        enum class Outcome { Created, LimitReached, Failed };
        Outcome outcome = Outcome::Failed;
        QString fileName;
    };
    // A new database: the smallest "data_" + n + ".dbf" (n from 1 to 999)
    // that no entry and no file of the directory uses, its table copied
    // from the template, then its entry with counter 1. Nothing is written
    // when no name is free.
    Created create(const QString& name, const QString& description);

    // Writes name and description of the entry; false when it is gone.
    bool update(const CatalogEntry& entry);

    // Another handle has the database open (an exclusive open is refused).
    bool inUse(const QString& fileName) const;

    enum class Removed { Deleted, EntryMissing, InUse, Failed };
    // Deletes the table with its memo, index and sort files first (the
    // engine refuses while anyone has it open, and then nothing changes),
    // its copy in BACKUP, then the entry; packs the catalog when nobody
    // else has it open.
    Removed remove(const QString& fileName);

private:
    bool findEntry(const QString& fileName);
    void packWhenAlone();

    dbase::Table table_;
    QString directory_;
    QString programDir_;
};

} // namespace store
