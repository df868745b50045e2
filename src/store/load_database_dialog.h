#pragma once
// "Load Database": the databases of the user's private directory or of the
// public data directory, with the commands that load, create, rename and
// delete them; and "Edit Database Information" for a database's name and
// description. The dialog browses with a catalog handle of its own: the
// loaded database keeps taking its record numbers from its own entry.

#include "store/catalog.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {

inline constexpr int LoadDatabaseHelpTopic = 81;

class TEditDbDlg : public QDialog {
    Q_OBJECT
public:
    // "Create New Database" when the entry has no file name yet.
    explicit TEditDbDlg(const CatalogEntry& entry, QWidget* parent = nullptr);

    CatalogEntry entry() const;

private:
    void OKBtnClick();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
};

struct LoadDbSetup {
    // Holds the template tables.
    QString programDir;
    // The user's private databases (the public data directory for the
    // Supervisor).
    QString homeDir;
    QString publicDataDir;
    // The loaded database's directory.
    QString currentDatabaseDir;
    bool supervisor = true;
    bool publicAccessNone = false;
    // Asked after the typed "YES" before a database is deleted.
    std::function<bool(QWidget* parent)> securityCheck;
};

struct LoadDbChoice {
    QString directory;
    QString fileName;
};

class TLoadDbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLoadDbDlg(LoadDbSetup setup, QWidget* parent = nullptr);

    // The database chosen with Load; none after Cancel.
    const std::optional<LoadDbChoice>& choice() const { return choice_; }

    // Runs the dialog modally.
    static std::optional<LoadDbChoice> ask(LoadDbSetup setup, QWidget* parent = nullptr);

private:
    bool showsPublic() const;
    void RadioGroup1Click();
    void fillList();
    void updateButtons();
    // The selected entry's file name, or empty (with a message when the
    // entry names no database file of the directory).
    QString selectedDatabaseFile();
    void OKBtnClick();
    void Edit_BtnClick();
    void New_BtnClick();
    void Delete_BtnClick();

    LoadDbSetup setup_;
    Catalog catalog_;
    // Beside the list box: each line's file name.
    std::vector<QString> fileNames_;
    std::optional<LoadDbChoice> choice_;
    QListWidget* ListBox1;
    QGroupBox* RadioGroup1;
    QButtonGroup* databaseType_;
    QPushButton* OKBtn;
    QPushButton* Edit_Btn;
    QPushButton* New_Btn;
    QPushButton* Delete_Btn;
};

} // namespace store
