#pragma once
// A menu item that runs a button's command: triggering it clicks the
// button, and it is enabled exactly while the button is.

class QAbstractButton;
class QAction;

namespace mainwindow {

// The item follows the button for as long as both live.
void runsButton(QAction* item, QAbstractButton* button);

} // namespace mainwindow
