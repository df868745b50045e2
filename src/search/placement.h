#pragma once
// Where the Find and Replace windows open: beside the main window, to
// its right when the main window stands in the left half of the screen
// and the window fits there, else to its left; level with its top, moved
// up to stay on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace search {

// mainFrame: the main window's frame; window: the window's frame size.
// The top-left corner of the window's frame.
QPoint placeBeside(const QRect& mainFrame, const QSize& window, const QSize& screen);

// Moves the top-level window beside the main window (platform metrics:
// the screen's size and the frame the window manager adds).
void placeBesideMainWindow(QWidget& window, const QWidget& mainWindow);

} // namespace search
