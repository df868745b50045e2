// Export and Import: the window saves the pane's record, lends the
// interchange commands its database and settings, and afterwards shows the
// book again.

#include "main_window.h"

#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"
#include "mainwindow/page_rules.h"
#include "mainwindow/record_pane.h"

#include <dbase/errors.h>
#include <interchange/interchange_commands.h>
#include <platform/services.h>

namespace {

interchange::InterchangeContext contextOf(store::Database& database, const QStringList& labels,
                                          const std::vector<shell::DateFormat>& dateFormats,
                                          const TForm3::Setup& setup, QWidget* parent)
{
    interchange::InterchangeContext context;
    context.database = &database;
    context.fieldLabels = labels;
    context.dateFormats = dateFormats;
    context.dateSeparator = QChar(mainwindow::DateSeparator);
    context.homeDir = setup.homeDir;
    context.programDir = setup.location.programDir;
    context.parent = parent;
    return context;
}

} // namespace

void TForm3::B_ExportClick()
{
    if (!bookView_ || databaseReadOnly() || !LeaveRecord())
        return;
    setEnabled(false);
    interchange::InterchangeCommands(
        contextOf(*database_, KavrelHeader1->layout().labels(), dateFormats_, setup_, this))
        .runExport();
    setEnabled(true);
    activateWindow();
    // The export walked every letter: the book's letter comes back.
    database_->sortIndex().setLetterRange(bookView_->CurrentLetter());
    bookView_->RefreshPage();
}

void TForm3::B_ImportClick()
{
    if (!bookView_ || databaseReadOnly() || !LeaveRecord())
        return;
    database_->recordTable().close();
    bookView_->setPageDisplayEnabled(false);
    setEnabled(false);
    interchange::InterchangeCommands commands(
        contextOf(*database_, KavrelHeader1->layout().labels(), dateFormats_, setup_, this));
    commands.runImport();
    copyBuffer_->forget();
    // An import form may have added a category to the list.
    recordPane_->reloadLookupLists();
    setEnabled(true);
    activateWindow();
    // New records: the letters are counted again and the book starts over
    // at its first record under "A".
    try {
        database_->sortIndex().recountLetters();
        ReopenRecordTable();
    } catch (const dbase::Error& error) {
        // An import that failed half-way (a full disk) leaves the index to be
        // rebuilt, which cannot happen yet; the user has been told why.
        if (!commands.failed())
            platform::messages().error(QStringLiteral("Could not Open the database!\r")
                                           + QString::fromStdString(error.what()),
                                       this);
    }
}
