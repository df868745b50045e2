/*
 * Creates a tray icon only where a system tray exists. Any activation of the icon restores, raises
 * and activates the window given to setRestoreTarget(), and does nothing while none is set.
 */
#include "mainwindow/TrayForm.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

TTrayForm::TTrayForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrayForm"));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    icon_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    icon_->setToolTip(QStringLiteral("Kavrel Netkessel"));
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        if (target_) {
            target_->showNormal();
            target_->raise();
            target_->activateWindow();
        }
    });
    icon_->show();
}
