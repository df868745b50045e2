#pragma once
// The login dialog: at start ("Login") and before a dangerous command
// ("Security Check"). The password edit takes as many bytes as the
// password dialog sets, so every password set there can be typed here.

#include "shell/accounts.h"
#include "shell/login_rules.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace shell {

struct TypedLogin {
    QString userId;
    QString password;
};

class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Login, SecurityCheck };

    TLoginDlg(Purpose purpose, LoginFields fields, QWidget* parent = nullptr);

    TypedLogin typed() const;

    // Runs the dialog modally; nullopt when it was cancelled or closed.
    static std::optional<TypedLogin> ask(Purpose purpose, const SystemOptions& options, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    LoginFields fields_;
    QLabel* Label1;
    QLineEdit* UserID_Ed;
    QLabel* Label2;
    QLineEdit* Password_Ed;
};

// The security check before a dangerous command: passes at once when no
// password is asked for; otherwise for the logged-in user's own ID and
// password or the Supervisor's. It changes no login value; a failed check
// says so and is logged (without the password).
bool securityCheck(const Accounts& accounts, QWidget* parent = nullptr);

} // namespace shell
