// Maintenance: the window saves the pane's record and closes the record
// table, lends the maintenance dialog its database, and afterwards reloads
// what the dialog changed.

#include "main_window.h"

#include "mainwindow/book_view.h"
#include "mainwindow/record_pane.h"

#include <filter/filter_store.h>
#include <shell/login_dialog.h>
#include <store/maintenance_dialog.h>

#include <platform/services.h>

void TForm3::B_MaintenanceClick()
{
    // The pane's record must be left first. The record table is then closed and the page display
    // switched off while the dialog may change the tables.
    if (!bookView_ || !LeaveRecord())
        return;
    database_->recordTable().close();
    bookView_->setPageDisplayEnabled(false);

    store::MaintenanceSetup setup;
    setup.database = database_.get();
    setup.readOnly = databaseReadOnly();
    setup.fromReminder = maintenanceFromReminder_;
    setup.securityCheck = [this](QWidget* parent) { return shell::securityCheck(accounts_, parent); };
    setup.editLists = [this](QWidget* maintenance) { EditList1Click(nullptr, maintenance); };
    // Both the last backup time and the last reminder time are set to now, and only when reminder
    // settings exist.
    setup.backedUp = [this] {
        if (setup_.reminders)
            setup_.reminders->lastBackup = setup_.reminders->lastBackupReminder = now_();
    };
    setup.packed = [this] {
        if (setup_.reminders)
            setup_.reminders->lastPack = setup_.reminders->lastPackReminder = now_();
    };
    store::TMntnDlg dialog(std::move(setup), this);
    dialog.exec();

    platform::cursor().pushBusy();
    if (dialog.listsChanged())
        ReloadLookupLists();
    // When data was touched, the sort is reset and saved if the dialog asked for it. Then all
    // tables close, the book view is reset before its database is replaced, and posted records are
    // marked in the new database.
    if (dialog.dataTouched()) {
        store::TIndex& index = database_->sortIndex();
        if (dialog.sortReset()) {
            index.resetSort(database_->dataPath());
            index.saveSort();
        }
        // The tables are opened afresh, as loading a database does.
        database_->closeAll();
        bookView_.reset();
        database_ = std::make_unique<store::Database>(setup_.location, this);
        filter::markPostedRecords(*database_, *filter_);
        databaseOpen_ = OpenDatabaseView();
    }
    // The record table is reopened only when a book view exists after the dialog.
    if (bookView_)
        ReopenRecordTable();
    platform::cursor().popBusy();
    activateWindow();
}
