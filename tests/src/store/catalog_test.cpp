// The catalog of a database directory and the Load Database dialog:
// creating, renaming, deleting and choosing databases, alone and with
// other programs at work in the same directory.

#include "database_fixture.h"
#include "modal_answers.h"

#include "store/catalog.h"
#include "store/load_database_dialog.h"
#include "store/sort_index.h"

#include <dbase/table.h>
#include <shell/paths.h>

#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace {

// Opens the catalog of the fixture's database directory before each test. A failed open stops that
// test.
class CatalogTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(catalog.open(databaseDir, programDir));
    }

    QString file(const QString& name) const { return shell::joinPath(databaseDir, name); }
    bool tableExists(const QString& name) const { return dbase::Table::exists(file(name).toStdString()); }
    // Collects the file names of the catalog's entries in the order entries() returns them.
    QStringList fileNames() { return names(catalog.entries()); }
    static QStringList names(const std::vector<store::CatalogEntry>& entries)
    {
        QStringList list;
        for (const store::CatalogEntry& entry : entries)
            list << entry.fileName;
        return list;
    }
    // Creates an entry with a fixed description, expects it to succeed, and returns the file name
    // the catalog chose.
    QString created(const QString& name = QStringLiteral("A database"))
    {
        const store::Catalog::Created made = catalog.create(name, QStringLiteral("Its description"));
        EXPECT_EQ(made.outcome, store::Catalog::Created::Outcome::Created);
        return made.fileName;
    }

    store::Catalog catalog;
};

// Accepted names are bare .dbf names with the extension in either case. Rejected are empty or
// extension-only names, other or missing extensions, any path part or "..", overlong stems such as
// "verylongname", hidden names, and the catalog's own master.dbf and COPY.DBF.
TEST(CatalogNames, OnlyPlainDatabaseFilesOfTheDirectoryCanBeLoadedOrDeleted)
{
    for (const char* good : {"data.dbf", "data_12.dbf", "MINE.DBF", "a.dbf", "data_999.dbf"})
        EXPECT_TRUE(store::isDatabaseFileName(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", ".dbf", "data", "data.txt", "../data.dbf", "x/data.dbf", "a\\b.dbf", "..",
                            "verylongname.dbf", "master.dbf", "COPY.DBF", ".hidden.dbf"})
        EXPECT_FALSE(store::isDatabaseFileName(QString::fromLatin1(bad))) << bad;
}

// A new database takes data_N with the smallest N used by neither a catalog entry nor a file on
// disk, and a delete frees that N again.
TEST_F(CatalogTest, NewDatabasesTakeTheFirstNameNoEntryAndNoFileUses)
{
    EXPECT_EQ(created("First"), "data_1.dbf");
    EXPECT_TRUE(tableExists("data_1.dbf"));
    // A table left behind with records is never adopted or overwritten.
    dbase::Table::copy((programDir + "/data.dbf").toStdString(), file("data_2.dbf").toStdString());
    {
        dbase::Table leftover;
        leftover.open(file("data_2.dbf").toStdString());
        leftover.append();
        leftover.post();
    }
    // A memo file alone is enough to block number 3, so the next name is data_4.dbf.
    QFile(file("data_3.dbt")).open(QIODevice::WriteOnly); // a memo without its table
    EXPECT_EQ(created("Second"), "data_4.dbf");
    {
        // The leftover still holds its single record, so it was neither reused nor overwritten.
        dbase::Table leftover;
        leftover.open(file("data_2.dbf").toStdString());
        EXPECT_EQ(leftover.recordCount(), 1u);
    }
    const std::optional<store::CatalogEntry> second = catalog.find("data_4.dbf");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Second");
    EXPECT_EQ(second->description, "Its description");

    // After a delete the name comes free again.
    EXPECT_EQ(catalog.remove("data_1.dbf"), store::Catalog::Removed::Deleted);
    EXPECT_EQ(created("Third"), "data_1.dbf");
    EXPECT_EQ(fileNames(), (QStringList{"data_1.dbf", "data_4.dbf"}));
}

// MaxNewDatabases entries are written straight into master.dbf in one committed batch. A further
// create must report LimitReached and leave the directory listing unchanged.
TEST_F(CatalogTest, TheThousandthDatabaseIsRefusedWithNothingWritten)
{
    {
        dbase::Table master;
        master.open(file("master.dbf").toStdString());
        dbase::Table::Batch batch(master);
        for (int n = 1; n <= store::MaxNewDatabases; ++n) {
            master.append();
            master.setString(store::CatalogFileColumn, QStringLiteral("data_%1.dbf").arg(n).toStdString());
            master.post();
        }
        batch.commit();
    }
    // The catalog is reopened so that it sees the entries written behind its back.
    ASSERT_TRUE(catalog.open(databaseDir, programDir));
    const QStringList before = QDir(databaseDir).entryList(QDir::Files);
    EXPECT_EQ(catalog.create("One too many", {}).outcome, store::Catalog::Created::Outcome::LimitReached);
    EXPECT_EQ(QDir(databaseDir).entryList(QDir::Files), before);
    EXPECT_EQ(catalog.entries().size(), std::size_t(store::MaxNewDatabases));
}

// Two child processes each create 20 databases in the same directory at the same time. The result
// must be 40 entries with 40 distinct names, each backed by a table.
TEST_F(CatalogTest, TwoProgramsCreatingAtOnceNeverShareAName)
{
    QProcess first;
    QProcess second;
    for (QProcess* child : {&first, &second})
        child->start(QStringLiteral(NK_STORE_CHILD), {"create", programDir, databaseDir, "20"});
    for (QProcess* child : {&first, &second}) {
        // Each child gets up to 120 seconds, and its stderr is printed if it exits with a non-zero
        // code.
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    ASSERT_TRUE(catalog.open(databaseDir, programDir));
    const QStringList listed = fileNames();
    EXPECT_EQ(listed.size(), 40);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), 40);
    for (const QString& name : listed)
        EXPECT_TRUE(tableExists(name)) << name.toStdString();
    EXPECT_EQ(QDir(databaseDir).entryList({"data_*.dbf"}, QDir::Files).size(), 40);
}

// Removing a database deletes its table, its sort file and its copy under BACKUP, and then its
// entry. A second remove of the same name reports EntryMissing.
TEST_F(CatalogTest, DeletingTakesTheTableItsFilesAndBackupThenTheEntry)
{
    const QString name = created();
    const std::string path = file(name).toStdString();
    QFile(QString::fromStdString(store::sortFilePath(path))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkpath(databaseDir + "/BACKUP"));
    dbase::Table::copy(path, (databaseDir + "/BACKUP/" + name).toStdString());

    EXPECT_FALSE(catalog.inUse(name));
    EXPECT_EQ(catalog.remove(name), store::Catalog::Removed::Deleted);
    EXPECT_FALSE(catalog.find(name));
    // data_1.mdx and data_1.idx are checked because created() returned data_1.dbf in this fresh
    // directory.
    for (const QString& gone : {file(name), file("data_1.mdx"), file("data_1.idx"), databaseDir + "/BACKUP/" + name})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    EXPECT_EQ(catalog.remove(name), store::Catalog::Removed::EntryMissing);
}

// Another process opens the table and holds it for 30 seconds. While it does, inUse() is true and
// remove() refuses, leaving both the table and the entry in place.
TEST_F(CatalogTest, ATableOpenInAnotherProgramIsNotDeleted)
{
    const QString name = created();
    QProcess holder;
    holder.start(QStringLiteral(NK_NKDB), {"open", file(name), "--hold", "30"});
    // The test waits for the holder to print "holding", so the table is known to be open before
    // the checks run.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_TRUE(holder.readAllStandardOutput().contains("holding"));
    EXPECT_TRUE(catalog.inUse(name));
    EXPECT_EQ(catalog.remove(name), store::Catalog::Removed::InUse);
    EXPECT_TRUE(tableExists(name));
    EXPECT_TRUE(catalog.find(name));
    holder.kill();
    holder.waitForFinished();
}

// update() takes a file name, a name and a description. It changes only the last two, and returns
// false when no entry has that file name.
TEST_F(CatalogTest, AnEditWaitsForTheEntryAndChangesOnlyNameAndDescription)
{
    const QString name = created("Old");
    EXPECT_TRUE(catalog.update({name, "New name", "New description"}));
    const std::optional<store::CatalogEntry> entry = catalog.find(name);
    EXPECT_EQ(entry->name, "New name");
    EXPECT_EQ(entry->description, "New description");
    EXPECT_FALSE(catalog.update({"data_77.dbf", "x", "y"}));
    // The counter is untouched.
    dbase::Table master;
    master.open(file("master.dbf").toStdString());
    master.setIndex(store::CatalogTag);
    // The counter column is read back through the catalog index: it is still 1.0 after the edit.
    ASSERT_TRUE(master.findKey(master.keyFor({{store::CatalogFileColumn, name.toStdString()}})));
    EXPECT_EQ(master.asNumber(store::CatalogCounterColumn), 1.0);
}

// ---------------------------------------------------------------- the dialog

class LoadDialogTest : public CatalogTest {
protected:
    // Every directory in the setup starts at databaseDir. A second, empty directory is made for
    // the user tests. The security check counts its calls and returns whatever securityPasses
    // holds at that moment.
    void SetUp() override
    {
        CatalogTest::SetUp();
        homeDir = programDir + "/data0007";
        ASSERT_TRUE(QDir().mkpath(homeDir));
        setup.programDir = programDir;
        setup.homeDir = databaseDir;
        setup.publicDataDir = databaseDir;
        setup.currentDatabaseDir = databaseDir;
        setup.securityCheck = [this](QWidget*) {
            ++securityChecks;
            return securityPasses;
        };
    }

    // Switches the setup to a non-supervisor user whose home and current directory is the separate
    // homeDir.
    void asUser(bool publicAccessNone = false)
    {
        setup.supervisor = false;
        setup.publicAccessNone = publicAccessNone;
        setup.homeDir = homeDir;
        setup.currentDatabaseDir = homeDir;
    }

    // Looks up a child by object name and records a test failure if it is missing, though the test
    // goes on with nullptr.
    template <typename T = QWidget>
    static T* child(QDialog& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Finds the database-type radio button in RadioGroup1 by its caption.
    static QRadioButton* typeButton(QDialog& dialog, const char* caption)
    {
        for (QRadioButton* radio : child<QGroupBox>(dialog, "RadioGroup1")->findChildren<QRadioButton*>()) {
            if (radio->text() == QLatin1String(caption))
                return radio;
        }
        ADD_FAILURE() << caption;
        return nullptr;
    }
    // Returns the visible texts of ListBox1, which are catalog names rather than file names.
    static QStringList lines(QDialog& dialog)
    {
        QStringList texts;
        auto* list = child<QListWidget>(dialog, "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    static bool enabled(QDialog& dialog, const char* name) { return child<QPushButton>(dialog, name)->isEnabled(); }

    QString homeDir;
    store::LoadDbSetup setup;
    int securityChecks = 0;
    bool securityPasses = true;
};

// The supervisor gets Public with the type group disabled, the list focused, and all four buttons
// enabled.
TEST_F(LoadDialogTest, TheSupervisorWorksOnThePublicDatabases)
{
    created("Sites");
    store::TLoadDbDlg dialog(setup);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Load Database");
    EXPECT_TRUE(typeButton(dialog, "Public")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(dialog, "RadioGroup1")->isEnabled());
    EXPECT_EQ(lines(dialog), QStringList{"Sites"});
    EXPECT_EQ(dialog.focusWidget(), child(dialog, "ListBox1"));
    for (const char* name : {"OKBtn", "Edit_Btn", "New_Btn", "Delete_Btn"})
        EXPECT_TRUE(enabled(dialog, name)) << name;
    EXPECT_EQ(child<QPushButton>(dialog, "OKBtn")->toolTip(), "Load Selected Database");

    // Enter loads the selected line.
    QTest::keyClick(child(dialog, "ListBox1"), Qt::Key_Return);
    ASSERT_TRUE(dialog.choice());
    EXPECT_EQ(dialog.choice()->fileName, "data_1.dbf");
    EXPECT_EQ(dialog.choice()->directory, databaseDir);
}

// A user starts on Private with the type group enabled. The empty private directory gets
// master.dbf from the template, and with nothing listed only New is enabled.
TEST_F(LoadDialogTest, UsersSeeTheirOwnAndMayOnlyLoadPublicOnes)
{
    created("Shared");
    asUser();
    store::TLoadDbDlg dialog(setup);
    dialog.show();
    EXPECT_TRUE(typeButton(dialog, "Private")->isChecked());
    EXPECT_TRUE(child<QGroupBox>(dialog, "RadioGroup1")->isEnabled());
    // A new private directory gets its catalog from the template.
    EXPECT_TRUE(lines(dialog).isEmpty());
    EXPECT_TRUE(QFile::exists(homeDir + "/master.dbf"));
    EXPECT_TRUE(enabled(dialog, "New_Btn"));
    EXPECT_FALSE(enabled(dialog, "Edit_Btn"));
    EXPECT_FALSE(enabled(dialog, "Delete_Btn"));

    QRadioButton* publicType = typeButton(dialog, "Public");
    QTest::mouseClick(publicType, Qt::LeftButton, {}, QPoint(8, publicType->height() / 2));
    // On the public list a user sees the shared entry, but Edit, New and Delete are all disabled.
    EXPECT_EQ(lines(dialog), QStringList{"Shared"});
    for (const char* name : {"Edit_Btn", "New_Btn", "Delete_Btn"})
        EXPECT_FALSE(enabled(dialog, name)) << name;
    // Escape cancels: nothing chosen.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.choice());
    EXPECT_FALSE(dialog.isVisible());

    // With public access set to none, the type group is disabled and stays on Private.
    asUser(true);
    store::TLoadDbDlg none(setup);
    EXPECT_TRUE(typeButton(none, "Private")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(none, "RadioGroup1")->isEnabled());
}

TEST_F(LoadDialogTest, NewAndEditUseTheInformationDialog)
{
    store::TLoadDbDlg dialog(setup);
    dialog.show();
    // The handlers answer the modal TEditDbDlg windows in order: the first for New, the second for
    // the double-click edit.
    ModalAnswers answers;
    answers
        .then("TEditDbDlg",
              [](QDialog& edit) {
                  EXPECT_EQ(edit.windowTitle(), "Create New Database");
                  EXPECT_TRUE(edit.findChild<QLineEdit*>("Edit3")->isReadOnly());
                  // No name: refused, the dialog stays.
                  ModalAnswers::press(edit, "OKBtn");
                  EXPECT_TRUE(edit.isVisible());
                  // Typed or pasted, the name takes its column's 60 bytes.
                  edit.findChild<QLineEdit*>("Edit1")->insert(QString(70, u'é'));
                  EXPECT_EQ(edit.findChild<QLineEdit*>("Edit1")->text(), QString(30, u'é'));
                  edit.findChild<QLineEdit*>("Edit1")->setText("Bookmarks");
                  edit.findChild<QLineEdit*>("Edit2")->setText("From the old browser");
                  QTest::keyClick(&edit, Qt::Key_Return);
              })
        .then("TEditDbDlg", [](QDialog& edit) {
            EXPECT_EQ(edit.windowTitle(), "Edit Database Information");
            EXPECT_EQ(edit.findChild<QLineEdit*>("Edit3")->text(), "data_1.dbf");
            EXPECT_EQ(edit.findChild<QLineEdit*>("Edit2")->text(), "From the old browser");
            edit.findChild<QLineEdit*>("Edit1")->setText("Old bookmarks");
            ModalAnswers::press(edit, "OKBtn");
        });
    QTest::mouseClick(child<QPushButton>(dialog, "New_Btn"), Qt::LeftButton);
    EXPECT_EQ(lines(dialog), QStringList{"Bookmarks"});
    EXPECT_EQ(fake.messages.shown.size(), 1u); // the refused empty name
    auto* list = child<QListWidget>(dialog, "ListBox1");
    const QPoint line = list->visualItemRect(list->item(0)).center();
    // The single click selects the line before the double-click opens it for editing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
    // No handlers are left, so both information dialogs were shown and answered.
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(lines(dialog), QStringList{"Old bookmarks"});
    EXPECT_EQ(catalog.find("data_1.dbf")->name, "Old bookmarks");
}

// Delete checks for use first, then asks for YES, then runs the security check. It deletes only
// when all three pass.
TEST_F(LoadDialogTest, DeleteAsksForYesAndTheSecurityCheckAndRefusesWhatIsInUse)
{
    created("Keep");
    created("Drop");
    store::TLoadDbDlg dialog(setup);
    dialog.show();
    auto* list = child<QListWidget>(dialog, "ListBox1");
    // Row 1 is "Drop", which is data_2.dbf.
    list->setCurrentRow(1);
    {
        // In use: told before anybody types "YES".
        dbase::Table open;
        // The table stays open in this process until the end of the block, so Delete refuses it
        // before any confirmation.
        open.open(file("data_2.dbf").toStdString());
        QTest::mouseClick(child<QPushButton>(dialog, "Delete_Btn"), Qt::LeftButton);
        EXPECT_EQ(fake.messages.texts(), QStringList{"Table in use - cannot be deleted at this time!"});
    }
    {
        ModalAnswers answers;
        answers.then("TDeleteDlg1", [](QDialog& confirm) {
            EXPECT_EQ(confirm.windowTitle(), "Confirm");
            confirm.findChild<QLineEdit*>("Edit1")->setText("YES");
            ModalAnswers::press(confirm, "OKBtn");
        });
        // YES was typed, but the failing security check is called once and the table survives.
        securityPasses = false;
        QTest::mouseClick(child<QPushButton>(dialog, "Delete_Btn"), Qt::LeftButton);
        EXPECT_EQ(securityChecks, 1);
        EXPECT_TRUE(tableExists("data_2.dbf"));
    }
    {
        ModalAnswers answers;
        answers.fill("TDeleteDlg1", {{"Edit1", "YES"}});
        securityPasses = true;
        QTest::mouseClick(child<QPushButton>(dialog, "Delete_Btn"), Qt::LeftButton);
    }
    // After the delete the list shrinks to "Keep" and the selection moves to row 0.
    EXPECT_EQ(fake.messages.texts().last(), "Table Deleted.");
    EXPECT_FALSE(tableExists("data_2.dbf"));
    EXPECT_EQ(lines(dialog), QStringList{"Keep"});
    EXPECT_EQ(list->currentRow(), 0);
}

// An entry whose file name fails isDatabaseFileName, here "../x.dbf", is listed by its name, but
// it can be neither loaded nor deleted.
TEST_F(LoadDialogTest, AForeignEntryIsListedButNeitherLoadedNorDeleted)
{
    {
        dbase::Table master;
        master.open(file("master.dbf").toStdString());
        master.append();
        master.setString(store::CatalogFileColumn, "../x.dbf");
        master.setString(store::CatalogNameColumn, "Elsewhere");
        master.post();
    }
    store::TLoadDbDlg dialog(setup);
    dialog.show();
    EXPECT_EQ(lines(dialog), QStringList{"Elsewhere"});
    QTest::mouseClick(child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    EXPECT_FALSE(dialog.choice());
    QTest::mouseClick(child<QPushButton>(dialog, "Delete_Btn"), Qt::LeftButton);
    // After both refused clicks two messages have been shown, the security check never ran, and
    // the list is unchanged.
    EXPECT_EQ(fake.messages.shown.size(), 2u);
    EXPECT_EQ(securityChecks, 0);
    EXPECT_EQ(lines(dialog), QStringList{"Elsewhere"});
}

} // namespace
