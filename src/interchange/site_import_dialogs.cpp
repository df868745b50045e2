/*
 * Builds the two site import forms over a shared base. The base constructor makes the category
 * lookup and the folder radio group. Each subclass adds its own widgets and then calls finish to
 * lay out and size the form. ask runs the form modally and returns choice(), which each subclass
 * extends with its own field on top of the base's category and folder flag.
 */
#include "interchange/site_import_dialogs.h"

#include <editors/lookup.h>
#include <platform/services.h>
#include <shell/dialog_buttons.h>
#include <shell/radio_group.h>

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace interchange {
namespace {

// The index of "Use Folders As Categories" among the radio group's items; choice() and
// RadioGroup1Click both compare against it.
constexpr int UseFolders = 1;

} // namespace

TSiteImportDlg::TSiteImportDlg(const QString& caption, const QString& listDir, const QString& programDir,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    Lookup1 = new editors::TLookup(this);
    Lookup1->setObjectName(QStringLiteral("Lookup1"));
    Lookup1->setSource(QLatin1String(CategoryListSource));
    Lookup1->setDirectories(listDir, programDir);
    // No entry is selected and the edit text is cleared, so an untouched form gives an empty start
    // category.
    Lookup1->setCurrentIndex(-1);
    Lookup1->setEditText(QString());
    RadioGroup1 = new shell::TRadioGroup(QStringLiteral("Folders:"),
                                         {QStringLiteral("Ignore Folders"), QStringLiteral("Use Folders As Categories")},
                                         this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The connect comes after this, so the first choice does not reach RadioGroup1Click and the
    // lookup keeps its own colours.
    RadioGroup1->setItemIndex(0);
    connect(RadioGroup1, &shell::TRadioGroup::itemIndexChanged, this, &TSiteImportDlg::RadioGroup1Click);
}

void TSiteImportDlg::finish(const QList<QWidget*>& rows, int width)
{
    // The & makes C the label's mnemonic, and setBuddy sends that shortcut to the lookup.
    auto* label = new QLabel(QStringLiteral("Select &Category for Imported Items:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(Lookup1);

    const shell::OkCancelButtons buttons = shell::okCancelButtons(this);
    // Without auto-default, Cancel does not become the default button when it has focus, so Enter
    // keeps pressing OK.
    buttons.cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Lookup1);
    layout->addWidget(RadioGroup1);
    for (QWidget* row : rows)
        layout->addWidget(row);
    layout->addStretch();
    layout->addLayout(buttons.row);
    // The form is fixed at its size hint, widened to width when narrower. A 280-wide hint with
    // width 320 gives 320, with the hint's height.
    setFixedSize(sizeHint().expandedTo(QSize(width, 0)));
    Lookup1->setFocus();
}

void TSiteImportDlg::RadioGroup1Click()
{
    const bool folders = RadioGroup1->itemIndex() == UseFolders;
    Lookup1->setEnabled(!folders);
    // Base is set in all three colour groups, so the lookup shows the same colour whether it is
    // enabled or disabled and the window is active or not.
    QPalette colours = Lookup1->palette();
    // The colour is taken from the dialog's palette, not the lookup's.
    const QColor base = folders ? palette().color(QPalette::Button) : palette().color(QPalette::Base);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Base, base);
    Lookup1->setPalette(colours);
}

SiteImportChoice TSiteImportDlg::choice() const
{
    SiteImportChoice chosen;
    // The lookup's text is returned even when folders are used as categories and the lookup is
    // disabled.
    chosen.startCategory = Lookup1->currentText();
    chosen.foldersAsCategories = RadioGroup1->itemIndex() == UseFolders;
    return chosen;
}

std::optional<SiteImportChoice> TSiteImportDlg::ask()
{
    // Any result but Accepted, including closing the window, gives nothing.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return choice();
}

TBookmarkSelCatDlg::TBookmarkSelCatDlg(const QString& listDir, const QString& programDir, QWidget* parent)
    : TSiteImportDlg(QStringLiteral("Import From Netscape Bookmark"), listDir, programDir, parent)
{
    setObjectName(QStringLiteral("TBookmarkSelCatDlg"));
    CheckBox1 = new QCheckBox(QStringLiteral("Import &Descriptions"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Descriptions start checked, which agrees with the default in SiteImportChoice; 320 is this
    // form's least width.
    CheckBox1->setChecked(true);
    finish({CheckBox1}, 320);
}

SiteImportChoice TBookmarkSelCatDlg::choice() const
{
    SiteImportChoice chosen = TSiteImportDlg::choice();
    chosen.descriptions = CheckBox1->isChecked();
    return chosen;
}

TImportFavoritesDlg::TImportFavoritesDlg(const QString& folder, const QString& listDir, const QString& programDir,
                                         QWidget* parent)
    : TSiteImportDlg(QStringLiteral("Import MS Internet Explorer Favorites"), listDir, programDir, parent)
{
    setObjectName(QStringLiteral("TImportFavoritesDlg"));
    // The label, edit and button share one row widget, so finish places them as a single entry.
    auto* row = new QWidget(this);
    auto* label = new QLabel(QStringLiteral("Favorites &Folder:"), row);
    label->setObjectName(QStringLiteral("Label2"));
    FolderEdit = new QLineEdit(QDir::toNativeSeparators(folder), row);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    FolderEdit->setToolTip(QStringLiteral("The folder whose shortcuts are imported"));
    label->setBuddy(FolderEdit);
    FolderBtn = new QToolButton(row);
    FolderBtn->setObjectName(QStringLiteral("FolderBtn"));
    FolderBtn->setText(QStringLiteral("..."));
    FolderBtn->setToolTip(QStringLiteral("Choose the Favorites folder"));
    connect(FolderBtn, &QToolButton::clicked, this, &TImportFavoritesDlg::FolderBtnClick);
    auto* line = new QHBoxLayout;
    line->addWidget(FolderEdit, 1);
    line->addWidget(FolderBtn);
    auto* rowLayout = new QVBoxLayout(row);
    // Zero margins keep the row's edges in line with the form's other widgets.
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(label);
    rowLayout->addLayout(line);
    finish({row}, 420);
}

void TImportFavoritesDlg::FolderBtnClick()
{
    platform::FileRequest request;
    request.caption = QStringLiteral("Favorites Folder");
    // The dialog starts in the folder typed so far. A chosen folder is written back in native
    // separators, and a cancel leaves the text unchanged.
    request.directory = QDir::fromNativeSeparators(FolderEdit->text().trimmed());
    if (const std::optional<QString> chosen = platform::dialogs().directory(request, this))
        FolderEdit->setText(QDir::toNativeSeparators(*chosen));
}

SiteImportChoice TImportFavoritesDlg::choice() const
{
    SiteImportChoice chosen = TSiteImportDlg::choice();
    // The folder is trimmed and given forward slashes; importFavoritesFolder then expands "~"
    // through absoluteFolder and checks that the folder exists.
    chosen.folder = QDir::fromNativeSeparators(FolderEdit->text().trimmed());
    return chosen;
}

} // namespace interchange
