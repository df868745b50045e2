// Changing the list's order from the main window: a click on a column's
// caption, and the sort button's caption that names the order.

#include "main_window.h"

#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"
#include "mainwindow/column_sort.h"

#include <QPushButton>
#include <QStyle>

void TForm3::KavrelHeader1ColumnClick(int field)
{
    if (!bookView_)
        return;
    const store::SortOrder& current = database_->sortIndex().sort();
    const store::FieldKinds& kinds = database_->fieldKinds();
    const bool bothText = kinds.isText(current.mainField) && kinds.isText(current.secondaryField);
    applySort(mainwindow::sortForColumnClick(current, store::FirstDataField + field, bothText));
}

void TForm3::applySort(const store::SortOrder& sort)
{
    if (!LeaveRecord())
        return;
    store::TIndex& index = database_->sortIndex();
    bookView_->setPageDisplayEnabled(false);
    database_->recordTable().close();
    index.rememberSort();
    // A refused sort has told the user and left the old order in place.
    index.changeSort(sort);
    ReopenRecordTable();
    updateSortCaption();
}

void TForm3::ReopenRecordTable()
{
    database_->openRecordTable();
    // The pane's record was saved by whoever changed the list.
    bookView_->forgetShownRecord();
    bookView_->orderChanged();
    bookView_->ShowRecordAt(0);
}

void TForm3::updateSortCaption()
{
    const store::SortOrder& sort = database_->sortIndex().sort();
    const QStringList& labels = KavrelHeader1->layout().labels();
    const int label = sort.mainField - store::FirstDataField;
    if (sort.isEntryOrder() || label >= labels.size()) {
        SortButton1->setText(QStringLiteral("Entry Order"));
        SortButton1->setIcon({});
        return;
    }
    SortButton1->setText(labels.at(label));
    SortButton1->setIcon(style()->standardIcon(sort.mainDescending ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
}
