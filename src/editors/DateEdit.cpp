#include "editors/DateEdit.h"

namespace editors {

TDateEdit::TDateEdit(QWidget* parent)
    : TBtnEdit(parent),
      menu_(new QMenu(this))
{
    setText(QStringLiteral("__/__/____"));
}

TDateEdit::~TDateEdit() = default;

QString TDateEdit::Date() const { return text(); }
void TDateEdit::setDate(const QString& text) { setText(text); }
QString TDateEdit::DateFormat() const { return QStringLiteral("mm/dd/yyyy"); }
void TDateEdit::setDateFormat(const QString&) {}
double TDateEdit::GetDateValue() const { return 0; }
void TDateEdit::SetDateValue(double) {}
bool TDateEdit::IsBlankDate() const { return true; }
bool TDateEdit::IsValidDate() { return true; }
void TDateEdit::ClearDate() {}
void TDateEdit::HideStyleItems() {}
QMenu* TDateEdit::menu() const { return menu_; }
QAction* TDateEdit::menuItem(int) const { return nullptr; }
void TDateEdit::setTodayProvider(std::function<double()>) {}
double TDateEdit::today() { return 0; }
void TDateEdit::setCalendarRunner(CalendarRunner) {}
void TDateEdit::ButtonClick() {}
bool TDateEdit::IsValidChar(QChar c) const { return c.isDigit(); }
void TDateEdit::keyPressEvent(QKeyEvent* event) { TBtnEdit::keyPressEvent(event); }
void TDateEdit::keyReleaseEvent(QKeyEvent* event) { TBtnEdit::keyReleaseEvent(event); }
void TDateEdit::inputMethodEvent(QInputMethodEvent* event) { TBtnEdit::inputMethodEvent(event); }
void TDateEdit::mouseReleaseEvent(QMouseEvent* event) { TBtnEdit::mouseReleaseEvent(event); }
void TDateEdit::focusInEvent(QFocusEvent* event) { TBtnEdit::focusInEvent(event); }
void TDateEdit::focusOutEvent(QFocusEvent* event) { TBtnEdit::focusOutEvent(event); }
void TDateEdit::contextMenuEvent(QContextMenuEvent* event) { TBtnEdit::contextMenuEvent(event); }

} // namespace editors
