/*
 * Runs the Find window. The constructor builds the controls and a FieldSearch and FindWalk over
 * the list table, then restores the Remembered settings shared by every Find window in the
 * process. Each search rebuilds the FieldSearch from the controls in prepareSearch. It then either
 * steps through records with the walk (Find, Find Next, Find Previous) or marks every record at
 * once through search::findAll in non-stop mode. While a search runs, RunningControls leaves Stop
 * usable and run_ carries the stop request that keepGoing reads. The owner's callbacks_ are asked
 * around each step and are cleared when the window closes.
 */
#include "search/find_dialog.h"

#include "search/find_all.h"
#include "search/replace_dialog.h"

#include <dbase/errors.h>
#include <shell/byte_limit.h>
#include <filter/filter_model.h>
#include <platform/help_key.h>
#include <platform/log.h>
#include <platform/services.h>
#include <shell/radio_group.h>
#include <store/database.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace search {

TFindDlg::Remembered& TFindDlg::remembered()
{
    // A function-local static outlives each window, so the text, history and choices survive the
    // window being deleted on close.
    static Remembered settings;
    return settings;
}

TFindDlg::TFindDlg(SearchSource source, QWidget* parent) : QDialog(parent), source_(std::move(source))
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Search"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog deletes itself once closed, which is why reject() stores the settings first.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(platform::HelpContextProperty, FindHelpTopic);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("Select Which Fields Should Be Searched"));
    auto* fieldCaption = new QLabel(QStringLiteral("Search In:"), this);
    fieldCaption->setBuddy(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Don't Search Multiline Fields"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("Search is Faster if Checked"));
    CheckBox2 = new QCheckBox(QStringLiteral("Non-Stop Search Mode"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setToolTip(QStringLiteral("Search Through Entire Database In One Pass"));
    RadioGroup1 = new shell::TRadioGroup(QStringLiteral("Start From"),
                                         {QStringLiteral("Beginning"), QStringLiteral("End")}, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Determines Search Direction"));
    Edit1 = new QComboBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    // The typed text is searched, never a history entry Qt would complete.
    Edit1->setCompleter(nullptr);
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    // The validator refuses input beyond MaxSearchTextBytes.
    Edit1->setValidator(new shell::TByteLimit(MaxSearchTextBytes, Edit1));
    Edit1->setToolTip(QStringLiteral("Enter Text You Want To Search For"));
    Edit1->setMinimumContentsLength(24);
    Edit1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* textCaption = new QLabel(QStringLiteral("Text To Search For:"), this);
    textCaption->setBuddy(Edit1);
    auto* positionCaption = new QLabel(QStringLiteral("Current Record:"), this);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setMinimumWidth(60);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setMinimumWidth(20);

    BitBtn1 = newWindowButton(this, "BitBtn1", QStringLiteral("&Find"), QStringLiteral("Start Search From Beginning or End of File"),
                        QStyle::SP_FileDialogContentsView);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = newWindowButton(this, "BitBtn2", QStringLiteral("Find &Next"), QStringLiteral("Find Next Record"),
                        QStyle::SP_ArrowDown);
    BitBtn3 = newWindowButton(this, "BitBtn3", QStringLiteral("Find &Previous"), QStringLiteral("Find Previous Record"),
                        QStyle::SP_ArrowUp);
    BitBtn4 = newWindowButton(this, "BitBtn4", QStringLiteral("&Stop"), QStringLiteral("Stop Searching"),
                        QStyle::SP_BrowserStop);
    BitBtn5 = newWindowButton(this, "BitBtn5", QStringLiteral("&Help"), QStringLiteral("Display Help Window"),
                        QStyle::SP_DialogHelpButton);
    OKBtn = newWindowButton(this, "OKBtn", QStringLiteral("&Close"), QStringLiteral("Close Search Window"),
                      QStyle::SP_DialogCloseButton);

    auto* left = new QGridLayout;
    left->addWidget(fieldCaption, 0, 0, 1, 2);
    left->addWidget(ComboBox1, 1, 0, 1, 2);
    left->addWidget(CheckBox1, 2, 0, 1, 2);
    left->addWidget(CheckBox2, 3, 0, 1, 2);
    left->addWidget(RadioGroup1, 4, 0, 1, 2);
    left->addWidget(textCaption, 5, 0, 1, 2);
    left->addWidget(Edit1, 6, 0, 1, 2);
    auto* position = new QHBoxLayout;
    position->addWidget(positionCaption);
    position->addWidget(Label4);
    position->addWidget(Label5);
    position->addStretch();
    left->addLayout(position, 7, 0, 1, 2);
    left->setRowStretch(8, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    QWidget::setTabOrder(ComboBox1, CheckBox1);
    QWidget::setTabOrder(CheckBox1, CheckBox2);
    QWidget::setTabOrder(CheckBox2, RadioGroup1);
    QWidget::setTabOrder(RadioGroup1, Edit1);
    QWidget::setTabOrder(Edit1, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    QWidget::setTabOrder(BitBtn2, BitBtn3);
    QWidget::setTabOrder(BitBtn3, BitBtn4);
    QWidget::setTabOrder(BitBtn4, BitBtn5);
    QWidget::setTabOrder(BitBtn5, OKBtn);

    // The field list: "ALL FIELDS", then every field that is no picture.
    dbase::Table& list = source_.database->listTable();
    // A closed table gives an empty schema, so no field is searchable and only "ALL FIELDS" is
    // listed.
    const dbase::Schema fields = list.isOpen() ? list.fields() : dbase::Schema();
    // This search object only answers isSearchable for the field list. prepareSearch replaces its
    // content before each search.
    search_ = std::make_unique<FieldSearch>(fields);
    walk_ = std::make_unique<FindWalk>(list, *search_);
    ComboBox1->addItem(QStringLiteral("ALL FIELDS"));
    // List positions stop matching field numbers once a field is skipped, so chosenColumn maps
    // back by label, not by index.
    for (int label = 0; label < source_.labels.size(); ++label)
        if (search_->isSearchable(store::FirstDataField + label))
            ComboBox1->addItem(source_.labels.at(label));

    const Remembered& settings = remembered();
    RadioGroup1->setItemIndex(settings.startFrom);
    // A remembered index beyond the current list, for example one saved for a table with more
    // fields, falls back to "ALL FIELDS".
    ComboBox1->setCurrentIndex(settings.fieldIndex < ComboBox1->count() ? settings.fieldIndex : 0);
    Edit1->addItems(settings.history);
    Edit1->setEditText(settings.lastText);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    BitBtn4->setEnabled(false);
    CheckBox1->setChecked(settings.skipMemos);
    // Called directly because the signals are not connected yet. It sets the memo checkbox for the
    // restored field.
    ComboBox1Change();

    connect(BitBtn1, &QPushButton::clicked, this, &TFindDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFindDlg::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFindDlg::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFindDlg::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { platform::help().showTopic(FindHelpTopic, this); });
    connect(OKBtn, &QPushButton::clicked, this, &TFindDlg::OKBtnClick);
    connect(Edit1, &QComboBox::editTextChanged, this, &TFindDlg::Edit1Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFindDlg::ComboBox1Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFindDlg::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFindDlg::CheckBox2Click);
    Edit1->setFocus();
}

TFindDlg::~TFindDlg() = default;

void TFindDlg::setCurrentLetter(std::optional<char> letter)
{
    letter_ = letter;
    // The letter is also shown again by each new Find.
    Label5->setText(letter ? QString(QLatin1Char(*letter)) : QString());
}

std::int64_t TFindDlg::recordPosition() const { return walk_->recordPosition(); }

int TFindDlg::matchedColumn() const { return walk_->currentField(); }

std::optional<MemoMatch> TFindDlg::memoMatch() const { return walk_->memoMatch(); }

void TFindDlg::forgetLastMatch()
{
    walk_->forgetLastMatch();
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
}

// ---------------------------------------------------------------- change rules

void TFindDlg::Edit1Change()
{
    // The last match belongs to the old text, so Next and Previous wait for a new Find.
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
}

void TFindDlg::CheckBox2Click()
{
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    // Non-stop mode always runs from the beginning, so the direction is reset to Beginning and
    // locked while it is checked.
    RadioGroup1->setItemIndex(0);
    RadioGroup1->setEnabled(!CheckBox2->isChecked());
    nonStop_ = CheckBox2->isChecked();
}

void TFindDlg::ComboBox1Change()
{
    // Index 0 is "ALL FIELDS"; -1 means an empty list.
    const bool allFields = ComboBox1->currentIndex() <= 0;
    CheckBox1->setEnabled(allFields);
    // Skipping memos applies only to "ALL FIELDS". Choosing a single field unchecks the box but
    // keeps the remembered choice for when "ALL FIELDS" returns.
    CheckBox1->setChecked(allFields && remembered().skipMemos);
}

void TFindDlg::CheckBox1Click() { remembered().skipMemos = CheckBox1->isChecked(); }

int TFindDlg::chosenColumn() const
{
    if (ComboBox1->currentIndex() <= 0)
        return AllFields;
    // The first field with the chosen label.
    const int label = int(source_.labels.indexOf(ComboBox1->currentText()));
    return label < 0 ? AllFields : store::FirstDataField + label;
}

// ---------------------------------------------------------------- searching

void TFindDlg::prepareSearch()
{
    // Rebuilt on each search, so the schema, the owner's date patterns and the current year are
    // fresh. The assignment writes into the existing object instead of replacing the pointer.
    dbase::Table& list = source_.database->listTable();
    *search_ = FieldSearch(list.isOpen() ? list.fields() : dbase::Schema(),
                           source_.datePatterns ? source_.datePatterns() : std::map<int, QString>(),
                           QDate::currentDate().year());
    // The text is set after the object is rebuilt, because the constructor leaves it empty.
    search_->setText(Edit1->currentText());
    search_->setSkipMemos(CheckBox1->isChecked());
    walk_->setField(chosenColumn());
}

bool TFindDlg::keepGoing()
{
    // Letting events run is what allows a Stop click to set stopRequested during the search.
    pacer_.letEventsRun();
    return !run_.stopRequested;
}

std::vector<QWidget*> TFindDlg::controls() const
{
    // Stop (BitBtn4) is left out; RunningControls receives it separately.
    return {ComboBox1, CheckBox1, CheckBox2, RadioGroup1, Edit1, BitBtn1, BitBtn2, BitBtn3, BitBtn5, OKBtn};
}

void TFindDlg::showPosition(std::int64_t position, bool now)
{
    // Between events only the last position counts; it shows when the
    // events run.
    if (!now && !pacer_.due())
        return;
    // Positions are counted from 0 and shown from 1.
    Label4->setText(QString::number(position + 1));
    // repaint() draws at once, without waiting for the event loop.
    Label4->repaint();
}

void TFindDlg::stayEnabled()
{
    // Called after each owner callback, so the window is usable again whatever the callback did to
    // its enabled state.
    if (!isEnabled())
        setEnabled(true);
}

void TFindDlg::closeReplaceWindow()
{
    if (!parentWidget())
        return;
    // Replace windows that are direct children of the same parent are deleted before any search.
    for (TReplaceDlg* replace : parentWidget()->findChildren<TReplaceDlg*>(Qt::FindDirectChildrenOnly))
        delete replace;
}

WalkResult TFindDlg::runWalk(bool forward)
{
    closeReplaceWindow();
    WalkResult result = WalkResult::NotFound;
    {
        // This scope ends before OnFound or OnNotFound runs, so the controls are back to normal
        // when the owner is told.
        const RunningControls running(controls(), BitBtn4, run_);
        pacer_.restart();
        prepareSearch();
        WalkHooks hooks;
        hooks.keepGoing = [this] { return keepGoing(); };
        // The range-end hook is installed only when the owner supplied one.
        if (callbacks_.OnRangeEnd)
            hooks.rangeEnd = [this](bool ahead) {
                const bool exhausted = callbacks_.OnRangeEnd(ahead);
                stayEnabled();
                return exhausted;
            };
        hooks.beforeFindNext = [this] {
            // Without an owner callback, each Find Next step goes ahead.
            const bool go = !callbacks_.OnBeforeFindNext || callbacks_.OnBeforeFindNext();
            stayEnabled();
            return go;
        };
        hooks.positionChanged = [this](std::int64_t position) { showPosition(position, false); };
        try {
            result = walk_->walk(forward, hooks);
        } catch (const dbase::Error& error) {
            platform::logError(QStringLiteral("Find failed: %1").arg(QString::fromUtf8(error.what())));
            result = WalkResult::NotFound;
        }
        // A found position is shown at once, whatever the pacer says.
        if (result == WalkResult::Found)
            showPosition(walk_->recordPosition(), true);
    }
    if (result == WalkResult::Found) {
        if (callbacks_.OnFound)
            callbacks_.OnFound();
    } else if (result != WalkResult::Refused && callbacks_.OnNotFound) {
        callbacks_.OnNotFound();
    }
    return result;
}

void TFindDlg::notFound(bool forward)
{
    Label4->clear();
    Label5->clear();
    (forward ? BitBtn2 : BitBtn3)->setEnabled(false);
    platform::messages().information(QLatin1String(TextNotFoundText), this);
}

void TFindDlg::BitBtn1Click()
{
    const QString text = Edit1->currentText();
    if (text.isEmpty()) {
        platform::messages().information(QLatin1String(EnterTextText), this);
        return;
    }
    Remembered& settings = remembered();
    settings.lastText = text;
    QStringList history;
    // Rebuilds the history with the new text first and its case-insensitive duplicates removed.
    // History {"abc", "x"} plus text "ABC" gives {"ABC", "x"}.
    for (int i = 0; i < Edit1->count(); ++i)
        if (Edit1->itemText(i).compare(text, Qt::CaseInsensitive) != 0)
            history << Edit1->itemText(i);
    history.prepend(text);
    {
        // Blocking signals keeps this refill from firing Edit1Change.
        const QSignalBlocker quiet(Edit1);
        Edit1->clear();
        Edit1->addItems(history);
        Edit1->setEditText(text);
    }
    settings.history = history;
    // Only index 1 ("End") searches backwards.
    const bool forward = RadioGroup1->itemIndex() != 1;
    // Non-stop mode ignores direction and OnBeforeFind.
    if (nonStop_) {
        findAll();
        return;
    }
    // The owner may refuse to start; the window is still re-enabled.
    if (callbacks_.OnBeforeFind && !callbacks_.OnBeforeFind(forward)) {
        stayEnabled();
        return;
    }
    stayEnabled();
    // A failed start is only logged, and the walk still runs from wherever it stands.
    try {
        walk_->startNew(forward);
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Find could not start: %1").arg(QString::fromUtf8(error.what())));
    }
    Label5->setText(letter_ ? QString(QLatin1Char(*letter_)) : QString());
    const WalkResult result = runWalk(forward);
    // A successful Find enables only the button for its own direction; the opposite button is
    // enabled by the first step the other way.
    if (result == WalkResult::Found)
        (forward ? BitBtn2 : BitBtn3)->setEnabled(true);
    else if (result != WalkResult::Refused)
        notFound(forward);
}

void TFindDlg::BitBtn2Click()
{
    const WalkResult result = runWalk(true);
    if (result == WalkResult::Found)
        BitBtn3->setEnabled(true);
    else if (result != WalkResult::Refused)
        notFound(true);
}

void TFindDlg::BitBtn3Click()
{
    const WalkResult result = runWalk(false);
    if (result == WalkResult::Found)
        BitBtn2->setEnabled(true);
    else if (result != WalkResult::Refused)
        notFound(false);
}

// Only sets the flag; the running walk sees it at its next keepGoing check.
void TFindDlg::BitBtn4Click() { run_.stopRequested = true; }

void TFindDlg::findAll()
{
    dbase::Table& list = source_.database->listTable();
    // The pass writes filter marks, so a read-only list table is refused before the owner is
    // asked.
    if (list.isOpen() && list.isReadOnly()) {
        platform::messages().error(QLatin1String(FindReadOnlyText), this);
        return;
    }
    const bool go = !callbacks_.OnBeforeFindAll || callbacks_.OnBeforeFindAll();
    stayEnabled();
    FindAllResult result;
    // A start declined by the owner counts as stopped, but no message is shown since go is false.
    result.stopped = !go;
    if (go) {
        closeReplaceWindow();
        const RunningControls running(controls(), BitBtn4, run_);
        pacer_.restart();
        Label5->clear();
        // The pass starts from the first record, so the position label starts there too.
        walk_->setRecordPosition(0);
        prepareSearch();
        // The progress count is 1-based; subtracting 1 gives showPosition the 0-based position it
        // expects.
        result = search::findAll(
            list, *source_.filter, *search_, chosenColumn(),
            [this](std::uint64_t done, std::uint64_t) { showPosition(std::int64_t(done) - 1, false); },
            [this] { return keepGoing(); });
    }
    // A stopped or failed pass stores 0 here, because findAll reports found only for a complete
    // pass.
    foundCount_ = result.found;
    if (go && result.stopped) {
        // After a stop the position goes back to the first record, shown as "1".
        walk_->setRecordPosition(0);
        Label4->setText(QStringLiteral("1"));
    } else if (go && !result.error.isEmpty()) {
        platform::messages().error(result.error, this);
    } else if (go) {
        platform::messages().information(findAllResultText(result.found), this);
        if (result.inUse > 0)
            platform::messages().information(notSearchedText(result.inUse), this);
    }
    // Runs after every attempt that got past the read-only test, including one the owner declined.
    if (callbacks_.OnAfterFindAll)
        callbacks_.OnAfterFindAll();
}

// ---------------------------------------------------------------- closing

void TFindDlg::storeSettings()
{
    Remembered& settings = remembered();
    // The memo choice is saved only while "ALL FIELDS" is chosen, since the box is forced off for
    // single fields.
    settings.skipMemos = ComboBox1->currentIndex() <= 0 ? CheckBox1->isChecked() : settings.skipMemos;
    settings.lastText = Edit1->currentText();
    settings.history.clear();
    for (int i = 0; i < Edit1->count(); ++i)
        settings.history << Edit1->itemText(i);
    settings.fieldIndex = ComboBox1->currentIndex();
    settings.startFrom = RadioGroup1->itemIndex();
}

void TFindDlg::OKBtnClick() { close(); }

void TFindDlg::reject()
{
    // Escape while a search runs stops it; the window stays.
    if (run_.stopInsteadOfClosing())
        return;
    storeSettings();
    // Clearing the callbacks keeps the owner from being called once the window is on its way out.
    walk_->forgetLastMatch();
    callbacks_ = {};
    QDialog::reject(); // hides, and so destroys, the window
}

void TFindDlg::closeEvent(QCloseEvent* event)
{
    // Closing during a search is turned into a stop; the close event is ignored and the window
    // stays.
    if (run_.stopInsteadOfClosing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // rejects
}

} // namespace search
