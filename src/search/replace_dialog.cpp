/*
 * Builds the Replace window and runs a replace over the list table. The field box lists each
 * column of the table that is not a picture, and columns_ maps each entry to its column.
 * applyRules fits the visible editors, validators and mode to the chosen column's kind and byte
 * length; it runs when the field or mode changes and on each showing. Replace asks for
 * confirmation, deletes the Find window and lets the main window set the filter state. It then
 * passes a ReplaceRequest built from the controls to runReplace, with every control but Stop and
 * the counter disabled.
 */
#include "search/replace_dialog.h"

#include "search/find_dialog.h"

#include <dbase/errors.h>
#include <shell/byte_limit.h>
#include <shell/bytes.h>
#include <editors/date_edit.h>
#include <editors/date_mask.h>
#include <platform/help_key.h>
#include <platform/services.h>
#include <shell/radio_group.h>
#include <store/database.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace search {

namespace {

// A counter's start: digits that a 64-bit whole number holds.
bool isWholeNumber(const QString& text)
{
    // toLongLong reports failure for empty text and for numbers that overflow 64 bits, so
    // "9223372036854775808" fails.
    bool whole = false;
    text.toLongLong(&whole);
    return whole;
}

// "Start From" in the counter modes: digits only, a whole number.
class WholeNumber : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Any non-digit is refused, so no sign or space can be typed. Empty text is acceptable so
        // that the field can be cleared, and digits that overflow 64 bits are Invalid.
        for (const QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        return input.isEmpty() || isWholeNumber(input) ? Acceptable : Invalid;
    }
};

bool counterMode(ReplaceMode mode) { return mode == ReplaceMode::Increment || mode == ReplaceMode::Decrement; }

} // namespace

TReplaceDlg::TReplaceDlg(SearchSource source, QWidget* parent) : QDialog(parent), source_(std::move(source))
{
    setObjectName(QStringLiteral("ReplaceDlg"));
    setWindowTitle(QStringLiteral("Replace"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty(platform::HelpContextProperty, ReplaceHelpTopic);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("Select Which Fields Should Be Replaced"));
    auto* Label1 = new QLabel(QStringLiteral("Field To Be Replaced:"), this);
    Label1->setBuddy(ComboBox1);
    RadioGroup1 = new shell::TRadioGroup(QStringLiteral("Replace Mode"),
                                         {QStringLiteral("Replace Entire Field Contents"),
                                          QStringLiteral("Replace Substring Only"), QStringLiteral("Auto-Increment"),
                                          QStringLiteral("Auto-Decrement")},
                                         this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Index 0 is EntireField; applyRules relies on this when it forces the mode back.
    RadioGroup1->setItemIndex(0);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2->setBuddy(Edit1);
    Label3 = new QLabel(QStringLiteral("Replace With:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(80);
    DateEdit1 = new editors::TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->HideStyleItems();
    RadioGroup2 = new shell::TRadioGroup(QStringLiteral("Start Replacing From"),
                                         {QStringLiteral("Current Record"), QStringLiteral("First Record")}, this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setItemIndex(0);
    Label4 = new QLabel(QStringLiteral("Current Record:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setMinimumWidth(60);
    BitBtn1 = newWindowButton(this, "BitBtn1", QStringLiteral("&Replace"), QStringLiteral("Start Replacing"),
                        QStyle::SP_DialogApplyButton);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = newWindowButton(this, "BitBtn2", QStringLiteral("&Stop"), QStringLiteral("Stop Replacing"),
                        QStyle::SP_BrowserStop);
    BitBtn2->setEnabled(false);
    OKBtn = newWindowButton(this, "OKBtn", QStringLiteral("&Close"), QStringLiteral("Close Search Window"),
                      QStyle::SP_DialogCloseButton);
    HelpBtn = newWindowButton(this, "HelpBtn", QStringLiteral("&Help"), {}, QStyle::SP_DialogHelpButton);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ComboBox1);
    left->addWidget(RadioGroup1);
    left->addWidget(Label2);
    left->addWidget(Edit1);
    left->addWidget(Label3);
    left->addWidget(Edit2);
    left->addWidget(Memo1);
    left->addWidget(DateEdit1);
    left->addWidget(RadioGroup2);
    auto* counter = new QHBoxLayout;
    counter->addWidget(Label4);
    counter->addWidget(Label5);
    counter->addStretch();
    left->addLayout(counter);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    QWidget::setTabOrder(ComboBox1, RadioGroup1);
    QWidget::setTabOrder(RadioGroup1, Edit1);
    QWidget::setTabOrder(Edit1, Edit2);
    QWidget::setTabOrder(Edit2, Memo1);
    QWidget::setTabOrder(Memo1, DateEdit1);
    QWidget::setTabOrder(DateEdit1, RadioGroup2);
    QWidget::setTabOrder(RadioGroup2, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    QWidget::setTabOrder(BitBtn2, OKBtn);
    QWidget::setTabOrder(OKBtn, HelpBtn);

    // Every field but the pictures, in field order.
    const dbase::Table& list = source_.database->listTable();
    const store::FieldKinds& kinds = source_.database->fieldKinds();
    // Label i stands for column FirstDataField + i. Columns past the table's field count and
    // picture columns are skipped, so box entries and columns can drift apart. For example, with
    // labels for columns c, c+1 and c+2 where c+1 holds pictures, entry 1 stands for c+2.
    for (int label = 0; label < source_.labels.size(); ++label) {
        const int column = store::FirstDataField + label;
        if (list.isOpen() && column < list.fieldCount() && !kinds.isPicture(column)) {
            ComboBox1->addItem(source_.labels.at(label));
            columns_.push_back(column);
        }
    }
    ComboBox1->setCurrentIndex(0);

    // The connections are made after the box is filled, so adding items does not run applyRules;
    // it runs once at the end.
    connect(BitBtn1, &QPushButton::clicked, this, &TReplaceDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TReplaceDlg::BitBtn2Click);
    connect(OKBtn, &QPushButton::clicked, this, &TReplaceDlg::OKBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { platform::help().showTopic(ReplaceHelpTopic, this); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TReplaceDlg::ComboBox1Change);
    connect(RadioGroup1, &shell::TRadioGroup::itemIndexChanged, this, &TReplaceDlg::RadioGroup1Click);
    connect(Edit2, &QLineEdit::textChanged, this, &TReplaceDlg::updateReplaceButton);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TReplaceDlg::updateReplaceButton);
    connect(DateEdit1, &QLineEdit::textChanged, this, &TReplaceDlg::updateReplaceButton);
    applyRules();
}

TReplaceDlg::~TReplaceDlg() = default;

int TReplaceDlg::chosenColumn() const
{
    const int index = ComboBox1->currentIndex();
    // Gives -1 when the box is empty or nothing is chosen.
    return index >= 0 && std::size_t(index) < columns_.size() ? columns_[std::size_t(index)] : -1;
}

// ---------------------------------------------------------------- field and mode rules

void TReplaceDlg::ComboBox1Change() { applyRules(); }

void TReplaceDlg::RadioGroup1Click() { applyRules(); }

void TReplaceDlg::applyRules()
{
    const int column = chosenColumn();
    const store::FieldKinds& kinds = source_.database->fieldKinds();
    const bool memo = kinds.isMemo(column);
    const bool date = kinds.isDate(column);
    auto mode = ReplaceMode(RadioGroup1->itemIndex());
    // Memo and date columns take only a whole replacement. The group is reset with its signals
    // blocked so that RadioGroup1Click does not re-enter applyRules.
    if ((memo || date) && mode != ReplaceMode::EntireField) {
        const QSignalBlocker quiet(RadioGroup1);
        RadioGroup1->setItemIndex(0);
        mode = ReplaceMode::EntireField;
    }
    const dbase::Table& list = source_.database->listTable();
    // Without an open table or a valid column, bytes is 0 and no byte limits are set.
    const int bytes = list.isOpen() && column >= 0 && column < list.fieldCount() ? list.field(column).length : 0;
    const bool counter = counterMode(mode);
    Label3->setVisible(!counter);
    Edit2->setVisible(!counter && !memo && !date);
    Memo1->setVisible(!counter && memo);
    DateEdit1->setVisible(!counter && date);
    Label2->setVisible(mode != ReplaceMode::EntireField);
    Edit1->setVisible(mode != ReplaceMode::EntireField);
    // Each pass replaces the validators, so none is left from an earlier mode. Entire-field mode
    // leaves Edit1 without a validator.
    delete Edit1->validator();
    if (counter) {
        Label2->setText(QStringLiteral("Start From:"));
        // Text left over from substring mode is dropped unless it is a whole number: "abc" is
        // cleared, while "42" stays.
        if (!isWholeNumber(Edit1->text()))
            Edit1->clear();
        Edit1->setValidator(new WholeNumber(Edit1));
    } else if (mode == ReplaceMode::Substring) {
        Label2->setText(QStringLiteral("Substring To Replace:"));
        Edit1->setValidator(bytes > 0 ? new shell::TByteLimit(bytes, Edit1) : nullptr);
    }
    delete Edit2->validator();
    Edit2->setValidator(bytes > 0 ? new shell::TByteLimit(bytes, Edit2) : nullptr);
    // A text typed for a wider column is cut to the chosen one's bytes.
    for (QLineEdit* edit : {Edit1, Edit2}) {
        // Edit2 is always cut; Edit1 is cut only in substring mode, since a counter start is not
        // column text. A 20-byte text with a 10-byte column is cut to 10 bytes by cutToBytes.
        const bool limited = edit == Edit2 || mode == ReplaceMode::Substring;
        const QString fits = limited && bytes > 0 ? shell::cutToBytes(edit->text(), bytes) : edit->text();
        if (fits != edit->text())
            edit->setText(fits);
    }
    if (date) {
        // Without the callback, or without an entry for the column, the default date pattern is
        // used.
        const auto patterns = source_.datePatterns ? source_.datePatterns() : std::map<int, QString>();
        const auto pattern = patterns.find(column);
        DateEdit1->setDateFormat(pattern == patterns.end() ? editors::date_mask::defaultPattern() : pattern->second);
    }
    updateReplaceButton();
    adjustSize();
}

void TReplaceDlg::updateReplaceButton()
{
    // The button is left alone while a run is in progress.
    if (run_.running)
        return;
    const auto mode = ReplaceMode(RadioGroup1->itemIndex());
    bool ready = true;
    // Counter modes are always ready. Otherwise the visible editor must hold text, or for a date a
    // value that typedToDay can read as a day, with the current year passed in.
    if (!counterMode(mode)) {
        if (Memo1->isVisibleTo(this))
            ready = !Memo1->toPlainText().isEmpty();
        else if (DateEdit1->isVisibleTo(this))
            ready = editors::date_mask::typedToDay(DateEdit1->Date(), DateEdit1->DateFormat(),
                                                   QDate::currentDate().year())
                        .has_value();
        else
            ready = !Edit2->text().isEmpty();
    }
    BitBtn1->setEnabled(ready);
}

void TReplaceDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Rerun on each showing so that the editors and the date pattern follow the database and the
    // callback's current patterns.
    applyRules();
    ComboBox1->setFocus();
}

// ---------------------------------------------------------------- replacing

ReplaceRequest TReplaceDlg::request() const
{
    ReplaceRequest request;
    request.column = chosenColumn();
    request.mode = ReplaceMode(RadioGroup1->itemIndex());
    // Memo text is split into lines at each newline. The date is taken whichever editor is
    // visible.
    if (Memo1->isVisibleTo(this))
        request.lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    else
        request.text = Edit2->text();
    request.date = DateEdit1->GetDateValue();
    if (request.mode == ReplaceMode::Substring)
        request.substring = Edit1->text();
    if (counterMode(request.mode))
        request.counterStart = Edit1->text().toLongLong();
    // Index 1 is "First Record".
    request.fromFirstRecord = RadioGroup2->itemIndex() == 1;
    return request;
}

bool TReplaceDlg::keepGoing()
{
    // Letting events run is what lets a Stop click reach BitBtn2Click during a run.
    pacer_.letEventsRun();
    return !run_.stopRequested;
}

void TReplaceDlg::closeFindWindow()
{
    if (!parentWidget())
        return;
    // Only Find windows that are direct children of this window's parent are deleted.
    for (TFindDlg* find : parentWidget()->findChildren<TFindDlg*>(Qt::FindDirectChildrenOnly))
        delete find;
}

void TReplaceDlg::BitBtn1Click()
{
    // Anything but a Yes ends here without calling either callback.
    const platform::Message warning {platform::MessageKind::Warning, QLatin1String(ReplaceWarningText),
                                     platform::MessageButtons::YesNoHelp, ReplaceHelpTopic, {}};
    if (platform::messages().show(warning, this) != platform::MessageAnswer::Yes)
        return;
    closeFindWindow();
    // Without the callback the filter state is Off. An empty answer skips the replace, but
    // OnAfterReplace still runs.
    const std::optional<store::FilterState> state =
        callbacks_.OnBeforeReplace ? callbacks_.OnBeforeReplace() : std::optional(store::FilterState::Off);
    // The window is enabled again in case OnBeforeReplace disabled it, so that Stop can still be
    // clicked.
    if (!isEnabled())
        setEnabled(true);
    if (state) {
        ReplaceRequest wanted = request();
        wanted.filterState = *state;
        ReplaceResult result;
        {
            // Everything but Stop and the record counter.
            std::vector<QWidget*> controls;
            for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (control != Label4 && control != Label5 && control != BitBtn2)
                    controls.push_back(control);
            // The braces bound running's lifetime, so it ends before any result message is shown.
            const RunningControls running(controls, BitBtn2, run_);
            pacer_.restart();
            // The counter is 1-based: a walk of 0 records shows 1. It is updated only when the
            // pacer is due.
            Label5->setText(QStringLiteral("1"));
            ReplaceHooks hooks;
            hooks.keepGoing = [this] { return keepGoing(); };
            hooks.progress = [this](std::uint64_t walked) {
                if (pacer_.due())
                    Label5->setText(QString::number(walked + 1));
            };
            result = runReplace(source_.database->listTable(), *source_.filter, wanted, hooks);
        }
        // Exactly one outcome is reported: a failed open, a Stop (which resets the counter to 1
        // and shows no message), or the result, after any error message.
        if (!result.opened) {
            platform::messages().error(QLatin1String(ReplaceOpenFailedText), this);
        } else if (result.stopped) {
            Label5->setText(QStringLiteral("1"));
        } else {
            if (!result.error.isEmpty())
                platform::messages().error(result.error, this);
            platform::messages().information(replaceResultText(result), this);
            Label5->clear();
        }
    }
    if (callbacks_.OnAfterReplace)
        callbacks_.OnAfterReplace();
}

// Only sets the flag; keepGoing reads it before the next record.
void TReplaceDlg::BitBtn2Click() { run_.stopRequested = true; }

// ---------------------------------------------------------------- closing

void TReplaceDlg::OKBtnClick() { close(); }

void TReplaceDlg::reject()
{
    // Escape and Close both pass through stopInsteadOfClosing; when it answers true the window
    // stays open.
    if (run_.stopInsteadOfClosing())
        return;
    QDialog::reject(); // hides the window
}

void TReplaceDlg::closeEvent(QCloseEvent* event)
{
    if (run_.stopInsteadOfClosing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // rejects
}

} // namespace search
