#pragma once
// The row of buttons most dialogs end with: "&OK" (objectName "OKBtn", the
// default button, accepts) and "&Cancel" ("CancelBtn", rejects), at the
// right end of the row. A dialog adds its Help button after them.

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace shell {

struct OkCancelButtons {
    QHBoxLayout* row = nullptr; // to be added to the dialog's layout
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

OkCancelButtons okCancelButtons(QDialog* dialog);

} // namespace shell
