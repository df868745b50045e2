/*
 * Runs the account administration. showUserAccounts takes the accounts lock, then TUserLstDlg
 * reads users.lst through loadUsers and keeps the accounts in loaded_, with one list row per
 * account in file order. New, Edit and Delete change loaded_.list and write the whole file at once
 * through saveUsers. When that write fails they undo the change in memory, so memory and file stay
 * alike. TUserDlg edits a copy of one account and asks a Check callback, built on accountProblem,
 * before it accepts. Deleting an account removes its folder's files only after the shortened list
 * is saved.
 */
#include "shell/user_dialogs.h"

#include "shell/byte_limit.h"
#include "shell/dialog_help.h"
#include "shell/file_lock.h"
#include "shell/password_dialog.h"
#include "shell/paths.h"
#include "shell/user_folders.h"

#include <platform/log.h>
#include <platform/services.h>

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Folder names are at most as long as the stored strings.
constexpr int maxDataDirBytes = 255;

// Builds a captioned box of radio buttons whose button IDs are the item indexes, so the checked ID
// equals the TUserRec Access or Status value of the same order. The button group is a child of the
// box and lives as long as the box does.
QButtonGroup* addRadioGroup(QWidget* parent, QBoxLayout* layout, const char* name, const QString& caption,
                            const QStringList& items)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto* group = new QButtonGroup(box);
    auto* column = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        group->addButton(radio, i);
        column->addWidget(radio);
    }
    layout->addWidget(box);
    return group;
}

// A push button with an object name, parented to the dialog and appended to the given row or
// column.
QPushButton* addButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
    return button;
}

} // namespace

// ---------------------------------------------------------------- TUserDlg

TUserDlg::TUserDlg(const TUserRec& account, bool newAccount, Check check, QWidget* parent)
    : QDialog(parent), account_(account), check_(std::move(check)), Name_Ed(new QLineEdit(account.name, this)),
      UserID_Ed(new QLineEdit(account.userId, this)), Pass_Ed(new QLineEdit(account.password, this)),
      DataDir_Ed(new QLineEdit(account.dataDir, this))
{
    setObjectName(QStringLiteral("TUserDlg"));
    setWindowTitle(QStringLiteral("User Account"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* form = new QFormLayout;
    // Each field gets its object name and a byte limit: the account header's maximums, or 255 for
    // the data directory. It also gets a label whose buddy is the field, so the label's shortcut
    // focuses it. The label is returned so that a caller can hide it together with its field.
    const auto addField = [this, form](QLineEdit* edit, const char* name, const QString& caption, int bytes) {
        edit->setObjectName(QLatin1String(name));
        limitBytes(edit, bytes);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        return label;
    };
    addField(Name_Ed, "Name_Ed", QStringLiteral("Name:"), maxUserNameBytes);
    addField(UserID_Ed, "UserID_Ed", QStringLiteral("User ID:"), maxUserIdBytes);
    addField(Pass_Ed, "Pass_Ed", QStringLiteral("Password:"), maxPasswordBytes);
    QLabel* dataDirLabel = addField(DataDir_Ed, "DataDir_Ed", QStringLiteral("Data Directory:"), maxDataDirBytes);
    // A new account's folder is named from its number after the dialog, so the field is hidden;
    // account() then skips the field and keeps the data directory of the record passed in.
    if (newAccount) {
        dataDirLabel->hide();
        DataDir_Ed->hide();
    }

    auto* groups = new QHBoxLayout;
    access_ = addRadioGroup(this, groups, "Access_GB", QStringLiteral("Public Files Access Rights"),
                            {QStringLiteral("Read and Write"), QStringLiteral("Read Only"), QStringLiteral("None")});
    status_ = addRadioGroup(this, groups, "Status_GB", QStringLiteral("Current Status"),
                            {QStringLiteral("Active"), QStringLiteral("Not Active")});
    // accessRights() and active() turn unknown stored bytes into None and Not Active, so button()
    // always gets an existing ID. An account stored with status 7 shows Not Active and, once OK is
    // pressed, is written back with status 1.
    access_->button(account.accessRights())->setChecked(true);
    status_->button(account.active() ? TUserRec::Active : TUserRec::NotActive)->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = addButton(this, buttons, "OKBtn", QStringLiteral("&OK"));
    ok->setDefault(true);
    QPushButton* cancel = addButton(this, buttons, "CancelBtn", QStringLiteral("&Cancel"));
    addHelpButton(this, buttons, HelpTopic);
    connect(ok, &QPushButton::clicked, this, &TUserDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    Name_Ed->setMinimumWidth(Name_Ed->fontMetrics().averageCharWidth() * 40);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Name_Ed->setFocus();
}

// Starts from the record passed in, so the number and every field the dialog does not show are
// kept; only the visible fields and the two radio choices are taken from the widgets.
TUserRec TUserDlg::account() const
{
    TUserRec account = account_;
    account.name = Name_Ed->text();
    account.userId = UserID_Ed->text();
    account.password = Pass_Ed->text();
    if (!DataDir_Ed->isHidden())
        account.dataDir = DataDir_Ed->text();
    // One button of each group is checked in the constructor and the groups are exclusive, so
    // checkedId() is one of the item indexes, never -1.
    account.access = static_cast<std::uint8_t>(access_->checkedId());
    account.status = static_cast<std::uint8_t>(status_->checkedId());
    return account;
}

void TUserDlg::OKBtnClick()
{
    // Without a check, any input is accepted. With one, the check sees the account exactly as
    // account() returns it, and a problem keeps the dialog open with the fields as typed.
    if (check_) {
        const QString problem = check_(account());
        if (!problem.isEmpty()) {
            platform::messages().warning(problem, this);
            return;
        }
    }
    accept();
}

// ---------------------------------------------------------------- TUserLstDlg

TUserLstDlg::TUserLstDlg(QString dataRoot, QString programDir, QWidget* parent)
    : QDialog(parent), dataRoot_(std::move(dataRoot)), loaded_(loadUsers(dataRoot_, programDir)),
      User_Lst(new QListWidget(this))
{
    // dataRoot_ is declared before loaded_, so it is already filled when loadUsers reads it in the
    // initializer list; programDir is used only for that read.
    setObjectName(QStringLiteral("TUserLstDlg"));
    setWindowTitle(QStringLiteral("User Accounts"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("User List:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(User_Lst);
    User_Lst->setObjectName(QStringLiteral("User_Lst"));
    User_Lst->setUniformItemSizes(true);

    auto* buttons = new QVBoxLayout;
    Edit_Btn = addButton(this, buttons, "Edit_Btn", QStringLiteral("&Edit"));
    New_Btn = addButton(this, buttons, "New_Btn", QStringLiteral("&New"));
    Delete_Btn = addButton(this, buttons, "Delete_Btn", QStringLiteral("&Delete"));
    QPushButton* close = addButton(this, buttons, "Close_Btn", QStringLiteral("&Close"));
    close->setDefault(true);
    addHelpButton(this, buttons, HelpTopic);
    buttons->addStretch();
    connect(Edit_Btn, &QPushButton::clicked, this, &TUserLstDlg::EditBtnClick);
    connect(New_Btn, &QPushButton::clicked, this, &TUserLstDlg::NewBtnClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TUserLstDlg::DeleteBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A double click edits only when the Edit button is enabled, so a damaged file's list cannot
    // be edited this way either.
    connect(User_Lst, &QListWidget::itemDoubleClicked, this, [this] {
        if (Edit_Btn->isEnabled())
            EditBtnClick();
    });
    connect(User_Lst, &QListWidget::currentRowChanged, this, &TUserLstDlg::updateButtons);

    auto* list = new QVBoxLayout;
    list->addWidget(label);
    list->addWidget(User_Lst, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(420, 320);

    // fillList selects the first row, if there is one, and sets the buttons for it.
    fillList();
    User_Lst->setFocus();
}

// Row i of the list widget is always account i of loaded_.list.users. Edit and Delete use the
// current row as the index into the vector, so every change to one must also be made to the other.
void TUserLstDlg::fillList()
{
    QStringList names;
    names.reserve(qsizetype(loaded_.list.users.size()));
    for (const TUserRec& account : loaded_.list.users)
        names << account.name;
    User_Lst->clear();
    User_Lst->addItems(names);
    User_Lst->setCurrentRow(names.isEmpty() ? -1 : 0);
    updateButtons();
}

void TUserLstDlg::updateButtons()
{
    // A damaged file disables all three buttons that change accounts; Edit and Delete also need a
    // selected row.
    const bool writable = loaded_.writable();
    const bool selected = User_Lst->currentRow() >= 0;
    New_Btn->setEnabled(writable);
    Edit_Btn->setEnabled(writable && selected);
    Delete_Btn->setEnabled(writable && selected);
}

// Writes the whole list. On failure, the error names the data root's users.lst, the file saveUsers
// writes, even when the accounts were read from the program directory.
bool TUserLstDlg::save()
{
    if (saveUsers(dataRoot_, loaded_.list))
        return true;
    platform::messages().error(
        QStringLiteral("Could not save the user accounts to \"%1\"!").arg(usersFilePath(dataRoot_)), this);
    return false;
}

// Every close writes the list once more, whether or not anything changed; a failure there is
// reported, but the dialog still closes.
void TUserLstDlg::done(int result)
{
    // A damaged file is never written: every account after the damage
    // would be lost.
    if (loaded_.writable())
        save();
    QDialog::done(result);
}

// Checked before the dialog so that the user is not asked to fill in an account that cannot be
// stored; the check is repeated after the dialog.
void TUserLstDlg::NewBtnClick()
{
    TUserList& list = loaded_.list;
    if (!list.freeNumber(dataRoot_)) {
        platform::messages().warning(
            QStringLiteral("Cannot create a new account! Every account number from 1 to %1 is in use.")
                .arg(maxUserNumber),
            this);
        return;
    }
    // The check passes no index, so accountProblem treats the account as new and asks for no data
    // directory. The list is captured by reference, so the check sees the accounts as they are
    // when OK is pressed.
    TUserDlg dialog(TUserRec{}, true, [&list](const TUserRec& account) { return accountProblem(list, account); },
                    this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Chosen now: a folder may have appeared while the dialog was open.
    const std::optional<int> number = list.freeNumber(dataRoot_);
    if (!number) {
        platform::messages().warning(QStringLiteral("Cannot create a new account! Every account number is in use."),
                                     this);
        return;
    }
    // The record is completed here: the number comes from the second freeNumber call, and the
    // folder name is built from that number, the folder that freeNumber found missing under the
    // data root.
    TUserRec account = dialog.account();
    account.number = static_cast<std::uint16_t>(*number);
    account.dataDir = userDataDirectoryName(*number);
    list.users.push_back(account);
    // When the file cannot be written, the new account is taken back out, so memory matches the
    // file and no list row is added.
    if (!save()) {
        list.users.pop_back();
        return;
    }
    User_Lst->addItem(account.name);
    User_Lst->setCurrentRow(User_Lst->count() - 1);
    // The folders are made only after the account is stored; if creating them fails, the account
    // stays and the user is only warned.
    if (!createUserFolders(dataRoot_, account.dataDir))
        platform::messages().warning(QStringLiteral("Could not create data directory!"), this);
}

void TUserLstDlg::EditBtnClick()
{
    const int row = User_Lst->currentRow();
    if (row < 0)
        return;
    TUserList& list = loaded_.list;
    // The check gets the row as its index, so the edited account's own name, user ID and folder do
    // not count as taken, and its data directory must pass dataDirectoryProblem.
    TUserDlg dialog(list.users[std::size_t(row)], false,
                    [&list, row](const TUserRec& account) { return accountProblem(list, account, row); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The old record is kept so that a failed save can put it back; the row's text changes only
    // after the write has succeeded.
    const TUserRec before = list.users[std::size_t(row)];
    list.users[std::size_t(row)] = dialog.account();
    if (!save()) {
        list.users[std::size_t(row)] = before;
        return;
    }
    User_Lst->item(row)->setText(list.users[std::size_t(row)].name);
}

// Two confirmations come first: a yes to the question, then the exact text YES typed in. Any other
// answer leaves the account as it is.
void TUserLstDlg::DeleteBtnClick()
{
    const int row = User_Lst->currentRow();
    if (row < 0)
        return;
    if (!platform::messages().confirm(QStringLiteral("Delete Selected User and his Data?"), this))
        return;
    platform::InputRequest request;
    request.caption = QStringLiteral("Confirm User Deletion");
    request.prompt = QStringLiteral("Type in YES:");
    if (platform::input().ask(request, this) != QStringLiteral("YES"))
        return;

    TUserList& list = loaded_.list;
    const TUserRec account = list.users[std::size_t(row)];
    // The stored name again: deleting takes every file of the folder.
    const bool ownFolder = dataDirectoryProblem(list, account.dataDir, row).isEmpty();
    // Only a folder that passes dataDirectoryProblem is checked for use and later emptied. A data
    // directory of "DATA", or one shared with another account, fails that check, so the account is
    // deleted and the folder's files stay.
    if (ownFolder) {
        if (const QString inUse = userFolderInUse(dataRoot_, account.dataDir); !inUse.isEmpty()) {
            platform::messages().warning(inUse, this);
            return;
        }
    }
    // Out of the accounts before any file goes: a failure in between
    // leaves no account without its data.
    list.users.erase(list.users.begin() + row);
    // If the shortened list cannot be written, the account is put back at its old index, which
    // keeps rows and indexes in step.
    if (!save()) {
        list.users.insert(list.users.begin() + row, account);
        return;
    }
    // takeItem hands the item over without deleting it, hence the delete; the buttons are then set
    // for whatever row is current now.
    delete User_Lst->takeItem(row);
    updateButtons();
    if (ownFolder) {
        // The return keeps the left-alone message below for folders that are not the account's
        // own.
        deleteUserFolder(dataRoot_, account.dataDir);
        return;
    }
    platform::logLine(QStringLiteral("Account %1 deleted; its data directory \"%2\" was left alone")
                          .arg(account.number)
                          .arg(account.dataDir));
    platform::messages().information(
        QStringLiteral("The account was deleted. Its data directory \"%1\" was left as it is: it is not a folder "
                       "of this account alone.")
            .arg(account.dataDir),
        this);
}

// The lock object lives until this function returns, which is after exec() and so after done() has
// written the list for the last time. While another program holds the lock, the dialog is not
// opened at all.
void showUserAccounts(const QString& dataRoot, const QString& programDir, QWidget* parent)
{
    const FileLock lock(usersLockPath(dataRoot));
    if (!lock.acquired()) {
        platform::messages().warning(QLatin1String(AccountsBusyText), parent);
        return;
    }
    TUserLstDlg dialog(dataRoot, programDir, parent);
    // A damaged file is still shown. The warning comes before the dialog runs, and updateButtons
    // has already disabled every change.
    if (!dialog.writable())
        platform::messages().warning(QStringLiteral("The user accounts file \"%1\" is damaged. The accounts read "
                                                    "before the damage are shown; none can be changed until the "
                                                    "file is mended or replaced.")
                                         .arg(dialog.accountsFile()),
                                     parent);
    dialog.exec();
}

} // namespace shell
