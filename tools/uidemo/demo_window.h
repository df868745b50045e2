#pragma once
// The demonstration window: a page of record buttons under a letter bar on
// the left, field editors sharing one edit menu on the right.

#include <QWidget>

class QLabel;

namespace mainwindow {
class TColorButton;
class TFormatedButton;
} // namespace mainwindow

class DemoWindow : public QWidget {
    Q_OBJECT

public:
    explicit DemoWindow(QWidget* parent = nullptr);

private:
    QWidget* buildLeftPage();
    QWidget* buildFields();
    void showStatus(const QString& text);

    QLabel* status_ = nullptr;
};
