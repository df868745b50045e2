// The main window's browser commands: capturing the browser's page into the
// record pane or a stored record, sending a record's address, the quick
// access button and its sites. The work is the browser link's; the window
// connects its buttons, menus and keys to it.
#include "mainwindow/main_window.h"
#include "mainwindow/book_view.h"
#include "mainwindow/record_pane.h"

#include <browser/browser.h>
#include <browser/home_page.h>
#include <browser/quick_access_sites.h>
#include <dbase/table.h>
#include <editors/button_edit.h>
#include <editors/date_edit.h>
#include <editors/field_text.h>
#include <editors/text_lines.h>
#include <store/record_templates.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

using browser::TBrowser;

namespace {

// TitleField and AddressField index the record pane's fields; offset by store::FirstDataField,
// they also index the list table's columns. captureIntoField maps them to the browser's TitleSlot
// and AddressSlot.
constexpr int TitleField = 0;
constexpr int AddressField = 1;

} // namespace

// This wires the browser commands to the window and must run after the record pane, Panel2,
// PopupMenu1, PopupMenu3 and SponsorBtn exist, because it looks each of them up or connects to it
// here. SponsorBtn is created disabled in buildLeftPage and is enabled only at the end of this
// method.
void TForm3::buildBrowserCommands()
{
    quickAccess_ = new browser::QuickAccessSites(setup_.homeDir, this);
    TBrowser::setHomeDirectory(setup_.homeDir);

    // Each pair joins a pane field index to its capture handler. qobject_cast gives null for a
    // field that is not a TClickEdit, so such a field gets no connection instead of a failed
    // connect.
    for (const auto& [field, handler] : {std::pair{TitleField, &TForm3::R0BtnClick}, std::pair{AddressField, &TForm3::R1BtnClick}})
        if (auto* edit = qobject_cast<editors::TClickEdit*>(recordPane_->field(field)))
            connect(edit, &editors::TClickEdit::BtnClick, this, handler);
    // findChild searches by object name. These names must match the ones given in buildRightPage's
    // record button table, or the lookup returns null.
    const auto button = [this](const char* name) { return Panel2->findChild<QPushButton*>(QLatin1String(name)); };
    connect(button("B_RCapture"), &QPushButton::clicked, this, &TForm3::B_RCaptureClick);
    connect(button("B_RGo"), &QPushButton::clicked, this, &TForm3::B_RGoClick);
    const auto item = [](QMenu* menu, const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
    connect(item(PopupMenu3, "GoToWebPage1"), &QAction::triggered, this, &TForm3::B_RGoClick);
    connect(item(PopupMenu3, "CaptureWebPage2"), &QAction::triggered, this, &TForm3::B_RCaptureClick);
    // menuRow_ is read when the item fires, not when the connection is made. The row these
    // commands act on is whatever menuRow_ holds at that moment.
    connect(item(PopupMenu1, "Go1"), &QAction::triggered, this, [this] { Go1Click(menuRow_); });
    connect(item(PopupMenu1, "IntoNewRecord1"), &QAction::triggered, this, &TForm3::IntoNewRecord1Click);
    connect(item(PopupMenu1, "IntoCurrentRecord1"), &QAction::triggered, this,
            [this] { IntoCurrentRecord1Click(menuRow_); });

    // The callback reads the pane's title and address each time the quick access menu asks for
    // them. The menu therefore sees the pane's current text rather than the text at build time.
    PopupMenu5 = quickAccess_->buildButtonMenu(this, [this] {
        return std::pair{editors::fieldText(recordPane_->field(TitleField)),
                         editors::fieldText(recordPane_->field(AddressField))};
    });
    SponsorBtn->setEnabled(true);
    // With CustomContextMenu, a right click emits customContextMenuRequested instead of showing a
    // default menu. The position is in button coordinates, so it is mapped to global coordinates
    // before PopupMenu5 opens there.
    SponsorBtn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SponsorBtn, &QPushButton::clicked, this, &TForm3::SponsorBtnClick);
    connect(SponsorBtn, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu5->popup(SponsorBtn->mapToGlobal(pos)); });
}

// Captured texts are cut to the open table's Title and Address columns.
void TForm3::setUpBrowser(TBrowser& browser) const
{
    const dbase::Table& list = database_->listTable();
    // Limits are set only when the list table is open and has a column at FirstDataField +
    // AddressField. The address column is the higher of the two indexes, so this one check covers
    // both columns. Otherwise the browser is left without column limits.
    if (!list.isOpen() || list.fieldCount() <= store::FirstDataField + AddressField)
        return;
    // The field lengths are cast to int for setColumnLimits. The title limit comes first and the
    // address limit second, matching the order of the indexes.
    browser.setColumnLimits(int(list.field(store::FirstDataField + TitleField).length),
                            int(list.field(store::FirstDataField + AddressField).length));
}

// ---------------------------------------------------------------- the record pane

void TForm3::captureIntoField(int field)
{
    // A browser is made for the capture, given the column limits, and captures the page. Only when
    // it found a page is the title or address slot written into the given pane field. When nothing
    // is found, the field keeps its text.
    TBrowser browser(TBrowser::RecordPanePositions, this);
    setUpBrowser(browser);
    browser.CapturePage();
    if (browser.found())
        editors::setFieldText(recordPane_->field(field),
                              browser.slot(field == TitleField ? TBrowser::TitleSlot : TBrowser::AddressSlot));
}

void TForm3::R0BtnClick() { captureIntoField(TitleField); }

void TForm3::R1BtnClick() { captureIntoField(AddressField); }

void TForm3::B_RGoClick()
{
    // The pane's fields are passed to SendAddress, so the address sent is the one in the pane,
    // including edits not yet saved.
    TBrowser browser(TBrowser::RecordPanePositions, this);
    browser.SendAddress(&recordPane_->fields());
}

void TForm3::B_RCaptureClick()
{
    QPushButton* capture = Panel2->findChild<QPushButton*>(QStringLiteral("B_RCapture"));
    // The capture button's enabled state is checked here because this handler is also reachable
    // from PopupMenu3 and a key. A disabled button, a missing book view, or a browser already busy
    // all stop it before anything is saved.
    if (!bookView_ || !capture->isEnabled() || TBrowser::busy())
        return;
    // Saved first, then a new record as New starts it.
    B_NewClick();
    // B_NewClick may not have produced a new record, for example when saving failed. That is
    // checked before capturing, so captured text never lands in a record that is already stored.
    if (!bookView_->showsNewRecord() || inUse_ || databaseReadOnly())
        return;
    TBrowser browser(TBrowser::RecordPanePositions, this);
    setUpBrowser(browser);
    // The capture goes into the pane's fields, which now hold the new, unsaved record.
    browser.CapturePage(&recordPane_->fields());
}

// ---------------------------------------------------------------- the record buttons' menu

void TForm3::Go1Click(int row)
{
    // goToRow moves the list table onto the clicked row. A negative row or a failed move returns
    // without focusing the list again.
    if (!bookView_ || row < 0 || !bookView_->goToRow(row))
        return;
    // The address is read from the list table's address column, not from the pane. Then it is
    // decoded and trimmed, so an address of only spaces counts as empty.
    const QString address =
        editors::decodeText(QByteArray::fromStdString(database_->listTable().asString(store::FirstDataField + AddressField)))
            .trimmed();
    // A blank address sends nothing, but focus still returns to the selected row below.
    if (!address.isEmpty()) {
        TBrowser browser(TBrowser::RecordPanePositions, this);
        browser.setSlot(TBrowser::AddressSlot, address);
        browser.SendAddress();
    }
    bookView_->focusSelectedRow();
}

void TForm3::IntoNewRecord1Click()
{
    // leaveForMove must succeed before capturing into a new record. If the pane's record cannot be
    // left, nothing is captured.
    if (!bookView_ || databaseReadOnly() || TBrowser::busy() || !leaveForMove())
        return;
    TBrowser browser(TBrowser::RecordPanePositions, this);
    setUpBrowser(browser);
    // The database pointer is taken now so the callback can compare it with database_ when it
    // runs.
    const store::Database* database = database_.get();
    browser.CaptureIntoRecord([this, database]() -> std::optional<TBrowser::RecordTarget> {
        // The target is dropped when database_ has been replaced since the capture began, for
        // example by Maintenance, or when the book view is gone. Captured text then cannot be
        // written into a different database.
        if (database_.get() != database || !bookView_)
            return std::nullopt;
        TBrowser::RecordTarget target;
        target.table = &database_->listTable();
        // The template lookup is put off until the browser asks for it. When newRecordTemplate_ is
        // not among templateNames_, find gives a negative index and the record gets no template
        // values.
        target.templateValues = [this]() -> std::optional<store::RecordValues> {
            const int index = templateNames_.find(newRecordTemplate_);
            if (index < 0)
                return std::nullopt;
            store::RecordTemplates templates(*database_, templateNames_);
            // The templates take TDateEdit's today function, so date fields in a template are
            // filled with the current day when loaded.
            templates.today = &editors::TDateEdit::todayDate;
            return templates.load(index, this);
        };
        target.today = editors::TDateEdit::today();
        target.sortIndex = &database_->sortIndex();
        // After the record is written, showCapturedRecord is given the new record number to bring
        // it into view.
        target.showRecord = [this](std::uint32_t recno) { showCapturedRecord(recno); };
        return target;
    });
}

void TForm3::IntoCurrentRecord1Click(int row)
{
    // goToRow, the last check, moves the list table onto the row. The record number is read only
    // after that move succeeds.
    if (!bookView_ || databaseReadOnly() || inUse_ || row < 0 || TBrowser::busy() || !bookView_->goToRow(row))
        return;
    dbase::Table& list = database_->listTable();
    const std::uint32_t recno = list.recNo();
    TBrowser browser(TBrowser::RecordPanePositions, this);
    setUpBrowser(browser);
    // When the pane already shows this stored record, the capture goes into the pane's fields
    // instead of the table. The record is then not written beneath the pane's own, possibly
    // edited, copy of it.
    if (!bookView_->showsNewRecord() && recno == database_->recordTable().recNo()) {
        browser.CapturePage(&recordPane_->fields());
        return;
    }
    const store::Database* database = database_.get();
    browser.CaptureIntoRecord([this, database, recno]() -> std::optional<TBrowser::RecordTarget> {
        if (database_.get() != database || !bookView_)
            return std::nullopt;
        TBrowser::RecordTarget target;
        target.table = &database_->listTable();
        // Setting recno names an existing record as the target. IntoNewRecord1Click leaves it
        // unset.
        target.recno = recno;
        target.today = editors::TDateEdit::today();
        target.sortIndex = &database_->sortIndex();
        // The record number passed in is ignored. The pane keeps its own record, or none when it
        // shows a new one, and the book view is relocated around it.
        target.showRecord = [this](std::uint32_t) {
            bookView_->relocateShownRecord(bookView_->showsNewRecord()
                                               ? std::nullopt
                                               : std::optional(database_->recordTable().recNo()));
        };
        return target;
    });
}

// The captured record in the pane, with the page list on its page and its
// letter; where the list does not hold it (a filter leaves it out) the pane
// stays as it was.
void TForm3::showCapturedRecord(std::uint32_t recno)
{
    dbase::Table& record = database_->recordTable();
    // The pane's current record is remembered unless the pane shows a new record or the record
    // table is closed. In those two cases there is nothing to return to.
    const std::optional<std::uint32_t> before =
        bookView_->showsNewRecord() || !record.isOpen() ? std::nullopt : std::optional(record.recNo());
    if (record.isOpen())
        record.gotoRecNo(recno);
    // ShowRecordNumber fails when the list does not hold the record. Then the record table goes
    // back to the remembered record, and the book view relocates with it, or with none.
    if (bookView_->ShowRecordNumber(recno)) {
        bookView_->Synchronize(recno);
        return;
    }
    if (before)
        record.gotoRecNo(*before);
    bookView_->relocateShownRecord(before);
}

// ---------------------------------------------------------------- the quick access button

void TForm3::SponsorBtnClick()
{
    const QString programDir = setup_.location.programDir;
    // The home page is installed in the program directory before its address is built and sent.
    // The browser is then given a page that exists.
    browser::installHomePage(programDir);
    TBrowser browser(TBrowser::RecordPanePositions, this);
    browser.setSlot(TBrowser::AddressSlot, browser::HomePageAddress(programDir));
    browser.SendAddress();
    // Focus goes back to the list's selected row only when a book view exists.
    if (bookView_)
        bookView_->focusSelectedRow();
}
