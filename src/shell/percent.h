#pragma once
// The percentage gauge and the progress window of long operations.

#include <QColor>
#include <QDialog>
#include <QWidget>

class QLabel;

namespace shell {

// A bar filled to a share of its length: left to right when it is at least
// as wide as high, top to bottom otherwise.
class TPercent : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PercentShaded READ percentShaded WRITE setPercentShaded)
    Q_PROPERTY(QColor PercentColor READ percentColor WRITE setPercentColor)
    Q_PROPERTY(bool ShowPercent READ showPercent WRITE setShowPercent)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit TPercent(QWidget* parent = nullptr);

    int percentShaded() const { return percentShaded_; }
    // Clamped to 0..100; the same value again does not repaint.
    void setPercentShaded(int percent);
    QColor percentColor() const { return percentColor_; }
    void setPercentColor(const QColor& color);
    bool showPercent() const { return showPercent_; }
    void setShowPercent(bool show);
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    bool isHorizontal() const { return width() >= height(); }
    // The end of the filled part along the bar.
    int fillEnd() const;
    // The text drawn: "n%" or the caption.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int percentShaded_ = 0;
    QColor percentColor_ = Qt::blue;
    bool showPercent_ = true;
    QString caption_;
};

// round(position / total * 100), 100 when the total is 0, within 0..100.
int progressPercent(qint64 position, qint64 total);

// The progress window. It shows itself when created, centred and on top;
// while it lives it is the program's current progress window, which code
// deep inside an operation (copying records) advances through current().
class TPercentDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPercentDlg(const QString& caption = QStringLiteral("Progress"), QWidget* parent = nullptr);
    ~TPercentDlg() override;

    // The progress window open now, or nullptr.
    static TPercentDlg* current();

    void setTotal(qint64 total);
    qint64 total() const { return total_; }
    void setPosition(qint64 position);
    qint64 position() const { return position_; }
    void step() { setPosition(position_ + 1); }

    TPercent* gauge() const { return percent1_; }
    void setBarVisible(bool visible);
    // A line of text at (10, 30), made on first use; the window grows to
    // hold it.
    QLabel* label();
    void setLabelText(const QString& text);

private:
    TPercent* percent1_;
    QLabel* label_ = nullptr;
    qint64 total_ = 0;
    qint64 position_ = 0;
    TPercentDlg* previous_;
};

} // namespace shell
