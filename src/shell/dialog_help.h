#pragma once
// The help of a dialog: its topic number for F1 (the "HelpContext"
// property every window carries) and a "&Help" button that opens it.

class QBoxLayout;
class QPushButton;
class QWidget;

namespace shell {

// Sets the dialog's topic and adds the button (objectName "HelpBtn") to
// the row of buttons.
QPushButton* addHelpButton(QWidget* dialog, QBoxLayout* buttons, int topic);

} // namespace shell
