#pragma once
// A picture field of the record pane until the picture editor arrives: it
// holds the field's bytes exactly as stored and shows them when they are
// an image Qt can read. Its menu loads a picture from a file or clears it.

#include <QFrame>
#include <QImage>
#include <string>

class QMenu;

namespace mainwindow {

class TPictureBox : public QFrame {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);

    // The bytes as the field holds them ("" when there is no picture).
    const std::string& bytes() const { return bytes_; }
    void setBytes(std::string bytes);
    void clear() { setBytes({}); }
    bool isEmpty() const { return bytes_.empty(); }
    // The bytes read as an image (null when Qt cannot decode them).
    const QImage& image() const { return image_; }

    QMenu* menu() const { return menu_; }
    // Reads a picture file chosen through the file dialog service.
    void loadFromFile();

signals:
    // The user changed the picture (not setBytes).
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::string bytes_;
    QImage image_;
    QMenu* menu_;
};

} // namespace mainwindow
