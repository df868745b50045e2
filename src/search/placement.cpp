/*
 * Computes the top-left corner for the Find and Replace windows from the main window's frame, the
 * window's frame size and the screen size. It then moves the window there, using the platform's
 * metrics for the frame the window manager adds.
 */
#include "search/placement.h"

#include <platform/services.h>

#include <QWidget>
#include <algorithm>

namespace search {

QPoint placeBeside(const QRect& mainFrame, const QSize& window, const QSize& screen)
{
    // With a screen 768 high, a window 300 high and the main window's top at 600, the top becomes
    // 468.
    int top = std::max(mainFrame.top(), 0);
    if (top + window.height() > screen.height())
        top = std::max(screen.height() - window.height(), 0);
    const int mainRight = mainFrame.left() + mainFrame.width();
    // Compares the screen's midpoint with the main window's centre. For example, a screen 1920
    // wide and a frame at left 100, width 800 give a centre of 500, which is not past 960.
    const bool inLeftHalf = screen.width() / 2 >= mainFrame.left() + mainFrame.width() / 2;
    int left = 0;
    if (inLeftHalf && screen.width() >= mainRight + window.width())
        left = std::min(mainRight, screen.width() - window.width());
    else
        left = std::max(mainFrame.left() - window.width(), 0);
    return {left, top};
}

void placeBesideMainWindow(QWidget& window, const QWidget& mainWindow)
{
    const platform::SystemMetrics& metrics = platform::metrics();
    window.adjustSize();
    // Before it is shown the window has no frame yet: the window manager's
    // frame is the one the metrics give.
    const QSize frame = window.size()
        + QSize(2 * metrics.frameWidth(), metrics.captionHeight() + 2 * metrics.frameWidth());
    window.move(placeBeside(mainWindow.frameGeometry(), frame, metrics.screenSize()));
}

} // namespace search
