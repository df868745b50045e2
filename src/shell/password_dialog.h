#pragma once
// Changing the password of whoever is logged in: the Supervisor's lives in
// the system settings (written at the program's end), a user's in
// users.lst (written at once, under the accounts lock).

#include "shell/accounts.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace shell {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 27;

    explicit TPasswordDlg(const QString& prompt, QWidget* parent = nullptr);
    QString password() const;

    // Asks with the prompt; nullopt when cancelled.
    static std::optional<QString> ask(const QString& prompt, QWidget* parent = nullptr);

private:
    QLabel* Label1;
    QLineEdit* Edit1;
};

// The whole command: old password (when there is one), new one twice,
// then stored. A password change sets "Password Required" in the system
// settings when the user agrees to activate the password system.
void changePassword(Accounts& accounts, QWidget* parent = nullptr);

// Shown when another program holds the accounts lock; nothing changes.
inline constexpr const char* AccountsBusyText =
    "The user accounts are being changed by someone else. Please try again later.";

} // namespace shell
