/*
 * TPercent draws a sunken gauge whose filled length follows percentShaded_, with "n%" or the
 * caption centred on top; each setter asks for a repaint through update(). TPercentDlg wraps one
 * gauge in a fixed-size dialog and turns a position and a total into a percent through
 * progressPercent. It records itself in a file-level pointer so that current() returns the newest
 * one, and its destructor puts back the window it replaced.
 */
#include "shell/percent.h"

#include "platform/services.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace shell {

TPercent::TPercent(QWidget* parent)
    : QWidget(parent)
{
}

void TPercent::setPercentShaded(int percent)
{
    // Clamping comes first, so 150 and 100 both store 100, and the equality test also skips
    // repeats of out-of-range values.
    percent = std::clamp(percent, 0, 100);
    if (percent == percentShaded_)
        return;
    percentShaded_ = percent;
    update();
}

void TPercent::setPercentColor(const QColor& color)
{
    percentColor_ = color;
    update();
}

void TPercent::setShowPercent(bool show)
{
    showPercent_ = show;
    update();
}

void TPercent::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

int TPercent::fillEnd() const
{
    const int length = isHorizontal() ? width() : height();
    // Two pixels at each end are kept for the frame, so the fill spans length − 4. Example: on a
    // bar 204 wide, 50% gives lround(200 × 0.5) + 2 = 102.
    return static_cast<int>(std::lround((length - 4) * percentShaded_ / 100.0)) + 2;
}

QString TPercent::shownText() const
{
    return showPercent_ ? QString::number(percentShaded_) + QLatin1Char('%') : caption_;
}

void TPercent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Sunken frame: grey left and top, white right and bottom.
    painter.setPen(Qt::gray);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(Qt::white);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);

    const int a = fillEnd();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    if (isHorizontal()) {
        const int across = h - 2;
        // The unfilled part is a black-outlined white box from the fill end to the far side. The
        // fill covers 1 to a − 1 along the bar.
        painter.drawRect(QRect(a, 1, w - 2 - a, across - 1));
        painter.fillRect(QRect(QPoint(1, 1), QPoint(a - 1, across)), percentColor_);
    } else {
        const int across = w - 2;
        painter.drawRect(QRect(1, a, across - 1, h - 2 - a));
        painter.fillRect(QRect(QPoint(1, 1), QPoint(across, a - 1)), percentColor_);
    }

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Centred over the whole widget, across both the filled and the unfilled part.
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

int progressPercent(qint64 position, qint64 total)
{
    // A zero total counts as done, which also avoids a division by zero.
    if (total == 0)
        return 100;
    const double share = static_cast<double>(position) / static_cast<double>(total) * 100.0;
    // Example: 1 of 3 gives 33.33, which rounds to 33. Shares above 100 are held at 100 and those
    // below 0 at 0.
    return static_cast<int>(std::clamp<long>(std::lround(share), 0, 100));
}

namespace {
// The newest progress window. Each window keeps the one it replaced in previous_, so they form a
// stack.
TPercentDlg* currentProgress = nullptr;
}

TPercentDlg::TPercentDlg(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , percent1_(new TPercent(this))
    , previous_(currentProgress)
{
    setObjectName(QStringLiteral("TPercentDlg"));
    setWindowTitle(caption);
    percent1_->setObjectName(QStringLiteral("Percent1"));
    percent1_->setPercentColor(Qt::green);
    percent1_->setFixedHeight(24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(percent1_);
    setFixedSize(320, 48);

    const QSize screen = platform::metrics().screenSize();
    // Centred on the screen size reported by the platform metrics, not on the parent.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    currentProgress = this;
    show();
}

TPercentDlg::~TPercentDlg()
{
    // The previous window is restored only when this one is still the current one.
    if (currentProgress == this)
        currentProgress = previous_;
}

TPercentDlg* TPercentDlg::current() { return currentProgress; }

void TPercentDlg::setBarVisible(bool visible) { percent1_->setVisible(visible); }

QLabel* TPercentDlg::label()
{
    // Created once; later calls return the same label. The height becomes the larger of the
    // current height and 40 plus one line height, so a taller window never shrinks.
    if (!label_) {
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("Label1"));
        const int lineHeight = label_->fontMetrics().height();
        label_->setGeometry(10, 30, width() - 20, lineHeight);
        setFixedSize(width(), std::max(height(), 30 + lineHeight + 10));
        label_->show();
    }
    return label_;
}

void TPercentDlg::setLabelText(const QString& text) { label()->setText(text); }

void TPercentDlg::setTotal(qint64 total)
{
    total_ = total;
    // Recomputed from the stored position, so a total set after the position still shows the right
    // share.
    percent1_->setPercentShaded(progressPercent(position_, total_));
}

void TPercentDlg::setPosition(qint64 position)
{
    // A repeated position returns early. Otherwise the share is recomputed, and setPercentShaded
    // skips the repaint when the rounded percent is unchanged.
    if (position == position_)
        return;
    position_ = position;
    percent1_->setPercentShaded(progressPercent(position_, total_));
}

} // namespace shell
