/*
 * Builds the Sort Options dialog from the sortable fields and the current order, and keeps its
 * controls showing a settled state. The two field lists offer Entry Order or NONE, then the labels
 * of the columns chosen by sort_rules::dialogColumns. Each change to a control is read into
 * state_, settled by sort_rules::settleSortDialog, and shown again with signals blocked. sort()
 * turns the final state into a SortOrder for the caller to read after the dialog ends.
 */
#include "mainwindow/sort_dialog.h"

#include <editors/edit_menu.h>
#include <platform/services.h>
#include <shell/dialog_buttons.h>
#include <shell/radio_group.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mainwindow {

namespace {

// The number of rows a dropped field list shows before it scrolls.
constexpr int DroppedRows = 12;

QComboBox* newFieldList(QWidget* parent, const char* name, const QString& first, const QStringList& labels)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setMaxVisibleItems(DroppedRows);
    list->addItem(first);
    list->addItems(labels);
    return list;
}

shell::TRadioGroup* newOrderGroup(QWidget* parent, const char* name)
{
    auto* group = new shell::TRadioGroup(QStringLiteral("Sort Order"),
                                         {QStringLiteral("Ascending"), QStringLiteral("Descending")}, parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

} // namespace

TSortDlg::TSortDlg(const sort_rules::SortFields& fields, const store::SortOrder& sort, QWidget* parent)
    : QDialog(parent), fields_(fields), columns_(sort_rules::dialogColumns(fields))
{
    setObjectName(QStringLiteral("SortDlg"));
    setWindowTitle(QStringLiteral("Sort Options"));
    setProperty(editors::HelpContextProperty, SortDialogHelpTopic);

    QStringList labels;
    // Entry 0 of columns_ stands for the first list item (Entry Order or NONE) and is skipped.
    // Each later entry is a record field index, turned into a label position by subtracting
    // store::FirstDataField.
    for (std::size_t i = 1; i < columns_.size(); ++i)
        labels.append(fields_.labels.at(columns_[i] - store::FirstDataField));
    Sort_CB = newFieldList(this, "Sort_CB", QStringLiteral("Entry Order"), labels);
    Sort2_CB = newFieldList(this, "Sort2_CB", QStringLiteral("NONE"), labels);
    Order_GB = newOrderGroup(this, "Order_GB");
    Order2_GB = newOrderGroup(this, "Order2_GB");
    auto* primaryCaption = new QLabel(QStringLiteral("Primary Sort Field:"), this);
    primaryCaption->setBuddy(Sort_CB);
    auto* secondaryCaption = new QLabel(QStringLiteral("Secondary Sort Field:"), this);
    secondaryCaption->setBuddy(Sort2_CB);
    const shell::OkCancelButtons buttons = shell::okCancelButtons(this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));

    auto* grid = new QGridLayout;
    grid->addWidget(primaryCaption, 0, 0);
    grid->addWidget(Sort_CB, 1, 0);
    grid->addWidget(Order_GB, 2, 0);
    grid->addWidget(secondaryCaption, 0, 1);
    grid->addWidget(Sort2_CB, 1, 1);
    grid->addWidget(Order2_GB, 2, 1);
    buttons.row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.row);
    // Tab runs down the primary column, then down the secondary column, then across the buttons.
    QWidget* order[] = {Sort_CB, Order_GB->button(0), Order_GB->button(1), Sort2_CB, Order2_GB->button(0),
                              Order2_GB->button(1), buttons.ok, buttons.cancel, help};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The incoming order is settled and shown before the change signals are connected, so setting
    // up the controls triggers no readControls.
    state_ = sort_rules::sortDialogStateFor(sort, columns_, fields_);
    showState();
    Sort_CB->setFocus();
    connect(Sort_CB, &QComboBox::currentIndexChanged, this, &TSortDlg::readControls);
    connect(Sort2_CB, &QComboBox::currentIndexChanged, this, &TSortDlg::readControls);
    connect(Order_GB, &shell::TRadioGroup::itemIndexChanged, this, &TSortDlg::readControls);
    connect(Order2_GB, &shell::TRadioGroup::itemIndexChanged, this, &TSortDlg::readControls);
    connect(help, &QPushButton::clicked, this, [this] { platform::help().showTopic(SortDialogHelpTopic, this); });
}

void TSortDlg::readControls()
{
    // Combo indices are positions in columns_, not field numbers; sortOfDialogState maps them
    // back.
    state_.primary = Sort_CB->currentIndex();
    state_.secondary = Sort2_CB->currentIndex();
    state_.primaryDown = Order_GB->itemIndex() == 1;
    state_.secondaryDown = Order2_GB->itemIndex() == 1;
    // settleSortDialog may change what was just picked, so the controls are redrawn from its
    // result rather than left as the user set them.
    state_ = sort_rules::settleSortDialog(state_, columns_, fields_);
    showState();
}

void TSortDlg::showState()
{
    // The controls only show the settled state: no change comes back.
    const QSignalBlocker primary(Sort_CB);
    const QSignalBlocker secondary(Sort2_CB);
    const QSignalBlocker order(Order_GB);
    const QSignalBlocker order2(Order2_GB);
    Sort_CB->setCurrentIndex(state_.primary);
    Sort2_CB->setCurrentIndex(state_.secondary);
    Order_GB->setItemIndex(state_.primaryDown ? 1 : 0);
    Order2_GB->setItemIndex(state_.secondaryDown ? 1 : 0);
    // The secondary direction group can be used only when the settled state allows it.
    Order2_GB->setEnabled(state_.secondaryOrderEnabled);
}

// The order comes from the settled state_, not from reading the controls again.
store::SortOrder TSortDlg::sort() const { return sort_rules::sortOfDialogState(state_, columns_); }

} // namespace mainwindow
