/*
 * Runs Export and Import for the main window. runExport and runImport ask for the kind through
 * TImportSourceDlg, where each kind with a handler is enabled, then call the text or dBase command
 * here or the kind's handler. Each command here follows the same order: options or a file choice,
 * then the work inside a try that turns InterchangeError and dBase engine errors into one message
 * text, then reportError, which sets failed_ and shows the message. Imports store records through
 * a RecordSink numbered by CatalogNumbers, and exports walk the book through bookWalk.
 */
#include "interchange/interchange_commands.h"

#include "interchange/dbase_exchange.h"
#include "interchange/dbase_file_dialog.h"
#include "interchange/expimp_folder.h"
#include "interchange/interchange_error.h"
#include "interchange/progress_window.h"
#include "interchange/record_numbers.h"
#include "interchange/record_sink.h"
#include "interchange/site_commands.h"
#include "interchange/text_exchange.h"
#include "interchange/text_options_dialog.h"
#include "interchange/text_writer.h"

#include <dbase/errors.h>
#include <platform/services.h>
#include <store/database.h>
#include <store/disk_full.h>
#include <store/table_names.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace interchange {
namespace {

// Builds the request for the text file dialogs: it starts in the home folder and uses the text
// filter.
platform::FileRequest textFileRequest(const char* title, const QString& homeDir)
{
    platform::FileRequest request;
    request.caption = QLatin1String(title);
    request.directory = homeDir;
    request.filters = QLatin1String(TextFileFilter);
    return request; // no default suffix: a typed name stays as typed
}

} // namespace

QString failureText(const char* text, const dbase::Error& error, const QString& folder)
{
    // A full disk gets the store's disk-full line naming the folder. Any other error adds the
    // engine's own message as a second line through withReason, and an empty message leaves only
    // the text.
    if (store::isDiskFull(error))
        return store::withDiskFullLine(QLatin1String(text), folder);
    return withReason(text, QString::fromStdString(error.what()));
}

RecordWalk bookWalk(store::Database& database)
{
    store::TIndex& index = database.sortIndex();
    // When the sort index cannot limit itself to letter ranges, the walk covers the list table's
    // view once, with no ranges.
    if (!index.letterRangesApply())
        return RecordWalk(database.listTable());
    std::vector<WalkRange> letters;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        letters.push_back({std::string(1, letter), [&index, letter](dbase::Table&) { index.setLetterRange(letter); }});
    return RecordWalk(database.listTable(), std::move(letters));
}

QString refusedRecordsText(std::uint64_t refused)
{
    if (refused == 0)
        return {};
    // The wording follows the count: 1 gives "1 record could not be stored!!!" and 5 gives "5
    // records could not be stored!!!".
    return refused == 1 ? QStringLiteral("1 record could not be stored!!!")
                        : QStringLiteral("%1 records could not be stored!!!").arg(refused);
}

InterchangeCommands::InterchangeCommands(InterchangeContext context) : context_(std::move(context))
{
    // Both kinds get handlers here, so the bookmark and Favorites items are enabled in both forms.
    setExportHandler(InterchangeKind::Bookmark, exportBookmarkFile);
    setImportHandler(InterchangeKind::Bookmark, importBookmarkFile);
    setExportHandler(InterchangeKind::Favorites, exportFavoritesFolder);
    setImportHandler(InterchangeKind::Favorites, importFavoritesFolder);
}

void InterchangeCommands::setExportHandler(InterchangeKind kind, Handler handler) { exports_[kind] = std::move(handler); }

void InterchangeCommands::setImportHandler(InterchangeKind kind, Handler handler) { imports_[kind] = std::move(handler); }

void InterchangeCommands::runExport()
{
    TImportSourceDlg form(TImportSourceDlg::Direction::Export, context_.parent);
    // Only kinds in the map are enabled here; text and dBase are not looked up in it.
    for (const auto& [kind, handler] : exports_)
        form.setKindEnabled(kind, true);
    const std::optional<InterchangeKind> kind = form.ask();
    if (!kind)
        return;
    // Text and dBase are handled directly, ahead of the map, even if a handler were set for them.
    if (*kind == InterchangeKind::Text)
        exportText();
    else if (*kind == InterchangeKind::Dbase)
        exportDbase();
    else if (const auto handler = exports_.find(*kind); handler != exports_.end())
        failed_ = handler->second(context_) || failed_;
}

void InterchangeCommands::runImport()
{
    TImportSourceDlg form(TImportSourceDlg::Direction::Import, context_.parent);
    for (const auto& [kind, handler] : imports_)
        form.setKindEnabled(kind, true);
    const std::optional<InterchangeKind> kind = form.ask();
    if (!kind)
        return;
    if (*kind == InterchangeKind::Text)
        importText();
    else if (*kind == InterchangeKind::Dbase)
        importDbase();
    else if (const auto handler = imports_.find(*kind); handler != imports_.end())
        failed_ = handler->second(context_) || failed_;
}

void InterchangeCommands::reportError(const QString& text)
{
    // Every error shown by these commands passes through here, so failed() reports any of them.
    failed_ = true;
    platform::messages().error(text, context_.parent);
}

std::vector<int> InterchangeCommands::choosableColumns() const
{
    const dbase::Table& list = context_.database->listTable();
    std::vector<int> columns;
    // Columns before FirstDataField are never offered; of the rest, only those that isChoosable
    // accepts are offered.
    for (int column = store::FirstDataField; column < list.fieldCount(); ++column) {
        if (isChoosable(list, column))
            columns.push_back(column);
    }
    return columns;
}

void InterchangeCommands::exportText()
{
    TExpImpDlg options(true, context_.fieldLabels, choosableColumns(), context_.parent);
    const std::optional<TextChoice> choice = options.ask();
    if (!choice)
        return;
    const std::optional<QString> path =
        platform::dialogs().saveFile(textFileRequest(ExportFileTitle, context_.homeDir), context_.parent);
    if (!path)
        return;
    QString failure;
    try {
        store::Database& database = *context_.database;
        const DateStyle dates {context_.dateFormats, context_.dateSeparator};
        const TextWriter writer(choice->format, describeFields(database.listTable(), choice->columns, dates),
                                context_.dateSeparator);
        // The walk and the progress window live inside the try, so the window is destroyed before
        // any error message is shown.
        RecordWalk walk = bookWalk(database);
        ProgressWindow progress(ProgressWindow::Kind::Export, context_.parent);
        interchange::exportText(*path, writer, walk, progress);
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        // For the disk-full line, a dBase error names the folder of the chosen file.
        failure = failureText(CouldNotCreateExportText, error, QFileInfo(*path).absolutePath());
    }
    if (!failure.isEmpty())
        reportError(failure);
}

void InterchangeCommands::importText()
{
    TExpImpDlg options(false, context_.fieldLabels, choosableColumns(), context_.parent);
    const std::optional<TextChoice> choice = options.ask();
    if (!choice)
        return;
    const std::optional<QString> path =
        platform::dialogs().openFile(textFileRequest(ImportFileTitle, context_.homeDir), context_.parent);
    if (!path)
        return;
    store::Database& database = *context_.database;
    QString failure;
    // stopReason is kept apart from failure: an import that ends early still counts its refusals,
    // and either message can be shown.
    QString stopped;
    std::uint64_t refused = 0;
    try {
        TextImportSettings settings;
        settings.format = choice->format;
        settings.fields = describeFields(database.listTable(), choice->columns,
                                         {context_.dateFormats, context_.dateSeparator});
        settings.dateSeparator = context_.dateSeparator;
        settings.currentYear = QDate::currentDate().year();
        ProgressWindow progress(ProgressWindow::Kind::Import, context_.parent);
        // Record numbers come from the catalog table in blocks, and the sink posts each record
        // into the list table.
        CatalogNumbers numbers(database.catalogTable(), database.dataPath());
        RecordSink sink(database.listTable(), numbers);
        const TextImportResult result = interchange::importText(*path, settings, sink, progress);
        stopped = result.stopReason;
        // Refused records do not stop the import; they are warned about after any error and do not
        // set failed_.
        refused = sink.failed();
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        // The disk-full line names the database folder, where the records were being stored.
        failure = failureText(StoreFailedText, error, database.location().databaseDir);
    }
    if (!failure.isEmpty())
        reportError(failure);
    if (!stopped.isEmpty())
        reportError(stopped);
    if (refused > 0)
        platform::messages().warning(refusedRecordsText(refused), context_.parent);
}

void InterchangeCommands::exportDbase()
{
    TSelectFileDlg chooser(QLatin1String(ExportFileTitle), context_.homeDir, context_.parent);
    const std::optional<QString> typed = chooser.ask();
    if (!typed)
        return;
    const QString cannotCreate = QLatin1String(CouldNotCreateExportText);
    const std::optional<QString> base = dbaseBaseName(*typed);
    // A name that dbaseBaseName rejects ends the command with the generic cannot-create text.
    if (!base) {
        reportError(cannotCreate);
        return;
    }
    // The file is placed in the folder from expImpFolder, under the base name.
    const QString folder = expImpFolder(context_.homeDir);
    // An existing file with that base name must be confirmed and removed first; answering No
    // counts as a failure and shows the cannot-create text.
    if (const QString existing = findDbaseFile(folder, *base); !existing.isEmpty()) {
        platform::Message question;
        question.kind = platform::MessageKind::Warning;
        question.text = QLatin1String(OverwriteQuestionText);
        question.buttons = platform::MessageButtons::YesNo;
        if (platform::messages().show(question, context_.parent) != platform::MessageAnswer::Yes) {
            reportError(cannotCreate);
            return;
        }
        try {
            dbase::Table::remove(existing.toStdString());
        } catch (const dbase::Error& error) {
            reportError(failureText(CouldNotCreateExportText, error, folder));
            return;
        }
    }
    const QString fileName = *base + QLatin1String(DbaseExtension);
    const std::string target = QDir(folder).filePath(fileName).toStdString();
    QString failure;
    try {
        // The folder is made inside the try, so a failure shows as an InterchangeError that
        // carries the folder's native path.
        if (!ensureExpImpFolder(context_.homeDir))
            throw InterchangeError(withReason(CouldNotCreateExportText, QDir::toNativeSeparators(folder)));
        RecordWalk walk = bookWalk(*context_.database);
        ProgressWindow progress(ProgressWindow::Kind::Export, context_.parent);
        // The new table is made from the template table in the program folder.
        const QString templatePath = QDir(context_.programDir).filePath(QLatin1String(store::DataTemplateName));
        interchange::exportDbase(target, templatePath.toStdString(), walk, progress);
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        failure = failureText(CouldNotCreateExportText, error, folder);
        // This inner try swallows a failing removal, so the user sees the export's own error
        // instead.
        try {
            dbase::Table::remove(target); // no half-written file stays behind
        } catch (const dbase::Error&) {
        }
    }
    if (!failure.isEmpty()) {
        reportError(failure);
        // Returning here keeps a failed export from also showing the success message.
        return;
    }
    platform::messages().information(QLatin1String(ExportedToText) + QDir::toNativeSeparators(QDir(folder).filePath(fileName)),
                                     context_.parent);
}

void InterchangeCommands::importDbase()
{
    TSelectFileDlg chooser(QLatin1String(ImportFileTitle), context_.homeDir, context_.parent);
    const std::optional<QString> typed = chooser.ask();
    if (!typed)
        return;
    const QString cannotOpen = QLatin1String(FileCouldNotBeOpenText);
    const std::optional<QString> base = dbaseBaseName(*typed);
    // An import needs an existing file: a rejected name and a name with no matching file in the
    // folder both show the cannot-open text.
    const QString file = base ? findDbaseFile(expImpFolder(context_.homeDir), *base) : QString();
    if (file.isEmpty()) {
        reportError(cannotOpen);
        return;
    }
    store::Database& database = *context_.database;
    QString failure;
    DbaseImportResult result;
    std::uint64_t refused = 0;
    try {
        ProgressWindow progress(ProgressWindow::Kind::Import, context_.parent);
        CatalogNumbers numbers(database.catalogTable(), database.dataPath());
        RecordSink sink(database.listTable(), numbers);
        // The result lists the source fields that were not taken.
        result = interchange::importDbase(file.toStdString(), database.listTable(), sink, progress);
        refused = sink.failed();
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        failure = failureText(StoreFailedText, error, database.location().databaseDir);
    }
    if (!failure.isEmpty()) {
        reportError(failure);
        return;
    }
    QString done = QLatin1String(ImportedText);
    if (!result.notTaken.empty()) {
        QStringList names;
        for (const std::string& name : result.notTaken)
            names << QString::fromStdString(name);
        // Lines are parted by "\r", as in InterchangeError messages, for example "Data Imported
        // Successfully!!!\rFields not imported: A, B".
        done += QStringLiteral("\rFields not imported: ") + names.join(QStringLiteral(", "));
    }
    if (refused > 0)
        done += u'\r' + refusedRecordsText(refused);
    platform::messages().information(done, context_.parent);
}

} // namespace interchange
