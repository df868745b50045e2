#pragma once
// The tray window: never shown. Its notification-area icon and menu show or
// hide the main window, end the program, capture the browser's page into a
// new record and open the quick access sites. Desktops without a
// notification area get no icon; the main window then closes and minimises
// like any other window.

#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TForm3;

class TTrayForm : public QWidget {
    Q_OBJECT
public:
    // hasTray: whether the desktop offers a notification area (asked of the
    // desktop when not given).
    explicit TTrayForm(bool startHidden, QWidget* parent = nullptr);
    TTrayForm(bool startHidden, bool hasTray, QWidget* parent = nullptr);
    ~TTrayForm() override;

    bool hasIcon() const { return icon_ != nullptr; }
    void setMainWindow(TForm3* window) { window_ = window; }
    // "Hide On Startup" as the menu has it now.
    bool startHidden() const { return startHidden_; }
    QMenu* menu() const { return PopupMenu1; }

signals:
    // "Terminate Netkessel".
    void terminateRequested();

private:
    void PopupMenu1Popup();
    void Show1Click();
    void TrayIcon1Click();

    QMenu* PopupMenu1 = nullptr;
    QAction* Show1 = nullptr;
    QAction* StartHidden1 = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    TForm3* window_ = nullptr;
    bool startHidden_ = false;
};
