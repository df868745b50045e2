#pragma once
// The date field: a masked, overwrite-only entry whose text always has the
// full shape of its date pattern ("__/__/____" while blank), with a
// calendar on its button and its own right-click menu for the pattern.

#include "editors/button_edit.h"

#include <QDate>
#include <QMenu>
#include <functional>
#include <optional>

namespace editors {

class TfrmCalPop;
namespace date_mask {
struct MaskEdit;
}

class TDateEdit : public TBtnEdit {
    Q_OBJECT
    Q_PROPERTY(QString Date READ Date WRITE setDate)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE setDateFormat)

public:
    // Positions of the menu's items; separators sit at the gaps.
    enum MenuItem {
        UndoItem = 0,
        TodayItem = 1,
        ClearItem = 2,
        FontItem = 4,
        ColorItem = 5,
        FormatItem = 6,
        HelpItem = 8,
    };

    explicit TDateEdit(QWidget* parent = nullptr);
    ~TDateEdit() override;

    QString Date() const;                 // the shown text, e.g. "03/1_/____"
    // An empty or blank text clears the field; any other text is taken
    // only when it is a real date, and is then shown in the full shape of
    // the pattern.
    void setDate(const QString& text);
    QString DateFormat() const;
    // Shows the same date under the new pattern; a blank field, or a text
    // that is no date yet, becomes the new pattern's blank mask.
    void setDateFormat(const QString& pattern);
    // Day number (see dbase/date.h); 0 when blank; today when it does not
    // convert. A value given to SetDateValue comes back exactly while the
    // text is still the one it produced, even where the pattern shows less
    // of it (the year alone).
    double GetDateValue() const;
    // The host puts a value in the field (a record loaded): 0 clears it to
    // the blank mask. Like ClearDate, this starts the field's undo afresh,
    // so Undo never brings back what the field held before.
    void SetDateValue(double day);
    // A day the user chose (the calendar, Today): Undo can take it back.
    void chooseDay(double day);
    bool IsBlankDate() const;
    bool IsValidDate();                   // completes the text first
    void ClearDate();
    // Hides "&Font..." and "C&olor..." for hosts that keep no such
    // settings.
    void HideStyleItems();
    QMenu* menu() const;                  // its own right-click menu
    QAction* menuItem(int position) const;

    // Where "today" comes from (the clock by default); tests fix it.
    static void setTodayProvider(std::function<double()> today);
    static double today();
    // The same day as a calendar date.
    static QDate todayDate();

    // How the button shows the calendar; it returns the calendar's result.
    // The default runs it modally; tests drive the calendar instead.
    using CalendarRunner = std::function<int(TfrmCalPop& calendar)>;
    static void setCalendarRunner(CalendarRunner runner);

    // The button's action: completes the text and shows the calendar.
    void ButtonClick() override;

    bool IsValidChar(QChar c) const override;
    // Locked (disabled) or read-only: nothing may change the date.
    bool isLockedAgainstChanges() const { return IsInputLocked() || isReadOnly(); }

signals:
    void OnSetFont(QObject* sender);
    void OnSetColor(QObject* sender);
    void OnSetFormat(int code);           // 0..3 = the submenu item chosen

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildMenu();
    // The date the text shows, when it shows one.
    std::optional<double> shownDay() const;
    // Fills the empty starts of the groups with "0" (see date_mask).
    void completeText();
    void showDay(double day);
    void showBlank();
    // A text set from outside, with the caret at its start.
    void showText(const QString& value);
    date_mask::MaskEdit maskEdit() const;
    void apply(const date_mask::MaskEdit& edit);
    void typeCharacters(const QString& typed);
    // Enables Undo once the text differs from the copy taken on entry.
    void noteChange();
    void takeUndoCopy();
    // A fresh undo copy with Undo disabled.
    void renewUndo();
    void undoEdits();

    QString pattern_;
    // The text as it was when the field was entered, and the date it
    // showed (the whole date also when the pattern shows the year alone).
    QString undoCopy_;
    std::optional<double> undoDay_;
    // The last value given to SetDateValue; it stands for the text while
    // the text is what that value gives under the pattern.
    std::optional<double> loadedDay_;
    bool returningAfterInvalidDate_ = false;
    QMenu* menu_ = nullptr;
};

} // namespace editors
