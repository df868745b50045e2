/*
 * Builds a frameless splash window holding the program's name in a bold font twice the default
 * size above a version line. showNow centres it on the primary screen and processes pending
 * events, so it is painted before the start-up goes on.
 */
#include "app/splash.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Welcome"));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QStringLiteral("Kavrel Netkessel"), this);
    QFont big = product->font();
    // A 9-point default becomes 18.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    layout->addWidget(product);
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(NK_VERSION)), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    setStyleSheet(QStringLiteral("SplashWindow, QWidget#AboutBox { background: #fdf6e3; border: 1px solid #586e75; }"));
    resize(360, 140);
}

void SplashWindow::showNow()
{
    // The window's centre is placed on the screen's available area; with no primary screen it is
    // shown where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    QApplication::processEvents();
}

} // namespace app
