// The main window: creation, the database view, keys, commands, closing.
#include "mainwindow/main_window.h"
#include "mainwindow/book_view.h"
#include "mainwindow/build_progress.h"
#include "mainwindow/column_header.h"

#include "mainwindow/record_buttons.h"
#include "mainwindow/record_pane.h"
#include "mainwindow/reminder_dialog.h"
#include "mainwindow/page_splitter.h"
#include "mainwindow/main_window_design.h"
#include "mainwindow/layout_rules.h"
#include "mainwindow/reminder.h"

#include <editors/lookup.h>
#include <platform/help_key.h>
#include <platform/log.h>
#include <filter/filter_model.h>
#include <filter/filter_store.h>
#include <platform/services.h>
#include <shell/hints_dialog.h>
#include <shell/login_dialog.h>
#include <shell/password_dialog.h>
#include <store/load_database_dialog.h>
#include <search/found_field.h>

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

using namespace mainwindow;
using namespace mainwindow::design;


namespace {

// This name leads the window caption and the About message.
const QString ProductName = QStringLiteral("Kavrel Netkessel");

// Without a login: the Supervisor, the program directory as data root.
std::unique_ptr<shell::Accounts> supervisorAccounts(const TForm3::Setup& setup)
{
    // When the setup supplies accounts, none are made here. Otherwise the window owns a Supervisor
    // set rooted at the program directory.
    if (setup.accounts)
        return nullptr;
    auto accounts = std::make_unique<shell::Accounts>();
    accounts->programDir = setup.location.programDir;
    accounts->dataRoot = setup.location.programDir;
    // The home directory is asked of publicDataDir only after programDir and dataRoot have been
    // set.
    accounts->login.homeDir = accounts->publicDataDir();
    return accounts;
}

} // namespace


TForm3::TForm3(Setup setup, QWidget* owner)
    : QMainWindow(owner, Qt::Window), setup_(std::move(setup)), options_(*setup_.options),
      ownAccounts_(supervisorAccounts(setup_)), accounts_(setup_.accounts ? *setup_.accounts : *ownAccounts_),
      database_(std::make_unique<store::Database>(setup_.location, this)), now_(&currentDayNumber),
      foundField_(std::make_unique<search::FoundField>())
{
    // A filter list given by the setup is used as it is; otherwise the window owns one.
    filter_ = setup_.filter;
    if (!filter_) {
        ownFilter_ = std::make_unique<filter::TFilterList>();
        filter_ = ownFilter_.get();
    }
    filter_->setDateOrder(options_.filterDateOrder);
    // This call is repeated each time a new database object replaces the current one.
    filter::markPostedRecords(*database_, *filter_);
    setObjectName(QStringLiteral("Form3"));
    setProperty(platform::HelpContextProperty, WindowHelpTopic);
    setWindowTitle(QStringLiteral("Kavrel"));
    setToolTip(QStringLiteral("Use Right Mouse Button To Display Popup Menus"));
    setMinimumSize(layout::MinWindowWidth, layout::MinWindowHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint, options_.stayOnTop);
    // The lookup editors read the auto-fill option through this callback, so they see later
    // changes to it. The callback holds the options' address, which is why the destructor clears
    // it.
    editors::TLookup::setAutoFillSetting([options = &options_] { return options->autoFill; });

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client_);
    buildLeftPage();
    buildLetterBar();
    buildRightPage();
    buildSpeedBars();
    // The splitter is built over the right page, so it comes after buildRightPage.
    Splitter = new TSplitControl(client_, PgRight, client_);
    Splitter->resize(SplitterSize);
    connect(Splitter, &TSplitControl::dropped, this, &TForm3::SplitterDropped);
    buildMenus();
    buildWindowMenu();
    buildBrowserCommands();

    // The window takes its design size first, and is then placed against the right screen edge,
    // one pixel from the top.
    resize(DesignWindowSize);
    const QSize screen = platform::metrics().screenSize();
    move(screen.width() - width(), 1);
    PgRight->resize(DesignRightPageSize);
    lastRightPageSize_ = PgRight->size();
    PlaceBlocks();
    // A database that cannot be shown leads to a queued close rather than an empty window.
    databaseOpen_ = OpenDatabaseView();
    ApplyViewSettings();
    // Layout is allowed only from this point, once the database view and view settings are in
    // place; the font pass after it then lays the window out.
    LayoutSuspended = false;
    ApplyFonts();

    // The filter is installed application-wide, so keys and tool tips reach eventFilter before any
    // focused control.
    qApp->installEventFilter(this);
    // The desktop session ends: its answer is the save's, asked of the user
    // where the session manager lets us, else saved as a signal saves.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // Without interaction, the record is left without asking. With interaction, a refused save
        // cancels the end of the session.
        if (!manager.allowsInteraction()) {
            LeaveRecordUnattended();
            return;
        }
        const bool saved = LeaveRecord();
        manager.release();
        if (!saved)
            manager.cancel();
    });
}

TForm3::~TForm3()
{
    // Layout is suspended first, so nothing lays the window out while it is being torn down.
    LayoutSuspended = true;
    closeSearchWindows();
    // The header layout is written only when there is a home directory to put it in.
    if (!setup_.homeDir.isEmpty())
        KavrelHeader1->saveFile(setup_.homeDir + QStringLiteral("/header.dat"));
    qApp->removeEventFilter(this);
    editors::TLookup::setAutoFillSetting({});
}

// ---------------------------------------------------------------- database view

bool TForm3::OpenDatabaseView()
{
    // The close is queued so that it runs after the constructor or the caller has returned, not in
    // the middle of it.
    if (showDatabase())
        return true;
    QTimer::singleShot(0, this, &QWidget::close);
    return false;
}

bool TForm3::showDatabase()
{
    // A failed open changes nothing else, so LoadDatabase can fall back to the database it had.
    if (!database_->open())
        return false;
    // Decided for every database: the rights differ between the public
    // directory and the user's own.
    readOnly_ = accounts_.readOnlyDatabase(database_->location().databaseDir);
    filter::loadFilterFor(*database_, *filter_, setup_.homeDir);
    database_->openRecordTable();
    recordPane_->openLookupLists(database_->location().databaseDir, database_->location().programDir);
    // Each database starts with letter 0, A.
    currentLetter_ = 0;
    startBookView();
    updateCaption();
    return true;
}

void TForm3::updateCaption()
{
    QString caption = ProductName + QStringLiteral(" - Database: ") + database_->catalogName();
    if (databaseReadOnly())
        caption += QStringLiteral(" [Read Only Mode]");
    // Import and Export follow the read-only state.
    for (const char* name : {"Export1", "Import1"})
        action(name)->setEnabled(!databaseReadOnly());
    setWindowTitle(caption);
}

void TForm3::startBookView()
{
    // The book view gets the page host, the navigation and record buttons, the position labels and
    // the letter buttons. Through saveRecord it asks the window to save before moving, and through
    // loadRecord it asks the window to load the record it moved to.
    mainwindow::BookControls controls;
    controls.pageHost = PageList;
    controls.first = navigationButtons_[0];
    controls.pageUp = navigationButtons_[1];
    controls.pageDown = navigationButtons_[2];
    controls.last = navigationButtons_[3];
    controls.previous = B_Prev;
    controls.next = B_Next;
    controls.position = PgR_Lbl;
    controls.percent = Perc_Lbl;
    controls.letters = letterButtons_;
    bookView_ = std::make_unique<mainwindow::TBookView>(*database_, std::move(controls));
    bookView_->saveRecord = [this] { return leaveForMove(); };
    bookView_->loadRecord = [this](bool newRecord) { LoadRecord(newRecord); };
    connect(bookView_.get(), &TBookView::rowMenuRequested, this,
            [this](int row, const QPoint& globalPos) { recordMenu(row)->popup(globalPos); });
    copyBuffer_ = std::make_unique<store::CopyBuffer>(*database_);
    buildProgress_ = std::make_unique<mainwindow::BuildProgressWindow>(this);
    templateNames_.load(database_->location().databaseDir);
    rebuildTemplateMenus();
    bookView_->readOnly = databaseReadOnly();
    bookView_->clearFoundField = [this] { foundField_->clear(); };
    action("Replace1")->setEnabled(!databaseReadOnly());
    bookView_->setRecordFont(fontOf(options_.fonts[RecordButtonFont]));
    store::TIndex& index = database_->sortIndex();
    // noLetterTabs 0 means the letter tabs are in use, and the letter counts are recounted for
    // that setting.
    index.setLetterTabsInUse(options_.noLetterTabs == 0);
    index.recountLetters();
    // These index callbacks are set again for every database, and they keep the view, the sort
    // button and the progress window in step with the index.
    index.OnOrderChanged = [this] {
        bookView_->orderChanged();
        UpdateSortButton();
    };
    index.OnLetterMoved = [this](store::Letter, store::Letter) { bookView_->letterMoved(); };
    index.OnBuildProgress = [this](const dbase::BuildProgress& progress) { buildProgress_->report(progress); };
    index.OnBuildEnded = [this] { buildProgress_->close(); };
    std::vector<bool> offered;
    const store::FieldKinds& kinds = database_->fieldKinds();
    // There is one flag per header label. Label i maps to data field FirstDataField + i, and only
    // columns that are neither memo nor picture are offered.
    for (int label = 0; label < KavrelHeader1->layout().labels().size(); ++label) {
        const int column = store::FirstDataField + label;
        offered.push_back(!kinds.isMemo(column) && !kinds.isPicture(column));
    }
    KavrelHeader1->setOfferedLabels(std::move(offered));
    loadDateFormats();
    applyDateFormats();
    applyTextLimits();
    bookView_->setDateFormats(dateFormats_);
    // The first record is shown last, once the columns, date formats and text limits are in place.
    KavrelHeader1HChange();
    UpdateSortButton();
    bookView_->orderChanged();
    bookView_->ShowRecordAt(0);
}

void TForm3::KavrelHeader1HChange()
{
    // Header changes that arrive before a database is shown are ignored.
    if (!bookView_)
        return;
    mainwindow::HeaderLayout& header = KavrelHeader1->layout();
    std::vector<mainwindow::PageColumn> columns;
    for (int i = 0; i < header.count(); ++i) {
        const int field = header.sections()[std::size_t(i)].field;
        // A section with no field, that is a negative one, gets column -1; the others are offset
        // by FirstDataField.
        columns.push_back({field < 0 ? -1 : store::FirstDataField + field, header.percentage(i)});
    }
    bookView_->setColumns(std::move(columns));
    // The labels may have changed with the header.
    UpdateSortButton();
}

void TForm3::LoadDatabase(const QString& databaseDir, const QString& fileName)
{
    const store::DatabaseLocation& current = database_->location();
    // Choosing the same directory and file does nothing. Otherwise the current record must be
    // saved first, or nothing changes.
    if (shell::isSameDirectory(databaseDir, current.databaseDir) && fileName == current.fileName)
        return;
    if (!LeaveRecord())
        return;
    closeSearchWindows();
    // The filter and the sort are stored for the old database before its tables close.
    filter::storeAndClearFilter(*filter_, setup_.homeDir, this);
    database_->sortIndex().saveSort();
    try {
        // An exception while closing is swallowed, and the switch goes on regardless.
        database_->recordTable().close();
        database_->closeAll();
    } catch (const std::exception&) {
        // the tables go anyway; what could be posted is on disk
    }
    // The old location is kept so the window can return to it if the new database cannot be shown.
    const store::DatabaseLocation previous = setup_.location;
    setup_.location.databaseDir = databaseDir;
    setup_.location.fileName = fileName;
    // The book view is dropped before the database it was built on is replaced.
    bookView_.reset();
    database_ = std::make_unique<store::Database>(setup_.location, this);
    filter::markPostedRecords(*database_, *filter_);
    databaseOpen_ = showDatabase();
    if (!databaseOpen_) {
        // The user was told why; the database open before stays in use.
        setup_.location = previous;
        database_ = std::make_unique<store::Database>(setup_.location, this);
        filter::markPostedRecords(*database_, *filter_);
        databaseOpen_ = OpenDatabaseView();
    }
    // Whichever database ends up open is remembered in the options.
    options_.lastDatabaseDir = setup_.location.databaseDir;
    options_.lastDataFile = setup_.location.fileName;
}

void TForm3::LoadDatabase1Click()
{
    if (!LeaveRecord())
        return;
    store::LoadDbSetup load;
    load.programDir = setup_.location.programDir;
    load.homeDir = accounts_.login.homeDir;
    load.publicDataDir = accounts_.publicDataDir();
    load.currentDatabaseDir = setup_.location.databaseDir;
    load.supervisor = accounts_.login.supervisor;
    load.publicAccessNone = accounts_.login.publicAccessNone();
    load.securityCheck = [this](QWidget* parent) { return shell::securityCheck(accounts_, parent); };
    const std::optional<store::LoadDbChoice> choice = store::TLoadDbDlg::ask(std::move(load), this);
    // The dialog may have renamed the loaded database.
    database_->rereadCatalogName();
    updateCaption();
    if (choice)
        LoadDatabase(choice->directory, choice->fileName);
}

void TForm3::Password1Click() { shell::changePassword(accounts_, this); }

void TForm3::ApplyFonts()
{
    const QFont memoFont = fontOf(options_.fonts[MultiLineFont]);
    const QFont lineFont = fontOf(options_.fonts[SingleLineFont]);
    const PaneControls pane = paneControls();
    std::vector<layout::PaneField>& boxes = paneBoxes();
    // Memos get the multi-line font, single-line fields get the single-line font, and pictures are
    // skipped. Widgets and boxes share indices. The first single-line field whose font changes
    // gives the height before, and the last such field gives the height after.
    int lineHeightBefore = -1;
    int lineHeightAfter = -1;
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        QWidget* field = pane.fields[i];
        const bool memo = boxes[i].kind == layout::PaneField::Kind::Memo;
        if (boxes[i].kind == layout::PaneField::Kind::Picture)
            continue;
        const QFont& wanted = memo ? memoFont : lineFont;
        // A field already in the wanted font is left as it is and counts toward neither height.
        if (field->font() == wanted)
            continue;
        field->setFont(wanted);
        if (memo)
            continue;
        // The row's height follows the text's.
        if (lineHeightBefore < 0)
            lineHeightBefore = field->height();
        field->resize(field->width(), field->sizeHint().height());
        lineHeightAfter = field->height();
        boxes[i].box.setHeight(lineHeightAfter);
    }
    if (bookView_)
        bookView_->setRecordFont(fontOf(options_.fonts[RecordButtonFont]));
    // If the height goes from 24 to 28, for example, each later row moves down 4 more than the row
    // above it.
    if (lineHeightBefore >= 0 && lineHeightAfter != lineHeightBefore)
        layout::reflowPaneFields(boxes, lineHeightAfter - lineHeightBefore);
    placePaneFields();
    if (!LayoutSuspended)
        LayoutWindow();
}

void TForm3::ApplyViewSettings()
{
    // Layout is suspended around the two visibility changes so the window is laid out once. The
    // caller's suspension is restored rather than cleared.
    const bool suspended = LayoutSuspended;
    LayoutSuspended = true;
    // In menusAndSpeedBars, 1 hides the speed bars, 2 hides the menu bar, and any other value
    // shows both.
    showSpeedBars(options_.menusAndSpeedBars != 1);
    showMenuBar(options_.menusAndSpeedBars != 2);
    LayoutSuspended = suspended;
    Panel5->setEnabled(LetterTabsActive());
    PlaceBlocks();
    if (!LayoutSuspended)
        LayoutWindow();
}

// ---------------------------------------------------------------- keyboard

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // While hints are hidden (hideHints 1), tool tips are swallowed everywhere.
    if (type == QEvent::ToolTip && options_.hideHints == 1)
        return true;
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only key events of widgets in this window, while it is enabled, are looked at. Other windows
    // and dialogs get their keys untouched.
    if (!widget || widget->window() != this || !isEnabled())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The pane's own Tab handling comes before the window's keys.
    if (type == QEvent::KeyPress && recordPane_ && handlePaneTab(*key))
        return true;
    // Accepting a ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
    // field's shortcut. Returning false lets that KeyPress come back through here, where the
    // command runs.
    if (type == QEvent::ShortcutOverride) {
        // Claim the window's keys before a field's own shortcuts take them.
        if (handleKey(*key, false))
            event->accept();
        return false;
    }
    return handleKey(*key, true);
}

// Whether the key is the window's; with act, also runs it.
bool TForm3::handleKey(const QKeyEvent& key, bool act)
{
    // Letter tabs on and a list sorted by text: under a date sort no Ctrl+Alt
    // key is left to the fields either.
    const KeyAction action = keyAction(key.key(), key.modifiers(), bookView_ && bookView_->LetterTabsActive());
    // A RecordPage key for a tab that does not exist is left to the focused control. Every other
    // command except None is claimed, including IgnoredLetter.
    switch (action.command) {
    case KeyCommand::None: return false;
    case KeyCommand::RecordPage:
        if (action.argument >= TabSet2->count())
            return false;
        break;
    default: break;
    }
    // With act false, for a ShortcutOverride, only the claim is made, so each command runs once,
    // on the KeyPress.
    if (act)
        runKeyCommand(action);
    return true;
}

void TForm3::clickIfEnabled(QAbstractButton* button)
{
    // A disabled button ignores its key just as it ignores a click.
    if (button->isEnabled())
        button->click();
}

void TForm3::triggerIfEnabled(const char* actionName)
{
    // A missing action is skipped just as a disabled one is.
    if (QAction* command = action(actionName); command && command->isEnabled())
        command->trigger();
}

void TForm3::runKeyCommand(const KeyAction& key)
{
    // Record buttons are found by object name among Panel2's children, and the result is passed
    // straight to clickIfEnabled.
    const auto recordButton = [this](const char* name) { return Panel2->findChild<QPushButton*>(QLatin1String(name)); };
    // Menus opened from the keyboard appear 50 pixels in from the window frame's left edge.
    const int x = frameGeometry().left() + 50;
    switch (key.command) {
    case KeyCommand::FirstPage: clickIfEnabled(navigationButtons_[0]); break;
    case KeyCommand::PageUp: clickIfEnabled(navigationButtons_[1]); break;
    case KeyCommand::PageDown: clickIfEnabled(navigationButtons_[2]); break;
    case KeyCommand::LastPage: clickIfEnabled(navigationButtons_[3]); break;
    case KeyCommand::Find: triggerIfEnabled("Find1"); break;
    case KeyCommand::QuickAccess: clickIfEnabled(SponsorBtn); break;
    case KeyCommand::NewRecord: triggerIfEnabled("NewRecord1"); break;
    case KeyCommand::Options: triggerIfEnabled("Options1"); break;
    case KeyCommand::Print: triggerIfEnabled("Print1"); break;
    case KeyCommand::PreviousRecord: clickIfEnabled(B_Prev); break;
    case KeyCommand::NextRecord: clickIfEnabled(B_Next); break;
    case KeyCommand::DeleteRecord: clickIfEnabled(recordButton("B_RDelete")); break;
    case KeyCommand::CopyRecord: clickIfEnabled(recordButton("B_RCopy")); break;
    case KeyCommand::PasteRecord: clickIfEnabled(recordButton("B_RPaste")); break;
    case KeyCommand::UndoRecord: clickIfEnabled(recordButton("B_RUndo")); break;
    case KeyCommand::GoToWebPage: clickIfEnabled(recordButton("B_RGo")); break;
    case KeyCommand::CaptureWebPage: clickIfEnabled(recordButton("B_RCapture")); break;
    case KeyCommand::PrintRecord: clickIfEnabled(recordButton("B_RPrint")); break;
    case KeyCommand::Synchronize: clickIfEnabled(recordButton("B_RSynchro")); break;
    case KeyCommand::RecordPage: TabSet2->setCurrentIndex(key.argument); break;
    case KeyCommand::WindowMenu: PopupMenu2->popup(QPoint(x, frameGeometry().top() + 100)); break;
    case KeyCommand::RecordMenu: {
        if (!bookView_)
            break;
        const auto& rows = bookView_->recordButtons();
        // The record menu opens for the focused record button. If none has focus, it opens for the
        // first button, which then takes focus.
        auto found = std::find(rows.begin(), rows.end(), QApplication::focusWidget());
        if (found == rows.end()) {
            found = rows.begin();
            (*found)->setFocus();
        }
        // The menu opens 10 pixels below the top of that button, in global coordinates.
        const int y = mapToGlobal(QPoint(0, 0)).y() + (*found)->mapTo(this, QPoint(0, 0)).y() + 10;
        recordMenu(int(found - rows.begin()))->popup(QPoint(x, y));
        break;
    }
    case KeyCommand::PaneMenu:
        paneMenu()->popup(QPoint(frameGeometry().left() + width() / 2 + 50, frameGeometry().top() + 200));
        break;
    case KeyCommand::HeaderMenu:
        KavrelHeader1->popupMenu()->popup(QPoint(x, KavrelHeader1->mapToGlobal(QPoint(0, 0)).y() + 10));
        break;
    case KeyCommand::SortMenu:
        if (bookView_)
            popupSortMenu(key.argument);
        break;
    case KeyCommand::JumpToLetter:
        // The letter button is marked selected as though clicked, and then the jump runs through
        // A_BtnClick.
        letterButtons_[std::size_t(key.argument)]->setSelected(true);
        A_BtnClick(key.argument);
        break;
    case KeyCommand::IgnoredLetter:
    case KeyCommand::None: break;
    }
}

void TForm3::A_BtnClick(int letter)
{
    // While letter tabs are off, a letter click changes nothing, not even currentLetter_.
    if (!LetterTabsActive())
        return;
    currentLetter_ = letter;
    // Letter 0 jumps to A and letter 25 to Z.
    if (bookView_)
        bookView_->JumpToLetter(char('A' + letter));
}

void TForm3::contextMenuEvent(QContextMenuEvent* event) { PopupMenu2->popup(event->globalPos()); }

// ---------------------------------------------------------------- commands

void TForm3::TabSet1Click(int tab)
{
    // Tab 0 shows Panel3 and any other tab shows Panel4; choosing the panel already shown does
    // nothing.
    QFrame* chosen = tab == 0 ? Panel3 : Panel4;
    QFrame* other = tab == 0 ? Panel4 : Panel3;
    if (!chosen->isHidden())
        return;
    chosen->show();
    other->hide();
}

void TForm3::B_ExitClick()
{
    // A record that could not be saved (a date that is no date) keeps the
    // program running, with the user on the record.
    if (isVisible() && !runCloseSequence())
        return;
    // A window that is already hidden exits at once, without the reminder and the record save.
    hide();
    emit exitRequested();
}

void TForm3::Help2Click()
{
    platform::help().showTopic(WindowHelpTopic, this);
    // After help, hints and About, focus goes back to the selected record.
    focusSelectedRecord();
}

void TForm3::DisplayHints1Click()
{
    shell::THintsDlg tips(setup_.hintsPath, options_.displayTips, this);
    tips.exec();
    // The dialog's answer decides whether hints show at the next start.
    options_.displayTips = tips.displayTipsOnStartup();
    focusSelectedRecord();
}

void TForm3::B_AboutClick()
{
    platform::messages().show({platform::MessageKind::Information,
                               ProductName + QStringLiteral("\rA personal database of web sites and their addresses."),
                               platform::MessageButtons::Ok, 0},
                              this);
    focusSelectedRecord();
}

void TForm3::focusSelectedRecord()
{
    if (bookView_)
        bookView_->focusSelectedRow();
}

// ---------------------------------------------------------------- showing and closing

void TForm3::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window system's own (coming back from minimised) shows nothing new.
    if (event->spontaneous())
        return;
    // Later non-spontaneous shows read the record again. The first show only marks shownBefore_
    // and may send the window away.
    if (shownBefore_) {
        showRecordAfresh();
        return;
    }
    shownBefore_ = true;
    // "Hide On Startup" only makes sense where the tray can bring it back.
    if (hideOnFirstShow_ && hidesOnClose_)
        QTimer::singleShot(0, this, &QWidget::close);
}

// While the window was hidden another user may have changed the pane's
// record, and its lock went with the save at closing: the record is read
// again and locked again, never written back as it was last read.
void TForm3::showRecordAfresh()
{
    // Nothing is reread while the record being left cannot be saved.
    if (!bookView_ || !LeaveRecord())
        return;
    applyDateFormats();
    database_->openRecordTable();
    // The view forgets its shown record, so ShowRecordAt(0) loads it again instead of keeping the
    // copy read before the window was hidden.
    bookView_->forgetShownRecord();
    bookView_->ShowRecordAt(0);
}

void TForm3::showFromTray()
{
    // The window shows whatever the save says: a record it refused must be
    // put right in the window.
    LeaveRecord();
    // showNormal also clears a minimised state before the window is raised and activated.
    showNormal();
    raise();
    activateWindow();
}

// The reminder and the record save that every close runs. False when the
// record could not be saved (the window is hidden anyway).
bool TForm3::runCloseSequence()
{
    // The reminder runs only when reminders are on and the setup supplied them; the save runs on
    // every close.
    if (options_.maintenanceReminders && setup_.reminders)
        runReminder();
    return LeaveRecord();
}

void TForm3::runReminder()
{
    // Nothing is shown unless takeDueReminder finds a reminder due on the day now_ gives.
    if (!takeDueReminder(*setup_.reminders, now_()))
        return;
    const bool maintenanceAvailable = action("Maintenance1")->isEnabled();
    ReminderAnswer answer;
    // A presenter set on the window answers instead of the dialog. On the offscreen platform
    // without one, the program stops, because a modal dialog there would wait for an answer that
    // never comes.
    if (reminderPresenter_) {
        answer = reminderPresenter_(this, options_.maintenanceReminders, maintenanceAvailable);
    } else {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            platform::logLine(QStringLiteral("Refused the maintenance reminder on the offscreen platform"));
            qFatal("The maintenance reminder was opened on the offscreen platform, where nobody can answer it; "
                   "give the window a reminder presenter in the test.");
        }
        TReminderDlg dialog(!options_.maintenanceReminders, maintenanceAvailable, this);
        dialog.exec();
        answer = {dialog.remindersOn(), dialog.maintenanceRequested()};
    }
    // The answer's reminder setting is stored whether or not maintenance was asked for.
    options_.maintenanceReminders = answer.remindersOn;
    if (answer.maintenance) {
        // The dialog then points at the functions the reminder recommends.
        maintenanceFromReminder_ = true;
        triggerIfEnabled("Maintenance1");
        // The flag holds only while the maintenance action runs.
        maintenanceFromReminder_ = false;
    }
}

void TForm3::closeEvent(QCloseEvent* event)
{
    // The event is always ignored, so Qt never closes the window itself; hiding and exitRequested
    // do the work.
    event->ignore();
    // closing_ stops a nested close, for example one arriving while the reminder dialog is open,
    // from running the sequence a second time.
    if (closing_)
        return;
    closing_ = true;
    const bool saved = runCloseSequence();
    closing_ = false;
    // A record that could not be saved keeps the window open on it: hidden
    // in the tray, the window could not be shown again before the record
    // is mended, and without a tray closing would end the program.
    if (!saved)
        return;
    hide();
    // With the tray the window only hides; without it, the program is asked to exit.
    if (!hidesOnClose_)
        emit exitRequested();
}

void TForm3::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !hidesOnClose_ || !(windowState() & Qt::WindowMinimized))
        return;
    // Minimising sends the window to the tray instead of the task bar.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The minimised state is cleared first and the close is queued, so the close runs after this
    // state change has been handled.
    QTimer::singleShot(0, this, &QWidget::close);
}

