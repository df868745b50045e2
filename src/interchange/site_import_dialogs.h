#pragma once
// The forms that start a bookmark file import (TBookmarkSelCatDlg) and a
// Favorites import (TImportFavoritesDlg): the category the sites get
// (Lookup1, on the category list) or their folders as categories
// (RadioGroup1), and what else each import asks.

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace editors {
class TLookup;
}
namespace shell {
class TRadioGroup;
}

namespace interchange {

inline constexpr const char* CategoryListSource = "list1.dbf";

// What an import form chose.
struct SiteImportChoice {
    QString startCategory;
    bool foldersAsCategories = false;
    bool descriptions = true; // bookmark files
    QString folder;           // the Favorites folder
};

// The part both forms share: the category line and the folder choice.
class TSiteImportDlg : public QDialog {
    Q_OBJECT
public:
    // listDir: the current database directory, which holds the category
    // list; programDir: the template a missing list is made from.
    TSiteImportDlg(const QString& caption, const QString& listDir, const QString& programDir, QWidget* parent);

    // The form as it stands.
    virtual SiteImportChoice choice() const;
    // Shows the form; nothing when the user cancelled.
    std::optional<SiteImportChoice> ask();

protected:
    // Puts the rows between the folder choice and the buttons, then sizes
    // the form (at least width wide) and puts the focus on the category.
    void finish(const QList<QWidget*>& rows, int width);

    // "Use Folders As Categories" disables the category in the button
    // face's colour; "Ignore Folders" enables it in the window's.
    void RadioGroup1Click();

    editors::TLookup* Lookup1;
    shell::TRadioGroup* RadioGroup1;
};

// "Import From Netscape Bookmark".
class TBookmarkSelCatDlg : public TSiteImportDlg {
    Q_OBJECT
public:
    TBookmarkSelCatDlg(const QString& listDir, const QString& programDir, QWidget* parent = nullptr);
    SiteImportChoice choice() const override;

private:
    QCheckBox* CheckBox1;
};

// "Import MS Internet Explorer Favorites", with the folder to read: typed
// or chosen with the directory dialog behind FolderBtn.
class TImportFavoritesDlg : public TSiteImportDlg {
    Q_OBJECT
public:
    TImportFavoritesDlg(const QString& folder, const QString& listDir, const QString& programDir,
                        QWidget* parent = nullptr);
    SiteImportChoice choice() const override;

private:
    void FolderBtnClick();

    QLineEdit* FolderEdit;
    QToolButton* FolderBtn;
};

} // namespace interchange
