#pragma once
// Record templates: named records that new records start from. The names
// are kept in "records.tml", the records in the copy table after the copy
// buffer (template k of the list is copy-table position k + 1). Both live
// in the database directory, so that a name always points at a record of
// its own copy table.

#include "store/record_values.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>

class QWidget;

namespace store {

class Database;

inline constexpr const char* RecordTemplatesFileName = "records.tml";
// The empty template: always offered first, never stored.
inline constexpr const char* BlankTemplateName = "Blank";

inline constexpr const char* TemplateNotLoadedText = "Template could not be loaded!\rYou should delete this template";
inline constexpr const char* FunctionFailedText =
    "Function Failed!\rDatabase may be used by someone else - this function requires Exclusive Database Use.";

// The template names, one per line of records.tml, in template order.
// Every change writes the file at once.
class TRecordTemplateList {
public:
    explicit TRecordTemplateList(QString directory = {});
    ~TRecordTemplateList();
    TRecordTemplateList(const TRecordTemplateList&) = delete;
    TRecordTemplateList& operator=(const TRecordTemplateList&) = delete;

    // Reads the names of the directory's records.tml (none when missing).
    void load(const QString& directory);
    bool save() const;
    QString path() const;

    // Appends the name and writes the file; false (nothing added) when the
    // file cannot be written.
    bool add(const QString& name);
    // Removes the name and writes the file.
    bool remove(int index);
    // Exact, case-sensitive; -1 when there is none.
    int find(const QString& name) const;
    const QStringList& names() const { return names_; }
    int count() const { return int(names_.size()); }

private:
    QString directory_;
    QStringList names_;
};

// The template records in the copy table.
class RecordTemplates {
public:
    RecordTemplates(Database& database, TRecordTemplateList& names);

    // Today's date; a test may fix it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The values of template k for a new record: a date of 1.0 is today.
    // None when the template has no record.
    std::optional<RecordValues> load(int index, QWidget* parent = nullptr) const;
    // "Replace Record With Template": "Blank" gives empty fields; a name
    // without its record is reported.
    std::optional<RecordValues> replacementFor(const QString& name, QWidget* parent = nullptr) const;
    // The date columns of template k that mean "today".
    std::set<int> todayDateColumns(int index) const;

    // Writes the values as template k (a record is appended when there is
    // none yet); the date columns given are set to "today".
    bool save(int index, const RecordValues& values, const std::set<int>& todayColumns);
    // Removes name and record together, then packs the copy table (which
    // needs exclusive use; refused, it says so). False when the record
    // could not be deleted.
    bool remove(int index, QWidget* parent = nullptr);

    // Empty values of the database's layout ("Blank").
    RecordValues blank() const;

private:
    bool goToTemplate(int index) const;
    bool packCopyTable();

    Database& database_;
    TRecordTemplateList& names_;
};

} // namespace store
