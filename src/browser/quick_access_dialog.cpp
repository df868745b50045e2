/*
 * Edits a TQuickAccessList held by reference through a list box that mirrors it row for row, two
 * edits for the name and the address, and buttons to add, update, delete and move sites. Each
 * handler changes list_ first and the list box second, with the box's signals blocked while the
 * two disagree. It then sets the row with selectRow, which is silent too, and calls selectionStep
 * or updateButtons itself. selectedRow is the one test of which site is meant: a current row
 * counts only while its item is also selected.
 */
#include "browser/quick_access_dialog.h"

#include "browser/quick_access_list.h"

#include <platform/services.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace browser {

namespace {

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

TQuickAccessDlg::TQuickAccessDlg(TQuickAccessList& list, QWidget* parent)
    : QDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("QuickAccessDlg"));
    setWindowTitle(QStringLiteral("Quick Access Sites"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumSize(280, 180);
    auto* nameLabel = new QLabel(QStringLiteral("Site Name:"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    nameLabel->setBuddy(Edit1);
    auto* addressLabel = new QLabel(QStringLiteral("Site Address:"), this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    addressLabel->setBuddy(Edit2);

    Button1 = newButton(this, "Button1", QStringLiteral("&Add"), QStringLiteral("Add New Quick Access Site"));
    Button2 = newButton(this, "Button2", QStringLiteral("&Update"), QStringLiteral("Update Selected Quick Access Site"));
    Button3 = newButton(this, "Button3", QStringLiteral("&Delete"), QStringLiteral("Delete Selected Quick Access Site"));
    BitBtn1 = newButton(this, "BitBtn1", {}, QStringLiteral("Move Selected Item Up"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BitBtn2 = newButton(this, "BitBtn2", {}, QStringLiteral("Move Selected Item Down"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    OKBtn = newButton(this, "OKBtn", QStringLiteral("&OK"), QStringLiteral("Close Quick Access Sites Window"));
    OKBtn->setDefault(true);

    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(BitBtn1);
    order->addWidget(BitBtn2);
    order->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addLayout(order);
    auto* edits = new QGridLayout;
    edits->addWidget(nameLabel, 0, 0);
    edits->addWidget(Edit1, 1, 0);
    edits->addWidget(addressLabel, 2, 0);
    edits->addWidget(Edit2, 3, 0);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {Button1, Button2, Button3})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(edits);
    layout->addLayout(buttons);

    // From here on, row i of the box stands for entry i of the list, and every handler passes the
    // same index to both.
    for (int i = 0; i < list_.count(); ++i)
        ListBox1->addItem(list_.name(i));
    // A click makes a row current before it selects it: the step runs
    // again once the selection has followed.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TQuickAccessDlg::selectionStep);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TQuickAccessDlg::selectionStep);
    connect(Edit1, &QLineEdit::textChanged, this, &TQuickAccessDlg::updateAddButton);
    connect(Edit2, &QLineEdit::textChanged, this, &TQuickAccessDlg::updateAddButton);
    connect(Button1, &QPushButton::clicked, this, &TQuickAccessDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TQuickAccessDlg::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TQuickAccessDlg::Button3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TQuickAccessDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TQuickAccessDlg::BitBtn2Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // selectRow emits nothing, so selectionStep runs here to fill the edits and set the buttons;
    // an empty list leaves no row, and every button that needs a selection stays off.
    selectRow(list_.count() > 0 ? 0 : -1);
    selectionStep();
}

int TQuickAccessDlg::selectedRow() const
{
    // A current row alone is not enough, because a click sets it before the selection follows; the
    // bound against list_.count() keeps out a row the list lacks.
    const int row = ListBox1->currentRow();
    return row >= 0 && row < list_.count() && ListBox1->currentItem() && ListBox1->currentItem()->isSelected() ? row : -1;
}

void TQuickAccessDlg::selectRow(int row)
{
    // Blocking keeps setCurrentRow from running selectionStep; callers run it, or updateButtons,
    // themselves once list_ and the box agree.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->setCurrentRow(row);
}

void TQuickAccessDlg::updateAddButton()
{
    Button1->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
}

void TQuickAccessDlg::updateButtons()
{
    const int row = selectedRow();
    const bool selected = row >= 0;
    Button2->setEnabled(selected);
    Button3->setEnabled(selected);
    BitBtn1->setEnabled(selected && row > 0);
    // Example: with 3 sites and row 2 selected, Up is on and Down is off; with row 0 selected, Up
    // is off.
    BitBtn2->setEnabled(selected && row < list_.count() - 1);
    updateAddButton();
}

void TQuickAccessDlg::selectionStep()
{
    updateButtons();
    const int row = selectedRow();
    if (row < 0)
        return;
    Edit1->setText(list_.name(row));
    Edit2->setText(list_.address(row));
}

void TQuickAccessDlg::Button1Click()
{
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty())
        return;
    // The row is taken before the append so the same site stays selected; the edits keep the typed
    // texts because selectionStep is not run.
    const int row = selectedRow();
    {
        // The new item goes at the end, as list_.add puts it; with signals blocked, no selection
        // change can run selectionStep and refill the edits before list_.add reads them.
        const QSignalBlocker quiet(ListBox1);
        ListBox1->addItem(Edit1->text());
    }
    list_.add(Edit1->text(), Edit2->text());
    selectRow(row);
    // The selected site may have one below it now.
    updateButtons();
}

void TQuickAccessDlg::Button2Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // setName and setAddress mark the list changed only when the text differs, so Update without
    // an edit leaves nothing to save.
    list_.setName(row, Edit1->text());
    list_.setAddress(row, Edit2->text());
    ListBox1->item(row)->setText(Edit1->text());
    selectionStep();
}

void TQuickAccessDlg::Button3Click()
{
    const int row = selectedRow();
    if (row < 0 || !platform::messages().confirm(QLatin1String(DeleteSiteQuestion), this))
        return;
    // list_ shrinks first; takeItem hands the item over, so it is deleted here, and the blocker
    // keeps selectionStep off while the box still has one row more than the list.
    list_.remove(row);
    {
        const QSignalBlocker quiet(ListBox1);
        delete ListBox1->takeItem(row);
    }
    // The selection goes to the first site, not to a neighbour of the deleted one, or to none when
    // the list is now empty.
    selectRow(list_.count() > 0 ? 0 : -1);
    selectionStep();
}

void TQuickAccessDlg::BitBtn1Click()
{
    const int row = selectedRow();
    if (row <= 0)
        return;
    // Example: for row 2, list_ swaps entries 2 and 1, the item is taken out and put back at row
    // 1, and the selection follows it so the same site stays selected.
    list_.moveUp(row);
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->insertItem(row - 1, ListBox1->takeItem(row));
    }
    selectRow(row - 1);
    selectionStep();
}

void TQuickAccessDlg::BitBtn2Click()
{
    const int row = selectedRow();
    if (row < 0 || row >= list_.count() - 1)
        return;
    list_.moveDown(row);
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->insertItem(row + 1, ListBox1->takeItem(row));
    }
    selectRow(row + 1);
    selectionStep();
}

} // namespace browser
