// Switching databases from the main window: the load dialog's choice, the
// record numbers after a switch, the caption and its read-only mark.

#include "modal_answers.h"
#include "window_fixture.h"

#include <store/catalog.h>
#include <store/sort_index.h>

#include <QAction>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace {

class LoadDatabaseTest : public MainWindowTest {
protected:
    QString dataDir() const { return home.path() + "/DATA"; }

    // A second database in DATA, made as the load dialog's New makes it.
    QString createDatabase(const QString& name)
    {
        store::Catalog catalog;
        EXPECT_TRUE(catalog.open(dataDir(), home.path()));
        return catalog.create(name, {}).fileName;
    }

    void addRecord(const QString& title)
    {
        window->action("NewRecord1")->trigger();
        QTest::keyClicks(child("R0"), title);
        ASSERT_TRUE(window->LeaveRecord());
    }

    // Load Database with the line of that name chosen.
    void loadFromDialog(const QString& name)
    {
        ModalAnswers answers;
        answers.then("TLoadDbDlg", [name](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>("ListBox1");
            const auto found = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            list->setCurrentItem(found[0]);
            ModalAnswers::press(dialog, "OKBtn");
        });
        window->action("LoadDatabase1")->trigger();
        EXPECT_EQ(answers.pending(), 0u);
    }

    // RECNO of every record of a table and COUNTER of every catalog entry,
    // read by an independent dBase reader.
    QString readWithPython(const QString& table)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral(R"(
import dbfread, sys
d = [int(r['RECNO']) for r in dbfread.DBF(sys.argv[1] + '/' + sys.argv[2], encoding='utf-8')]
m = {r['FILENAME']: int(r['COUNTER']) for r in dbfread.DBF(sys.argv[1] + '/master.dbf', encoding='utf-8')}
print(d, sorted(m.items()))
)"),
                      dataDir(), table});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
};

TEST_F(LoadDatabaseTest, RecordsAfterASwitchAreNumberedFromThatDatabasesEntry)
{
    TForm3& form = openWindow();
    addRecord("Alpha");
    addRecord("Beta");
    const QString other = createDatabase("Travel");
    ASSERT_EQ(other, "data_1.dbf");

    loadFromDialog("Travel");
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: Travel");
    EXPECT_EQ(form.database().location().fileName, "data_1.dbf");
    EXPECT_EQ(options.lastDataFile, "data_1.dbf");
    // The old database's sort was stored on the way out.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(store::sortFilePath((dataDir() + "/data.dbf").toStdString()))));
    addRecord("Gamma");
    addRecord("Delta");
    form.database().listTable().flush();
    form.database().catalogTable().flush();
    EXPECT_EQ(readWithPython("data_1.dbf"), "[2, 3] [('data.dbf', 3), ('data_1.dbf', 3)]");

    loadFromDialog("data.dbf");
    addRecord("Epsilon");
    form.database().listTable().flush();
    EXPECT_EQ(readWithPython("data.dbf"), "[2, 3, 4] [('data.dbf', 4), ('data_1.dbf', 3)]");
}

TEST_F(LoadDatabaseTest, LoadingTheLoadedDatabaseChangesNothingAndTheCaptionFollowsItsName)
{
    TForm3& form = openWindow();
    const store::Database* before = &form.database();
    ModalAnswers answers;
    answers.then("TLoadDbDlg", [](QDialog& dialog) {
        // Renamed in the dialog, then loaded as it is.
        dialog.findChild<QListWidget*>("ListBox1")->setCurrentRow(0);
        ModalAnswers edit;
        edit.fill("TEditDbDlg", {{"Edit1", "My sites"}});
        ModalAnswers::press(dialog, "Edit_Btn");
        EXPECT_EQ(edit.pending(), 0u);
        ModalAnswers::press(dialog, "OKBtn");
    });
    form.action("LoadDatabase1")->trigger();
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(&form.database(), before);
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: My sites");
}

TEST_F(LoadDatabaseTest, ReadOnlyModeIsDecidedForEveryDatabaseOpened)
{
    // A user whose public rights are "Read Only", starting in the public
    // directory.
    TForm3& form = openWindow(true);
    EXPECT_TRUE(form.windowTitle().endsWith(" [Read Only Mode]"));
    EXPECT_TRUE(form.databaseReadOnly());
    const QString own = home.path() + "/data0007";
    ASSERT_TRUE(QDir().mkpath(own));
    accounts.login.homeDir = own;

    form.LoadDatabase(own, "data.dbf");
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: data.dbf");
    EXPECT_FALSE(form.databaseReadOnly());
    EXPECT_TRUE(form.action("NewRecord1")->isEnabled());
    form.LoadDatabase(dataDir(), "data.dbf");
    EXPECT_TRUE(form.databaseReadOnly());
    EXPECT_FALSE(form.action("NewRecord1")->isEnabled());
}

TEST_F(LoadDatabaseTest, ADatabaseThatCannotBeOpenedLeavesThePreviousOneLoaded)
{
    TForm3& form = openWindow();
    addRecord("Alpha");
    // Another program holds it in a way that allows nobody else.
    const QString other = createDatabase("Busy");
    dbase::Table exclusive;
    exclusive.open((dataDir() + "/" + other).toStdString(), dbase::OpenMode::Exclusive);
    fake.messages.queueAnswer(platform::MessageAnswer::No); // no more retries
    form.LoadDatabase(dataDir(), other);
    EXPECT_FALSE(fake.messages.shown.empty());
    EXPECT_TRUE(form.databaseOpen());
    EXPECT_EQ(form.database().location().fileName, "data.dbf");
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: data.dbf");
    EXPECT_EQ(form.database().listTable().recordCount(), 1u);
}

} // namespace
