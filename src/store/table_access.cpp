/*
 * Opens the program's dBase tables by path. tryOpen turns each library exception into an
 * OpenOutcome. openWithQuickRetries repeats it with short pauses, and openTable adds the user's
 * Yes/No loop for shared opens. ensureOpen is for a table that may already be open: before a
 * shared open it restores a lost production index from the program directory's template through
 * restoreIndex. Calls share no state; the Table passed in holds the result.
 */
#include "store/table_access.h"

#include "store/template_files.h"

#include <dbase/errors.h>
#include <platform/services.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace store {
namespace {

// Long enough for another user's exclusive moment (a copy, a new tag) to
// pass, short enough that ten of them go unnoticed.
constexpr auto QuickRetryPause = std::chrono::milliseconds(20);

// The catches run from the specific errors to dbase::Error, so each known failure gets its own
// outcome and any other library error becomes Failed. Exceptions outside dbase::Error pass through
// to the caller.
OpenOutcome tryOpen(dbase::Table& table, const std::string& path, dbase::OpenMode mode)
{
    try {
        table.open(path, mode);
        return OpenOutcome::Opened;
    } catch (const dbase::FileMissing&) {
        return OpenOutcome::Missing;
    } catch (const dbase::TableInUse&) {
        return OpenOutcome::InUse;
    } catch (const dbase::DamagedFile&) {
        return OpenOutcome::Damaged;
    } catch (const dbase::Error&) {
        return OpenOutcome::Failed;
    }
}

OpenOutcome openWithQuickRetries(dbase::Table& table, const std::string& path, dbase::OpenMode mode)
{
    OpenOutcome outcome = tryOpen(table, path, mode);
    // There is one first attempt plus up to QuickOpenRetries more. With 10 retries that is at most
    // 11 tries and about 200 ms of pauses. Every outcome except Opened is retried here, Missing
    // and Damaged included.
    for (int retry = 0; retry < QuickOpenRetries && outcome != OpenOutcome::Opened; ++retry) {
        std::this_thread::sleep_for(QuickRetryPause);
        outcome = tryOpen(table, path, mode);
    }
    return outcome;
}

bool askRetry(const QString& fileName, QWidget* parent)
{
    const platform::Message question{platform::MessageKind::Warning,
                                     QStringLiteral("Cannot open the file: ") + fileName + QStringLiteral("\rRetry?"),
                                     platform::MessageButtons::YesNo};
    return platform::messages().show(question, parent) == platform::MessageAnswer::Yes;
}

// Puts the template index next to the table and fills its tags from the
// records. Needs the table to itself; false when someone else has it open.
bool restoreIndex(const std::string& path, const QString& programDir)
{
    const std::filesystem::path templateIndex = tablePath(programDir, QLatin1String(DataIndexTemplateName)).toStdString();
    if (!std::filesystem::exists(templateIndex))
        return false;
    try {
        dbase::Table table;
        table.open(path, dbase::OpenMode::Exclusive);
        std::filesystem::path target = dbase::Table::indexPathFor(path);
        // The template is copied to the table's index path with its extension set to .mdx,
        // overwriting any file already there.
        target.replace_extension(".mdx");
        std::filesystem::copy_file(templateIndex, target, std::filesystem::copy_options::overwrite_existing);
        // The handle opened before the index existed: reopen it to see the tags.
        table.open(path, dbase::OpenMode::Exclusive);
        table.regenerateIndexes();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString tablePath(const QString& directory, const QString& fileName) { return directory + u'/' + fileName; }

OpenOutcome openTable(dbase::Table& table, const QString& directory, const QString& fileName, dbase::OpenMode mode,
                      QWidget* parent)
{
    const std::string path = tablePath(directory, fileName).toStdString();
    // A table that is absent before any attempt is reported at once, with no pauses and no
    // question.
    if (!dbase::Table::exists(path))
        return OpenOutcome::Missing;
    OpenOutcome outcome = openWithQuickRetries(table, path, mode);
    // Exclusive opens never ask the user; the caller gets the outcome of the quick retries.
    if (mode == dbase::OpenMode::Exclusive)
        return outcome;
    // InUse and Failed lead to a new question each round. Missing, Damaged or a No answer ends the
    // loop with that outcome.
    while (outcome != OpenOutcome::Opened && outcome != OpenOutcome::Missing && outcome != OpenOutcome::Damaged
           && askRetry(fileName, parent))
        outcome = tryOpen(table, path, mode);
    return outcome;
}

OpenOutcome ensureOpen(dbase::Table& table, const QString& directory, const QString& fileName,
                       const QString& programDir, QWidget* parent)
{
    // An open table is left as it is, with no file checks and no index restore.
    if (table.isOpen())
        return OpenOutcome::Opened;
    const std::string path = tablePath(directory, fileName).toStdString();
    // When the table itself is missing there is nothing to restore, and openTable below then
    // reports Missing.
    const bool indexMissing = dbase::Table::exists(path) && !std::filesystem::exists(dbase::Table::indexPathFor(path));
    // The restore's result is not checked: the shared open runs either way, and its outcome is
    // what the caller gets.
    if (indexMissing)
        restoreIndex(path, programDir);
    return openTable(table, directory, fileName, dbase::OpenMode::Shared, parent);
}

} // namespace store
