/*
 * Runs the "Set Filter" dialog over a shared TFilterList. The left list offers each filterable
 * field by label. The right list mirrors the filter's conditions row for row, and a custom
 * delegate ticks the rows whose condition holds values. Add, Remove, Remove All and template
 * loading change the filter first and then extend or rebuild the right list; updateButtons then
 * refreshes Edit, Apply and the ticks. Editing a row opens TFieldFilterDlg on the same filter and
 * passes its date order signal on.
 */
#include "filter/filter_dialog.h"

#include "filter/field_filter_dialog.h"
#include "filter/filter_model.h"
#include "filter/filter_store.h"
#include "filter/load_filters_dialog.h"

#include <editors/edit_menu.h>
#include <platform/services.h>
#include <shell/radio_group.h>
#include <shell/template_list.h>
#include <store/record_layout.h>

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace filter {

namespace {

// A line of "Fields Used In Filter:": a tick in a square as wide as the
// line is high when the field's condition holds values, then the label.
class TickDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the filter, so the filter must outlive the list that owns this
    // delegate. It reads the conditions at paint time, so a repaint is all a change needs.
    TickDelegate(const TFilterList& filter, QObject* parent)
        : QStyledItemDelegate(parent), filter_(filter)
    {
    }

    // Paints background, tick and label itself, so the tick square always takes the row's first
    // height-wide part.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // Saving and restoring keeps this row's pen and antialiasing from reaching later painting.
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const int side = option.rect.height();
        const QRect box(option.rect.left(), option.rect.top(), side, side);
        const int row = index.row();
        // Row numbers equal condition indexes because the right list holds one item per condition,
        // in the same order. The tick's points are fractions of the square: for a 20-pixel row
        // they sit at (4, 10), (8.4, 15) and (16, 4.4) from its corner.
        if (row < filter_.count() && !filter_.at(row).empty) {
            painter->setRenderHint(QPainter::Antialiasing);
            // Yellow on a selected row keeps the tick visible against the highlight.
            painter->setPen(QPen(selected ? QColor(Qt::yellow) : QColor(Qt::black), 2));
            const QPointF start(box.left() + side * 0.2, box.top() + side * 0.5);
            const QPointF bottom(box.left() + side * 0.42, box.top() + side * 0.75);
            const QPointF end(box.left() + side * 0.8, box.top() + side * 0.22);
            painter->drawLine(start, bottom);
            painter->drawLine(bottom, end);
        }
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // The label starts four pixels past the tick square, whether or not a tick is drawn.
        const QRect text = option.rect.adjusted(side + 4, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->restore();
    }

private:
    const TFilterList& filter_;
};

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

TFilterDlg::TFilterDlg(TFilterList& filter, const QStringList& labels, int state,
                       shell::TFilterTemplateList* templates, QWidget* parent)
    : QDialog(parent), filter_(filter), labels_(labels), templates_(templates)
{
    setObjectName(QStringLiteral("FilterDlg"));
    setWindowTitle(QStringLiteral("Set Filter"));
    setProperty(editors::HelpContextProperty, FilterHelpTopic);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("All Fields That Can Be Used In Filters"));
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setToolTip(QStringLiteral("Fields Used In Filter"));
    ListBox2->setItemDelegate(new TickDelegate(filter_, ListBox2));
    auto* allCaption = new QLabel(QStringLiteral("All Fields:"), this);
    allCaption->setBuddy(ListBox1);
    auto* usedCaption = new QLabel(QStringLiteral("Fields Used In Filter:"), this);
    usedCaption->setBuddy(ListBox2);

    Add_Btn = newButton(this, "Add_Btn", QStringLiteral("&Add"), QStringLiteral("Add Field To Filter"));
    Remove_Btn = newButton(this, "Remove_Btn", QStringLiteral("&Remove"), QStringLiteral("Remove Field From Filter"));
    RemoveAll_Btn =
        newButton(this, "RemoveAll_Btn", QStringLiteral("Re&move All"), QStringLiteral("Remove All Fields From Filter"));
    Edit_Btn = newButton(this, "Edit_Btn", QStringLiteral("&Edit"), QStringLiteral("Edit Filter For Selected Field"));
    BitBtn1 = newButton(this, "BitBtn1", QStringLiteral("&Load"), QStringLiteral("Load From Filter Template"));
    BitBtn2 = newButton(this, "BitBtn2", QStringLiteral("&Save"), QStringLiteral("Save As Filter Template"));
    // Without a template list, Load and Save stay disabled, and their handlers also return early.
    BitBtn1->setEnabled(templates_ != nullptr);
    BitBtn2->setEnabled(templates_ != nullptr);
    Filter_RG = new shell::TRadioGroup(
        QStringLiteral("Filter Scope"),
        {QStringLiteral("All Records"), QStringLiteral("Normal Filter"), QStringLiteral("Reversed Filter")}, this);
    Filter_RG->setObjectName(QStringLiteral("Filter_RG"));
    Filter_RG->setItemIndex(state);
    // A&pply ends the dialog with ApplyResult and the default "&OK" with ScopeResult. Closing it
    // any other way gives QDialog::Rejected, which is CloseResult.
    OKBtn = newButton(this, "OKBtn", QStringLiteral("A&pply"),
                      QStringLiteral("Close and Apply Filter - Use ONLY After You Have Modified The Filter"));
    CancelBtn = newButton(this, "CancelBtn", QStringLiteral("&OK"), QStringLiteral("Close and Update Filter Scope"));
    CancelBtn->setDefault(true);
    auto* help = newButton(this, "HelpBtn", QStringLiteral("&Help"), {});
    auto* note = new QLabel(QStringLiteral("Use it ONLY after you have modified the Filter and want the new filter "
                                           "to take effect or after Non-Stop Search."),
                            this);
    note->setObjectName(QStringLiteral("Label3"));
    note->setWordWrap(true);

    connect(Add_Btn, &QPushButton::clicked, this, &TFilterDlg::Add_BtnClick);
    connect(Remove_Btn, &QPushButton::clicked, this, &TFilterDlg::Remove_BtnClick);
    connect(RemoveAll_Btn, &QPushButton::clicked, this, &TFilterDlg::RemoveAll_BtnClick);
    connect(Edit_Btn, &QPushButton::clicked, this, &TFilterDlg::Edit_BtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFilterDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFilterDlg::BitBtn2Click);
    // Double-clicking a field on the left adds it; double-clicking one on the right edits its
    // condition.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TFilterDlg::Add_BtnClick);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TFilterDlg::Edit_BtnClick);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(ApplyResult); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(ScopeResult); });
    connect(help, &QPushButton::clicked, this, [this] { platform::help().showTopic(FilterHelpTopic, this); });

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* button : {Add_Btn, Remove_Btn, RemoveAll_Btn, Edit_Btn})
        middle->addWidget(button);
    middle->addStretch();
    auto* lists = new QGridLayout;
    lists->addWidget(allCaption, 0, 0);
    lists->addWidget(usedCaption, 0, 2);
    lists->addWidget(ListBox1, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(ListBox2, 1, 2);
    auto* templatesRow = new QVBoxLayout;
    templatesRow->addWidget(BitBtn1);
    templatesRow->addWidget(BitBtn2);
    templatesRow->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addLayout(templatesRow);
    lower->addWidget(Filter_RG);
    auto* closing = new QVBoxLayout;
    closing->addWidget(OKBtn);
    closing->addWidget(CancelBtn);
    closing->addWidget(help);
    lower->addLayout(closing);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(lower);
    layout->addWidget(note);

    // Label i belongs to column i + store::FirstDataField. Only filterable columns are offered, so
    // left rows do not follow columns, and Add finds the column again through the label.
    for (int label = 0; label < labels_.size(); ++label)
        if (filter_.isFilterableColumn(label + store::FirstDataField))
            ListBox1->addItem(labels_.at(label));
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    fillUsedFields(0);
    resize(480, 380);
}

int TFilterDlg::scope() const { return Filter_RG->itemIndex(); }

int TFilterDlg::columnOfLabel(const QString& label) const
{
    const int index = int(labels_.indexOf(label));
    return index < 0 ? -1 : index + store::FirstDataField;
}

QString TFilterDlg::labelOf(int column) const
{
    const int index = column - store::FirstDataField;
    // A column outside the labels gives an empty line rather than an error.
    return index >= 0 && index < labels_.size() ? labels_.at(index) : QString();
}

void TFilterDlg::fillUsedFields(int select)
{
    ListBox2->clear();
    for (const TFilter& condition : filter_.conditions())
        ListBox2->addItem(labelOf(condition.fieldPosition));
    // The selection is clamped to the rebuilt list: removing row 2 of three selects the new last
    // row, 1. An empty list is left with no selection.
    if (ListBox2->count() > 0)
        ListBox2->setCurrentRow(std::clamp(select, 0, ListBox2->count() - 1));
    updateButtons();
}

void TFilterDlg::updateButtons()
{
    // Edit needs a condition to edit; Apply is offered only once some condition holds values.
    Edit_Btn->setEnabled(filter_.hasConditions());
    OKBtn->setEnabled(filter_.hasValues());
    // The field dialog changes conditions without touching any item, so the viewport is repainted
    // for the delegate to redraw the ticks.
    ListBox2->viewport()->update();
}

void TFilterDlg::Add_BtnClick()
{
    const QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    const int column = columnOfLabel(item->text());
    if (column < 0)
        return;
    // A field is used once: its line is selected instead.
    if (const int used = filter_.indexOfField(column); used >= 0) {
        ListBox2->setCurrentRow(used);
        return;
    }
    // The new condition's item is appended and selected without rebuilding the list.
    filter_.addField(column);
    ListBox2->addItem(item->text());
    ListBox2->setCurrentRow(ListBox2->count() - 1);
    updateButtons();
}

void TFilterDlg::Remove_BtnClick()
{
    const int row = ListBox2->currentRow();
    if (row < 0 || row >= filter_.count())
        return;
    // Rebuilding with the same row selected picks the line that moved up into it, or the new last
    // line.
    filter_.remove(row);
    fillUsedFields(row);
}

void TFilterDlg::RemoveAll_BtnClick()
{
    filter_.clear();
    fillUsedFields(0);
}

void TFilterDlg::Edit_BtnClick()
{
    const int row = ListBox2->currentRow();
    if (row < 0 || row >= filter_.count())
        return;
    const int column = filter_.at(row).fieldPosition;
    // Without a provider every field gets an empty choice list, and so no Populate button.
    TFieldFilterDlg dialog(filter_, row, labelOf(column), choices_ ? choices_(column) : QStringList(), this);
    connect(&dialog, &TFieldFilterDlg::dateOrderChanged, this, &TFilterDlg::dateOrderChanged);
    dialog.exec();
    // Runs whether the field dialog was accepted or cancelled. An accepted condition may now hold
    // values, which means a tick and an enabled Apply.
    updateButtons();
}

void TFilterDlg::BitBtn1Click()
{
    if (!templates_)
        return;
    const QString fileName = TLoadFiltersDlg::choose(*templates_, this);
    // An empty name means no template was chosen, and the filter is left as it was.
    if (fileName.isEmpty())
        return;
    loadFilterTemplate(*templates_, fileName, filter_, this);
    // A loaded template can replace every condition, so the right list is rebuilt from its first
    // row.
    fillUsedFields(0);
}

void TFilterDlg::BitBtn2Click()
{
    if (templates_)
        saveFilterTemplate(*templates_, this);
}

} // namespace filter
