/*
 * Builds the hidden widget's popup menu in the constructor. When the desktop has a notification
 * area, it also builds a tray icon that carries the menu. The menu items act on the main window
 * passed to setMainWindow, and each handler does nothing while that window is null. The labels and
 * the check mark are refreshed each time the menu is about to show, so they follow the window's
 * visibility and startHidden_.
 */
#include "mainwindow/tray_window.h"

#include "mainwindow/main_window.h"

#include <browser/quick_access_sites.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TTrayForm::TTrayForm(bool startHidden, QWidget* parent)
    : TTrayForm(startHidden, QSystemTrayIcon::isSystemTrayAvailable(), parent)
{
}

// The menu is built before the tray test, so menu() returns a menu even where no icon exists.
TTrayForm::TTrayForm(bool startHidden, bool hasTray, QWidget* parent)
    : QWidget(parent), startHidden_(startHidden)
{
    setObjectName(QStringLiteral("TrayForm"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Show1 = PopupMenu1->addAction(QStringLiteral("Show Netkessel"), this, &TTrayForm::Show1Click);
    Show1->setObjectName(QStringLiteral("Show1"));
    QAction* terminate = PopupMenu1->addAction(QStringLiteral("Terminate Netkessel"), this,
                                               &TTrayForm::terminateRequested);
    terminate->setObjectName(QStringLiteral("Terminate1"));
    StartHidden1 = PopupMenu1->addAction(QStringLiteral("Hide On Startup"));
    StartHidden1->setObjectName(QStringLiteral("StartHidden1"));
    StartHidden1->setCheckable(true);
    // The action's own check state is not read. The flag toggles here, and PopupMenu1Popup sets
    // the check from it before each showing.
    connect(StartHidden1, &QAction::triggered, this, [this] { startHidden_ = !startHidden_; });
    QAction* capture = PopupMenu1->addAction(QStringLiteral("Capture Web Site Into New Record"), this, [this] {
        if (window_)
            window_->B_RCaptureClick();
    });
    capture->setObjectName(QStringLiteral("Get1"));
    QAction* sites = PopupMenu1->addAction(QStringLiteral("Quick Access Sites:"));
    sites->setObjectName(QStringLiteral("QuickAccessSites1"));
    sites->setEnabled(false);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TTrayForm::PopupMenu1Popup);

    // Without a notification area no icon is created, and hasIcon() reports false.
    if (!hasTray)
        return;
    icon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    icon_->setObjectName(QStringLiteral("TrayIcon1"));
    icon_->setToolTip(QStringLiteral("Netkessel"));
    icon_->setContextMenu(PopupMenu1);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click acts. Other activation reasons, such as a double click, are ignored
        // here, and the context menu is shown through setContextMenu.
        if (reason == QSystemTrayIcon::Trigger)
            TrayIcon1Click();
    });
    icon_->show();
}

TTrayForm::~TTrayForm() = default;

void TTrayForm::PopupMenu1Popup()
{
    StartHidden1->setChecked(startHidden_);
    // The one item both shows and hides, so its caption is chosen from the window's current
    // visibility.
    Show1->setText(window_ && window_->isVisible() ? QStringLiteral("Hide Netkessel")
                                                   : QStringLiteral("Show Netkessel"));
    // The sites follow the five fixed items.
    if (window_ && window_->quickAccess())
        window_->quickAccess()->fillMenu(PopupMenu1, 5);
}

void TTrayForm::Show1Click()
{
    if (!window_)
        return;
    if (window_->isVisible())
        window_->close();
    else
        window_->showFromTray();
}

void TTrayForm::TrayIcon1Click()
{
    if (!window_)
        return;
    // A click on the icon never hides a visible window; it only brings it to the front. Hiding is
    // left to the menu item.
    if (window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
    } else {
        window_->showFromTray();
    }
}
