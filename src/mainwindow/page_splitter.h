#pragma once
// The handle between the left and the right page. Dragging it shows a
// vertical band at the pointer; dropping reports where it was dropped.

#include <QFrame>
#include <memory>

class QRubberBand;

class TSplitControl : public QFrame {
    Q_OBJECT
public:
    // The band is drawn in canvas, from 2 pixels below its top to 4 pixels
    // above the bottom of target.
    TSplitControl(QWidget* canvas, QWidget* target, QWidget* parent);
    ~TSplitControl() override;

    bool dragging() const { return band_ != nullptr; }

signals:
    // x of the drop in the canvas.
    void dropped(int canvasX);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showBandAt(int canvasX);

    QWidget* canvas_;
    QWidget* target_;
    std::unique_ptr<QRubberBand> band_;
};
