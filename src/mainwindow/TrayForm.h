#pragma once
// The tray window: the application's main window, never shown. Its icon
// brings the main window back after its close box hid it.

#include <QWidget>

class QSystemTrayIcon;

class TTrayForm : public QWidget {
    Q_OBJECT
public:
    explicit TTrayForm(QWidget* parent = nullptr);

    // False where the desktop has no notification area: then closing the
    // main window ends the program instead of hiding it.
    bool hasIcon() const { return icon_ != nullptr; }
    void setRestoreTarget(QWidget* window) { target_ = window; }

private:
    QSystemTrayIcon* icon_ = nullptr;
    QWidget* target_ = nullptr;
};
