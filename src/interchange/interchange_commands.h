#pragma once
// The Export and Import commands of the main window: the kind of file
// (TImportSourceDlg), then the text file (TExpImpDlg and the file dialog)
// or the dBase file in EXPIMP (TSelectFileDlg), the work in the core with
// the progress window, and one clear message for anything that went wrong.
// Further kinds join through handlers; the bookmark file and the
// Favorites folder are wired from the start.

#include "interchange/import_source_dialog.h"
#include "interchange/record_walk.h"

#include <shell/date_format.h>

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace dbase {
class Error;
}
namespace store {
class Database;
}

namespace interchange {

inline constexpr const char* ExportFileTitle = "Enter/Select Export File Name";
inline constexpr const char* ImportFileTitle = "Enter/Select Import File Name";
inline constexpr const char* TextFileFilter = "Text files (*.TXT *.txt);;All (*)";
inline constexpr const char* StoreFailedText = "Records Could Not Be Stored!!!";

// What the commands work with: the window's database and settings.
struct InterchangeContext {
    store::Database* database = nullptr;
    QStringList fieldLabels; // the 17 labels the user sees
    std::vector<shell::DateFormat> dateFormats; // of the date fields, in field order
    QChar dateSeparator = u'/';
    QString homeDir;    // EXPIMP lies below it
    QString programDir; // holds the template table "data.dbf"
    QWidget* parent = nullptr;
};

// The records the book can show: letter by letter "A" to "Z" when letter
// ranges apply, else the list table's view once; current sort and filter.
RecordWalk bookWalk(store::Database& database);

// The command's text with why: a full disk named with its folder, any
// other engine error in its own words.
QString failureText(const char* text, const dbase::Error& error, const QString& folder);

// "Could not be stored" for records whose post was refused ("" for none).
QString refusedRecordsText(std::uint64_t refused);

class InterchangeCommands {
public:
    // Runs a command of another kind; true when it reported an error.
    using Handler = std::function<bool(const InterchangeContext&)>;

    // Text and dBase files, bookmark files and the Favorites folder.
    explicit InterchangeCommands(InterchangeContext context);

    // Wires another kind of file; its item in the kind form is enabled.
    void setExportHandler(InterchangeKind kind, Handler handler);
    void setImportHandler(InterchangeKind kind, Handler handler);

    // Asks the kind of file and runs its export (import); nothing after
    // Cancel.
    void runExport();
    void runImport();

    // An error was reported: the command ended early or failed.
    bool failed() const { return failed_; }

    void exportText();
    void importText();
    void exportDbase();
    void importDbase();

private:
    std::vector<int> choosableColumns() const;
    void reportError(const QString& text);

    InterchangeContext context_;
    std::map<InterchangeKind, Handler> exports_;
    std::map<InterchangeKind, Handler> imports_;
    bool failed_ = false;
};

} // namespace interchange
