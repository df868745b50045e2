#pragma once
// User administration: the list of accounts ("User Accounts") and the
// account dialog ("User Account"). While the list is open the accounts
// lock "users.lck" is held, so that two programs never change users.lst
// at once; every change is written at once, and the list once more when
// the dialog closes.

#include "shell/user_accounts.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

class TUserDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 111;
    // Why the account as typed cannot be stored (empty: it can); OK is
    // refused with that text and the dialog stays open.
    using Check = std::function<QString(const TUserRec&)>;

    // A new account hides the data directory (it is named from the number).
    TUserDlg(const TUserRec& account, bool newAccount, Check check, QWidget* parent = nullptr);

    TUserRec account() const;

private:
    void OKBtnClick();

    TUserRec account_;
    Check check_;
    QLineEdit* Name_Ed;
    QLineEdit* UserID_Ed;
    QLineEdit* Pass_Ed;
    QLineEdit* DataDir_Ed;
    QButtonGroup* access_;
    QButtonGroup* status_;
};

class TUserLstDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 110;

    // Reads users.lst; a damaged file is shown but cannot be changed.
    TUserLstDlg(QString dataRoot, QString programDir, QWidget* parent = nullptr);

    void done(int result) override;
    const TUserList& accounts() const { return loaded_.list; }
    // False for a damaged file: it is shown, never written.
    bool writable() const { return loaded_.writable(); }
    const QString& accountsFile() const { return loaded_.path; }

private:
    void fillList();
    void updateButtons();
    void NewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    // Writes users.lst; false (the user was told) when it failed.
    bool save();

    QString dataRoot_;
    LoadedUsers loaded_;
    QListWidget* User_Lst;
    QPushButton* Edit_Btn;
    QPushButton* New_Btn;
    QPushButton* Delete_Btn;
};

// The "User Accounts" command (the options dialog's button): refused with a
// warning while another program changes the accounts.
void showUserAccounts(const QString& dataRoot, const QString& programDir, QWidget* parent = nullptr);

} // namespace shell
