/*
 * Carries out the four site Export and Import commands. Each asks its question or form, then a
 * file or folder, then runs the core work inside a progress window. InterchangeError and
 * dbase::Error are turned into one error message. Both imports go through runSiteImport, which
 * builds the numbers, sink and SiteImport on the list table and hands the SiteImport to the read
 * function the command passes. A false return means nothing was reported, whether the command was
 * cancelled or succeeded.
 */
#include "interchange/site_commands.h"

#include "interchange/bookmark_exchange.h"
#include "interchange/bookmark_writer.h"
#include "interchange/favorites_exchange.h"
#include "interchange/interchange_error.h"
#include "interchange/progress_window.h"
#include "interchange/record_numbers.h"
#include "interchange/record_sink.h"
#include "interchange/site_import_dialogs.h"

#include <dbase/errors.h>
#include <platform/services.h>
#include <store/database.h>

#include <QDir>
#include <QFileInfo>

namespace interchange {
namespace {

// A Yes/No/Cancel question; nothing after Cancel.
std::optional<bool> askYesNo(const char* text, QWidget* parent)
{
    platform::Message question;
    question.kind = platform::MessageKind::Confirmation;
    question.text = QLatin1String(text);
    question.buttons = platform::MessageButtons::YesNoCancel;
    // Any answer other than Yes or No, such as closing the box, counts as Cancel.
    switch (platform::messages().show(question, parent)) {
    case platform::MessageAnswer::Yes: return true;
    case platform::MessageAnswer::No: return false;
    default: return std::nullopt;
    }
}

platform::FileRequest bookmarkFileRequest(const char* title, const QString& homeDir)
{
    platform::FileRequest request;
    request.caption = QLatin1String(title);
    request.directory = homeDir;
    request.filters = QLatin1String(BookmarkFileFilter);
    return request; // no default suffix: a typed name stays as typed
}

// Always returns true so that callers can return its result directly as "reported an error".
bool reportError(const QString& text, QWidget* parent)
{
    platform::messages().error(text, parent);
    return true;
}

// "~" and "~/..." stand for the user's home folder; other relative paths
// are not taken (the working directory is no place to look).
QString absoluteFolder(const QString& typed)
{
    QString folder = QDir::fromNativeSeparators(typed.trimmed());
    // Only "~" alone or a leading "~/" is expanded; "~user" is left as it is and then fails the
    // absolute test.
    if (folder == u'~' || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    // cleanPath folds ".." and doubled separators, so "~/a/../Fav" becomes the home path plus
    // "/Fav".
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QString();
}

// Stores the sites an import reads into the list table, then tells what
// stopped it and what it left out.
bool runSiteImport(const InterchangeContext& context,
                   const std::function<SiteImportResult(SiteImport&)>& read)
{
    store::Database& database = *context.database;
    QString failure;
    SiteImportResult result;
    try {
        // These are destroyed in reverse order: SiteImport first, then the sink (which ends its
        // open batch and gives numbers back), then the numbers it refers to, and the progress
        // window last.
        ProgressWindow progress(ProgressWindow::Kind::Import, context.parent);
        CatalogNumbers numbers(database.catalogTable(), database.dataPath());
        RecordSink sink(database.listTable(), numbers);
        SiteImport import(database.listTable(), sink, progress, today());
        // If read throws, result keeps its defaults and only the failure is shown.
        result = read(import);
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        // A storage failure's message names the database directory.
        failure = failureText(StoreFailedText, error, database.location().databaseDir);
    }
    // A thrown failure is reported alone; the stop reason and skipped entries are not shown then.
    if (!failure.isEmpty())
        return reportError(failure, context.parent);
    bool reported = false;
    if (!result.stopReason.isEmpty())
        reported = reportError(result.stopReason, context.parent);
    // The skipped-entries notice is a warning, so it does not count as a reported error in the
    // return value.
    if (const QString skipped = skippedEntriesText(result.skipped); !skipped.isEmpty())
        platform::messages().warning(skipped, context.parent);
    return reported;
}

} // namespace

bool exportBookmarkFile(const InterchangeContext& context)
{
    const std::optional<bool> descriptions = askYesNo(DescriptionsQuestionText, context.parent);
    if (!descriptions)
        return false;
    const std::optional<QString> path =
        platform::dialogs().saveFile(bookmarkFileRequest(SaveBookmarkTitle, context.homeDir), context.parent);
    // An empty path is treated the same as a cancelled dialog.
    if (!path || path->isEmpty())
        return false;
    QString failure;
    try {
        RecordWalk walk = bookWalk(*context.database);
        ProgressWindow progress(ProgressWindow::Kind::Export, context.parent);
        exportBookmarks(*path, BookmarkWriter(*descriptions), walk, progress);
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        // Storage errors name the folder the export file was to go in.
        failure = failureText(CouldNotCreateExportText, error, QFileInfo(*path).absolutePath());
    }
    return failure.isEmpty() ? false : reportError(failure, context.parent);
}

bool importBookmarkFile(const InterchangeContext& context)
{
    const store::DatabaseLocation& location = context.database->location();
    TBookmarkSelCatDlg form(location.databaseDir, location.programDir, context.parent);
    const std::optional<SiteImportChoice> choice = form.ask();
    if (!choice)
        return false;
    const std::optional<QString> path =
        platform::dialogs().openFile(bookmarkFileRequest(OpenBookmarkTitle, context.homeDir), context.parent);
    if (!path || path->isEmpty())
        return false;
    BookmarkReadOptions options;
    options.foldersAsCategories = choice->foldersAsCategories;
    options.descriptions = choice->descriptions;
    options.startCategory = choice->startCategory.toStdString();
    return runSiteImport(context, [&](SiteImport& import) { return importBookmarks(*path, options, import); });
}

bool exportFavoritesFolder(const InterchangeContext& context)
{
    const std::optional<bool> folders = askYesNo(CategoriesAsFoldersQuestionText, context.parent);
    if (!folders)
        return false;
    platform::FileRequest request;
    request.caption = QLatin1String(FavoritesFolderTitle);
    // A folder not made yet: the dialog starts in the nearest one that is.
    QString start = favoritesFolder(context.homeDir);
    // Climbs from the saved Favorites folder toward the root until it reaches an existing folder.
    // It stops at the root, where absolutePath returns the path itself.
    for (QString parent = QFileInfo(start).absolutePath(); !QFileInfo(start).isDir() && parent != start;
         parent = QFileInfo(start).absolutePath())
        start = parent;
    request.directory = start;
    const std::optional<QString> chosen = platform::dialogs().directory(request, context.parent);
    if (!chosen)
        return false;
    // A relative answer is refused with the creation error, not resolved against the working
    // directory.
    const QString folder = absoluteFolder(*chosen);
    if (folder.isEmpty())
        return reportError(QLatin1String(ErrorCreatingFavoritesText), context.parent);
    // The folder is remembered before the export runs, so it is kept even when the export fails.
    saveFavoritesFolder(context.homeDir, folder);
    QString failure;
    try {
        RecordWalk walk = bookWalk(*context.database);
        ProgressWindow progress(ProgressWindow::Kind::Export, context.parent);
        // An empty text from favoritesFailureText leads to no message and a false return.
        failure = favoritesFailureText(exportFavorites(folder, *folders, walk, progress));
    } catch (const InterchangeError& error) {
        failure = error.message();
    } catch (const dbase::Error& error) {
        failure = failureText(ErrorExportingFavoritesText, error, folder);
    }
    return failure.isEmpty() ? false : reportError(failure, context.parent);
}

bool importFavoritesFolder(const InterchangeContext& context)
{
    const store::DatabaseLocation& location = context.database->location();
    TImportFavoritesDlg form(favoritesFolder(context.homeDir), location.databaseDir, location.programDir,
                             context.parent);
    const std::optional<SiteImportChoice> choice = form.ask();
    if (!choice)
        return false;
    const QString folder = absoluteFolder(choice->folder);
    // The message shows the folder as typed, in native separators, not the expanded path.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return reportError(QLatin1String(FavoritesNotFoundText) + QDir::toNativeSeparators(choice->folder.trimmed()),
                           context.parent);
    saveFavoritesFolder(context.homeDir, folder);
    FavoritesReadOptions options;
    options.foldersAsCategories = choice->foldersAsCategories;
    options.startCategory = choice->startCategory.toStdString();
    // The lambda captures folder and options by reference; runSiteImport calls it before
    // returning, while both still live.
    return runSiteImport(context, [&](SiteImport& import) { return importFavorites(folder, options, import); });
}

} // namespace interchange
