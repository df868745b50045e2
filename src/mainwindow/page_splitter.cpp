/*
 * Turns this frame into a drag handle. A plain left press creates a line rubber band in the canvas
 * at the handle's own x. Mouse moves carry the band to the pointer's x, mapped into the canvas.
 * Release destroys the band and emits dropped with the release x. band_ is the only drag state, so
 * a press or release outside a drag goes to QFrame.
 */
#include "mainwindow/page_splitter.h"

#include <QMouseEvent>
#include <QRubberBand>

TSplitControl::TSplitControl(QWidget* canvas, QWidget* target, QWidget* parent)
    : QFrame(parent), canvas_(canvas), target_(target)
{
    setObjectName(QStringLiteral("Splitter"));
    setCursor(Qt::SplitHCursor);
    setToolTip(QStringLiteral("Resize Left and Right Pages"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
}

TSplitControl::~TSplitControl() = default;

void TSplitControl::mousePressEvent(QMouseEvent* event)
{
    // Only a plain left press starts a drag.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton ||
        event->modifiers() != Qt::NoModifier) {
        QFrame::mousePressEvent(event);
        return;
    }
    band_ = std::make_unique<QRubberBand>(QRubberBand::Line, canvas_);
    band_->setObjectName(QStringLiteral("SplitBand"));
    showBandAt(mapTo(canvas_, QPoint(0, 0)).x());
    band_->show();
}

void TSplitControl::mouseMoveEvent(QMouseEvent* event)
{
    if (band_)
        showBandAt(canvas_->mapFromGlobal(event->globalPosition().toPoint()).x());
}

void TSplitControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!band_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // The band is gone before the signal, so dragging() is already false in any slot.
    band_.reset();
    emit dropped(canvas_->mapFromGlobal(event->globalPosition().toPoint()).x());
}

void TSplitControl::showBandAt(int canvasX)
{
    const int top = 2;
    const int bottom = target_->mapTo(canvas_, QPoint(0, target_->height())).y() - 4;
    // The band has the handle's width. Its height is clamped to at least 1 pixel when target ends
    // near the canvas top.
    band_->setGeometry(canvasX, top, width(), std::max(bottom - top, 1));
}
