// The main window's record pane: loading, saving and leaving the record,
// new records and templates, undo, delete, copy and paste, the menus of the
// record buttons and of the pane, fonts and date formats of the fields.
#include "mainwindow/main_window.h"
#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"
#include "mainwindow/record_buttons.h"
#include "mainwindow/record_pane.h"
#include "mainwindow/main_window_design.h"
#include "mainwindow/header_layout.h"
#include "mainwindow/menu_text.h"
#include "mainwindow/page_rules.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <editors/date_edit.h>
#include <editors/edit_menu.h>
#include <editors/list_dialog.h>
#include <editors/lookup.h>
#include <platform/log.h>
#include <platform/services.h>
#include <store/delete_dialog.h>
#include <store/disk_full.h>
#include <store/list_files.h>
#include <store/record_access.h>
#include <store/record_template_form.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <utility>

using namespace mainwindow;
using namespace mainwindow::design;

namespace {

// R1, the web address: what the user recognises a record by.
constexpr int AddressColumn = store::FirstDataField + 1;
// Shown by both paste paths when the pane's record cannot take pasted values: either the pane
// holds its record read-only (inUse_), or the list paste reports the record in use.
constexpr const char* InUseNotPastedText = "Record in use - not Pasted!";

// One item per field. A caption of one minus sign is a separator line, as
// in any menu; an ampersand is shown as it is (an address's "&" is no
// shortcut mark).
void addFieldItems(QMenu* menu, const QStringList& captions)
{
    // Captions are taken in order, so the items follow the order of the caption list; an empty
    // list adds nothing to the menu.
    for (const QString& caption : captions) {
        if (caption == QLatin1String("-"))
            menu->addSeparator();
        else
            menu->addAction(mainwindow::literalCaption(caption));
    }
}

// The object name lets later code find the item with findChild, as PopupMenu1Popup and
// PopupMenu3Popup do, so no pointer to it has to be kept.
QAction* namedItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// The name goes on both the submenu and its menu action. findChild<QMenu*> finds the submenu to
// clear and refill it, and its menuAction is what gets enabled or disabled.
QMenu* namedMenu(QMenu* parent, const char* name, const QString& caption)
{
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

// A command whose window comes later in the program: shown, never silent.
QAction* laterItem(QMenu* menu, const char* name, const QString& caption)
{
    // Disabled at once. Nothing in this file enables these items again, so they stay visible but
    // greyed in every menu that holds them.
    QAction* item = namedItem(menu, name, caption);
    item->setEnabled(false);
    return item;
}

} // namespace

// ---------------------------------------------------------------- building

void TForm3::buildRecordPane()
{
    // The pane uses the saved field labels when the setup has any, and the defaults otherwise. Any
    // edit in the pane clears RecordSaved, and that is what makes leaveForMove and LeaveRecord
    // write the record.
    recordPane_ = new TRecordPane(Notebook1, TabSet2,
                                  setup_.fieldLabels.isEmpty() ? defaultFieldLabels() : setup_.fieldLabels, this);
    connect(recordPane_, &TRecordPane::edited, this, [this] { RecordSaved = false; });

    // The shared edit menus: one for the text fields and memos, one with
    // the list commands for the lookup fields.
    auto* editMenu = new editors::TEditMenu(this);
    // The object names make both menus findable by name, like every other menu built here.
    editMenu->setObjectName(QStringLiteral("EditMenu1"));
    auto* lookupMenu = new editors::TEditMenu(this);
    lookupMenu->setObjectName(QStringLiteral("LookupMenu1"));
    // The action is captured before anything is inserted. Both new items then go in front of the
    // item just ahead of Help: Edit List first, then Auto-Fill.
    QAction* beforeHelp = lookupMenu->item(editors::TEditMenu::HelpItem - 1);
    auto* editList = new QAction(QStringLiteral("&Edit List..."), lookupMenu);
    editList->setObjectName(QStringLiteral("EditList1"));
    // The menu's popupControl is the field it was opened on, so the list dialog opens with that
    // field's list selected.
    connect(editList, &QAction::triggered, this, [this, lookupMenu] { EditList1Click(lookupMenu->popupControl()); });
    auto* autoFill = new QAction(QStringLiteral("Auto-F&ill"), lookupMenu);
    autoFill->setObjectName(QStringLiteral("AutoFill1"));
    autoFill->setCheckable(true);
    // Flips the setting itself: the item's mark is only set as the menu opens.
    connect(autoFill, &QAction::triggered, this, [this] { options_.autoFill = !options_.autoFill; });
    lookupMenu->insertAction(beforeHelp, editList);
    lookupMenu->insertAction(beforeHelp, autoFill);
    // The getter reads options_.autoFill live, so the mark follows the setting however it was last
    // changed.
    lookupMenu->setAutoFillState([this] { return options_.autoFill; });
    // Both menus pass the field they were opened on to requestFieldFont, which picks the
    // single-line or multi-line font setting from that field.
    for (editors::TEditMenu* menu : {editMenu, lookupMenu}) {
        connect(menu, &editors::TEditMenu::OnSetFont, this,
                [this](editors::TEditMenu* sender) { requestFieldFont(sender->popupControl()); });
        // The colour settings of the fields are not part of the program yet.
        connect(menu, &QMenu::aboutToShow, menu,
                [menu] { menu->item(editors::TEditMenu::ColorItem)->setEnabled(false); });
    }
    // Combo boxes are the lookup fields and get the lookup menu. Date editors are skipped because
    // they carry their own menu, wired below. Other line edits and memo fields get the plain edit
    // menu, and any other widget gets no shared menu.
    for (QWidget* field : recordPane_->fields()) {
        if (auto* combo = qobject_cast<QComboBox*>(field)) {
            // Right clicks on the text reach the combo box's menu.
            combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
            lookupMenu->attachTo(combo);
        } else if (qobject_cast<editors::TDateEdit*>(field) == nullptr
                   && (qobject_cast<QLineEdit*>(field) || recordPane_->isMemo(recordPane_->fieldOf(field)))) {
            editMenu->attachTo(field);
        }
    }
    // The index i is the editor's position in dateEditors(). dateFormatChosen and applyDateFormats
    // use the same position in dateFormats_, so the two lists must stay in the same order.
    const auto& dates = recordPane_->dateEditors();
    for (std::size_t i = 0; i < dates.size(); ++i) {
        editors::TDateEdit* date = dates[i];
        connect(date, &editors::TDateEdit::OnSetFont, this, [this, date] { requestFieldFont(date); });
        connect(date, &editors::TDateEdit::OnSetFormat, this,
                [this, i](int code) { dateFormatChosen(int(i), code); });
        // Only editors that have a menu get the hook. Their colour item is greyed each time the
        // menu is about to show, as in the shared edit menus.
        if (QMenu* menu = date->menu())
            connect(menu, &QMenu::aboutToShow, date, [date] {
                if (QAction* color = date->menuItem(editors::TDateEdit::ColorItem))
                    color->setEnabled(false);
            });
    }
    buildRecordMenus();
}

// ---------------------------------------------------------------- lookup lists

void TForm3::ReloadLookupLists() { recordPane_->reloadLookupLists(); }

// An empty query comes back when the field has no lookup editor or no lookup list. Otherwise the
// query holds the list's number and the editor's source.
TForm3::LookupQuery TForm3::lookupQuery(int field) const
{
    const editors::TLookup* lookup = recordPane_->lookupOf(field);
    const store::LookupList* list = store::lookupListOfField(field);
    if (!lookup || !list)
        return {};
    return {list->number, lookup->Source()};
}

// A field without a lookup editor gives an empty list, not an error.
QStringList TForm3::lookupEntries(int field) const
{
    const editors::TLookup* lookup = recordPane_->lookupOf(field);
    return lookup ? lookup->Items() : QStringList();
}

// Builds one choice per lookup field, in the pane's order. After the dialog closes, however it was
// closed, the lists are reloaded so the fields show whatever the dialog stored.
void TForm3::EditList1Click(QWidget* field, QWidget* owner)
{
    std::vector<editors::ListChoice> choices;
    int selected = 0;
    for (editors::TLookup* lookup : recordPane_->lookups()) {
        const int n = recordPane_->fieldOf(lookup);
        // Compared before the push, so selected equals the index this choice is about to get. If
        // no lookup matches, for example when field is null, selected stays 0 and the first list
        // is selected.
        if (lookup == field)
            selected = int(choices.size());
        choices.push_back({n, recordPane_->label(n)->text(), lookup->Source()});
    }
    // Without an owner, the dialog is parented to this window.
    editors::TListDlg dialog(database_->location(), std::move(choices), owner ? owner : this);
    dialog.selectList(selected);
    dialog.exec();
    ReloadLookupLists();
}

void TForm3::buildRecordMenus()
{
    // A record button's menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setProperty("HelpContext", pane::RecordMenuHelpTopic);
    // The three record commands act on menuRow_, the row that PopupMenu1Popup stored when the menu
    // was filled, not on the record in the pane.
    connect(namedItem(PopupMenu1, "Deleterecord1", QStringLiteral("&Delete Record")), &QAction::triggered, this,
            [this] { Deleterecord1Click(menuRow_); });
    connect(namedItem(PopupMenu1, "CopyRecord1", QStringLiteral("&Copy Record")), &QAction::triggered, this,
            [this] { CopyRecord1Click(menuRow_); });
    connect(namedItem(PopupMenu1, "PasteRecord1", QStringLiteral("&Paste Record")), &QAction::triggered, this,
            [this] { PasteRecord1Click(menuRow_); });
    PopupMenu1->addSeparator();
    // Both submenus stay empty here; PopupMenu1Popup clears and refills them for the row each
    // time.
    namedMenu(PopupMenu1, "QuickView1", QStringLiteral("&Quick View"));
    namedMenu(PopupMenu1, "ViewCopyBuffer1", QStringLiteral("&View Copy Buffer"));
    PopupMenu1->addSeparator();
    laterItem(PopupMenu1, "PrintRecord1", QStringLiteral("P&rint Record"));
    namedItem(PopupMenu1, "Go1", QStringLiteral("&Go To Web Page"));
    // The capture submenu's two items are enabled per row in PopupMenu1Popup; Into Current Record
    // also depends on the pane's state.
    QMenu* capture = namedMenu(PopupMenu1, "CaptureWebPage1", QStringLiteral("Capture &Web Page"));
    namedItem(capture, "IntoNewRecord1", QStringLiteral("Into New Record"));
    namedItem(capture, "IntoCurrentRecord1", QStringLiteral("Into Current Record"));
    PopupMenu1->addSeparator();
    // Font1Click edits the record-button font setting, not a field font.
    connect(namedItem(PopupMenu1, "Font1", QStringLiteral("&Font...")), &QAction::triggered, this,
            &TForm3::Font1Click);
    laterItem(PopupMenu1, "Color1", QStringLiteral("C&olor..."));
    PopupMenu1->addSeparator();
    connect(namedItem(PopupMenu1, "HelpRecordMenu1", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { platform::help().showTopic(pane::RecordMenuHelpTopic, this); });

    // The pane's menu.
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->setProperty("HelpContext", pane::PaneMenuHelpTopic);
    // Its commands are the record bar's: the items show the bar's keys.
    const auto paneItem = [this](const char* name, const QString& caption, void (TForm3::*handler)(),
                                 KeyCommand key = KeyCommand::None) {
        QAction* item = namedItem(PopupMenu3, name, caption);
        connect(item, &QAction::triggered, this, handler);
        if (key != KeyCommand::None)
            showKeyOf(*item, key);
    };
    paneItem("UndoChanges1", QStringLiteral("&Undo Changes"), &TForm3::B_RUndoClick, KeyCommand::UndoRecord);
    paneItem("CopyRecord2", QStringLiteral("&Copy Record"), &TForm3::B_RCopyClick, KeyCommand::CopyRecord);
    paneItem("PasteRecord2", QStringLiteral("&Paste Record"), &TForm3::B_RPasteClick, KeyCommand::PasteRecord);
    paneItem("DeleteRecord2", QStringLiteral("&Delete Record"), &TForm3::B_RDeleteClick, KeyCommand::DeleteRecord);
    // Items without a handler here still show their key, so the menu lists the same shortcuts as
    // the bar.
    showKeyOf(*laterItem(PopupMenu3, "PrintRecord2", QStringLiteral("P&rint Record")), KeyCommand::PrintRecord);
    showKeyOf(*namedItem(PopupMenu3, "GoToWebPage1", QStringLiteral("&Go To Web Page")), KeyCommand::GoToWebPage);
    showKeyOf(*namedItem(PopupMenu3, "CaptureWebPage2", QStringLiteral("Capture &Web Page")),
              KeyCommand::CaptureWebPage);
    PopupMenu3->addSeparator();
    namedMenu(PopupMenu3, "ViewCopyBuffer2", QStringLiteral("&View Copy Buffer"));
    paneItem("Synchronize1", QStringLiteral("S&ynchronize"), &TForm3::B_RSynchroClick, KeyCommand::Synchronize);
    PopupMenu3->addSeparator();
    // The replace submenu joins the template button's one in replaceMenus_. rebuildTemplateMenus
    // then fills both from the same names, and UpdateEnabledStates enables both together.
    replaceMenus_.push_back(namedMenu(PopupMenu3, "LoadRecordFromTemplate1", QStringLiteral("R&eplace Record With Template")));
    paneItem("SaveRecordToTemplate1", QStringLiteral("&Save Record To Template"), &TForm3::SaveToTemplate1Click);
    PopupMenu3->addSeparator();
    connect(namedItem(PopupMenu3, "HelpPaneMenu1", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { platform::help().showTopic(pane::PaneMenuHelpTopic, this); });
    // PopupMenu3Popup copies the bar's button states onto the items before each opening, however
    // the menu was opened.
    connect(PopupMenu3, &QMenu::aboutToShow, this, &TForm3::PopupMenu3Popup);
    // Right clicks on PgRight go through paneMenu(), which refreshes the items before the popup.
    PgRight->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PgRight, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { paneMenu()->popup(PgRight->mapToGlobal(pos)); });

    // The template button's menu.
    TemplateRMenu = new QMenu(this);
    TemplateRMenu->setObjectName(QStringLiteral("TemplateRMenu"));
    TemplateRMenu->setProperty("HelpContext", pane::TemplateMenuHelpTopic);
    replaceMenus_.push_back(namedMenu(TemplateRMenu, "LoadFromTemplate1", QStringLiteral("&Replace Record With Template")));
    connect(namedItem(TemplateRMenu, "SaveToTemplate1", QStringLiteral("&Save Record To Template")), &QAction::triggered,
            this, &TForm3::SaveToTemplate1Click);
    TemplateRMenu->addSeparator();
    connect(namedItem(TemplateRMenu, "HelpTemplateMenu1", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { platform::help().showTopic(pane::TemplateMenuHelpTopic, this); });
    // Both the panel and the template button open the template menu on a right click. A plain
    // click on the button opens the new-record template chooser instead.
    for (QWidget* target : {static_cast<QWidget*>(Panel10), static_cast<QWidget*>(TemplateBtn)}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this,
                [this, target](const QPoint& pos) { TemplateRMenu->popup(target->mapToGlobal(pos)); });
    }
    connect(TemplateBtn, &QPushButton::clicked, this, &TForm3::TemplateBtnClick);

    // The record bar.
    const auto bar = [this](const char* name, void (TForm3::*handler)()) {
        connect(Panel2->findChild<QPushButton*>(QLatin1String(name)), &QPushButton::clicked, this, handler);
    };
    bar("B_RSynchro", &TForm3::B_RSynchroClick);
    bar("B_RDelete", &TForm3::B_RDeleteClick);
    bar("B_RUndo", &TForm3::B_RUndoClick);
    bar("B_RCopy", &TForm3::B_RCopyClick);
    bar("B_RPaste", &TForm3::B_RPasteClick);
}

// ---------------------------------------------------------------- loading and saving

pane::PaneState TForm3::paneState() const
{
    // The status text and every command's enabled state derive from this one state, so they stay
    // in step. Without a book view, the new-record flag is false.
    return {bookView_ && bookView_->showsNewRecord(), databaseReadOnly(), inUse_, copyBufferFilled()};
}

void TForm3::showFieldsOf(dbase::Table& table)
{
    // There is no current record when the table is closed, at its end, or at record number 0; the
    // pane is then shown empty.
    if (!table.isOpen() || table.eof() || table.recNo() == 0) {
        recordPane_->clear();
        return;
    }
    recordPane_->show(store::readRecordValues(table, database_->fieldKinds(), this));
}

void TForm3::LoadRecord(bool newRecord)
{
    // Reset first, so a new record, a read-only database or a closed table never leaves the
    // previous record's flag behind.
    inUse_ = false;
    dbase::Table& table = database_->recordTable();
    if (newRecord) {
        recordPane_->clear();
    } else {
        if (!databaseReadOnly() && table.isOpen()) {
            try {
                // The pane turns read-only when the hold reports the record in use by another
                // user, or when the hold throws.
                inUse_ = store::holdRecord(table, false) == store::RecordAccess::ReadOnlyInUse;
            } catch (const dbase::Error&) {
                // The record cannot be held for editing: it is shown read-only.
                inUse_ = true;
            }
        }
        showFieldsOf(table);
    }
    // Both calls read inUse_ through paneState, so they must come after inUse_ is settled.
    UpdateStatus();
    UpdateEnabledStates();
    // Marked unsaved even when nothing was typed, so the next leave always goes through
    // SaveRecord, which drops an empty new record.
    RecordSaved = false;
}

bool TForm3::SaveRecord()
{
    // With no book view, a read-only database or a record held elsewhere, nothing can be written.
    // The record counts as saved so that leaving it always proceeds.
    if (!bookView_ || databaseReadOnly() || inUse_) {
        RecordSaved = true;
        return true;
    }
    // Unattended saves show no dialogs. Each partly typed date is restored, and the dropped text
    // is logged with the field's label and the record's values. An attended save instead stops at
    // the first invalid date.
    if (unattended_) {
        for (const TRecordPane::DroppedDate& dropped : recordPane_->restorePartialDates())
            platform::logError(pane::droppedDateLogText(recordPane_->label(dropped.field)->text(), dropped.text,
                                                        recordPane_->values(database_->fieldKinds())));
    } else if (!datesValid()) {
        RecordSaved = false;
        return false;
    }
    dbase::Table& table = database_->recordTable();
    bool result = true;
    if (recordPane_->isEmpty()) {
        // Nothing to store: an empty new record is dropped and blanking
        // every field of a stored record is not taken for a change.
        store::releaseRecord(table);
    } else {
        store::WriteOutcome outcome;
        try {
            // A row is appended only when the table is not already inserting, so a second try
            // after a failed write does not append another row.
            if (bookView_->showsNewRecord() && table.state() != dbase::EditState::Insert)
                table.append();
            const store::RecordValues values = recordPane_->values(database_->fieldKinds());
            // The writer lambda copies the values into the current row. The sort index is passed
            // so it can be kept in step with the write.
            outcome = store::writeRecord(
                table, store::RecordAccess::ReadWrite,
                [&values](dbase::Table& t) { store::writeRecordValues(t, values); }, &database_->sortIndex());
        } catch (const dbase::Error& error) {
            // Any table error counts as not written. diskFull tells whether it was a disk-full
            // error, so the message can add the database directory.
            outcome = {false, store::isDiskFull(error)};
        }
        // Unattended, a failed write is logged with the column header labels and the values; the
        // record is released and false is returned to the caller.
        if (!outcome.written && unattended_) {
            platform::logError(pane::unsavedRecordLogText(KavrelHeader1->layout().labels(),
                                                          recordPane_->values(database_->fieldKinds())));
            store::releaseRecord(table);
            result = false;
        } else if (!outcome.written) {
            const QString text = store::withDiskFullLine(
                QLatin1String(pane::CouldNotUpdateText), outcome.diskFull ? database_->location().databaseDir : QString());
            // Attended, the user is asked Yes/No. Yes releases the record and reports success so
            // the move goes on; No returns false and keeps the user on the record.
            result = platform::messages().show({platform::MessageKind::Warning, text, platform::MessageButtons::YesNo, 0},
                                               this)
                  == platform::MessageAnswer::Yes;
            if (result)
                store::releaseRecord(table);
        }
    }
    // RecordSaved is also true when the user chose to give up an unwritten record.
    RecordSaved = result;
    return result;
}

bool TForm3::datesValid()
{
    // A date typed only in part is refused as leaving the field refuses it,
    // rather than taken for some other day (its value would be today's).
    editors::TDateEdit* date = recordPane_->invalidDateEditor();
    // A null editor means every date field holds a full date or nothing.
    if (!date)
        return true;
    platform::messages().error(QLatin1String(pane::InvalidDateText), this);
    // The field's page is selected before focusing, so the editor is on the shown page when it
    // takes the focus.
    recordPane_->selectField(recordPane_->fieldOf(date));
    date->setFocus();
    return false;
}

// The page list moves away from the record: saved unless a command saved
// it already and nothing was typed since.
bool TForm3::leaveForMove()
{
    if (RecordSaved)
        return true;
    // After a successful save the record is released, so the page list can move to another record.
    if (!SaveRecord())
        return false;
    store::releaseRecord(database_->recordTable());
    return true;
}

bool TForm3::LeaveRecord()
{
    if (!bookView_ || RecordSaved)
        return true;
    const bool wasNew = bookView_->showsNewRecord();
    dbase::Table& table = database_->recordTable();
    // Zero when the record is not new; the count is compared only in that case.
    const std::uint64_t recordsBefore = wasNew && table.isOpen() ? table.recordCount() : 0;
    if (!SaveRecord())
        return false;
    // Set before the follow-up steps, so the early returns below leave the record counted as
    // saved.
    RecordSaved = true;
    // Only a new record that was written (not empty, not given up) exists.
    if (!wasNew || !table.isOpen() || table.recordCount() == recordsBefore)
        return true;
    // The new record exists now: the pane shows it as that record, so that
    // the command that follows works on it.
    if (!bookView_->ShowRecordNumber(table.recNo()))
        return true;
    // Saved again as the shown record. It is released only when that second save succeeds, and the
    // window is repainted either way.
    const bool result = SaveRecord();
    if (result)
        store::releaseRecord(table);
    RecordSaved = result;
    update();
    return result;
}

bool TForm3::LeaveRecordUnattended()
{
    // std::exchange sets the flag and keeps the old value, so the previous mode comes back
    // afterwards, even when the call was already unattended.
    const bool wasUnattended = std::exchange(unattended_, true);
    const bool result = LeaveRecord();
    unattended_ = wasUnattended;
    return result;
}

void TForm3::UpdateStatus() { RStatus->setText(pane::statusText(paneState())); }

void TForm3::UpdateEnabledStates()
{
    // Copy state drives B_RCopy, the NewRecord1 action and B_RCapture alike. Synchronize and Go
    // are enabled in every state.
    const pane::PaneCommands commands = pane::paneCommands(paneState());
    const auto button = [this](const char* name) { return Panel2->findChild<QPushButton*>(QLatin1String(name)); };
    button("B_RCopy")->setEnabled(commands.copy);
    action("NewRecord1")->setEnabled(commands.copy);
    // The fields are switched only when their state differs from the wanted one, so repeated calls
    // do not reset the pane's fields each time.
    if (recordPane_->fieldsEnabled() != commands.fields)
        recordPane_->setFieldsEnabled(commands.fields);
    button("B_RUndo")->setEnabled(commands.undo);
    button("B_RDelete")->setEnabled(commands.deleteRecord);
    button("B_RPaste")->setEnabled(commands.paste);
    button("B_RSynchro")->setEnabled(true);
    button("B_RCapture")->setEnabled(commands.copy);
    button("B_RGo")->setEnabled(true);
    for (QMenu* replace : replaceMenus_)
        replace->menuAction()->setEnabled(commands.loadTemplate);
}

// After a copy fills the buffer, only the paste button is refreshed. The pane menu's paste item
// picks it up at its next opening, since it mirrors the button.
void TForm3::updatePasteCommands()
{
    const pane::PaneCommands commands = pane::paneCommands(paneState());
    Panel2->findChild<QPushButton*>(QStringLiteral("B_RPaste"))->setEnabled(commands.paste);
}

// ---------------------------------------------------------------- new record and templates

void TForm3::B_NewClick()
{
    // Saved first, so that a refused save leaves the focus where the pane
    // put it (a date that is not a date).
    if (!bookView_ || !leaveForMove())
        return;
    // Position count is one past the last record, which the view shows as a new record. The check
    // below confirms it got there.
    bookView_->ShowRecordAt(bookView_->count());
    // No focus or template when the view did not reach a new record, or when the record is
    // read-only.
    if (!bookView_->showsNewRecord() || inUse_ || databaseReadOnly())
        return;
    recordPane_->selectField(0)->setFocus();
    // A name that is not in templateNames_ gives a negative index, and the new record stays blank.
    const int index = templateNames_.find(newRecordTemplate_);
    if (index < 0)
        return;
    store::RecordTemplates templates(*database_, templateNames_);
    // Templates get the date editors' today function to fill the date columns they set to today.
    templates.today = &editors::TDateEdit::todayDate;
    if (const std::optional<store::RecordValues> values = templates.load(index, this)) {
        recordPane_->show(*values);
    }
}

QMenu* TForm3::newRecordTemplateMenu()
{
    // The menu is reused by object name and cleared on each call, so it lists the current names.
    // Its heading is a disabled item, and the blank template comes first. Choosing a name only
    // sets newRecordTemplate_ and the button text; the template is applied on the next new record.
    auto* menu = findChild<QMenu*>(QStringLiteral("NewTemplateMenu"));
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("NewTemplateMenu"));
    }
    menu->clear();
    menu->addAction(QLatin1String(pane::TemplatesHeading))->setEnabled(false);
    QStringList names{QLatin1String(store::BlankTemplateName)};
    names << templateNames_.names();
    for (const QString& name : names)
        menu->addAction(mainwindow::literalCaption(name), this, [this, name] {
            newRecordTemplate_ = name;
            TemplateBtn->setText(mainwindow::literalCaption(name));
        });
    return menu;
}

void TForm3::TemplateBtnClick()
{
    // Opens at 10,10 inside the button, so the menu overlaps the button rather than its corner.
    newRecordTemplateMenu()->popup(TemplateBtn->mapToGlobal(QPoint(10, 10)));
}

// Both replace submenus get the blank template plus the stored names. This runs at every pane-menu
// opening and after the template form closes, so names stay current.
void TForm3::rebuildTemplateMenus()
{
    QStringList names{QLatin1String(store::BlankTemplateName)};
    names << templateNames_.names();
    for (QMenu* menu : replaceMenus_) {
        menu->clear();
        for (const QString& name : names)
            menu->addAction(mainwindow::literalCaption(name), this, [this, name] { replaceWithTemplate(name); });
    }
}

void TForm3::replaceWithTemplate(const QString& name)
{
    // Refused whenever the record cannot be edited, in the same cases where paste is refused.
    if (!bookView_ || inUse_ || databaseReadOnly())
        return;
    store::RecordTemplates templates(*database_, templateNames_);
    templates.today = &editors::TDateEdit::todayDate;
    // When replacementFor yields no values, the pane and RecordSaved are left as they were.
    if (const std::optional<store::RecordValues> values = templates.replacementFor(name, this)) {
        recordPane_->show(*values);
        RecordSaved = false;
    }
}

void TForm3::SaveToTemplate1Click()
{
    // Dates are checked first, because the template stores the pane's values as they are.
    if (!bookView_ || !datesValid())
        return;
    std::vector<store::TRecordTemplateForm::DateField> dateFields;
    const store::FieldKinds& kinds = database_->fieldKinds();
    // Each date field is listed with its column and label. The form lets the user tick columns,
    // which come back as checkedDateColumns and are passed to save.
    for (int n = 0; n < TRecordPane::FieldCount; ++n)
        if (kinds.isDate(store::FirstDataField + n))
            dateFields.push_back({store::FirstDataField + n, recordPane_->label(n)->text()});
    store::RecordTemplates templates(*database_, templateNames_);
    // The callbacks capture templates by reference. This holds because form.exec() runs and ends
    // within this scope.
    store::TRecordTemplateForm form(
        templateNames_, std::move(dateFields), [&templates](int index) { return templates.todayDateColumns(index); },
        [this, &templates](int index) { return templates.remove(index, this); }, this);
    if (form.exec() == QDialog::Accepted && form.templateIndex() >= 0)
        templates.save(form.templateIndex(), recordPane_->values(kinds), form.checkedDateColumns());
    // Names are saved and menus rebuilt even when the form was cancelled, because its remove
    // callback may already have removed templates.
    templateNames_.save();
    rebuildTemplateMenus();
}

// ---------------------------------------------------------------- undo, delete, copy, paste

void TForm3::B_RUndoClick()
{
    if (!bookView_)
        return;
    // A new record is cleared; a stored one is read back from the table. RecordSaved stays false,
    // so leaving still saves what is shown.
    if (bookView_->showsNewRecord())
        recordPane_->clear();
    else
        showFieldsOf(database_->recordTable());
    RecordSaved = false;
    bookView_->RefreshPage();
}

void TForm3::B_RDeleteClick()
{
    // A record another user holds is refused by the delete itself, which
    // says so.
    if (!bookView_ || recordPane_->isEmpty() || databaseReadOnly())
        return;
    // In ask mode, a refused dialog shows the not-deleted note and keeps the record. Other modes
    // delete at once.
    if (options_.recordDeleteMode == int(store::DeleteMode::AskUser) && !store::TDeleteDlg1::ask({}, this)) {
        platform::messages().information(QLatin1String(store::NotDeletedText), this);
        return;
    }
    deletePaneRecord();
}

void TForm3::deletePaneRecord()
{
    // A new record was never written, so deleting it only empties the pane.
    if (bookView_->showsNewRecord()) {
        recordPane_->clear();
        return;
    }
    dbase::Table& table = database_->recordTable();
    if (!table.isOpen() || table.eof() || table.recNo() == 0)
        return;
    store::TIndex& index = database_->sortIndex();
    try {
        // The table is put into edit state only from browse state, so a row already being edited
        // or inserted is not switched again.
        if (table.state() == dbase::EditState::Browse)
            table.edit();
        // The letter is read while the record still exists. moveLetter with no target then updates
        // the sort index for the removal.
        const store::Letter letter = index.letterOf(table);
        table.deleteRecord();
        index.moveLetter(letter, std::nullopt);
    } catch (const dbase::Error&) {
        store::releaseRecord(table);
        platform::messages().error(QLatin1String(store::InUseNotDeletedText), this);
        return;
    }
    store::releaseRecord(table);
    bookView_->showAfterDeleting();
}

void TForm3::B_RCopyClick()
{
    if (!bookView_ || databaseReadOnly() || !datesValid())
        return;
    // The copy works from the pane's current values, even unsaved ones. The paste button is
    // refreshed only when the buffer accepted them.
    if (copyBuffer_->copyFromValues(recordPane_->values(database_->fieldKinds()), this))
        updatePasteCommands();
}

void TForm3::B_RPasteClick()
{
    if (!bookView_ || !copyBufferFilled() || inUse_ || databaseReadOnly())
        return;
    // Pasted values are only shown in the pane; they are written when the record is left or saved.
    recordPane_->show(copyBuffer_->values(this));
    RecordSaved = false;
}

void TForm3::B_RSynchroClick()
{
    // A new record cannot be synchronized. Otherwise the record must save first; a refused save
    // stops the command.
    if (!bookView_ || bookView_->showsNewRecord() || !SaveRecord())
        return;
    dbase::Table& table = database_->recordTable();
    store::releaseRecord(table);
    // The hourglass object shows the busy cursor until it goes out of scope at the end of the
    // call.
    platform::HourglassCursor hourglass;
    bookView_->Synchronize(table.recNo());
}

// ---------------------------------------------------------------- the record buttons' menu

void TForm3::Deleterecord1Click(int row)
{
    // A negative row means the menu was not opened on a row, so there is nothing to act on.
    if (!bookView_ || databaseReadOnly() || row < 0)
        return;
    const std::optional<std::uint32_t> paneRecord =
        bookView_->showsNewRecord() ? std::nullopt : std::optional(database_->recordTable().recNo());
    // The list record is PageStart plus row: with PageStart 40 and row 3, record 43 is deleted.
    // paneRecord is empty for a new record, so it never matches a list row.
    const store::DeleteResult result = store::deleteListRecord(
        database_->listTable(), bookView_->PageStart() + std::uint64_t(row), paneRecord,
        store::DeleteMode(options_.recordDeleteMode), [this] { return store::TDeleteDlg1::ask({}, this); }, this,
        &database_->sortIndex());
    // When the row is the pane's record, the pane's own delete path handles it, so the pane is
    // cleared or moves on. After any other delete, the pane's position is found again.
    if (result == store::DeleteResult::ShownInPane) {
        B_RDeleteClick();
    } else if (result == store::DeleteResult::Deleted) {
        correctPositionAfterPaste();
    }
}

void TForm3::CopyRecord1Click(int row)
{
    if (!bookView_ || databaseReadOnly() || row < 0)
        return;
    if (copyBuffer_->copyFromList(bookView_->PageStart() + std::uint64_t(row), this))
        updatePasteCommands();
}

void TForm3::PasteRecord1Click(int row)
{
    if (!bookView_ || databaseReadOnly() || row < 0 || !copyBufferFilled())
        return;
    // The pane's record goes by the view's current record number here, and stays empty for a new
    // record, so no list row matches it.
    const std::optional<double> paneRecord =
        bookView_->showsNewRecord() ? std::nullopt : std::optional(bookView_->CurrentRecordNumber());
    switch (copyBuffer_->pasteIntoList(bookView_->PageStart() + std::uint64_t(row), paneRecord)) {
    // When the target row is the pane's record, the values go into the pane unless that record is
    // held elsewhere.
    case store::CopyBuffer::PasteResult::ShownInPane:
        if (inUse_)
            platform::messages().error(QLatin1String(InUseNotPastedText), this);
        else
            B_RPasteClick();
        break;
    case store::CopyBuffer::PasteResult::Pasted: correctPositionAfterPaste(); break;
    case store::CopyBuffer::PasteResult::InUse:
        platform::messages().error(QLatin1String(InUseNotPastedText), this);
        break;
    case store::CopyBuffer::PasteResult::NothingCopied:
    case store::CopyBuffer::PasteResult::Failed: break;
    }
}

// The list changed around the pane's record: its position is found again.
void TForm3::correctPositionAfterPaste()
{
    // Empty for a new record. Otherwise it is the table's record number, and the view moves to
    // where that record now sits in the changed list.
    const std::optional<std::uint32_t> paneRecord =
        bookView_->showsNewRecord() ? std::nullopt : std::optional(database_->recordTable().recNo());
    bookView_->relocateShownRecord(paneRecord);
}

QMenu* TForm3::recordMenu(int row)
{
    // The menu is filled for the row before it is returned, so a caller can pop it up at once.
    PopupMenu1Popup(row);
    return PopupMenu1;
}

QMenu* TForm3::paneMenu()
{
    PopupMenu3Popup();
    return PopupMenu3;
}

void TForm3::fillFieldMenu(QMenu* menu, const store::RecordValues& values)
{
    // Dates in the captions use the current per-field formats and the date separator.
    addFieldItems(menu, pane::fieldCaptions(values, dateFormats_, DateSeparator));
}

void TForm3::PopupMenu1Popup(int row)
{
    // Stored for the three record commands, which run after this call returns.
    menuRow_ = row;
    const bool writable = bookView_ && !databaseReadOnly();
    PopupMenu1->findChild<QAction*>(QStringLiteral("Deleterecord1"))->setEnabled(writable);
    PopupMenu1->findChild<QAction*>(QStringLiteral("CopyRecord1"))->setEnabled(writable);
    PopupMenu1->findChild<QAction*>(QStringLiteral("PasteRecord1"))->setEnabled(writable && copyBufferFilled());
    PopupMenu1->findChild<QAction*>(QStringLiteral("IntoNewRecord1"))->setEnabled(writable);
    PopupMenu1->findChild<QAction*>(QStringLiteral("IntoCurrentRecord1"))
        ->setEnabled(writable && pane::paneCommands(paneState()).intoCurrentRecord);
    auto* quickView = PopupMenu1->findChild<QMenu*>(QStringLiteral("QuickView1"));
    auto* viewBuffer = PopupMenu1->findChild<QMenu*>(QStringLiteral("ViewCopyBuffer1"));
    // Both submenus are emptied and disabled first, so nothing stale from an earlier row remains
    // when there is no view or no row.
    quickView->clear();
    viewBuffer->clear();
    quickView->menuAction()->setEnabled(false);
    viewBuffer->menuAction()->setEnabled(false);
    if (!bookView_)
        return;
    // goToRow moves the list table onto the row, and fields are then read column by column from
    // the first data column.
    if (row >= 0 && bookView_->goToRow(row)) {
        dbase::Table& list = database_->listTable();
        store::RecordValues values;
        const store::FieldKinds& kinds = database_->fieldKinds();
        for (int column = store::FirstDataField; column < list.fieldCount(); ++column) {
            store::FieldValue& value = values.fields.emplace_back();
            value.kind = kinds.kind(column);
            try {
                switch (value.kind) {
                case store::FieldKind::Date: value.date = list.asDate(column); break;
                case store::FieldKind::Memo: value.lines = list.memoLines(column); break;
                case store::FieldKind::Picture: value.picture = list.blob(column); break;
                case store::FieldKind::Text:
                case store::FieldKind::Other: value.text = list.asString(column); break;
                }
            } catch (const dbase::Error&) {
                // A field that fails to read is dropped and the loop stops. The quick view then
                // shows the fields read so far, and the message names the record by its address.
                values.fields.pop_back();
                platform::messages().error(QStringLiteral("Corrupt Memo Field!!! You should delete record: \r")
                                               + QString::fromStdString(list.asString(AddressColumn)),
                                           this);
                break;
            }
        }
        fillFieldMenu(quickView, values);
        quickView->menuAction()->setEnabled(true);
    }
    // The copy buffer's contents are shown only when the database is writable and the buffer holds
    // a record.
    if (writable && copyBufferFilled()) {
        addFieldItems(viewBuffer, copyBuffer_->viewCaptions(dateFormats_, DateSeparator, this));
        viewBuffer->menuAction()->setEnabled(true);
    }
}

void TForm3::PopupMenu3Popup()
{
    // Each item mirrors its bar button, so UpdateEnabledStates must have run for the buttons to
    // hold the current state.
    const auto button = [this](const char* name) {
        return Panel2->findChild<QPushButton*>(QLatin1String(name))->isEnabled();
    };
    const auto item = [this](const char* name) { return PopupMenu3->findChild<QAction*>(QLatin1String(name)); };
    item("UndoChanges1")->setEnabled(button("B_RUndo"));
    item("PasteRecord2")->setEnabled(button("B_RPaste"));
    item("CopyRecord2")->setEnabled(button("B_RCopy"));
    item("DeleteRecord2")->setEnabled(button("B_RDelete"));
    item("Synchronize1")->setEnabled(button("B_RSynchro"));
    item("GoToWebPage1")->setEnabled(button("B_RGo"));
    item("CaptureWebPage2")->setEnabled(button("B_RCapture"));
    item("SaveRecordToTemplate1")->setEnabled(bookView_ != nullptr);
    auto* viewBuffer = PopupMenu3->findChild<QMenu*>(QStringLiteral("ViewCopyBuffer2"));
    viewBuffer->clear();
    // The buffer view is enabled exactly when paste is, and is filled only when there is a book
    // view.
    viewBuffer->menuAction()->setEnabled(button("B_RPaste"));
    if (bookView_ && button("B_RPaste"))
        addFieldItems(viewBuffer, copyBuffer_->viewCaptions(dateFormats_, DateSeparator, this));
    rebuildTemplateMenus();
}

// ---------------------------------------------------------------- fonts and date formats

void TForm3::Font1Click()
{
    shell::FontSetting& setting = options_.fonts[RecordButtonFont];
    // A cancelled dialog yields no font and leaves the setting alone; a chosen one is stored and
    // applied to the window.
    if (const std::optional<QFont> font = platform::dialogs().font(fontOf(setting), this)) {
        setting = fontSettingOf(*font);
        ApplyFonts();
    }
}

void TForm3::requestFieldFont(QWidget* field)
{
    // A widget that is not one of the pane's fields gives a negative index and is ignored.
    const int n = recordPane_->fieldOf(field);
    if (n < 0)
        return;
    // Memo fields share the multi-line font; all other fields share the single-line font.
    shell::FontSetting& setting = options_.fonts[recordPane_->isMemo(n) ? MultiLineFont : SingleLineFont];
    if (const std::optional<QFont> font = platform::dialogs().font(fontOf(setting), this)) {
        setting = fontSettingOf(*font);
        ApplyFonts();
    }
}

void TForm3::loadDateFormats()
{
    int dateFields = 0;
    const store::FieldKinds& kinds = database_->fieldKinds();
    // One format per date column among the record's columns. Without a home directory, each gets
    // MonthDayYear; otherwise the file is read with that count.
    for (int column = store::FirstDataField; column < store::RecordColumnCount; ++column)
        dateFields += kinds.isDate(column) ? 1 : 0;
    if (setup_.homeDir.isEmpty())
        dateFormats_.assign(std::size_t(dateFields), shell::DateFormat::MonthDayYear);
    else
        dateFormats_ = shell::readDateFormats(
            setup_.homeDir + QLatin1Char('/') + QLatin1String(shell::dateFormatsFileName), dateFields);
}

void TForm3::applyDateFormats()
{
    const auto& editors = recordPane_->dateEditors();
    // Stops at the shorter of the two lists, so a count mismatch leaves the extra editors
    // unchanged.
    for (std::size_t i = 0; i < editors.size() && i < dateFormats_.size(); ++i)
        editors[i]->setDateFormat(pane::datePatternOf(dateFormats_[i]));
}

void TForm3::applyTextLimits()
{
    const dbase::Table& list = database_->listTable();
    std::vector<int> limits;
    // One limit per field. Character columns get their stored length; any other type, a closed
    // table, or a column past the table's end gets 0.
    for (int n = 0; n < TRecordPane::FieldCount; ++n) {
        const int column = store::FirstDataField + n;
        const bool text = list.isOpen() && column < list.fieldCount()
                       && list.field(column).type == dbase::FieldType::Character;
        limits.push_back(text ? int(list.field(column).length) : 0);
    }
    recordPane_->setByteLimits(limits);
}

void TForm3::dateFormatChosen(int dateIndex, int code)
{
    // An out-of-range date index, or a code outside 0 to 3, is ignored. The format and the saved
    // file stay as they were.
    if (dateIndex < 0 || std::size_t(dateIndex) >= dateFormats_.size() || code < 0 || code > 3)
        return;
    dateFormats_[std::size_t(dateIndex)] = shell::DateFormat(code);
    // The labels are saved with the formats, using the same fallback to default labels as when the
    // pane was built.
    if (!setup_.homeDir.isEmpty())
        shell::saveLabelsAndDateFormats(setup_.homeDir,
                                        setup_.fieldLabels.isEmpty() ? defaultFieldLabels() : setup_.fieldLabels,
                                        dateFormats_, this);
    // The book view gets the new list so its display of dates follows the change.
    if (bookView_)
        bookView_->setDateFormats(dateFormats_);
}

// ---------------------------------------------------------------- Tab across the pages

bool TForm3::handlePaneTab(const QKeyEvent& key)
{
    // Ctrl+Tab is left to other handlers. Only Tab and Backtab are taken here.
    if ((key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab) || (key.modifiers() & Qt::ControlModifier))
        return false;
    const int field = recordPane_->fieldOf(QApplication::focusWidget());
    // Tab outside the pane's fields gets normal handling.
    if (field < 0)
        return false;
    // Backtab or Shift+Tab moves backward. Returning true marks the key as handled, so the focus
    // move here is the only one.
    const bool backward = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
    recordPane_->focusNextField(field, backward);
    return true;
}
