/*
 * Keeps a date field whose text always has the full shape of its pattern. Edits are made through
 * date_mask functions that take and return a MaskEdit of text and caret, which apply() puts back.
 * loadedDay_ keeps the exact day given by SetDateValue, and undoCopy_ with undoDay_ holds the
 * state taken when the field is entered, so Undo and a pattern change can rebuild it. A
 * right-click menu, addressed by fixed positions, offers Undo, Today, Clear, style items, the
 * pattern and Help. "Today" and the way the calendar runs come from process-wide replaceable
 * functions.
 */
#include "editors/date_edit.h"

#include "dbase/date.h"
#include "editors/calendar_popup.h"
#include "editors/edit_menu.h"
#include "editors/date_mask.h"
#include "platform/services.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace editors {

namespace {

// Focus changes that mean the user moved to another control, not that a
// menu, a message box or the calendar came up for a moment, or that Alt
// put the menu bar into its keyboard mode.
bool movesBetweenControls(Qt::FocusReason reason)
{
    // Any other reason, such as Tab, a mouse click or OtherFocusReason, counts as entering or
    // leaving the field.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

double clockToday()
{
    const QDate now = QDate::currentDate();
    return static_cast<double>(dbase::daysFromCivil({now.year(), now.month(), now.day()}));
}

std::function<double()>& todaySource()
{
    // A function-local static, so one source is shared by every field in the process.
    static std::function<double()> source = clockToday;
    return source;
}

int runModally(TfrmCalPop& calendar)
{
    return calendar.exec();
}

TDateEdit::CalendarRunner& calendarRunner()
{
    static TDateEdit::CalendarRunner runner = runModally;
    return runner;
}

int currentYear()
{
    return dbase::civilFromDays(static_cast<std::int64_t>(TDateEdit::today())).year;
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent)
    : TBtnEdit(parent),
      pattern_(date_mask::patternFrom(QLocale::system().dateFormat(QLocale::ShortFormat))),
      menu_(new QMenu(this))
{
    setAutoSelect(false);
    // Ten characters, matching the left(10) cuts in setDate and setDateFormat.
    setMaxLength(10);
    resize(120, 22);
    setButtonHint(QStringLiteral("Click here to display a Calendar"));
    setLockWhenDisabled(true);
    // Dropped text would land inside the mask; dates come in by typing,
    // pasting, the menu or the calendar.
    setAcceptDrops(false);
    showText(date_mask::blankMask(pattern_));
    // Taken after the blank mask is shown, so Undo stays disabled until the text differs.
    takeUndoCopy();
    buildMenu();
}

TDateEdit::~TDateEdit() = default;

void TDateEdit::buildMenu()
{
    // Actions are added in the order of the MenuItem enum (Undo 0, Today 1, Clear 2, separator 3,
    // Font 4, Color 5, Date Format 6, separator 7, Help 8). noteChange, keyPressEvent and
    // HideStyleItems look items up by those positions.
    QAction* undo = menu_->addAction(QStringLiteral("&Undo"), this, [this] { undoEdits(); });
    undo->setEnabled(false);
    // Through the day number, so that a field showing less than the whole
    // date (the year alone) still holds today's date.
    menu_->addAction(QStringLiteral("&Today"), this, [this] { chooseDay(today()); });
    menu_->addAction(QStringLiteral("&Clear"), this, [this] {
        // The copy is taken before clearing, so Undo brings back the text as it was.
        takeUndoCopy();
        showBlank();
        noteChange();
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Font..."), this, [this] { emit OnSetFont(menu_); });
    menu_->addAction(QStringLiteral("C&olor..."), this, [this] { emit OnSetColor(menu_); });
    QMenu* formats = menu_->addMenu(QStringLiteral("&Date Format"));
    auto* choices = new QActionGroup(formats);
    const QStringList captions = {QStringLiteral("MMDDYYYY"), QStringLiteral("DDMMYYYY"), QStringLiteral("YYYYMMDD"),
                                  QStringLiteral("YYYY")};
    for (int code = 0; code < captions.size(); ++code) {
        QAction* choice = formats->addAction(captions[code], this, [this, code] {
            setDateFormat(date_mask::patternForCode(code));
            emit OnSetFormat(code);
        });
        choice->setData(code);
        choice->setCheckable(true);
        choices->addAction(choice);
    }
    connect(menu_, &QMenu::aboutToShow, this, [this, formats] {
        // The group is exclusive by default, so checking the current pattern's item unchecks the
        // others.
        formats->actions().at(date_mask::codeForPattern(pattern_))->setChecked(true);
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Help"), this, [this] {
        const int topic = property(HelpContextProperty).toInt();
        // A help context of 0 means no topic and shows nothing.
        if (topic != 0)
            platform::help().showTopic(topic, this);
    });
}

QString TDateEdit::Date() const
{
    return text();
}

void TDateEdit::setDate(const QString& value)
{
    const QString cut = value.left(10);
    if (cut.isEmpty() || date_mask::isBlank(cut)) {
        showBlank();
        return;
    }
    // Text that is no real date changes nothing. loadedDay_ is left as is, and shownDay uses it
    // only while the text still matches it.
    if (const std::optional<double> day = date_mask::typedToDay(cut, pattern_, currentYear()))
        showText(date_mask::fromDay(*day, pattern_));
}

QString TDateEdit::DateFormat() const
{
    return pattern_;
}

void TDateEdit::setDateFormat(const QString& pattern)
{
    const QString cut = pattern.left(10);
    if (cut == pattern_)
        return;
    // The day is read before pattern_ changes, because the text is parsed under the old pattern.
    const std::optional<double> day = IsBlankDate() ? std::nullopt : shownDay();
    pattern_ = date_mask::patternFrom(cut);
    showText(day ? date_mask::fromDay(*day, pattern_) : date_mask::blankMask(pattern_));
    // Undo gives back the same date in the new pattern.
    undoCopy_ = undoDay_ ? date_mask::fromDay(*undoDay_, pattern_) : date_mask::blankMask(pattern_);
}

std::optional<double> TDateEdit::shownDay() const
{
    // Under pattern YYYY a loaded day shows only the year, and parsing the text alone cannot give
    // back its month and day. So loadedDay_ answers while the text is exactly what it produced.
    if (loadedDay_ && text() == date_mask::fromDay(*loadedDay_, pattern_))
        return loadedDay_;
    return date_mask::typedToDay(text(), pattern_, currentYear());
}

double TDateEdit::GetDateValue() const
{
    if (IsBlankDate())
        return 0;
    return shownDay().value_or(today());
}

void TDateEdit::SetDateValue(double day)
{
    showDay(day);
    // Unlike chooseDay, this disables Undo and makes the new text the undo copy.
    renewUndo();
}

void TDateEdit::chooseDay(double day)
{
    showDay(day);
    noteChange();
}

void TDateEdit::showDay(double day)
{
    if (day == 0) {
        showBlank();
        return;
    }
    showText(date_mask::fromDay(day, pattern_));
    // Set after showText, so the text and loadedDay_ agree.
    loadedDay_ = day;
}

bool TDateEdit::IsBlankDate() const
{
    return date_mask::isBlank(text());
}

bool TDateEdit::IsValidDate()
{
    if (IsBlankDate())
        return true;
    const bool valid = shownDay().has_value();
    // The validity answer is taken from the text before completion.
    completeText();
    return valid;
}

void TDateEdit::completeText()
{
    const QString complete = date_mask::completed(text());
    if (complete == text())
        return;
    // The caret is restored because setText moves it to the end.
    const int caret = cursorPosition();
    setText(complete);
    setCursorPosition(caret);
}

void TDateEdit::ClearDate()
{
    showBlank();
    renewUndo();
}

void TDateEdit::showBlank()
{
    showText(date_mask::blankMask(pattern_));
    // Once cleared, a later GetDateValue cannot return the old loaded day.
    loadedDay_.reset();
}

void TDateEdit::takeUndoCopy()
{
    undoCopy_ = text();
    // Goes through shownDay, so a loaded day's whole date is kept even when the pattern shows
    // less.
    undoDay_ = IsBlankDate() ? std::nullopt : shownDay();
}

void TDateEdit::renewUndo()
{
    takeUndoCopy();
    if (QAction* undo = menuItem(UndoItem))
        undo->setEnabled(false);
}

void TDateEdit::undoEdits()
{
    showText(undoCopy_);
    // Restores the exact day with the text, so GetDateValue gives back the whole date again.
    loadedDay_ = undoDay_;
    noteChange();
}

void TDateEdit::HideStyleItems()
{
    const QList<QAction*> items = menu_->actions();
    // With the nine actions built in buildMenu, these are positions 4 and 5, Font and Color; the
    // menu must not change size beforehand.
    items.at(items.size() - 5)->setVisible(false);
    items.at(items.size() - 4)->setVisible(false);
}

QMenu* TDateEdit::menu() const
{
    return menu_;
}

QAction* TDateEdit::menuItem(int position) const
{
    return menu_->actions().value(position);
}

void TDateEdit::setTodayProvider(std::function<double()> today)
{
    // An empty function puts the clock back.
    todaySource() = today ? std::move(today) : clockToday;
}

double TDateEdit::today()
{
    return todaySource()();
}

QDate TDateEdit::todayDate()
{
    const dbase::CivilDate civil = dbase::civilFromDays(static_cast<std::int64_t>(today()));
    return {civil.year, civil.month, civil.day};
}

void TDateEdit::setCalendarRunner(CalendarRunner runner)
{
    calendarRunner() = runner ? std::move(runner) : runModally;
}

void TDateEdit::ButtonClick()
{
    completeText();
    TfrmCalPop calendar(this);
    // Only the Today button's result writes here; a day picked on the grid was already written by
    // the calendar through chooseDay.
    const int result = calendarRunner()(calendar);
    if (result == TfrmCalPop::YesResult && !isLockedAgainstChanges())
        chooseDay(today());
    setFocus(Qt::OtherFocusReason);
    setCursorPosition(0);
}

bool TDateEdit::IsValidChar(QChar c) const
{
    // Backspace is accepted as a character so typed or committed text can carry it.
    return (c >= u'0' && c <= u'9') || c == u'\b';
}

void TDateEdit::showText(const QString& value)
{
    setText(value);
    // Typing at the end of the mask does nothing: a new text is entered
    // from its start.
    setCursorPosition(0);
}

void TDateEdit::apply(const date_mask::MaskEdit& edit)
{
    if (edit.text != text())
        setText(edit.text);
    // The caret position comes from the mask function, not from setText.
    setCursorPosition(edit.caret);
    noteChange();
}

void TDateEdit::noteChange()
{
    // This only ever enables Undo; disabling happens in renewUndo.
    if (text() != undoCopy_)
        menu_->actions().at(UndoItem)->setEnabled(true);
}

date_mask::MaskEdit TDateEdit::maskEdit() const
{
    return {text(), cursorPosition()};
}

void TDateEdit::typeCharacters(const QString& typed)
{
    for (const QChar c : typed) {
        if (!IsValidChar(c)) {
            platform::beeper().beep();
            // Characters before the bad one stay applied. For "12a3", the 1 and 2 are typed, a
            // beep sounds and the 3 is dropped.
            return;
        }
        // maskEdit is read afresh for each character, so the caret advances between them.
        apply(c == u'\b' ? date_mask::backspace(maskEdit()) : date_mask::typeDigit(maskEdit(), c));
    }
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Reading the text is always allowed.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const int key = event->key();
    // Keys the field does not own, such as Tab, Escape and command shortcuts, are ignored so they
    // reach the parent.
    const bool handledHere = key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Home ||
                             key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right ||
                             event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo) ||
                             event->matches(QKeySequence::Cut) ||
                             (!event->text().isEmpty() && !(event->modifiers() & commandKeys) &&
                              key != Qt::Key_Escape && key != Qt::Key_Tab && key != Qt::Key_Backtab);
    if (!handledHere) {
        event->ignore();
        return;
    }
    // Accepted even when locked, so QLineEdit never edits the text itself.
    event->accept();
    if (isLockedAgainstChanges())
        return;

    if (event->matches(QKeySequence::Paste)) {
        // Paste goes through setDate, so only a whole real date replaces the text.
        setDate(QGuiApplication::clipboard()->text().trimmed());
        noteChange();
    } else if (event->matches(QKeySequence::Undo)) {
        // Ctrl+Z triggers the menu's Undo only when that item is enabled.
        if (menu_->actions().at(UndoItem)->isEnabled())
            menu_->actions().at(UndoItem)->trigger();
    } else if (event->matches(QKeySequence::Cut)) {
        // The mask has no room for cutting; the text stays.
    } else if (key == Qt::Key_Backspace) {
        apply(date_mask::backspace(maskEdit()));
    } else if (key == Qt::Key_Delete) {
        apply(date_mask::clearRightOfCaret(maskEdit()));
    } else if (key == Qt::Key_Home) {
        setCursorPosition(0);
    } else if (key == Qt::Key_End) {
        setCursorPosition(static_cast<int>(text().size()));
    } else if (key == Qt::Key_Left) {
        setCursorPosition(date_mask::caretLeft(text(), cursorPosition()));
    } else if (key == Qt::Key_Right) {
        setCursorPosition(date_mask::caretRight(text(), cursorPosition()));
    } else {
        typeCharacters(event->text());
    }
}

void TDateEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
    // Only the committed string is typed, checked character by character like keys; the preedit is
    // not shown.
    if (!isLockedAgainstChanges())
        typeCharacters(event->commitString());
}

void TDateEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button would paste the selection into the mask.
    if (event->button() != Qt::LeftButton) {
        // The event is swallowed without reaching QLineEdit.
        event->accept();
        return;
    }
    TBtnEdit::mouseReleaseEvent(event);
    if (!hasSelectedText())
        setCursorPosition(date_mask::caretAfterClick(text(), cursorPosition()));
}

void TDateEdit::focusInEvent(QFocusEvent* event)
{
    TBtnEdit::focusInEvent(event);
    if (!movesBetweenControls(event->reason()))
        return;
    setCursorPosition(0);
    // Sent back after "Invalid Date!": the field keeps the copy it took
    // when it was entered.
    if (returningAfterInvalidDate_)
        returningAfterInvalidDate_ = false;
    else
        takeUndoCopy();
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
    TBtnEdit::focusOutEvent(event);
    // A hidden field, or a transient focus change, skips validation.
    if (!isVisible() || !movesBetweenControls(event->reason()))
        return;
    if (!IsValidDate()) {
        platform::messages().error(QStringLiteral("Invalid Date!"), this);
        returningAfterInvalidDate_ = true;
        // Taken back once the focus change under way has finished.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    noteChange();
}

void TDateEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // PopupFocusReason makes focusInEvent treat this as transient, so no undo copy is taken and
    // the caret stays.
    setFocus(Qt::PopupFocusReason);
    menu_->popup(event->globalPos());
    event->accept();
}

} // namespace editors
