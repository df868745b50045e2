/*
 * Builds the record pane's seventeen field controls and their labels on the notebook's four pages,
 * and moves record values between them and the store. The constructor runs build() once; build()
 * creates each control through addField(), which files it in fields_ and labels_ by field number
 * and connects its change signal to edited(). show() fills the controls with loading_ raised, so
 * that filling emits no edited(), and keeps each date editor's value in shownDates_ for
 * restorePartialDates(). values() reads the controls back as the table's column kinds, and the
 * remaining methods look fields up, move the focus and enable them.
 */
#include "mainwindow/record_pane.h"

#include "mainwindow/picture_box.h"
#include "mainwindow/header_layout.h"
#include "mainwindow/record_pane_rules.h"

#include <editors/button_edit.h>
#include <shell/byte_limit.h>
#include <editors/date_edit.h>
#include <editors/field_text.h>
#include <editors/lookup.h>
#include <editors/text_lines.h>
#include <store/list_files.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>

namespace mainwindow {

namespace {

const QString TextHint = QStringLiteral("Enter Text Here");
const QString LookupHint = QStringLiteral("Click On The Down Arrow To See The Choices");
const QString MemoHint = QStringLiteral("Multi-line Text Field");
const QString PictureHint = QStringLiteral("Graphical Field - Right Mouse Click displays Menu");

// Where the fields sit on the design size of the right page; the layout
// stretches them from there.
constexpr int LabelLeft = 8;
constexpr int LabelWidth = 86;
constexpr int FieldLeft = 96;
constexpr int FieldWidth = 264;
constexpr int ShortFieldWidth = 140;
constexpr int LineHeight = 24;
constexpr int RowPitch = 30;
constexpr int PageWidth = 370;
constexpr int PageHeight = 362;

// Rows start 8 from the top and 30 apart, so row 3 begins at 98 and its 24-high box ends at 122,
// leaving 6 free before row 4.
int rowTop(int row) { return 8 + row * RowPitch; }
QRect rowBox(int row, int width = FieldWidth) { return {FieldLeft, rowTop(row), width, LineHeight}; }
// The label starts 2 below its row's top, so its 20 pixels sit centred on the 24-high box.
QRect rowLabel(int row) { return {LabelLeft, rowTop(row) + 2, LabelWidth, 20}; }
// A field under its label, taking the rest of the page.
QRect pageBox() { return {LabelLeft, 30, PageWidth - 2 * LabelLeft, PageHeight - 8 - 30}; }
// This label fills the 8 to 28 band just above pageBox(), which starts at 30.
QRect pageLabel() { return {LabelLeft, 8, 200, 20}; }

// Empty text gives no lines at all rather than one empty line; otherwise each '\n' starts a new
// line, so "a\nb\n" gives "a", "b" and a last empty line.
std::vector<std::string> memoLinesOf(const QString& text)
{
    std::vector<std::string> lines;
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

// Stored text is UTF-8; a table of the Windows-1252 days holds bytes that
// are not, read as Windows-1252 so that the next save keeps the characters
// rather than replacement marks.
QString storedText(const std::string& bytes)
{
    return editors::decodeText(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

// Joins the lines with '\n' as bytes and decodes the whole once, so {"a", "b"} becomes "a\nb" and
// no lines become empty text, matching what memoLinesOf() splits.
QString joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text.append(i > 0 ? "\n" : "").append(lines[i]);
    return storedText(text);
}

} // namespace

TRecordPane::TRecordPane(QStackedWidget* notebook, QTabBar* tabs, const QStringList& labels, QObject* parent)
    : QObject(parent), notebook_(notebook), tabs_(tabs)
{
    // Both vectors are sized with nulls first because addField() stores by index; build() fills
    // all seventeen slots, which setLabels() relies on when it dereferences every label.
    fields_.resize(FieldCount, nullptr);
    labels_.resize(FieldCount, nullptr);
    build(labels);
}

template <typename Control>
Control* TRecordPane::addField(int n, const char* name, const QString& hint, const QRect& box, const QRect& labelBox)
{
    // The page follows the field number: 0 to 9 go on page 0, 10 to 14 on page 1, 15 on page 2 and
    // 16 on page 3, which the geometry in build() assumes.
    QWidget* page = notebook_->widget(n <= 9 ? 0 : n <= 14 ? 1 : n == 15 ? 2 : 3);
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("Label_R%1").arg(n));
    // Tag holds the field number plus one, so field 0 carries Tag 1.
    label->setProperty("Tag", n + 1);
    label->setGeometry(labelBox);
    auto* control = new Control(page);
    control->setObjectName(QLatin1String(name));
    control->setToolTip(hint);
    control->setProperty("Tag", n + 1);
    control->setProperty("HelpContext", pane::FieldHelpTopic);
    control->setGeometry(box);
    // With the control as its buddy, the label's shortcut moves the focus to the control.
    label->setBuddy(control);
    fields_[std::size_t(n)] = control;
    labels_[std::size_t(n)] = label;
    watchEdits(control);
    return control;
}

void TRecordPane::build(const QStringList& labels)
{
    // The field number doubles as the row, which holds only on page 0, where fields 0 to 9 take
    // rows 0 to 9.
    const auto clickEdit = [this](int n, const char* name, const QString& buttonHint) {
        auto* edit = addField<editors::TClickEdit>(n, name, TextHint, rowBox(n), rowLabel(n));
        edit->setButtonHint(buttonHint);
    };
    // The row is given apart from the field number because page 1's lookups 12 and 13 sit in rows
    // 2 and 3; each combo joins lookups_ in field order and takes the store's list file for field
    // n.
    const auto lookup = [this](int n, int row, const char* name, int width = FieldWidth) {
        auto* combo = addField<editors::TLookup>(n, name, LookupHint, rowBox(row, width), rowLabel(row));
        combo->setAskUser(false);
        combo->setSource(QLatin1String(store::lookupListOfField(n)->fileName));
        lookups_.push_back(combo);
    };

    // Part 1: the web page and how it is filed.
    clickEdit(0, "R0", QStringLiteral("Click To Capture Web Page Title"));
    clickEdit(1, "R1", QStringLiteral("Click To Capture Web Page Address"));
    lookup(2, 2, "R2");
    lookup(3, 3, "R3");
    addField<QLineEdit>(4, "R4", TextHint, rowBox(4), rowLabel(4));
    addField<QLineEdit>(5, "EMailEdit1", QStringLiteral("Type In Email Address Here"), rowBox(5), rowLabel(5));
    lookup(6, 6, "R6", ShortFieldWidth);
    // dateEditors_ and dateFields_ grow together, so index i in one names the same editor as index
    // i in the other.
    auto* date = addField<editors::TDateEdit>(7, "R7", QStringLiteral("Enter Date Here"), rowBox(7, ShortFieldWidth),
                                              rowLabel(7));
    date->setDateFormat(pane::datePatternOf(shell::DateFormat::MonthDayYear));
    date->setMaxLength(10);
    dateEditors_.push_back(date);
    dateFields_.push_back(7);
    addField<QLineEdit>(8, "R8", QStringLiteral("Enter Phone # Here - Digits and Letters Valid"),
                        rowBox(8, ShortFieldWidth), rowLabel(8));
    // The logo sits right of the short rows, as tall as they are.
    const int logoLeft = FieldLeft + ShortFieldWidth + 12;
    // With logoLeft 96 + 140 + 12 = 248, the box is 96 + 264 − 248 = 112 wide, starts at rowTop(6)
    // + 20 = 208 and is 248 + 24 − 188 − 20 = 64 high, ending at 272, level with row 8's box.
    auto* logo = addField<TPictureBox>(9, "R9", PictureHint,
                                       QRect(logoLeft, rowTop(6) + 20, FieldLeft + FieldWidth - logoLeft,
                                             rowTop(8) + LineHeight - rowTop(6) - 20),
                                       QRect(logoLeft, rowTop(6) + 1, 100, 18));
    // ClickFocus lacks the TabFocus bit, so focusNextField() never stops on the logo.
    logo->setFocusPolicy(Qt::ClickFocus);

    // Part 2: the user's fields and the description.
    addField<QLineEdit>(10, "R10", TextHint, rowBox(0), rowLabel(0));
    addField<QLineEdit>(11, "R11", TextHint, rowBox(1), rowLabel(1));
    lookup(12, 2, "R12");
    lookup(13, 3, "R13");
    // The description runs from rowTop(4) = 128 to 8 above the page's foot: 362 − 8 − 128 = 226
    // high.
    addField<QPlainTextEdit>(14, "R14", MemoHint, QRect(FieldLeft, rowTop(4), FieldWidth, PageHeight - 8 - rowTop(4)),
                             rowLabel(4));

    // Part 3: notes; Part 4: the picture.
    addField<QPlainTextEdit>(15, "R15", MemoHint, pageBox(), pageLabel());
    addField<TPictureBox>(16, "R16", PictureHint, pageBox(), pageLabel());

    // The static_cast relies on fields 14 and 15 having just been created as QPlainTextEdit;
    // tabChangesFocus lets Tab leave the memo instead of typing a tab.
    for (int n : {14, 15}) {
        auto* memo = static_cast<QPlainTextEdit*>(field(n));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
    }
    // Runs last because it sets the text of every label, all of which exist only now.
    setLabels(labels);
}

void TRecordPane::watchEdits(QWidget* control)
{
    // While show() fills the controls, loading_ holds back edited(), so only the user's changes
    // count.
    const auto changed = [this] {
        if (!loading_)
            emit edited();
    };
    // The first matching type wins; a control of none of the four types gets no connection and
    // never emits edited().
    if (auto* line = qobject_cast<QLineEdit*>(control))
        connect(line, &QLineEdit::textChanged, this, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::editTextChanged, this, changed);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto* picture = qobject_cast<TPictureBox*>(control))
        connect(picture, &TPictureBox::edited, this, changed);
}

void TRecordPane::setLabels(const QStringList& labels)
{
    // A short list falls back to the default names; where both lists are short, value() gives an
    // empty label, and names past FieldCount are ignored.
    const QStringList defaults = defaultFieldLabels();
    for (int n = 0; n < FieldCount; ++n)
        labels_[std::size_t(n)]->setText(n < labels.size() ? labels.at(n) : defaults.value(n));
}

void TRecordPane::setByteLimits(const std::vector<int>& limits)
{
    for (int n = 0; n < FieldCount; ++n) {
        // A combo's limit goes on its line edit; a combo without one leaves line null and is
        // skipped below.
        QLineEdit* line = qobject_cast<QLineEdit*>(field(n));
        if (auto* combo = qobject_cast<QComboBox*>(field(n)))
            line = combo->lineEdit();
        if (!line || qobject_cast<editors::TDateEdit*>(line))
            continue;
        // A control's own validator (a later editor's) is left in place.
        const auto* old = dynamic_cast<const shell::TByteLimit*>(line->validator());
        // Only a TByteLimit or no validator is replaced, so a second call swaps an earlier limit
        // for the new one.
        if (line->validator() && !old)
            continue;
        // With limits {0, 255}, field 1 gets 255, while field 0 and every field past the list get
        // 0 and lose any limit.
        const int limit = std::size_t(n) < limits.size() ? limits[std::size_t(n)] : 0;
        line->setValidator(limit > 0 ? new shell::TByteLimit(limit, line) : nullptr);
        // The old limit is deleted only after setValidator() has replaced it, so the line edit
        // never holds a deleted validator.
        delete old;
    }
}

void TRecordPane::openLookupLists(const QString& listDir, const QString& programDir)
{
    for (editors::TLookup* lookup : lookups_)
        lookup->setDirectories(listDir, programDir);
}

void TRecordPane::reloadLookupLists()
{
    for (editors::TLookup* lookup : lookups_)
        lookup->ReloadItems();
}

// Matches by pointer, so a field that is not a lookup gives nullptr.
editors::TLookup* TRecordPane::lookupOf(int n) const
{
    for (editors::TLookup* lookup : lookups_)
        if (lookup == field(n))
            return lookup;
    return nullptr;
}

// The notebook index doubles as the tab index in selectField(), so the tab bar's order must follow
// the pages'.
int TRecordPane::pageOf(int n) const { return notebook_->indexOf(field(n)->parentWidget()); }

int TRecordPane::fieldOf(const QWidget* widget) const
{
    // Walks up from the widget, so a part inside a control maps to that control's field; the
    // search ends at the notebook, above which no field lies.
    for (; widget; widget = widget->parentWidget()) {
        for (int n = 0; n < FieldCount; ++n)
            if (fields_[std::size_t(n)] == widget)
                return n;
        if (widget == notebook_)
            break;
    }
    return -1;
}

bool TRecordPane::isMemo(int n) const { return qobject_cast<QPlainTextEdit*>(field(n)) != nullptr; }
bool TRecordPane::isPicture(int n) const { return qobject_cast<TPictureBox*>(field(n)) != nullptr; }

QWidget* TRecordPane::selectField(int n)
{
    tabs_->setCurrentIndex(pageOf(n));
    return field(n);
}

bool TRecordPane::focusNextField(int from, bool backward)
{
    // One stop per field in field order: a disabled control or one without TabFocus is passed
    // over.
    std::vector<bool> stops;
    for (QWidget* control : fields_)
        stops.push_back(control->isEnabled() && (control->focusPolicy() & Qt::TabFocus));
    const std::optional<int> next = pane::nextTabField(stops, from, backward);
    if (!next)
        return false;
    // selectField() first shows the page, so the control is visible when it takes the focus.
    QWidget* control = selectField(*next);
    // Line edits select their text on a Tab entry themselves; the date
    // field puts its caret at the start instead.
    control->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void TRecordPane::show(const store::RecordValues& values)
{
    loading_ = true;
    for (int n = 0; n < FieldCount; ++n) {
        QWidget* control = field(n);
        // clear() passes no values, so every field takes this branch and is emptied by its type.
        if (std::size_t(n) >= values.fields.size()) {
            // Not read: the record's earlier memo was damaged.
            if (auto* picture = qobject_cast<TPictureBox*>(control))
                picture->clear();
            else if (auto* date = qobject_cast<editors::TDateEdit*>(control))
                date->ClearDate();
            else
                editors::setFieldText(control, {});
            continue;
        }
        const store::FieldValue& value = values.fields[std::size_t(n)];
        if (auto* picture = qobject_cast<TPictureBox*>(control)) {
            picture->setBytes(value.picture);
        } else if (auto* date = qobject_cast<editors::TDateEdit*>(control)) {
            // A date control over a column of another kind shows 0.0.
            date->SetDateValue(value.kind == store::FieldKind::Date ? value.date : 0.0);
        } else if (value.kind == store::FieldKind::Memo) {
            editors::setFieldText(control, joinedLines(value.lines));
        } else {
            editors::setFieldText(control, storedText(value.text));
        }
    }
    // Taken after filling, in dateEditors_ order, so restorePartialDates() can put back exactly
    // what was shown.
    shownDates_.clear();
    for (const editors::TDateEdit* date : dateEditors_)
        shownDates_.push_back(date->GetDateValue());
    loading_ = false;
}

void TRecordPane::clear()
{
    show(store::RecordValues{});
}

store::RecordValues TRecordPane::values(const store::FieldKinds& kinds) const
{
    store::RecordValues values;
    for (int n = 0; n < FieldCount; ++n) {
        const QWidget* control = field(n);
        store::FieldValue& value = values.fields.emplace_back();
        // Field n is column FirstDataField + n of the table, whose kind decides how the control is
        // read.
        value.kind = kinds.kind(store::FirstDataField + n);
        switch (value.kind) {
        case store::FieldKind::Date:
            // A date column whose control is no TDateEdit keeps the default date.
            if (auto* date = qobject_cast<const editors::TDateEdit*>(control))
                value.date = date->GetDateValue();
            break;
        case store::FieldKind::Memo:
            value.lines = memoLinesOf(editors::fieldText(control));
            break;
        case store::FieldKind::Picture:
            if (auto* picture = qobject_cast<const TPictureBox*>(control))
                value.picture = picture->bytes();
            break;
        case store::FieldKind::Text:
        case store::FieldKind::Other:
            // toStdString() writes UTF-8, the encoding storedText() reads first.
            value.text = editors::fieldText(control).toStdString();
            break;
        }
    }
    return values;
}

bool TRecordPane::isEmpty() const
{
    for (const QWidget* control : fields_) {
        if (auto* picture = qobject_cast<const TPictureBox*>(control)) {
            if (!picture->isEmpty())
                return false;
        } else if (auto* date = qobject_cast<const editors::TDateEdit*>(control)) {
            if (!date->IsBlankDate())
                return false;
        } else if (!editors::fieldText(control).isEmpty()) {
            return false;
        }
    }
    return true;
}

editors::TDateEdit* TRecordPane::invalidDateEditor() const
{
    // Disabled date editors are never reported, as the user cannot mend them.
    for (editors::TDateEdit* date : dateEditors_)
        if (date->isEnabled() && !date->IsValidDate())
            return date;
    return nullptr;
}

std::vector<TRecordPane::DroppedDate> TRecordPane::restorePartialDates()
{
    std::vector<DroppedDate> dropped;
    for (std::size_t i = 0; i < dateEditors_.size(); ++i) {
        editors::TDateEdit* date = dateEditors_[i];
        // The typed text is captured before the editor is reset; an editor with no shown value, as
        // before any show(), goes back to 0.0.
        if (!date->isEnabled() || date->IsValidDate())
            continue;
        dropped.push_back({dateFields_[i], date->text()});
        date->SetDateValue(i < shownDates_.size() ? shownDates_[i] : 0.0);
    }
    return dropped;
}

void TRecordPane::setFieldsEnabled(bool enabled)
{
    // The capture buttons of Title and Address go with their fields.
    for (QWidget* control : fields_)
        editors::setFieldEnabled(control, enabled);
}

bool TRecordPane::fieldsEnabled() const
{
    const QWidget* first = fields_.front();
    // For a TBtnEdit the input lock, not the enabled state, tells whether the fields are on.
    if (auto* edit = qobject_cast<const editors::TBtnEdit*>(first))
        return !edit->IsInputLocked();
    return first->isEnabled();
}

} // namespace mainwindow
