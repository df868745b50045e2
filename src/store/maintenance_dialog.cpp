/*
 * Each function button asks first, then runs its maintenance operation inside busy(), where a
 * BusyState disables "&Close" and shows the hourglass until the work returns. Operations that need
 * the data file to themselves go through withListClosed, which closes the dialog's own record
 * handle and reopens it on its old tag afterwards. Repair, backup and restore also run through
 * withProgress, whose callback steps a percent window and lets events run, and they log their
 * counts. Each outcome ends in a message, and the three flags record what the main window must
 * reload once the dialog closes.
 */
#include "store/maintenance_dialog.h"

#include "store/catalog.h"
#include "store/delete_dialog.h"
#include "store/maintenance.h"
#include "store/table_access.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <platform/log.h>
#include <platform/services.h>
#include <shell/percent.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace store {
namespace {

// showFailure appends the engine's reason straight after this text, so the "\r" keeps the reason
// apart from the fixed words.
constexpr const char* FunctionFailedText = "Function Failed!\r";

// The hourglass and a disabled "&Close" while a function runs, restored in
// every case. A message of the function that waits for an answer shows the
// arrow meanwhile; "&Close" stays disabled until the function is done.
class BusyState {
public:
    // outer_ saves whichever state was active, so busy runs can nest: each constructor pushes the
    // busy cursor once, and each destructor pops it once and puts the saved state back.
    explicit BusyState(QPushButton* close) : close_(close), outer_(active_)
    {
        close_->setEnabled(false);
        platform::cursor().pushBusy();
        // Set only after the busy cursor is pushed, so ask() never pops a cursor that this state
        // has not pushed.
        active_ = this;
    }
    // Runs on every exit from busy(), including an exception thrown by the work, so the cursor and
    // "&Close" always come back.
    ~BusyState()
    {
        active_ = outer_;
        platform::cursor().popBusy();
        close_->setEnabled(true);
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // With no function running, the message shows as it is. Inside busy(), the hourglass is popped
    // while the message waits for an answer and pushed again afterwards, so the user answers with
    // the arrow.
    static platform::MessageAnswer ask(const platform::Message& message, QWidget* parent)
    {
        if (!active_)
            return platform::messages().show(message, parent);
        platform::cursor().popBusy();
        const platform::MessageAnswer answer = platform::messages().show(message, parent);
        platform::cursor().pushBusy();
        return answer;
    }

private:
    // The innermost running state, or nullptr while no function runs; ask() reads it to decide
    // whether to swap the cursor.
    static inline BusyState* active_ = nullptr;
    QPushButton* close_;
    BusyState* outer_;
};

// Every message goes through BusyState::ask, so it shows the arrow even when a busy function sends
// it. A nonzero helpTopic adds a Help button for that topic; 0 gives OK alone.
void tell(platform::MessageKind kind, const QString& text, QWidget* parent, int helpTopic = 0)
{
    platform::Message message;
    message.kind = kind;
    message.text = text;
    message.buttons = helpTopic ? platform::MessageButtons::OkHelp : platform::MessageButtons::Ok;
    message.helpTopic = helpTopic;
    BusyState::ask(message, parent);
}

// The refused exclusive open, or the reason another failure gives.
void showFailure(const MaintenanceResult& result, QWidget* parent)
{
    // A refused exclusive open gets the fixed exclusive-use text, which has no engine reason.
    // Every other failure shows "Function Failed!" followed by the engine's reason.
    if (result.outcome == MaintenanceOutcome::InUse)
        tell(platform::MessageKind::Error, QLatin1String(ExclusiveUseText), parent);
    else
        tell(platform::MessageKind::Error, QLatin1String(FunctionFailedText) + QString::fromStdString(result.reason),
             parent);
}

// For example, function "Repair", 1200 copied, 3 failed and reason "x" log "Repair: copied 1200,
// failed 3 (x)". An empty reason adds nothing.
void logResult(const char* function, const MaintenanceResult& result)
{
    platform::logLine(QStringLiteral("%1: copied %2, failed %3%4")
                          .arg(QLatin1String(function))
                          .arg(result.copied)
                          .arg(result.failed)
                          .arg(result.reason.empty() ? QString() : QStringLiteral(" (") + QString::fromStdString(result.reason) + u')'));
}

} // namespace

// The grid has two columns: column 0 holds the red bold ">>" pointers and column 1 the nine
// function buttons, with "&Close" in row 9.
TMntnDlg::TMntnDlg(MaintenanceSetup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("TMntnDlg"));
    setWindowTitle(QStringLiteral("Database Maintenance"));
    setProperty("HelpContext", MaintenanceHelpTopic);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    // Only the reindex, pack and backup rows pass a pointer name. Their labels are created for
    // every dialog but show only when it was opened from the reminder.
    const auto place = [&](QPushButton* button, int row, const char* pointer) {
        if (pointer) {
            auto* label = new QLabel(QStringLiteral(">>"), this);
            label->setObjectName(QLatin1String(pointer));
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            label->setStyleSheet(QStringLiteral("color: red"));
            label->setVisible(setup_.fromReminder);
            grid->addWidget(label, row, 0, Qt::AlignRight);
        }
        grid->addWidget(button, row, 1);
    };
    place(addButton("Button1", QStringLiteral("&Reindex Database"), QStringLiteral("Rebuild All Indexes"), &TMntnDlg::Button1Click), 0, "Label1");
    place(addButton("Button2", QStringLiteral("Delete &Indexes"), QStringLiteral("Delete Indexes - Decreases Size Of Index File"),
                    &TMntnDlg::Button2Click), 1, nullptr);
    place(addButton("Button3", QStringLiteral("&Pack Database"), QStringLiteral("Remove Deleted Records"), &TMntnDlg::Button3Click), 2, "Label2");
    place(addButton("Button4", QStringLiteral("Delete &All Records"), QStringLiteral("Very Dangerous - Use With Caution"),
                    &TMntnDlg::Button4Click), 3, nullptr);
    place(addButton("Button5", QStringLiteral("Repair Data &File"), QStringLiteral("Try To Recreate A Corrupt Data File"),
                    &TMntnDlg::Button5Click), 4, nullptr);
    place(addButton("Button6", QStringLiteral("&Backup"), QStringLiteral("Backup Current Data File"), &TMntnDlg::Button6Click), 5, "Label3");
    place(addButton("Button7", QStringLiteral("Re&store"), QStringLiteral("Restore Current Data File from The Backup File"),
                    &TMntnDlg::Button7Click), 6, nullptr);
    place(addButton("Button8", QStringLiteral("&Edit Lists"), QStringLiteral("Modify/Create/Delete List Items"), &TMntnDlg::Button8Click), 7, nullptr);
    place(addButton("Button9", QStringLiteral("&Delete Selected Records"),
                    QStringLiteral("Delete All Displayed Records (Selected By A Filter)"), &TMntnDlg::Button9Click), 8, nullptr);
    // "&Close" is not made by addButton, so it stays out of functionButtons_ and the read-only
    // setting never disables it. As the default button, it takes Enter.
    OKBtn = new QPushButton(QStringLiteral("&Close"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(OKBtn, 9, 1);
    // This width holds column 0 open, so the buttons stay in the same place whether or not the
    // ">>" labels are visible.
    grid->setColumnMinimumWidth(0, 24);
    // A column of buttons: nothing to gain from resizing it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // A database the user may only read is changed by none of them.
    for (QPushButton* button : functionButtons_)
        button->setEnabled(!setup_.readOnly);
}

// Every function button is recorded in functionButtons_, so the read-only setting can disable all
// nine in one loop.
QPushButton* TMntnDlg::addButton(const char* name, const QString& caption, const QString& hint, void (TMntnDlg::*handler)())
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setMinimumWidth(240);
    // A function button that has focus never becomes the default, so Enter closes the dialog
    // instead of starting an operation.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    functionButtons_.push_back(button);
    return button;
}

// A plain Yes/No warning, shown directly rather than through BusyState::ask, because it is always
// asked before busy() starts.
bool TMntnDlg::confirmed(const QString& question)
{
    platform::Message message;
    message.kind = platform::MessageKind::Warning;
    message.text = question;
    message.buttons = platform::MessageButtons::YesNo;
    return platform::messages().show(message, this) == platform::MessageAnswer::Yes;
}

// The security check runs only after the "YES" dialog agrees, and an unset check lets the request
// through.
bool TMntnDlg::confirmedWithYes(const QString& question)
{
    DeleteDlgTexts texts;
    texts.question = question;
    texts.warning = QStringLiteral("WARNING! This operation cannot be Undone!");
    if (!TDeleteDlg1::ask(texts, this))
        return false;
    return !setup_.securityCheck || setup_.securityCheck(this);
}

// The exclusive operations cannot open the data file while the dialog's own handle is open on it,
// so that handle is closed first. It is reopened only if it was open before, and the operation's
// result is returned even when the reopen fails.
MaintenanceResult TMntnDlg::withListClosed(const std::function<MaintenanceResult()>& operation)
{
    dbase::Table& list = setup_.database->listTable();
    const bool wasOpen = list.isOpen();
    // The tag name is read before close() so the reopened table can get back the same order.
    const std::string indexName = wasOpen ? list.indexName() : std::string();
    list.close();
    const MaintenanceResult result = operation();
    if (wasOpen) {
        try {
            list.open(setup_.database->dataPath());
            list.setIndex(indexName);
        } catch (const dbase::Error&) {
            // The tag went with Delete Indexes: the main window opens the
            // database again on Entry Order.
        }
    }
    return result;
}

// Nothing happens when the catalog is not open. Otherwise the program's own handle is closed so
// packTable can ask for exclusive use. If another user holds the catalog, the refusal is only
// logged, and the catalog is reopened whatever the outcome.
void TMntnDlg::packCatalog()
{
    dbase::Table& catalog = setup_.database->catalogTable();
    const std::string path = catalog.isOpen() ? catalog.path() : std::string();
    if (path.empty())
        return;
    catalog.close();
    const MaintenanceResult result = packTable(path);
    if (result.outcome != MaintenanceOutcome::Done)
        platform::logLine(QStringLiteral("The catalog was not packed: ") + QString::fromStdString(result.reason));
    const DatabaseLocation& location = setup_.database->location();
    try {
        openCatalogTable(catalog, location.databaseDir, location.programDir, this);
    } catch (const dbase::Error&) {
        // The main window opens the database again afterwards.
    }
}

// The window is shown and events run before the operation starts, so it is painted before the
// first record is copied. Each callback sets the total and then the position, passing along a
// total of 0 when the total is not known. The window lives on the stack and closes when the
// operation returns.
MaintenanceResult TMntnDlg::withProgress(
    const QString& caption,
    const std::function<MaintenanceResult(const std::function<void(std::uint64_t, std::uint64_t)>&)>& operation)
{
    shell::TPercentDlg progress(caption, this);
    progress.show();
    QApplication::processEvents();
    return operation([&progress](std::uint64_t done, std::uint64_t total) {
        progress.setTotal(qint64(total));
        progress.setPosition(qint64(done));
        QApplication::processEvents();
    });
}

// Returns an empty string when every list was copied, so the message is left as it is. Two failed
// names a and b add a new line ending in "a, b".
QString TMntnDlg::listsLine(const MaintenanceResult& result)
{
    if (result.listsNotCopied.empty())
        return {};
    QStringList names;
    for (const std::string& name : result.listsNotCopied)
        names.append(QString::fromStdString(name));
    return QStringLiteral("\rThese list files could not be copied (in use or damaged): ") + names.join(QStringLiteral(", "));
}

void TMntnDlg::busy(const std::function<void()>& work)
{
    const BusyState state(OKBtn);
    work();
}

// Only Done counts as success here; any other outcome shows its failure and leaves dataTouched_
// unchanged.
bool TMntnDlg::runOnDataFile(MaintenanceResult (*operation)(const std::string&))
{
    const MaintenanceResult result = withListClosed([&] { return operation(setup_.database->dataPath()); });
    if (result.outcome != MaintenanceOutcome::Done) {
        showFailure(result, this);
        return false;
    }
    dataTouched_ = true;
    return true;
}

// The catalog is packed only after the data file operation succeeds. The packed callback then runs
// whether or not the catalog could be packed, since packCatalog only logs that case.
void TMntnDlg::reindexOrPack(MaintenanceResult (*operation)(const std::string&))
{
    busy([this, operation] {
        if (!runOnDataFile(operation))
            return;
        packCatalog();
        if (setup_.packed)
            setup_.packed();
    });
}

void TMntnDlg::Button1Click()
{
    if (confirmed(QStringLiteral("Rebuilding indexes may be time consuming. Are you sure you want to do this?")))
        reindexOrPack(reindexTable);
}

void TMntnDlg::Button2Click()
{
    if (!confirmed(QStringLiteral("Deleting indexes may be time consuming. Are you sure you want to do this?")))
        return;
    // A failed deletion does not clear sortReset_ if an earlier deletion already set it.
    busy([this] { sortReset_ = runOnDataFile(deleteIndexes) || sortReset_; });
}

void TMntnDlg::Button3Click()
{
    if (confirmed(QStringLiteral("Packing the Database may be time consuming. Are you sure you want to do this?")))
        reindexOrPack(packTable);
}

void TMntnDlg::Button4Click()
{
    if (!confirmedWithYes(QStringLiteral("If you want to Delete All Records please")))
        return;
    busy([this] {
        // A failure has already been shown by runOnDataFile, so only success gets a message here.
        if (runOnDataFile(emptyTable))
            tell(platform::MessageKind::Information, QStringLiteral("All Records Deleted."), this);
    });
}

void TMntnDlg::Button5Click()
{
    if (!confirmedWithYes(QStringLiteral("If you want to Repair the Data File please")))
        return;
    busy([this] {
        // Repair builds its new table from the record template in the program's directory.
        const MaintenancePaths paths {setup_.database->dataPath(),
                                      tablePath(setup_.database->location().programDir, QLatin1String(DataTemplateName)).toStdString()};
        // The progress window opens inside withListClosed, so the record handle is already closed
        // while the window shows and is reopened only after the window has gone.
        const MaintenanceResult result = withListClosed([&] {
            return withProgress(QStringLiteral("Data Repair Progress"),
                                [&](const MaintenanceProgress& progress) { return repairDatabase(paths, progress); });
        });
        logResult("Repair", result);
        // Done and RecordsFailed both replaced the data file, so both fall through to set the
        // flags. Every other outcome returns first, because nothing changed.
        switch (result.outcome) {
        case MaintenanceOutcome::Done:
            tell(platform::MessageKind::Information,
                 QStringLiteral("Data File Repaired Successfully. The original file is saved as TEMP$$$.DBF"), this);
            break;
        case MaintenanceOutcome::RecordsFailed:
            tell(platform::MessageKind::Warning, QStringLiteral("%1 records could not be Recovered!").arg(result.failed), this);
            break;
        case MaintenanceOutcome::InUse:
            showFailure(result, this);
            return;
        default:
            tell(platform::MessageKind::Warning,
                 QStringLiteral("Data File Repair Failed! Check if you have enough free disk space."), this);
            return;
        }
        dataTouched_ = true;
        sortReset_ = true;
    });
}

void TMntnDlg::Button6Click()
{
    if (!confirmedWithYes(QStringLiteral("If you want to Backup the Data File please")))
        return;
    busy([this] {
        // Backup gets no template and keeps the record handle open, because it needs no exclusive
        // use and never replaces the data file; that is also why it sets no flags.
        const MaintenancePaths paths {setup_.database->dataPath(), {}};
        const MaintenanceResult result = withProgress(
            QStringLiteral("Backup Progress"), [&](const MaintenanceProgress& progress) { return backupDatabase(paths, progress); });
        logResult("Backup", result);
        switch (result.outcome) {
        case MaintenanceOutcome::Done:
            // backedUp runs only on a full backup, not when some records failed. The message turns
            // into a warning if any list was not copied.
            if (setup_.backedUp)
                setup_.backedUp();
            tell(result.listsNotCopied.empty() ? platform::MessageKind::Information : platform::MessageKind::Warning,
                 QStringLiteral("Database Backed Up Successfully.\rIMPORTANT: You should now copy all files from BACKUP "
                                "directory to a diskette or backup media. You may have to use some compression or "
                                "backup software.")
                     + listsLine(result),
                 this, BackupHelpTopic);
            break;
        case MaintenanceOutcome::RecordsFailed:
            tell(platform::MessageKind::Warning,
                 QStringLiteral("%1 records could not be Backed Up!").arg(result.failed) + listsLine(result), this,
                 BackupHelpTopic);
            break;
        default:
            tell(platform::MessageKind::Warning, QStringLiteral("Backup Failed! Check if you have enough free disk space."),
                 this, BackupHelpTopic);
            break;
        }
    });
}

void TMntnDlg::Button7Click()
{
    if (!confirmedWithYes(QStringLiteral("If you want to Restore data from the Backup file please")))
        return;
    // This second question is asked before busy() starts, so it shows the normal cursor; any
    // answer other than Yes restores the data file without the lists.
    const bool withLists = platform::messages().show({platform::MessageKind::Confirmation,
                                                      QStringLiteral("Do you also want to Restore Lists?\r(Recommended Answer - YES)"),
                                                      platform::MessageButtons::YesNo, 0, {}},
                                                     this)
                        == platform::MessageAnswer::Yes;
    busy([this, withLists] {
        const MaintenancePaths paths {setup_.database->dataPath(),
                                      tablePath(setup_.database->location().programDir, QLatin1String(DataTemplateName)).toStdString()};
        const MaintenanceResult result = withListClosed([&] {
            return withProgress(QStringLiteral("Restore Progress"), [&](const MaintenanceProgress& progress) {
                return restoreDatabase(paths, withLists, progress);
            });
        });
        logResult("Restore", result);
        switch (result.outcome) {
        case MaintenanceOutcome::Done:
            tell(result.listsNotCopied.empty() ? platform::MessageKind::Information : platform::MessageKind::Warning,
                 QStringLiteral("Data File Restored Successfully. Original File Renamed To: TEMP$$$.DBF") + listsLine(result),
                 this);
            break;
        case MaintenanceOutcome::RecordsFailed:
            tell(platform::MessageKind::Warning,
                 QStringLiteral("%1 records could not be Restored!").arg(result.failed) + listsLine(result), this);
            break;
        // In these cases the engine left everything as it was, so the case returns before any flag
        // is set.
        case MaintenanceOutcome::NoBackup:
            tell(platform::MessageKind::Warning, QStringLiteral("Backup Data File not found!"), this);
            return;
        case MaintenanceOutcome::ForeignBackup:
            tell(platform::MessageKind::Warning,
                 QStringLiteral("The Backup Data File is not a backup of a database: its fields differ. Nothing was Restored!"),
                 this);
            return;
        case MaintenanceOutcome::InUse:
            showFailure(result, this);
            return;
        default:
            tell(platform::MessageKind::Warning, QStringLiteral("Restore Failed! Check if you have enough free disk space."),
                 this);
            return;
        }
        dataTouched_ = true;
        sortReset_ = true;
        // The lookup fields show the restored lists.
        listsChanged_ = listsChanged_ || withLists;
    });
}

// This runs outside busy() because the editor is its own window. The lists are marked as changed
// whether or not anything was edited.
void TMntnDlg::Button8Click()
{
    if (setup_.editLists)
        setup_.editLists(this);
    listsChanged_ = true;
}

void TMntnDlg::Button9Click()
{
    TIndex& index = setup_.database->sortIndex();
    // Deleting the displayed records is offered only while a filter limits them, so the whole
    // table is never emptied this way.
    if (!index.filtered()) {
        tell(platform::MessageKind::Warning, QStringLiteral("You have to set a Normal or Reversed Filter first!"), this);
        return;
    }
    if (!confirmedWithYes(QStringLiteral("If you want to Delete All Displayed Records please")))
        return;
    busy([this, &index] {
        // With letter tabs off, the range of "A" is the whole filter scope.
        const bool letterTabs = index.letterTabsInUse();
        DeletedRecords result;
        try {
            index.setLetterTabsInUse(false);
            index.setLetterRange('A');
            // User input is kept out while the events run, so clicks cannot reach the windows
            // between batches. The counts are ignored because no progress window is shown.
            result = deleteRecordsInRange(setup_.database->listTable(), [](std::uint64_t, std::uint64_t) {
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        } catch (const dbase::Error& error) {
            result.complete = false;
            platform::logLine(QStringLiteral("Delete Selected Records: ") + QString::fromStdString(error.what()));
        }
        index.setLetterTabsInUse(letterTabs);
        // Any deletion at all marks the data as touched, even when some records stayed.
        dataTouched_ = dataTouched_ || result.deleted > 0;
        if (result.complete)
            tell(platform::MessageKind::Information, QStringLiteral("All Displayed Records Deleted."), this);
        else
            tell(platform::MessageKind::Warning,
                 QStringLiteral("Record in use - not Deleted!\r%1 records were deleted.").arg(result.deleted), this);
    });
}

} // namespace store
