#pragma once
// Where the filter lives between databases and runs: filter.dat in the
// user's home directory, read when a database opens and written when
// another database is loaded and at the end; and the filter templates,
// which save and load the same format.

#include "filter/filter_model.h"

#include <QString>
#include <functional>

class QWidget;

namespace dbase {
class Table;
}
namespace shell {
class TFilterTemplateList;
}
namespace store {
class Database;
}

namespace filter {

inline constexpr const char* SaveFilterErrorText = "Error Saving Filter to a file.";
inline constexpr const char* LoadTemplateErrorText = "Error Loading Template.";
inline constexpr const char* DuplicateTemplateText = "Duplicate name - Template Not Saved!";

QString filterFilePath(const QString& homeDir);

// A database was opened: the filter takes the layout of its table and is
// emptied; filter.dat is then read into it unless the database had to be
// created anew. A missing or damaged file leaves the filter empty.
void loadFilterFor(store::Database& database, TFilterList& filter, const QString& homeDir);

// Writes filter.dat; "Error Saving Filter to a file." when it cannot be
// written (the filter stays in memory).
bool saveFilter(const TFilterList& filter, const QString& homeDir, QWidget* parent);

// Before another database (or another user's) is loaded: the filter is
// written to the home directory it was read from and emptied. The next
// loadFilterFor reads it again.
bool storeAndClearFilter(TFilterList& filter, const QString& homeDir, QWidget* parent);

// The filter templates save the filter and load it (a template that cannot
// be read leaves the filter as it was).
void connectFilterTemplates(shell::TFilterTemplateList& templates, TFilterList& filter);

// "Save Filter As Template": asks for a name and adds a template holding
// the filter; "Duplicate name - Template Not Saved!" for a name in use.
// False when nothing was saved.
bool saveFilterTemplate(shell::TFilterTemplateList& templates, QWidget* parent);
// Reads the template file (a file name in the templates' home directory)
// into the filter; "Error Loading Template." when it cannot be read, the
// filter then as it was.
bool loadFilterTemplate(const shell::TFilterTemplateList& templates, const QString& fileName, TFilterList& filter,
                        QWidget* parent);

// Makes the given filter the one posted records are marked with.
void markPostedRecords(store::Database& database, const TFilterList& filter);

// Keeps a table's before-post handler (the one that marks posted records)
// off while it lives and puts it back in every case: for code that writes
// marks of its own, such as Replace.
class DetachedMarking {
public:
    explicit DetachedMarking(dbase::Table& table);
    ~DetachedMarking();
    DetachedMarking(const DetachedMarking&) = delete;
    DetachedMarking& operator=(const DetachedMarking&) = delete;

private:
    dbase::Table& table_;
    std::function<void(dbase::Table&)> saved_;
};

} // namespace filter
