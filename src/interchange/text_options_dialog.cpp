/*
 * Builds and runs the options form for a text export or import. The constructor fills the source
 * list with one item per offered column, each carrying its column number under FieldRole, then
 * lays out the lists, move buttons, separator and delimiter groups and action buttons, and
 * connects them. The include and exclude slots copy or remove destination items and end in
 * SetButtons, which enables OK only when fields are chosen and the separator and delimiter form a
 * usable TextFormat. ask runs the form modally and returns choice(), read from the destination
 * list's order and the radio buttons.
 */
#include "interchange/text_options_dialog.h"

#include <platform/services.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace interchange {
namespace {

// Holds the field's column number on each item; columnOf reads it back, so items are matched by
// column, never by label.
constexpr int FieldRole = Qt::UserRole;

int columnOf(const QListWidgetItem* item) { return item->data(FieldRole).toInt(); }

} // namespace

TExpImpDlg::TExpImpDlg(bool exporting, const QStringList& labels, const std::vector<int>& columns, QWidget* parent)
    : QDialog(parent), helpTopic_(exporting ? ExportHelpTopic : ImportHelpTopic)
{
    setObjectName(QStringLiteral("TExpImpDlg"));
    setWindowTitle(exporting ? QStringLiteral("Export Options") : QStringLiteral("Import Options"));

    // The source list offers every column passed in; the destination list holds the chosen ones in
    // file order.
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setToolTip(QStringLiteral("List Of All Data Fields"));
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setToolTip(QStringLiteral("Data Fields Selected For Export/Import"));
    for (const int column : columns) {
        // The labels start at the first data field, so column 2 takes labels[0]; a column with no
        // label gets an empty text.
        const int label = column - 2;
        auto* item = new QListWidgetItem(label >= 0 && label < labels.size() ? labels[label] : QString(), SrcList);
        item->setData(FieldRole, column);
    }
    // Makes the first field current so the include button has a row to act on.
    SrcList->setCurrentRow(0);
    // Tall enough to show every field without scrolling.
    const int listHeight = SrcList->sizeHintForRow(0) * std::max(int(columns.size()), 8) + 2 * SrcList->frameWidth() + 4;
    for (QListWidget* list : {SrcList, DstList}) {
        list->setMinimumHeight(listHeight);
        list->setMinimumWidth(150);
    }

    IncludeBtn = addButton("IncludeBtn", QStringLiteral(">"), "Click to include selected");
    IncAllBtn = addButton("IncAllBtn", QStringLiteral(">>"), "Click to include all");
    ExcludeBtn = addButton("ExcludeBtn", QStringLiteral("<"), "Click to exclude selected");
    ExAllBtn = addButton("ExAllBtn", QStringLiteral("<<"), "Click to exclude all");
    MoveUpBtn = addButton("MoveUpBtn", QString(), "Move Up");
    MoveUpBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    MoveDownBtn = addButton("MoveDownBtn", QString(), "Move Down");
    MoveDownBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    // Each group gets two fixed choices and an Other: button with its one-character box.
    auto* separated = new QGroupBox(QStringLiteral("Fields Separated By:"), this);
    separated->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = addRadio("RadioButton1", QStringLiteral("TABs"));
    RadioButton2 = addRadio("RadioButton2", QStringLiteral("Commas"));
    RadioButton3 = addRadio("RadioButton3", QStringLiteral("Other:"));
    Edit1 = addOtherEdit("Edit1", "Enter field separator", RadioButton3);
    auto* delimited = new QGroupBox(QStringLiteral("Fields Delimited By:"), this);
    delimited->setObjectName(QStringLiteral("GroupBox2"));
    RadioButton4 = addRadio("RadioButton4", QStringLiteral("Nothing"));
    RadioButton5 = addRadio("RadioButton5", QStringLiteral("Quotes"));
    RadioButton6 = addRadio("RadioButton6", QStringLiteral("Other:"));
    Edit2 = addOtherEdit("Edit2", "Enter field delimiter", RadioButton6);
    // Moves one group's buttons and box into its group box and lays them out, with Other: beside
    // its box.
    const auto fillGroup = [](QGroupBox* group, QRadioButton* a, QRadioButton* b, QRadioButton* other, QLineEdit* edit) {
        // The group owns its buttons' exclusivity.
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(edit)})
            w->setParent(group);
        auto* layout = new QGridLayout(group);
        layout->addWidget(a, 0, 0, 1, 2);
        layout->addWidget(b, 1, 0, 1, 2);
        layout->addWidget(other, 2, 0);
        layout->addWidget(edit, 2, 1);
    };
    fillGroup(separated, RadioButton1, RadioButton2, RadioButton3, Edit1);
    fillGroup(delimited, RadioButton4, RadioButton5, RadioButton6, Edit2);
    // Tabs and no delimiter are the starting choice.
    RadioButton1->setChecked(true);
    RadioButton4->setChecked(true);

    // With no hint these buttons get no tooltip.
    OKBtn = addButton("OKBtn", QStringLiteral("&OK"), nullptr);
    OKBtn->setDefault(true);
    CancelBtn = addButton("CancelBtn", QStringLiteral("&Cancel"), nullptr);
    HelpBtn = addButton("HelpBtn", QStringLiteral("&Help"), nullptr);
    HelpBtn->setAutoDefault(false);

    auto* srcLabel = new QLabel(QStringLiteral("All Fields:"), this);
    srcLabel->setObjectName(QStringLiteral("Label1"));
    srcLabel->setBuddy(SrcList);
    auto* dstLabel = new QLabel(QStringLiteral("Fields Included:"), this);
    dstLabel->setObjectName(QStringLiteral("Label2"));
    dstLabel->setBuddy(DstList);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch();
    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(MoveUpBtn);
    order->addWidget(MoveDownBtn);
    order->addStretch();
    auto* lists = new QGridLayout;
    lists->addWidget(srcLabel, 0, 0);
    lists->addWidget(SrcList, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(dstLabel, 0, 2);
    lists->addWidget(DstList, 1, 2);
    lists->addLayout(order, 1, 3);
    auto* groups = new QHBoxLayout;
    groups->addWidget(separated);
    groups->addWidget(delimited);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    // The form stacks the lists, the two groups and the action buttons from top to bottom.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    connect(IncludeBtn, &QPushButton::clicked, this, &TExpImpDlg::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TExpImpDlg::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TExpImpDlg::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TExpImpDlg::ExAllBtnClick);
    // Up and down share MoveBy with a step of -1 or +1.
    connect(MoveUpBtn, &QPushButton::clicked, this, [this] { MoveBy(-1); });
    connect(MoveDownBtn, &QPushButton::clicked, this, [this] { MoveBy(1); });
    // A double-click runs the same slot as the include or exclude button, which acts on the list's
    // current row.
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TExpImpDlg::IncludeBtnClick);
    connect(DstList, &QListWidget::itemDoubleClicked, this, &TExpImpDlg::ExcludeBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Help shows the import or export topic chosen in the constructor.
    connect(HelpBtn, &QPushButton::clicked, this, [this] { platform::help().showTopic(helpTopic_, this); });
    // Choosing TABs, Commas or Nothing, Quotes empties the box beside Other:.
    for (QRadioButton* plain : {RadioButton1, RadioButton2})
        connect(plain, &QRadioButton::clicked, Edit1, &QLineEdit::clear);
    for (QRadioButton* plain : {RadioButton4, RadioButton5})
        connect(plain, &QRadioButton::clicked, Edit2, &QLineEdit::clear);
    // Toggling any radio button rechecks whether OK may be enabled.
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6})
        connect(radio, &QRadioButton::toggled, this, &TExpImpDlg::SetButtons);

    // Focus moves through the lists and their buttons, then the two groups, then the action
    // buttons.
    QWidget* const tabOrder[] = {SrcList, IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn, DstList, MoveUpBtn,
                                    MoveDownBtn, RadioButton1, RadioButton2, RadioButton3, Edit1, RadioButton4,
                                    RadioButton5, RadioButton6, Edit2, OKBtn, CancelBtn, HelpBtn};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    SrcList->setFocus();
    // Sets the starting enabled state before the form is shown.
    SetButtons();
    resize(sizeHint());
}

QPushButton* TExpImpDlg::addButton(const char* name, const QString& caption, const char* hint)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // Off, so that Enter presses only OK, the one default button.
    button->setAutoDefault(false);
    if (hint)
        button->setToolTip(QLatin1String(hint));
    return button;
}

QRadioButton* TExpImpDlg::addRadio(const char* name, const QString& caption)
{
    auto* radio = new QRadioButton(caption, this);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

QLineEdit* TExpImpDlg::addOtherEdit(const char* name, const char* hint, QRadioButton* other)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(QLatin1String(hint));
    // The box holds at most one character, so separator() and delimiter() read only its first.
    edit->setMaxLength(1);
    // One byte of the file: a printable ASCII character (a letter outside
    // ASCII takes more than one byte in UTF-8).
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ -~]?")), edit));
    edit->setMaximumWidth(40);
    // Typing in a box checks its Other: button; SetButtons is called directly as well, because
    // editing with Other: already checked toggles nothing.
    connect(edit, &QLineEdit::textEdited, this, [this, other] {
        other->setChecked(true);
        SetButtons();
    });
    return edit;
}

QListWidgetItem* TExpImpDlg::newEntry(const QListWidgetItem& from) const
{
    // A new item for the destination list with the same label and column; the source item stays
    // where it is.
    auto* item = new QListWidgetItem(from.text());
    item->setData(FieldRole, from.data(FieldRole));
    return item;
}

void TExpImpDlg::IncludeBtnClick()
{
    const int row = SrcList->currentRow();
    if (row < 0)
        return;
    const QListWidgetItem* chosen = SrcList->item(row);
    // Looks for the chosen column in the destination list, so including it again only makes the
    // existing entry current.
    int at = -1;
    for (int i = 0; i < DstList->count(); ++i) {
        if (columnOf(DstList->item(i)) == columnOf(chosen))
            at = i;
    }
    if (at < 0) {
        DstList->addItem(newEntry(*chosen));
        at = DstList->count() - 1;
    }
    DstList->setCurrentRow(at);
    // Moves the source cursor to the next field so repeated clicks include fields in order; at the
    // last field it stays put.
    if (row + 1 < SrcList->count())
        SrcList->setCurrentRow(row + 1);
    SetButtons();
}

void TExpImpDlg::IncAllBtnClick()
{
    // Replaces whatever was chosen with every field in source order, dropping any earlier
    // reordering.
    DstList->clear();
    for (int i = 0; i < SrcList->count(); ++i)
        DstList->addItem(newEntry(*SrcList->item(i)));
    DstList->setCurrentRow(0);
    SetButtons();
}

void TExpImpDlg::ExcludeBtnClick()
{
    const int row = DstList->currentRow();
    if (row < 0)
        return;
    // takeItem leaves the item unowned by the list, so it is deleted here.
    delete DstList->takeItem(row);
    // The row that took the removed row's place becomes current, or the new last row; e.g.
    // removing row 2 of 3 leaves rows 0 and 1, and row 1 becomes current.
    if (DstList->count() > 0)
        DstList->setCurrentRow(std::min(row, DstList->count() - 1));
    SetButtons();
}

void TExpImpDlg::ExAllBtnClick()
{
    DstList->clear();
    SetButtons();
}

void TExpImpDlg::MoveBy(int step)
{
    const int row = DstList->currentRow();
    const int to = row + step;
    // Nothing happens with no current row, or when the step would pass the top or bottom.
    if (row < 0 || to < 0 || to >= DstList->count())
        return;
    // Taken out and put back, so the item keeps its column data.
    QListWidgetItem* item = DstList->takeItem(row);
    DstList->insertItem(to, item);
    DstList->setCurrentRow(to);
}

std::optional<char> TExpImpDlg::separator() const
{
    // TABs and Commas take precedence over the box; with Other: checked, an empty box gives no
    // separator and keeps OK disabled.
    if (RadioButton1->isChecked())
        return '\t';
    if (RadioButton2->isChecked())
        return ',';
    if (Edit1->text().isEmpty())
        return std::nullopt;
    // The validator allows only printable ASCII, so the first UTF-16 unit fits in one byte.
    return char(Edit1->text().at(0).unicode());
}

std::optional<char> TExpImpDlg::delimiter() const
{
    // Nothing gives the zero delimiter, which TextFormat reads as values without delimiters.
    if (RadioButton4->isChecked())
        return '\0';
    if (RadioButton5->isChecked())
        return '"';
    if (Edit2->text().isEmpty())
        return std::nullopt;
    return char(Edit2->text().at(0).unicode());
}

void TExpImpDlg::SetButtons()
{
    const bool sources = SrcList->count() > 0;
    const bool chosen = DstList->count() > 0;
    IncludeBtn->setEnabled(sources);
    IncAllBtn->setEnabled(sources);
    for (QPushButton* b : {ExcludeBtn, ExAllBtn, MoveUpBtn, MoveDownBtn})
        b->setEnabled(chosen);
    const std::optional<char> sep = separator();
    const std::optional<char> del = delimiter();
    // OK needs a chosen field and a separator and delimiter TextFormat accepts; e.g. Commas with
    // "," typed as the delimiter is refused because the two are equal.
    OKBtn->setEnabled(chosen && sep && del && TextFormat {*sep, *del}.usable());
}

TextChoice TExpImpDlg::choice() const
{
    TextChoice result;
    // A missing separator or delimiter becomes 0; a zero separator fails usable(), which ask
    // checks.
    result.format = {separator().value_or('\0'), delimiter().value_or('\0')};
    // Columns are taken in destination list order, which is the file's field order.
    for (int i = 0; i < DstList->count(); ++i)
        result.columns.push_back(columnOf(DstList->item(i)));
    return result;
}

std::optional<TextChoice> TExpImpDlg::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    const TextChoice result = choice();
    // Rechecked after acceptance: an unusable format or no chosen columns gives nothing, just as
    // cancelling does.
    if (!result.format.usable() || result.columns.empty())
        return std::nullopt;
    return result;
}

} // namespace interchange
