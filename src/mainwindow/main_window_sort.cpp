// The list's order and the filter from the main window: a click on a
// column's caption, the sort button with its menus, the sort dialog, the
// filter dialog and quick filters from templates. The rules live in the
// sort rules and the filter module; this file connects them to the view.

#include "main_window.h"

#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"
#include "mainwindow/column_sort.h"
#include "mainwindow/main_window_design.h"
#include "mainwindow/record_buttons.h"
#include "mainwindow/sort_button.h"
#include "mainwindow/sort_dialog.h"

#include <filter/apply_filter.h>
#include <filter/filter_dialog.h>
#include <filter/filter_store.h>

namespace {

// The sort button's font: the smallest size of DejaVu Sans that still
// reads well.
constexpr int SortButtonFontPixels = 8;

} // namespace

// The button stays disabled until UpdateSortButton finds a book view. Its two sort menus and its
// sort-by choice all lead to sortChosen.
void TForm3::buildSortButton()
{
    SortButton1 = new mainwindow::TSortButton(Panel1);
    SortButton1->setObjectName(QStringLiteral("SortButton1"));
    SortButton1->setProperty("HelpContext", mainwindow::design::SortButtonHelpTopic);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(SortButtonFontPixels);
    SortButton1->setFont(font);
    SortButton1->setHint1(QStringLiteral("[Primary Sort Field]: Left Click - Sort Options; Right Click - Menu"));
    SortButton1->setHint2(QStringLiteral("[Secondary Sort Field]: Left Click - Sort Options; Right Click - Menu"));
    SortButton1->setHint3(QStringLiteral("Left Click - Set Filter;  Right Click - Menu"));
    SortButton1->setTemplates(setup_.filterTemplates);
    SortButton1->setEnabled(false);
    using mainwindow::TSortButton;
    connect(SortButton1, &TSortButton::OnClick, this, &TForm3::SortButton1Click);
    connect(SortButton1, &TSortButton::OnFilterClick, this, &TForm3::B_FilterClick);
    connect(SortButton1, &TSortButton::OnSortByClick, this, &TForm3::sortChosen);
    connect(SortButton1, &TSortButton::OnSort1MenuClick, this, &TForm3::sortChosen);
    connect(SortButton1, &TSortButton::OnSort2MenuClick, this, &TForm3::sortChosen);
    connect(SortButton1, &TSortButton::OnFilterMenuClick, this, &TForm3::SortButton1FilterMenuClick);
    connect(SortButton1, &TSortButton::OnQuickFilter, this, &TForm3::SortButton1QuickFilter);
}

// field counts from the first data column, so FirstDataField is added to get a list column.
// bothText is true only when both the main and the secondary sort field are text.
void TForm3::KavrelHeader1ColumnClick(int field)
{
    if (!bookView_)
        return;
    const store::SortOrder& current = database_->sortIndex().sort();
    const store::FieldKinds& kinds = database_->fieldKinds();
    const bool bothText = kinds.isText(current.mainField) && kinds.isText(current.secondaryField);
    sortChosen(mainwindow::sortForColumnClick(current, store::FirstDataField + field, bothText));
}

// Focus goes back to the page list even when the new order is refused.
void TForm3::sortChosen(const store::SortOrder& sort)
{
    if (!bookView_ || !LeaveRecord())
        return;
    applySort(sort);
    focusPageList();
}

// Returns true when nothing changes (no book, or the same order) and when the order is applied,
// and false only when it is refused. The record table is closed before changeSort and reopened
// after it, whatever the outcome.
bool TForm3::applySort(const store::SortOrder& sort)
{
    store::TIndex& index = database_->sortIndex();
    if (!bookView_ || sort == index.sort())
        return true;
    bookView_->setPageDisplayEnabled(false);
    database_->recordTable().close();
    // A new order drops the filter; a refused one brings back the order,
    // the filter and its tag together (the user was told).
    const store::TIndex::SortChange change = index.changeSort(sort);
    ReopenRecordTable();
    UpdateSortButton();
    if (change == store::TIndex::SortChange::Applied)
        emit sortApplied();
    return change != store::TIndex::SortChange::Refused;
}

// Returns what setFilterState reports, or false when there is no book. The record table is closed
// around the change and then reopened.
bool TForm3::applyFilterState(int state)
{
    if (!bookView_)
        return false;
    bookView_->setPageDisplayEnabled(false);
    database_->recordTable().close();
    const bool applied = database_->sortIndex().setFilterState(store::FilterState(state));
    ReopenRecordTable();
    UpdateSortButton();
    return applied;
}

// Marks records with the filter. Only a completed pass gives state 1; otherwise state 0 is
// applied.
void TForm3::applyFilter()
{
    if (!bookView_)
        return;
    bookView_->setPageDisplayEnabled(false);
    database_->recordTable().close();
    const filter::MarkResult result = filter::applyFilter(*database_, *filter_, this);
    // Half-done marks are never shown as a filter.
    applyFilterState(result.completed() ? 1 : 0);
}

// sortFields decides which columns the dialog offers. The order changes only if the dialog is
// accepted.
void TForm3::SortButton1Click()
{
    if (!bookView_ || !LeaveRecord())
        return;
    mainwindow::TSortDlg dialog(sortFields(), database_->sortIndex().sort(), this);
    if (dialog.exec() == QDialog::Accepted)
        applySort(dialog.sort());
    focusPageList();
}

// Applying the dialog runs the filter again. Otherwise a scope of 0 or more that differs from the
// state in force is applied; for example, state 1 with scope 0 applies 0, while scope -1 changes
// nothing.
void TForm3::B_FilterClick()
{
    if (!bookView_ || !LeaveRecord())
        return;
    const int state = int(database_->sortIndex().filterState());
    filter::TFilterDlg dialog(*filter_, KavrelHeader1->layout().labels(), state, setup_.filterTemplates, this);
    // The provider gets a list column and turns it back into a field index before looking up
    // entries.
    dialog.setChoicesProvider([this](int column) { return lookupEntries(column - store::FirstDataField); });
    connect(&dialog, &filter::TFilterDlg::dateOrderChanged, this, &TForm3::filterDateOrderChosen);
    dialog.exec();
    if (dialog.applied())
        applyFilter();
    else if (dialog.scope() >= 0 && dialog.scope() != state)
        applyFilterState(dialog.scope());
    focusPageList();
}

void TForm3::SortButton1FilterMenuClick(int state)
{
    // The button shows the state in force: a refused save takes it back.
    if (!bookView_ || !LeaveRecord()) {
        UpdateSortButton();
        return;
    }
    applyFilterState(state);
    focusPageList();
}

// Without filter templates nothing happens. The filter runs only if the template loads into
// filter_.
void TForm3::SortButton1QuickFilter(const QString& fileName)
{
    if (!bookView_ || !setup_.filterTemplates || !LeaveRecord())
        return;
    if (filter::loadFilterTemplate(*setup_.filterTemplates, fileName, *filter_, this))
        applyFilter();
    focusPageList();
}

// Focus goes to the selected page button or else to the first record button; with neither, focus
// stays where it is.
void TForm3::focusPageList()
{
    if (mainwindow::TColorButton* selected = mainwindow::selectedButtonOf(PageList))
        selected->setFocus();
    else if (bookView_ && !bookView_->recordButtons().empty())
        bookView_->recordButtons().front()->setFocus();
}

void TForm3::filterDateOrderChosen(int order) { options_.filterDateOrder = order; }

void TForm3::popupSortMenu(int part)
{
    // Each part is a third of the button's width, measured from the window frame's left edge and
    // shifted 50 px; for a width of 90, part 2 opens at left + 60 + 50.
    const int x = frameGeometry().left() + SortButton1->width() / 3 * part + 50;
    const int y = SortButton1->mapToGlobal(QPoint(0, 0)).y() + 10;
    SortButton1->popupMenu(part, QPoint(x, y));
}

// Gives one entry per caption. A column is offered only if it lies within the list's field count
// and is neither a memo nor a picture, so with the list closed nothing is offered.
mainwindow::sort_rules::SortFields TForm3::sortFields() const
{
    mainwindow::sort_rules::SortFields fields;
    fields.labels = KavrelHeader1->layout().labels();
    const store::FieldKinds& kinds = database_->fieldKinds();
    const int columns = database_->listTable().isOpen() ? database_->listTable().fieldCount() : 0;
    for (int label = 0; label < fields.labels.size(); ++label) {
        const int column = store::FirstDataField + label;
        fields.offered.push_back(column < columns && !kinds.isMemo(column) && !kinds.isPicture(column));
        fields.text.push_back(kinds.isText(column));
    }
    return fields;
}

void TForm3::UpdateSortButton()
{
    const store::TIndex& index = database_->sortIndex();
    const store::SortOrder& sort = index.sort();
    const QStringList& labels = KavrelHeader1->layout().labels();
    const auto labelOf = [&labels](int column) {
        const int label = column - store::FirstDataField;
        return label >= 0 && label < labels.size() ? labels.at(label) : QString();
    };
    // A column outside the captions gives an empty label.
    SortButton1->setCaptions(sort.isEntryOrder() ? QStringLiteral("Entry Order") : labelOf(sort.mainField),
                             sort.hasSecondary() ? labelOf(sort.secondaryField) : QStringLiteral("NONE"),
                             sort.mainDescending != 0, sort.secondaryDescending != 0);
    SortButton1->setSort(sort);
    SortButton1->setFields(sortFields());
    SortButton1->setFilterState(int(index.filterState()));
    SortButton1->setEnabled(bookView_ != nullptr);
}

// bookView_ must be set, because it is used without a check. Order matters: the table opens first,
// then the shown record is forgotten before the view reorders and shows position 0.
void TForm3::ReopenRecordTable()
{
    database_->openRecordTable();
    // The pane's record was saved by whoever changed the list.
    bookView_->forgetShownRecord();
    bookView_->orderChanged();
    bookView_->ShowRecordAt(0);
}
