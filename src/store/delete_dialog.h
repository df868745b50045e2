#pragma once
// The confirmation window of dangerous commands: only the typed word "YES"
// (upper case, nothing else) confirms.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace store {

struct DeleteDlgTexts {
    QString caption = QStringLiteral("Confirm Action");
    QString question = QStringLiteral("If you want to Delete the selected Record please");
    QString prompt = QStringLiteral("type in 'YES':");
    QString warning = QStringLiteral("WARNING! Record Deletion cannot be Undone!");
};

class TDeleteDlg1 : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteDlg1(const DeleteDlgTexts& texts = {}, QWidget* parent = nullptr);

    // OK was pressed with exactly "YES" in the edit.
    bool confirmed() const;
    static bool isConfirmation(const QString& typed);

    // Runs the dialog modally; true when the user confirmed.
    static bool ask(const DeleteDlgTexts& texts, QWidget* parent = nullptr);

private:
    QLineEdit* Edit1;
};

} // namespace store
