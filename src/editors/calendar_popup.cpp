/*
 * Draws a month calendar as a 7-by-6 grid of day cells and lets keys, clicks and drags move one
 * highlighted day. All navigation goes through showDay, which rejects days the field cannot store,
 * recomputes year, month, day and the grid position, and rebuilds the 42 cell labels only when the
 * month or year changes. Painting, hit testing and cell geometry share the same units, w_ and h_,
 * which the constructor derives from the font. A chosen day is written into the date field by
 * chooseShownDay; the Today button only closes the dialog with YesResult and leaves the writing to
 * the caller.
 */
#include "editors/calendar_popup.h"

#include "dbase/date.h"
#include "editors/date_edit.h"
#include "editors/date_mask.h"
#include "platform/services.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

namespace editors {

namespace {

const QColor Silver(192, 192, 192);
const QColor Grey(128, 128, 128);

const std::array<const char*, 12> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> WeekdayNames = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

QFont calendarFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

dbase::CivilDate civilOf(double day)
{
    return dbase::civilFromDays(static_cast<std::int64_t>(std::floor(day)));
}

// Sunday 1 to Saturday 7; day 0 (1899-12-30) was a Saturday.
int weekdayCell(double day)
{
    const auto days = static_cast<std::int64_t>(std::floor(day));
    // The inner modulo can be negative for negative day numbers, so 7 is added and the modulo
    // taken again. Day 0 gives (0+6)%7+1 = 7; day -1 gives (-1+6)%7+1 = 6.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

// Each edge is a one-pixel strip. Passing light then dark gives a raised look; passing dark then
// light gives a sunken one.
void drawFrame(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

QIcon glyph(bool yes)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (yes) {
        painter.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    } else {
        painter.setPen(QPen(QColor(192, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

} // namespace

TfrmCalPop::TfrmCalPop(TDateEdit* edit)
    : QDialog(edit->window(), Qt::Dialog | Qt::FramelessWindowHint),
      edit_(edit)
{
    setObjectName(QStringLiteral("frmCalPop"));
    setModal(true);
    // Copies the parent window's stay-on-top flag onto the popup.
    if (edit->window()->windowFlags() & Qt::WindowStaysOnTopHint)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setToolTip(QStringLiteral("Click on a Day to update Date Field"));
    setFont(calendarFont());

    const QFontMetrics metrics(font());
    // For example, an average character width of 5 and a height of 12 give w_ = lround(8.0) = 8
    // and h_ = 16.
    w_ = static_cast<int>(std::lround(1.6 * metrics.averageCharWidth()));
    h_ = static_cast<int>(std::lround(metrics.height() * 4.0 / 3.0));
    // Each of the seven columns is 3*w_ wide, with 4 pixels of margin on each side. The height
    // holds the title row, the weekday row and six week rows, ending at 8*h_+2, plus the strip for
    // the buttons.
    setFixedSize(21 * w_ + 8, 8 * h_ + 28);

    const auto makeButton = [this](const char* name, bool yes, const QString& hint, int left) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(glyph(yes));
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        // The buttons sit in the bottom strip, so this must run after setFixedSize; height() and
        // width() are read at that point.
        button->setGeometry(left, height() - 28, 30, 24);
        return button;
    };
    todayButton_ = makeButton("TodayBtn", true, QStringLiteral("Set Today Date"), width() / 2 - 34);
    cancelButton_ = makeButton("CancelBtn", false, QStringLiteral("Close Calendar Without Updating Date Field."),
                               width() / 2 + 4);
    // Today returns YesResult without touching the field; TDateEdit::ButtonClick reacts to that
    // value.
    connect(todayButton_, &QToolButton::clicked, this, [this] { done(YesResult); });
    connect(cancelButton_, &QToolButton::clicked, this, &QDialog::reject);

    const double start = edit->GetDateValue();
    // A GetDateValue of 0 means a blank field, so the calendar opens on today. Because month_
    // starts at 0, this first showDay always rebuilds the labels.
    showDay(start != 0 && date_mask::isStorableDay(start) ? start : TDateEdit::today());
    placeBelow(edit);
}

void TfrmCalPop::placeBelow(const TDateEdit* edit)
{
    const QSize screen = platform::metrics().screenSize();
    const QPoint fieldTop = edit->mapToGlobal(QPoint(0, 0));
    QPoint at = edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(1, 1);
    // When the popup would run past the right edge it is shifted left; when it would run past the
    // bottom it is shown above the field instead.
    if (at.x() + width() > screen.width())
        at.setX(screen.width() - width() - 1);
    if (at.y() + height() > screen.height())
        at.setY(fieldTop.y() - height());
    move(at);
}

QRect TfrmCalPop::cellRect(int cell) const
{
    // Rows and columns count from 1. Cell 13 is row 2, column 6, and row r starts at y =
    // h_*(r+1)+2, just below the weekday row.
    const int row = (cell - 1) / 7 + 1;
    const int column = (cell - 1) % 7 + 1;
    return QRect(QPoint(4 + 3 * w_ * (column - 1), h_ * (row + 1) + 2),
                 QPoint(4 + 3 * w_ * column - 1, h_ * (row + 2) + 2 - 1));
}

QRect TfrmCalPop::previousArrowRect() const
{
    return QRect(4, 2, 16, 16);
}

QRect TfrmCalPop::nextArrowRect() const
{
    return QRect(21 * w_ - 12, 2, 16, 16);
}

void TfrmCalPop::moveBy(double days)
{
    // Day numbers are consecutive, so a step of 7 moves to the same weekday in the next row or
    // month.
    showDay(shown_ + days);
}

void TfrmCalPop::showDay(double day)
{
    // Past year 9999 or before year 1 the field could neither show the
    // date in its mask nor store it: such a move is not made.
    if (!date_mask::isStorableDay(day))
        return;
    const int oldCell = cell_;
    const int oldMonth = month_;
    const int oldYear = year_;
    shown_ = day;
    const dbase::CivilDate date = civilOf(day);
    year_ = date.year;
    month_ = date.month;
    day_ = date.day;
    // day - (day_-1) is the first of the month. If that is a Wednesday (cell 4), the 10th lands in
    // cell 13.
    firstCell_ = weekdayCell(day - (day_ - 1));
    cell_ = firstCell_ + day_ - 1;
    // A month or year change alters the whole grid, so labels are rebuilt and everything is
    // repainted.
    if (month_ != oldMonth || year_ != oldYear) {
        rebuildLabels();
        update();
    } else {
        // Only the highlight moves (and the title names the new day).
        update(cellRect(oldCell).adjusted(-1, -1, 1, 1));
        update(cellRect(cell_).adjusted(-1, -1, 1, 1));
        update(QRect(20, 2, width() - 40, h_));
    }
}

void TfrmCalPop::rebuildLabels()
{
    const int days = date_mask::monthLength(year_, month_);
    for (int cell = 1; cell <= 42; ++cell) {
        const int dayOfMonth = cell - firstCell_ + 1;
        // Cells before firstCell_ and after the last day get an empty label. Painting and hit
        // testing skip empty cells.
        labels_[cell - 1] = dayOfMonth >= 1 && dayOfMonth <= days ? QString::number(dayOfMonth) : QString();
    }
}

void TfrmCalPop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Silver);
    drawFrame(painter, rect(), Qt::white, Grey);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    // month_ is 1-based here and indexes MonthNames from 0.
    const QString title = QStringLiteral("%1 %2, %3").arg(QLatin1String(MonthNames[month_ - 1])).arg(day_).arg(year_);
    painter.drawText(QRect(20, 2, width() - 40, h_ - 2), Qt::AlignCenter, title);

    painter.setFont(font());
    for (int column = 0; column < 7; ++column) {
        // Column 0 is Sunday and is drawn in red, as are the Sunday cells below.
        painter.setPen(column == 0 ? Qt::red : Qt::black);
        painter.drawText(QRect(4 + 3 * w_ * column, h_ + 2, 3 * w_, h_), Qt::AlignCenter,
                         QLatin1String(WeekdayNames[column]));
    }
    painter.fillRect(QRect(4, 2 * h_, 21 * w_, 1), Grey);
    painter.fillRect(QRect(4, 2 * h_ + 1, 21 * w_, 1), Qt::white);

    const double today = TDateEdit::today();
    const dbase::CivilDate todayDate = civilOf(today);
    const bool todayShownMonth = todayDate.year == year_ && todayDate.month == month_;
    for (int cell = 1; cell <= 42; ++cell) {
        const QString& label = labels_[cell - 1];
        if (label.isEmpty())
            continue;
        const QRect r = cellRect(cell);
        const bool highlighted = cell == cell_;
        // A cell is marked as today only when the grid shows today's month; the label's number is
        // compared with today's day.
        const bool isToday = todayShownMonth && label.toInt() == todayDate.day;
        if (isToday)
            painter.fillRect(r.adjusted(1, 1, -1, -1), Qt::yellow);
        if (highlighted)
            drawFrame(painter, r, Grey, Qt::white);
        painter.setFont(highlighted ? bold : font());
        painter.setPen((cell - 1) % 7 == 0 ? Qt::red : Qt::black);
        painter.drawText(r, Qt::AlignCenter, label);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    for (const bool next : {false, true}) {
        const QRect r = next ? nextArrowRect() : previousArrowRect();
        drawFrame(painter, r, Qt::white, Grey);
        const QPointF c = QRectF(r).center();
        const QPolygonF triangle = next ? QPolygonF({c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4)})
                                        : QPolygonF({c + QPointF(2, -4), c + QPointF(-2, 0), c + QPointF(2, 4)});
        QPainterPath path;
        path.addPolygon(triangle);
        path.closeSubpath();
        painter.fillPath(path, Qt::black);
    }
}

void TfrmCalPop::chooseShownDay()
{
    // On a locked field the calendar still closes as accepted but writes nothing.
    if (!edit_->isLockedAgainstChanges())
        edit_->chooseDay(shown_);
    accept();
}

void TfrmCalPop::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseShownDay();
        break;
    case Qt::Key_Escape:
        // tracking_ is cleared so a later mouse release cannot choose a day after Esc.
        tracking_ = false;
        reject();
        break;
    case Qt::Key_Left:
        moveBy(-1);
        break;
    case Qt::Key_Right:
        moveBy(1);
        break;
    case Qt::Key_Up:
        moveBy(-7);
        break;
    case Qt::Key_Down:
        moveBy(7);
        break;
    case Qt::Key_PageUp:
        showDay(date_mask::monthBack(shown_));
        break;
    case Qt::Key_PageDown:
        showDay(date_mask::monthOn(shown_));
        break;
    case Qt::Key_Home:
        showDay(date_mask::yearOn(shown_));
        break;
    case Qt::Key_End:
        showDay(date_mask::yearBack(shown_));
        break;
    default:
        // Unhandled keys go to QDialog and are not accepted here.
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

int TfrmCalPop::cellAt(const QPoint& point) const
{
    const int x = point.x();
    const int y = point.y();
    // The bounds are exclusive. With w_ 8 and h_ 16, x must lie in 5..171 and y in 35..129.
    if (x <= 4 || x >= 21 * w_ + 4 || y <= 2 * h_ + 2 || y >= 8 * h_ + 2)
        return 0;
    // With h_ 16, y = 40 gives (38/16)-1 = 1, the first week row. This matches cellRect, whose row
    // 1 spans y 34..49.
    const int row = (y - 2) / h_ - 1;
    for (int column = 1; column <= 7; ++column) {
        if (x >= 4 + 3 * w_ * (column - 1) && x < 4 + 3 * w_ * column)
            return (row - 1) * 7 + column;
    }
    return 0;
}

void TfrmCalPop::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (previousArrowRect().contains(at)) {
        showDay(date_mask::monthBack(shown_));
        return;
    }
    if (nextArrowRect().contains(at)) {
        showDay(date_mask::monthOn(shown_));
        return;
    }
    const int cell = cellAt(at);
    if (cell == 0 || labels_[cell - 1].isEmpty())
        return;
    // Cells of one month hold consecutive days, so the cell difference equals the day difference.
    // From cell 13 a click on cell 20 moves 7 days.
    moveBy(cell - cell_);
    // Arms the drag; the release then takes whichever day is highlighted.
    tracking_ = true;
}

void TfrmCalPop::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_)
        return;
    const int cell = cellAt(event->position().toPoint());
    // While dragging, the highlight follows the pointer over filled cells only.
    if (cell != 0 && !labels_[cell - 1].isEmpty() && cell != cell_)
        moveBy(cell - cell_);
}

void TfrmCalPop::mouseReleaseEvent(QMouseEvent* event)
{
    // A release anywhere, even off the grid, chooses the highlighted day once a press on a cell
    // has armed tracking_.
    if (!tracking_ || event->button() != Qt::LeftButton)
        return;
    tracking_ = false;
    chooseShownDay();
}

} // namespace editors
