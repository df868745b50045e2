/*
 * Builds two dialogs over a Catalog. TEditDbDlg edits one entry's name and description and shows
 * its file name read-only. TLoadDbDlg lists the entries of either the private or the public
 * directory and loads, creates, edits or deletes them. TLoadDbDlg keeps fileNames_ parallel to
 * ListBox1's rows: every fill, append or removal changes both at the same index, and row numbers
 * index fileNames_. Picking a radio button reopens catalog_ on the other directory and refills
 * both. ask() runs the dialog and returns choice_, which only the Load button sets.
 */
#include "store/load_database_dialog.h"

#include "store/delete_dialog.h"

#include <platform/services.h>
#include <shell/byte_limit.h>
#include <shell/dialog_help.h>
#include <shell/paths.h>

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

namespace store {

namespace {

// These are the ids of the two radio buttons in databaseType_; showsPublic() compares checkedId()
// with Public.
enum DatabaseType { Private = 0, Public = 1 };

// Creates a push button owned by the parent, with an object name and a tooltip, and appends it to
// the row. An empty hint leaves the button without a tooltip. The button is returned so the caller
// can connect it.
QPushButton* addButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& caption,
                       const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    row->addWidget(button);
    return button;
}

} // namespace

// ---------------------------------------------------------------- TEditDbDlg

TEditDbDlg::TEditDbDlg(const CatalogEntry& entry, QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(entry.name, this)), Edit2(new QLineEdit(entry.description, this)),
      Edit3(new QLineEdit(entry.fileName, this))
{
    setObjectName(QStringLiteral("TEditDbDlg"));
    // New_BtnClick passes a default CatalogEntry, so an entry with an empty file name gets the
    // "Create" title.
    setWindowTitle(entry.fileName.isEmpty() ? QStringLiteral("Create New Database")
                                            : QStringLiteral("Edit Database Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter Database Name Here"));
    shell::limitBytes(Edit1, CatalogNameBytes);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("Enter Database Description Here"));
    shell::limitBytes(Edit2, CatalogDescriptionBytes);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setToolTip(QStringLiteral("File Name As Created On Hard Disk (*.DBF, *.DBT, *.MDX)"));
    // The file name is shown only. Edit_BtnClick puts the stored file name back over whatever
    // entry() returns, and the window-coloured base marks the field as not editable.
    Edit3->setReadOnly(true);
    Edit3->setFocusPolicy(Qt::NoFocus);
    QPalette grey = Edit3->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    Edit3->setPalette(grey);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Database Name:"), Edit1);
    form->addRow(QStringLiteral("Database Description:"), Edit2);
    form->addRow(QStringLiteral("Disk File Name:"), Edit3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = addButton(this, buttons, "OKBtn", QStringLiteral("&OK"), {});
    ok->setDefault(true);
    QPushButton* cancel = addButton(this, buttons, "CancelBtn", QStringLiteral("&Cancel"), {});
    shell::addHelpButton(this, buttons, LoadDatabaseHelpTopic);
    connect(ok, &QPushButton::clicked, this, &TEditDbDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The height comes from sizeHint, so the three rows are not stretched vertically.
    resize(460, sizeHint().height());
    Edit1->setFocus();
}

// Braced in CatalogEntry's member order: file name, name, description. This is the reverse of how
// the constructor reads them into Edit3, Edit1 and Edit2.
CatalogEntry TEditDbDlg::entry() const { return {Edit3->text(), Edit1->text(), Edit2->text()}; }

void TEditDbDlg::OKBtnClick()
{
    // A database without a name could not be told apart in the list.
    if (Edit1->text().trimmed().isEmpty()) {
        // A name of only spaces counts as empty. The dialog stays open with the focus back on the
        // name.
        platform::messages().warning(QStringLiteral("Please enter the Database Name."), this);
        Edit1->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------- TLoadDbDlg

TLoadDbDlg::TLoadDbDlg(LoadDbSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), ListBox1(new QListWidget(this)),
      RadioGroup1(new QGroupBox(QStringLiteral("Database Type"), this)), databaseType_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TLoadDbDlg"));
    setWindowTitle(QStringLiteral("Load Database"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("Available Databases:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(ListBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("Click Here To Select Database"));
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Click Here To Display Public or Private Databases"));
    auto* types = new QHBoxLayout(RadioGroup1);
    // Button ids come from DatabaseType, so checkedId() maps straight to Private or Public.
    for (const auto& [id, caption] : {std::pair{Private, QStringLiteral("Private")}, {Public, QStringLiteral("Public")}}) {
        auto* radio = new QRadioButton(caption, RadioGroup1);
        databaseType_->addButton(radio, id);
        types->addWidget(radio);
    }

    auto* buttons = new QVBoxLayout;
    OKBtn = addButton(this, buttons, "OKBtn", QStringLiteral("&Load"), QStringLiteral("Load Selected Database"));
    OKBtn->setDefault(true);
    QPushButton* cancel =
        addButton(this, buttons, "CancelBtn", QStringLiteral("&Cancel"), QStringLiteral("Close Dialog Box"));
    Edit_Btn = addButton(this, buttons, "Edit_Btn", QStringLiteral("&Edit"), QStringLiteral("Edit Database Information"));
    New_Btn = addButton(this, buttons, "New_Btn", QStringLiteral("&New"), QStringLiteral("Create A New Database"));
    Delete_Btn = addButton(this, buttons, "Delete_Btn", QStringLiteral("&Delete"), QStringLiteral("Delete Database"));
    shell::addHelpButton(this, buttons, LoadDatabaseHelpTopic);
    buttons->addStretch();
    // Only Load stays the default button, so Enter loads the selection instead of pressing
    // whichever button last had focus.
    for (QPushButton* button : {cancel, Edit_Btn, New_Btn, Delete_Btn})
        button->setAutoDefault(false);

    connect(OKBtn, &QPushButton::clicked, this, &TLoadDbDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit_Btn, &QPushButton::clicked, this, &TLoadDbDlg::Edit_BtnClick);
    connect(New_Btn, &QPushButton::clicked, this, &TLoadDbDlg::New_BtnClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TLoadDbDlg::Delete_BtnClick);
    // A double-click edits only when Edit is enabled. Where the user may not change the catalog, a
    // double-click does nothing, and Load still needs the button or Enter.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (Edit_Btn->isEnabled())
            Edit_BtnClick();
    });
    // idClicked fires on user clicks, not on setChecked. The constructor therefore calls
    // RadioGroup1Click itself for the first fill.
    connect(databaseType_, &QButtonGroup::idClicked, this, &TLoadDbDlg::RadioGroup1Click);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(ListBox1, 1);
    left->addWidget(RadioGroup1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(400, 300);

    // The Supervisor's own databases are the public ones; a user without
    // public rights sees only the private ones.
    const bool inPublic = setup_.supervisor || (!setup_.publicAccessNone
                                                && shell::isSameDirectory(setup_.currentDatabaseDir,
                                                                          setup_.publicDataDir));
    databaseType_->button(inPublic ? Public : Private)->setChecked(true);
    // The choice is locked for the Supervisor (always Public) and for users without public rights
    // (always Private). Example: a non-supervisor with public access whose loaded database sits in
    // the public data directory starts on Public and may switch.
    RadioGroup1->setEnabled(!setup_.supervisor && !setup_.publicAccessNone);
    RadioGroup1Click();
    ListBox1->setFocus();
}

bool TLoadDbDlg::showsPublic() const { return databaseType_->checkedId() == Public; }

void TLoadDbDlg::RadioGroup1Click()
{
    // A reference into setup_, which lives as long as the dialog.
    const QString& directory = showsPublic() ? setup_.publicDataDir : setup_.homeDir;
    // On failure the message is shown but fillList still runs. The buttons then follow whatever
    // catalog_.isOpen() reports.
    if (!catalog_.open(directory, setup_.programDir, this))
        platform::messages().error(QLatin1String(CatalogOpenErrorText), this);
    fillList();
}

void TLoadDbDlg::fillList()
{
    // The two are cleared together so that row i of the list box and fileNames_[i] keep naming the
    // same entry.
    ListBox1->clear();
    fileNames_.clear();
    for (const CatalogEntry& entry : catalog_.entries()) {
        ListBox1->addItem(entry.name);
        fileNames_.push_back(entry.fileName);
    }
    // The first row is selected so that Load, Edit and Delete have a selection without a click.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    updateButtons();
}

void TLoadDbDlg::updateButtons()
{
    // Other users only load public databases.
    const bool changeable = catalog_.isOpen() && (!showsPublic() || setup_.supervisor);
    // New needs no selection. Edit and Delete need at least one row. Example: a non-supervisor
    // viewing Public gets all three disabled and can only load.
    const bool listed = ListBox1->count() > 0;
    New_Btn->setEnabled(changeable);
    Edit_Btn->setEnabled(changeable && listed);
    Delete_Btn->setEnabled(changeable && listed);
}

QString TLoadDbDlg::selectedDatabaseFile()
{
    const int row = ListBox1->currentRow();
    // This guards the index into fileNames_ when nothing is selected (row -1).
    if (row < 0 || std::size_t(row) >= fileNames_.size())
        return {};
    const QString& fileName = fileNames_[std::size_t(row)];
    // The catalog's file name is checked before anyone uses it. A bad entry gets a message naming
    // both the entry and the file, and the empty result makes OKBtnClick and Delete_BtnClick stop.
    if (!isDatabaseFileName(fileName)) {
        platform::messages().error(QStringLiteral("The entry \"%1\" names no database file of this directory (\"%2\") "
                                                  "and cannot be used.")
                                       .arg(ListBox1->item(row)->text(), fileName),
                                   this);
        return {};
    }
    return fileName;
}

void TLoadDbDlg::OKBtnClick()
{
    const QString fileName = selectedDatabaseFile();
    if (fileName.isEmpty())
        return;
    // The directory is the one the radio choice opened, not the currently loaded one.
    choice_ = LoadDbChoice{catalog_.directory(), fileName};
    accept();
}

void TLoadDbDlg::Edit_BtnClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    // The entry is read again from the catalog by file name, so the dialog shows the stored name
    // and description rather than the list text.
    const std::optional<CatalogEntry> entry = catalog_.find(fileNames_[std::size_t(row)]);
    if (!entry)
        return;
    TEditDbDlg dialog(*entry, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    CatalogEntry edited = dialog.entry();
    // The file name is forced back to the stored one, so update() changes only the name and
    // description of that entry.
    edited.fileName = entry->fileName;
    if (!catalog_.update(edited)) {
        platform::messages().error(QStringLiteral("Could not change the database information!"), this);
        return;
    }
    // Only the row text changes; fileNames_[row] stays valid because the file name did not change.
    ListBox1->item(row)->setText(edited.name);
}

void TLoadDbDlg::New_BtnClick()
{
    TEditDbDlg dialog(CatalogEntry{}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CatalogEntry typed = dialog.entry();
    // The catalog chooses the new file name; only the typed name and description are passed on.
    const Catalog::Created created = catalog_.create(typed.name, typed.description);
    switch (created.outcome) {
    case Catalog::Created::Outcome::LimitReached:
        platform::messages().information(QLatin1String(DatabaseLimitText), this);
        return;
    case Catalog::Created::Outcome::Failed:
        platform::messages().error(QStringLiteral("Could not create the new database!"), this);
        return;
    case Catalog::Created::Outcome::Created:
        break;
    }
    // The new entry is appended to both parallel lists and selected. updateButtons then enables
    // Edit and Delete, since the list is no longer empty.
    ListBox1->addItem(typed.name);
    fileNames_.push_back(created.fileName);
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    updateButtons();
}

void TLoadDbDlg::Delete_BtnClick()
{
    // The row is taken before the checks so the same index can be removed from both lists
    // afterwards.
    const int row = ListBox1->currentRow();
    const QString fileName = selectedDatabaseFile();
    if (fileName.isEmpty())
        return;
    // Asked first so nobody types "YES" for nothing; asked again by the
    // engine when the table is deleted.
    if (catalog_.inUse(fileName)) {
        platform::messages().information(QLatin1String(TableInUseText), this);
        return;
    }
    DeleteDlgTexts texts;
    texts.caption = QStringLiteral("Confirm");
    texts.question = QStringLiteral("If you want to Delete the Database please");
    texts.warning = QStringLiteral("WARNING! This operation cannot be Undone!");
    if (!TDeleteDlg1::ask(texts, this))
        return;
    // The check is optional: an empty securityCheck skips it, and a false result cancels the
    // deletion.
    if (setup_.securityCheck && !setup_.securityCheck(this))
        return;
    // The table may be taken between the first in-use check and here, so InUse is handled again.
    switch (catalog_.remove(fileName)) {
    case Catalog::Removed::InUse:
        platform::messages().information(QLatin1String(TableInUseText), this);
        return;
    case Catalog::Removed::EntryMissing:
    case Catalog::Removed::Failed:
        platform::messages().error(QLatin1String(TableNotDeletedText), this);
        return;
    case Catalog::Removed::Deleted:
        break;
    }
    // The same index is removed from the list box and from fileNames_ to keep them parallel.
    delete ListBox1->takeItem(row);
    fileNames_.erase(fileNames_.begin() + row);
    platform::messages().information(QLatin1String(TableDeletedText), this);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(std::min(row, ListBox1->count() - 1));
    updateButtons();
}

std::optional<LoadDbChoice> TLoadDbDlg::ask(LoadDbSetup setup, QWidget* parent)
{
    // The exec() result is not needed: choice_ is set only by OKBtnClick, so Cancel or closing the
    // window returns an empty optional.
    TLoadDbDlg dialog(std::move(setup), parent);
    dialog.exec();
    return dialog.choice();
}

} // namespace store
