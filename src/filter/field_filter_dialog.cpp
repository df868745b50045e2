/*
 * Builds and runs the dialog for one condition of a TFilterList. The field's type picks one pair
 * of value editors: plain text, formatted number or date. The operator radio group then decides
 * which of that pair, the AND label and the one-per-line memo are visible. The constructor must
 * create every editor before laying out the pair for the field's kind, and must connect the radio
 * group before setting its index. OKBtnClick reads the shown editors back, stops on a missing or
 * unfinished value, and only then writes operator, values and memo lines into the condition
 * through setCondition.
 */
#include "filter/field_filter_dialog.h"

#include "filter/filter_edit.h"
#include "filter/filter_model.h"

#include <editors/date_edit.h>
#include <editors/date_mask.h>
#include <editors/edit_menu.h>
#include <editors/text_lines.h>
#include <platform/services.h>
#include <shell/radio_group.h>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>

namespace filter {

namespace {

constexpr const char* InvalidDateText = "Invalid Date!";
// Larger numbers keep the form they were typed in.
constexpr long double LargestFormattedNumber = 1e15L;

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

QString formatNumberValue(const QString& text)
{
    const std::optional<long double> number = parseNumber(text);
    // Text that parseNumber rejects also comes back exactly as given.
    if (!number || std::fabs(*number) >= LargestFormattedNumber)
        return text;
    // The sign is left out here and put back at the end. Grouped with it, "-123.00" would have its
    // dot at 4 and get a comma at 1, right after the minus.
    QString digits = QString::number(double(std::fabs(*number)), 'f', 2);
    // Commas go every three places leftward from the dot while a digit remains before them.
    // "1234567.89" has its dot at 7, so inserts at 4 and then 1 give "1,234,567.89"; "123.45" gets
    // none.
    for (qsizetype at = digits.indexOf(u'.') - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return (*number < 0 ? QStringLiteral("-") : QString()) + digits;
}

TFieldFilterDlg::TFieldFilterDlg(TFilterList& filter, int index, const QString& label, const QStringList& choices,
                                 QWidget* parent)
    : QDialog(parent), filter_(filter), index_(index), column_(filter.at(index).fieldPosition), choices_(choices)
{
    setObjectName(QStringLiteral("FieldFilterDlg"));
    setWindowTitle(QStringLiteral("Filter For ") + label);
    setProperty(editors::HelpContextProperty, FieldFilterHelpTopic);
    // TextValues and OtherValues both use the plain text editors through valueEditor's default.
    // The difference only reaches the condition through setCondition in OKBtnClick.
    switch (filter.fieldTypeOf(column_)) {
    case TextField: kind_ = TextValues; break;
    case FloatField:
    case IntegerField:
    case CurrencyField:
    case BcdField: kind_ = NumberValues; break;
    case DateField: kind_ = DateValues; break;
    default: kind_ = OtherValues; break;
    }

    Text1 = new QLabel(QStringLiteral("Select Records For Which Value Of"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLabel(label, this);
    Text2->setObjectName(QStringLiteral("Text2"));
    QFont bold = Text2->font();
    bold.setBold(true);
    Text2->setFont(bold);
    RadioGroup1 = new shell::TRadioGroup(
        QStringLiteral("Is"),
        {QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
         QStringLiteral("Between"), QStringLiteral("One Of")},
        this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    Text3 = new QLabel(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text4 = new QLabel(QStringLiteral("AND"), this);
    Text4->setObjectName(QStringLiteral("Text4"));
    // Must run before the layout below, which asks valueEditor for widgets created here; kind_ is
    // already set, so the right pair is picked.
    buildEditors();

    auto* ok = newButton(this, "OKBtn", QStringLiteral("&OK"));
    ok->setDefault(true);
    auto* cancel = newButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    auto* help = newButton(this, "HelpBtn", QStringLiteral("&Help"));
    connect(ok, &QPushButton::clicked, this, &TFieldFilterDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { platform::help().showTopic(FieldFilterHelpTopic, this); });

    auto* values = new QVBoxLayout;
    values->addWidget(Text3);
    values->addWidget(valueEditor(1));
    values->addWidget(Text4);
    values->addWidget(valueEditor(2));
    values->addWidget(Panel2, 1);
    values->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(RadioGroup1);
    middle->addLayout(values, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QHBoxLayout;
    caption->addWidget(Text1);
    caption->addWidget(Text2, 1);
    layout->addLayout(caption);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Values are loaded only after the editors exist. Number values pass through
    // formatNumberValue, and the memo gets one stored value per line.
    const TFilter& condition = filter.at(index);
    setValue(1, condition.value1);
    setValue(2, condition.value2);
    Memo1->setPlainText(condition.values.join(u'\n'));
    // Connected before setItemIndex so a change of operator updates the visible widgets. The
    // direct call after it sets them whatever the group emits. An operator past LastOperator is
    // shown as Equal.
    connect(RadioGroup1, &shell::TRadioGroup::itemIndexChanged, this, &TFieldFilterDlg::RadioGroup1Click);
    RadioGroup1->setItemIndex(condition.op <= LastOperator ? int(condition.op) : int(Equal));
    RadioGroup1Click(RadioGroup1->itemIndex());
    resize(420, 300);
}

void TFieldFilterDlg::buildEditors()
{
    // All six editors are created whatever the field's kind, so valueEditor, setValue and valueOf
    // can switch on kind_ with no null checks.
    Edit1 = new TFilterEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new TFilterEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    CurrencyEdit1 = new QLineEdit(this);
    CurrencyEdit1->setObjectName(QStringLiteral("CurrencyEdit1"));
    CurrencyEdit2 = new QLineEdit(this);
    CurrencyEdit2->setObjectName(QStringLiteral("CurrencyEdit2"));
    DateEdit1 = new editors::TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit2 = new editors::TDateEdit(this);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    for (TFilterEdit* edit : {Edit1, Edit2}) {
        edit->setToolTip(QStringLiteral("Enter Text Here"));
        edit->setValidChars(QStringLiteral("[]"));
    }
    for (QLineEdit* edit : {CurrencyEdit1, CurrencyEdit2}) {
        edit->setToolTip(QStringLiteral("Enter Numeric Value Here"));
        edit->setAlignment(Qt::AlignRight);
        // Reformats when the user leaves the editor or presses Enter. A number parseNumber
        // accepts, such as 1234.5, shows as "1,234.50".
        connect(edit, &QLineEdit::editingFinished, edit, [edit] { edit->setText(formatNumberValue(edit->text())); });
    }
    // Both date editors start from the filter's stored date order.
    const QString pattern = datePatternForOrder(filter_.dateOrder());
    for (editors::TDateEdit* edit : {DateEdit1, DateEdit2}) {
        edit->setToolTip(QStringLiteral("Enter Date Here"));
        edit->setDateFormat(pattern);
        edit->HideStyleItems();
    }
    // Only the first date editor reports a format change; DateEdit1SetFormat copies it to the
    // second editor and to the filter.
    connect(DateEdit1, &editors::TDateEdit::OnSetFormat, this, &TFieldFilterDlg::DateEdit1SetFormat);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setToolTip(QStringLiteral("Enter One Value Per Line Here"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The dialog watches the memo's focus so that Remove is enabled only while the memo has it
    // (see eventFilter).
    Memo1->installEventFilter(this);
    BitBtn2 = newButton(Panel2, "BitBtn2", QStringLiteral("&Remove"), QStringLiteral("Remove Current Line"));
    // Pressing it leaves the caret in the memo, on the line it removes.
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until the memo first gets focus.
    BitBtn2->setEnabled(false);
    BitBtn1 = newButton(Panel2, "BitBtn1", QStringLiteral("&Populate"));
    // Stays hidden until RadioGroup1Click decides whether "One Of" offers Populate, Add or
    // nothing.
    BitBtn1->setVisible(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFieldFilterDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFieldFilterDlg::BitBtn2Click);
    auto* panelButtons = new QVBoxLayout;
    panelButtons->addWidget(BitBtn2);
    panelButtons->addWidget(BitBtn1);
    panelButtons->addStretch();
    auto* panel = new QHBoxLayout(Panel2);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(Memo1, 1);
    panel->addLayout(panelButtons);

    // Only the pair of the field's kind is ever shown.
    for (QWidget* editor : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                            static_cast<QWidget*>(CurrencyEdit1), static_cast<QWidget*>(CurrencyEdit2),
                            static_cast<QWidget*>(DateEdit1), static_cast<QWidget*>(DateEdit2)})
        editor->setVisible(false);
}

QWidget* TFieldFilterDlg::valueEditor(int which) const
{
    switch (kind_) {
    case NumberValues: return which == 1 ? CurrencyEdit1 : CurrencyEdit2;
    case DateValues: return which == 1 ? static_cast<QWidget*>(DateEdit1) : DateEdit2;
    default: return which == 1 ? Edit1 : Edit2;
    }
}

void TFieldFilterDlg::setValue(int which, const QString& value)
{
    switch (kind_) {
    case NumberValues: (which == 1 ? CurrencyEdit1 : CurrencyEdit2)->setText(formatNumberValue(value)); break;
    case DateValues: (which == 1 ? DateEdit1 : DateEdit2)->setDate(value); break;
    default: (which == 1 ? Edit1 : Edit2)->setText(value); break;
    }
}

std::optional<QString> TFieldFilterDlg::valueOf(int which)
{
    switch (kind_) {
    // Numbers are kept as the text shown, with only surrounding spaces removed; text values are
    // kept untrimmed.
    case NumberValues: return (which == 1 ? CurrencyEdit1 : CurrencyEdit2)->text().trimmed();
    case DateValues: {
        editors::TDateEdit* date = which == 1 ? DateEdit1 : DateEdit2;
        // A blank date counts as no value, as an empty text would. OKBtnClick then either keeps
        // the condition or, for the second value, reports it.
        if (date->IsBlankDate())
            return QString();
        // After the message and the focus change, nullopt lets OKBtnClick keep the dialog open
        // without a second message.
        if (!date->IsValidDate()) {
            platform::messages().error(QLatin1String(InvalidDateText), this);
            date->setFocus();
            return std::nullopt;
        }
        return date->Date();
    }
    default: return (which == 1 ? Edit1 : Edit2)->text();
    }
}

// op is the radio index and compares directly with the operator values. "<" shows THAN and the
// first editor. "Between" shows both editors with AND between them and neither THAN nor TO. "One
// Of" hides both editors and shows the memo panel.
void TFieldFilterDlg::RadioGroup1Click(int op)
{
    const bool oneOf = op == OneOf;
    const bool between = op == Between;
    valueEditor(1)->setVisible(!oneOf);
    valueEditor(2)->setVisible(between);
    Text4->setVisible(between);
    Text3->setVisible(!oneOf && !between);
    Text3->setText(op == Less || op == Greater ? QStringLiteral("THAN") : QStringLiteral("TO"));
    Panel2->setVisible(oneOf);
    // The extra memo button appears only for "One Of". A field with choices gets Populate;
    // otherwise a date field gets Add, and any other field gets no button.
    if (!choices_.isEmpty()) {
        BitBtn1->setText(QStringLiteral("&Populate"));
        BitBtn1->setToolTip(QStringLiteral("Fill The List With All Values"));
        BitBtn1->setVisible(oneOf);
    } else if (kind_ == DateValues) {
        BitBtn1->setText(QStringLiteral("&Add"));
        BitBtn1->setToolTip(QStringLiteral("Add Dates From Calendar"));
        BitBtn1->setVisible(oneOf);
    } else {
        BitBtn1->setVisible(false);
    }
}

void TFieldFilterDlg::DateEdit1SetFormat(int code)
{
    // Keeps DateEdit2 and the filter on the pattern just chosen in DateEdit1, so both values of
    // "Between" are read in one order.
    const QString pattern = editors::date_mask::patternForCode(code);
    DateEdit2->setDateFormat(pattern);
    const int order = dateOrderForPattern(pattern);
    filter_.setDateOrder(order);
    emit dateOrderChanged(order);
}

void TFieldFilterDlg::BitBtn1Click()
{
    // Populate replaces the memo's lines with the choices rather than adding to them.
    if (!choices_.isEmpty()) {
        Memo1->setPlainText(choices_.join(u'\n'));
        return;
    }
    if (kind_ != DateValues)
        return;
    // The calendar again and again, until it is cancelled; DateEdit2 keeps
    // its own date.
    const QString kept = DateEdit2->Date();
    for (;;) {
        // Clearing first means a cancelled calendar leaves the editor blank, which ends the loop.
        // Each date picked becomes one memo line.
        DateEdit2->ClearDate();
        DateEdit2->ButtonClick();
        if (DateEdit2->IsBlankDate())
            break;
        Memo1->appendPlainText(DateEdit2->Date());
    }
    DateEdit2->setDate(kept);
}

void TFieldFilterDlg::BitBtn2Click()
{
    QTextCursor cursor = Memo1->textCursor();
    // BlockUnderCursor takes a line together with the break before it. With the caret on "b" in
    // "a\nb\nc", "\nb" goes and "a\nc" stays.
    cursor.select(QTextCursor::BlockUnderCursor);
    // The first line has no line break before it: take the one after.
    if (cursor.block().blockNumber() == 0) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        // Selecting through to the next block takes the first line and its break, so "a\nb"
        // becomes "b". With only one line NextBlock fails and the block number stays 0, so the
        // selection ends at the line's end and the memo empties.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        if (cursor.block().blockNumber() == 0)
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    // Focus goes back to the memo, so the button, enabled only while the memo has focus, stays
    // usable for the next line.
    Memo1->setFocus();
}

bool TFieldFilterDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Remove's NoFocus policy matters here: if pressing it took focus, the memo's FocusOut would
    // disable it before the next press.
    if (watched == Memo1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        BitBtn2->setEnabled(event->type() == QEvent::FocusIn);
    return QDialog::eventFilter(watched, event);
}

void TFieldFilterDlg::OKBtnClick()
{
    // The memo lines are collected and passed to setCondition whatever the operator. memoText
    // keeps no-break spaces, and blank lines are dropped, so "a\n\nb" gives two values.
    const int op = RadioGroup1->itemIndex();
    QStringList list;
    for (const QString& line : editors::memoText(*Memo1).split(u'\n'))
        if (!line.isEmpty())
            list.append(line);
    QString v1;
    QString v2;
    if (op == OneOf) {
        if (list.isEmpty()) {
            platform::messages().error(QLatin1String(EmptyExpressionText), this);
            Memo1->setFocus();
            return;
        }
    } else {
        // nullopt means valueOf has already reported an unfinished date, so the dialog stays open.
        const std::optional<QString> first = valueOf(1);
        if (!first)
            return;
        if (first->isEmpty()) {
            // Nothing given: the condition stays as it was.
            accept();
            return;
        }
        v1 = *first;
        // Unlike an empty first value, which keeps the condition as it was, an empty second value
        // for "Between" is an error.
        if (op == Between) {
            const std::optional<QString> second = valueOf(2);
            if (!second)
                return;
            if (second->isEmpty()) {
                platform::messages().error(QLatin1String(EmptyExpressionText), this);
                valueEditor(2)->setFocus();
                return;
            }
            v2 = *second;
        }
    }
    // kind_ (0, 1, 6 or 9) and the radio index (0 to 6) both fit in a byte. v2 is empty for every
    // operator but "Between", and v1 is also empty for "One Of".
    filter_.setCondition(index_, v1, v2, std::uint8_t(kind_), std::uint8_t(op), list);
    accept();
}

} // namespace filter
