#pragma once
// The month calendar a date field opens from its button: a small
// borderless window below the field. Keys and clicks move the shown day;
// Enter, or pressing and releasing on a day, puts it into the field.

#include <QDialog>
#include <QRect>
#include <array>

class QToolButton;

namespace editors {

class TDateEdit;

class TfrmCalPop : public QDialog {
    Q_OBJECT

public:
    // How the calendar closed: Esc or CancelBtn, a day chosen, TodayBtn.
    enum Result { CancelResult = QDialog::Rejected, OkResult = QDialog::Accepted, YesResult = 2 };

    // Shows the field's date (today for a blank field), placed below the
    // field and kept on the screen.
    explicit TfrmCalPop(TDateEdit* edit);

    double shownDate() const { return shown_; }
    // Cells are numbered 1 to 42 row by row.
    int shownCell() const { return cell_; }
    QString cellLabel(int cell) const { return labels_.at(cell - 1); }
    QRect cellRect(int cell) const;
    QRect previousArrowRect() const;
    QRect nextArrowRect() const;
    // One third of a day column, and the row height.
    int cellUnit() const { return w_; }
    int rowHeight() const { return h_; }

    // Moves the shown day by that many days.
    void moveBy(double days);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showDay(double day);
    void rebuildLabels();
    void placeBelow(const TDateEdit* edit);
    // The day cell under a point of the grid, 0 outside it.
    int cellAt(const QPoint& point) const;
    void chooseShownDay();

    TDateEdit* edit_;
    double shown_ = 0;
    int year_ = 0;
    int month_ = 0;
    int day_ = 0;
    // Cell of the month's first day and of the shown day.
    int firstCell_ = 1;
    int cell_ = 1;
    std::array<QString, 42> labels_;
    bool tracking_ = false;
    int w_ = 0;
    int h_ = 0;
    QToolButton* todayButton_ = nullptr;
    QToolButton* cancelButton_ = nullptr;
};

} // namespace editors
