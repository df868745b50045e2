/*
 * Paints flat-coloured buttons by hand. TColorButton draws a black frame, a raised or sunken
 * relief, its caption and a dotted focus mark. It tracks pressed_, selected_ and stayDown_ itself
 * and emits clicked after a full press and release by mouse or key. Selecting a button deselects
 * the one selected before it under the same parent, which a hidden SelectedButtonHolder child
 * object records and selectedButtonOf reads back. TFormatedButton keeps the frame and relief but
 * replaces the caption with cells laid out in columns. TNoFocusBitBtn is a push button kept out of
 * keyboard focus.
 */
#include "mainwindow/record_buttons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace mainwindow {

const QColor TColorButton::Silver{0xC0, 0xC0, 0xC0};
const QColor TColorButton::Grey{0x80, 0x80, 0x80};

namespace {

// Remembers the selected button among the children of one parent. Lives as
// a child object of that parent; the QPointer forgets a destroyed button.
class SelectedButtonHolder : public QObject {
public:
    // The object name by which holderOf finds the holder among the parent's children.
    static constexpr char Name[] = "nk_selectedButton";

    explicit SelectedButtonHolder(QWidget* parent)
        : QObject(parent)
    {
        setObjectName(QLatin1String(Name));
    }

    QPointer<TColorButton> selected;
};

SelectedButtonHolder* holderOf(const QWidget* parent)
{
    if (!parent)
        return nullptr;
    // Only direct children are searched. The dynamic_cast returns null for another object that
    // happens to carry the same name.
    QObject* const holder = parent->findChild<QObject*>(QLatin1String(SelectedButtonHolder::Name),
                                                        Qt::FindDirectChildrenOnly);
    return dynamic_cast<SelectedButtonHolder*>(holder);
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TColorButton* selectedButtonOf(const QWidget* parent)
{
    const SelectedButtonHolder* holder = holderOf(parent);
    // The QPointer reads as null once the selected button has been destroyed.
    return holder ? holder->selected.data() : nullptr;
}

TColorButton::TColorButton(QWidget* parent)
    : QAbstractButton(parent),
      textColor_(Qt::black),
      bgndColor_(Silver),
      selTextColor_(Qt::black),
      selBgndColor_(Silver)
{
    // Same 260x23 as sizeHint.
    resize(260, 23);
    // Buttons join the tab order only when their owner says so (the record
    // rows do, the letter bar does not).
    setFocusPolicy(Qt::NoFocus);
}

void TColorButton::setColor(QColor& member, const QColor& color)
{
    // An equal colour skips the repaint.
    if (member == color)
        return;
    member = color;
    update();
}

void TColorButton::setTextColor(const QColor& color) { setColor(textColor_, color); }
void TColorButton::setBgndColor(const QColor& color) { setColor(bgndColor_, color); }
void TColorButton::setSelTextColor(const QColor& color) { setColor(selTextColor_, color); }
void TColorButton::setSelBgndColor(const QColor& color) { setColor(selBgndColor_, color); }

void TColorButton::setSelected(bool selected)
{
    // The holder is created on the first selection under a parent. A button without a parent has
    // no holder and only flips its own flag.
    if (selected) {
        QWidget* const parent = parentWidget();
        SelectedButtonHolder* holder = holderOf(parent);
        if (!holder && parent)
            holder = new SelectedButtonHolder(parent);
        if (holder) {
            // setSelected(false) never touches the holder. So after this the holder points here,
            // and selectedButtonOf keeps returning the last selected button even after it is
            // deselected, until it is destroyed.
            if (holder->selected && holder->selected != this)
                holder->selected->setSelected(false);
            holder->selected = this;
        }
    }
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void TColorButton::setStayDown(bool stayDown)
{
    if (stayDown_ == stayDown)
        return;
    stayDown_ = stayDown;
    update();
}

void TColorButton::setDefault(bool isDefault)
{
    if (isDefault_ == isDefault)
        return;
    isDefault_ = isDefault;
    update();
}

void TColorButton::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TColorButton::setFocusColours(bool on)
{
    if (focusColours_ == on)
        return;
    focusColours_ = on;
    update();
}

// Selected colours show while the button has focus with focus colours on, or while a stay-down
// button is selected.
bool TColorButton::showsSelected() const { return (focusColours_ && hasFocus()) || (stayDown_ && selected_); }

QColor TColorButton::currentTextColor() const
{
    // A disabled button is always grey text on silver, whatever colours were set.
    if (!isEnabled())
        return Grey;
    return showsSelected() ? selTextColor_ : textColor_;
}

QColor TColorButton::currentBgndColor() const
{
    if (!isEnabled())
        return Silver;
    return showsSelected() ? selBgndColor_ : bgndColor_;
}

QSize TColorButton::sizeHint() const
{
    return {260, 23};
}

bool TColorButton::isSunken() const
{
    // Sunken while pressed or while a stay-down button is selected, and never while disabled.
    return isEnabled() && (pressed_ || (stayDown_ && selected_));
}

void TColorButton::setPressed(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    update();
}

void TColorButton::fireClick()
{
    // pressed_ is cleared directly, and the single update below covers both this and the
    // selection.
    pressed_ = false;
    // A stay-down button selects itself before clicked is emitted, so slots already see it
    // selected.
    if (stayDown_)
        setSelected(true);
    update();
    emit clicked(false);
}

void TColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const bool sunken = isSunken();

    // A black frame two pixels wide around the background.
    painter.fillRect(rect(), Qt::black);
    // The background fills the frame's inside: a 260x23 button gets a 256x19 area at (2,2).
    painter.fillRect(QRect(2, 2, w - 4, h - 4), currentBgndColor());
    paintRelief(painter, sunken);
    paintContent(painter, sunken);
    // The focus mark is skipped on buttons 16 pixels high or less.
    if (hasFocus() && isEnabled() && h > 16)
        paintFocusMark(painter, sunken);
}

void TColorButton::paintRelief(QPainter& painter, bool sunken) const
{
    // Edges inside the frame; right and bottom are exclusive.
    int left = 2, top = 2, right = width() - 2, bottom = height() - 2;
    if (sunken) {
        // A sunken button has only a one-pixel black line on its left and top, with no light or
        // shadow.
        painter.fillRect(QRect(left, top, 1, bottom - top), Qt::black);
        painter.fillRect(QRect(left, top, right - left, 1), Qt::black);
        return;
    }
    if (hasFocus() && isEnabled()) {
        // A focused raised button draws its relief one pixel further in on every side.
        ++left, ++top, --right, --bottom;
    }
    const int innerWidth = right - left;
    const int innerHeight = bottom - top;
    // Light is two pixels on the left and top, and shadow two on the right and bottom. For an
    // unfocused 260x23 button the edges are 2, 2, 258 and 21, so the grey right strip covers x 256
    // to 257.
    painter.fillRect(QRect(left, top, 2, innerHeight), Qt::white);
    painter.fillRect(QRect(left, top, innerWidth, 2), Qt::white);
    painter.fillRect(QRect(right - 2, top, 2, innerHeight), Grey);
    painter.fillRect(QRect(left, bottom - 2, innerWidth, 2), Grey);
    // Bevel corners where the light and the shadow meet.
    painter.fillRect(QRect(left, bottom - 2, 1, 1), Qt::white);
    painter.fillRect(QRect(right - 2, top, 1, 1), Qt::white);
}

void TColorButton::paintContent(QPainter& painter, bool sunken)
{
    painter.setFont(font());
    painter.setPen(currentTextColor());
    const QFontMetrics metrics(font());
    const QString caption = text();
    // The caption is centred one pixel left of true centre and never starts nearer than 4 pixels
    // to the left edge. Width 260 and text width 100 give x 79.
    int x = std::max(4, (width() - metrics.horizontalAdvance(caption)) / 2 - 1);
    int y = std::max(1, (height() - metrics.height()) / 2);
    // Sunken text moves one pixel right and down with the relief.
    if (sunken) {
        ++x;
        ++y;
    }
    painter.save();
    // The clip keeps a long caption inside the relief, from x 4 to width minus 4.
    painter.setClipRect(QRect(4, 2, width() - 8, height() - 4));
    painter.drawText(x, y + metrics.ascent(), caption);
    painter.restore();
}

void TColorButton::paintFocusMark(QPainter& painter, bool sunken) const
{
    const int shift = sunken ? 1 : 0;
    const int left = 6 + shift, top = 4 + shift;
    const int right = width() - 6 + shift, bottom = height() - 4 + shift;
    painter.setPen(Qt::black);
    // Every second pixel along each side makes the dotted rectangle, placed 6 pixels in from the
    // sides and 4 from the top and bottom.
    for (int x = left + 1; x < right - 1; x += 2) {
        painter.drawPoint(x, top);
        painter.drawPoint(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; y += 2) {
        painter.drawPoint(right - 1, y);
        painter.drawPoint(left, y);
    }
}

void TColorButton::mousePressEvent(QMouseEvent* event)
{
    // Other buttons only bring up the context menu, which Qt delivers
    // as an event of its own.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click takes focus only on a button in the tab order.
    if (tabStop())
        setFocus(Qt::MouseFocusReason);
    setPressed(true);
    event->accept();
}

void TColorButton::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving the button cancels the press; coming back does not renew it.
    if (pressed_ && !rect().contains(event->position().toPoint()))
        setPressed(false);
    event->accept();
}

void TColorButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // A release after the press was cancelled by leaving the button does nothing.
    if (!pressed_)
        return;
    // Only a release inside the button clicks. A release outside just lifts it.
    if (rect().contains(event->position().toPoint()))
        fireClick();
    else
        setPressed(false);
}

void TColorButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Space always presses the button; Enter and Return press only a default button. Auto-repeat
    // does not press again.
    if (key == Qt::Key_Space || (isEnterKey(key) && isDefault_)) {
        if (!event->isAutoRepeat())
            setPressed(true);
        return;
    }
    // Enter on a button that is not the default is consumed here and not passed on.
    if (isEnterKey(key))
        return;
    // QWidget's handler is called, not QAbstractButton's, so the base class's own Space and
    // arrow-key handling never runs.
    QWidget::keyPressEvent(event);
}

void TColorButton::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || (isEnterKey(key) && isDefault_)) {
        // The click fires only if the press is still active, since losing focus cancels it.
        if (pressed_ && !event->isAutoRepeat())
            fireClick();
        return;
    }
    if (isEnterKey(key))
        return;
    QWidget::keyReleaseEvent(event);
}

void TColorButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void TColorButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    // A Space press does not survive the focus moving away.
    pressed_ = false;
    update();
}

TFormatedButton::TFormatedButton(QWidget* parent)
    : TColorButton(parent)
{
}

void TFormatedButton::addCell(const QString& text, int percentage, bool rightAligned)
{
    cells_.add(text, percentage, rightAligned);
}

void TFormatedButton::setCellText(int index, const QString& text)
{
    cells_.setText(index, text);
}

void TFormatedButton::setCellRightAligned(int index, bool rightAligned)
{
    cells_.setRightAligned(index, rightAligned);
}

void TFormatedButton::clearCellTexts()
{
    cells_.clearTexts();
    update();
}

void TFormatedButton::removeCells()
{
    cells_.clear();
    update();
}

void TFormatedButton::setColumnGap(int gap)
{
    columnGap_ = gap;
    // Cell widths depend on the gap, so they are worked out again at once.
    computeWidths();
    update();
}

void TFormatedButton::computeWidths()
{
    cells_.computeWidths(width(), columnGap_);
}

std::vector<TFormatedButton::CellPlacement> TFormatedButton::cellPlacements(bool sunken)
{
    // Widths are worked out again only when cells_ reports it needs them for the current width.
    if (cells_.needsWidths(width()))
        computeWidths();
    const QFontMetrics metrics(font());
    const auto measure = [&metrics](const QString& s) { return metrics.horizontalAdvance(s); };
    // Text height is capped at the button's height minus 6 and centred vertically, never above y
    // 2.
    const int textHeight = std::min(metrics.height(), height() - 6);
    const int y = std::max(2, (height() - textHeight) / 2);
    // Cells stop 6 pixels before the right edge, matching the 6-pixel start on the left.
    const int rightLimit = width() - 6;
    const int shift = sunken ? 1 : 0;

    std::vector<CellPlacement> placements;
    int x = 6;
    for (int i = 0; i < cells_.size(); ++i) {
        const TLabelRec& cell = cells_.at(i);
        if (i > 0)
            x += columnGap_;
        // Each cell is cut at rightLimit. With width 260 the limit is 254, so a cell at x 200 with
        // width 80 gets 54. Later cells get 0 and are skipped when painting.
        const int cellWidth = std::max(0, std::min(x + cell.width, rightLimit) - x);
        CellPlacement placement{QRect(x + shift, y + shift, cellWidth, textHeight),
                                fitToWidth(cell.text, cellWidth, measure), cell.rightAligned};
        // The trailing space keeps right-aligned text one space off the cell's right edge.
        if (cell.rightAligned)
            placement.text += QLatin1Char(' ');
        placements.push_back(placement);
        // x moves on by the cut width, so the gap alone separates the columns.
        x += cellWidth;
    }
    return placements;
}

void TFormatedButton::paintContent(QPainter& painter, bool sunken)
{
    painter.setFont(font());
    painter.setPen(currentTextColor());
    const QFontMetrics metrics(font());
    for (const CellPlacement& cell : cellPlacements(sunken)) {
        if (cell.rect.width() == 0)
            continue;
        // The space after a right-aligned text may reach past the cell;
        // the clip keeps it out of the neighbour.
        painter.save();
        painter.setClipRect(cell.rect);
        // Right-aligned text ends on the cell's right edge, which is right() + 1 in QRect terms.
        const int x = cell.rightAligned ? cell.rect.right() + 1 - metrics.horizontalAdvance(cell.text)
                                        : cell.rect.x();
        painter.drawText(x, cell.rect.y() + metrics.ascent(), cell.text);
        painter.restore();
    }
}

TNoFocusBitBtn::TNoFocusBitBtn(QWidget* parent)
    : QPushButton(parent)
{
    // Clicking or tabbing never moves keyboard focus onto this button.
    setFocusPolicy(Qt::NoFocus);
}

} // namespace mainwindow
