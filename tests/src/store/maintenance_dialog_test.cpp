// The "Database Maintenance" window: its buttons, the "YES" window and the
// security check answered by objectName, and each function's message.

#include "database_fixture.h"

#include "store/delete_dialog.h"
#include "store/maintenance.h"
#include "store/maintenance_dialog.h"
#include "store/record_layout.h"

#include <dbase/table.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using platform::MessageAnswer;

// Records the hourglass level and the state of "&Close" as each message is
// shown.
class MessagesWhileBusy : public platform::FakeMessageBox {
public:
    // Holds references to the fixture's fake cursor and the dialog's Close button; both are read
    // each time a message appears, so both must outlive this object.
    MessagesWhileBusy(const platform::FakeCursor& cursor, const QPushButton* close) : cursor_(cursor), close_(close) {}

    // One pair per message, in the order shown: the cursor's depth at that moment and whether
    // Close was enabled.
    std::vector<std::pair<int, bool>> seen; // hourglass level, "&Close" enabled

protected:
    // Takes its sample before handing the message to the base fake, so the answer given and the
    // list of shown messages stay those of FakeMessageBox.
    platform::MessageAnswer present(const platform::Message& message, QWidget* parent) override
    {
        seen.emplace_back(cursor_.depth, close_->isEnabled());
        return FakeMessageBox::present(message, parent);
    }

private:
    const platform::FakeCursor& cursor_;
    const QPushButton* close_;
};

// Each test starts with a database of four titles. The setup's callbacks only count their calls,
// so a test can tell which steps a dialog function reached.
class MaintenanceDialogTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        database = openDatabase();
        addTitles(*database, {"Alpha", "Beta", "Gamma", "Delta"});
    }

    // Builds a new setup on each call. The lambdas capture this, so counters and securityPasses
    // are read when the dialog calls them, and a test may change securityPasses between clicks.
    store::MaintenanceSetup setup()
    {
        store::MaintenanceSetup s;
        s.database = database.get();
        s.securityCheck = [this](QWidget*) {
            ++securityChecks;
            return securityPasses;
        };
        s.backedUp = [this] { ++backups; };
        s.packed = [this] { ++packs; };
        s.editLists = [this](QWidget*) { ++listEdits; };
        return s;
    }

    // The next "YES" window gets this word and OK (or Cancel).
    static void answerYesWindow(const QString& typed, bool ok = true)
    {
        // The zero-delay timer fires from the event loop that the modal window runs once the
        // following click has opened it. The click blocks until this lambda presses OK or Cancel,
        // so queue one answer before each click that brings up the window.
        QTimer::singleShot(0, [typed, ok] {
            // ASSERT_NE here only returns from this lambda, not from the test, when no YES window
            // is the active modal one.
            auto* window = qobject_cast<store::TDeleteDlg1*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            QTest::keyClicks(window->findChild<QLineEdit*>("Edit1"), typed);
            QTest::mouseClick(window->findChild<QPushButton*>(ok ? "OKBtn" : "CancelBtn"), Qt::LeftButton);
        });
    }

    static void click(store::TMntnDlg& dialog, const char* button)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    // Gives an empty string when no message was shown yet, so tests never read past an empty list.
    QString lastMessage() const { return fake.messages.texts().isEmpty() ? QString() : fake.messages.texts().back(); }
    QString file(const QString& name) const { return databaseDir + "/" + name; }

    std::unique_ptr<store::Database> database;
    int securityChecks = 0;
    bool securityPasses = true;
    int backups = 0;
    int packs = 0;
    int listEdits = 0;
};

TEST_F(MaintenanceDialogTest, ButtonsHintsAndThePointersOfTheReminder)
{
    const std::vector<std::pair<const char*, const char*>> buttons {
        {"Button1", "&Reindex Database"}, {"Button2", "Delete &Indexes"},  {"Button3", "&Pack Database"},
        {"Button4", "Delete &All Records"}, {"Button5", "Repair Data &File"}, {"Button6", "&Backup"},
        {"Button7", "Re&store"},          {"Button8", "&Edit Lists"},      {"Button9", "&Delete Selected Records"},
        {"OKBtn", "&Close"},
    };
    // The same checks run for a dialog opened normally and for one opened from the reminder; only
    // the visibility of the three labels differs.
    for (const bool fromReminder : {false, true}) {
        store::MaintenanceSetup s = setup();
        s.fromReminder = fromReminder;
        store::TMntnDlg dialog(std::move(s));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Database Maintenance");
        for (const auto& [name, caption] : buttons)
            EXPECT_EQ(dialog.findChild<QPushButton*>(name)->text(), caption);
        EXPECT_EQ(dialog.findChild<QPushButton*>("Button4")->toolTip(), "Very Dangerous - Use With Caution");
        for (const char* label : {"Label1", "Label2", "Label3"})
            EXPECT_EQ(dialog.findChild<QLabel*>(label)->isVisible(), fromReminder) << label;
    }
    // A read-only setup leaves only Close enabled; the dialog need not be shown to check
    // isEnabled.
    store::MaintenanceSetup readOnly = setup();
    readOnly.readOnly = true;
    store::TMntnDlg dialog(std::move(readOnly));
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(dialog.findChild<QPushButton*>(name)->isEnabled(), std::string(name) == "OKBtn") << name;
}

TEST_F(MaintenanceDialogTest, BackupAsksForYesAndTheSecurityCheckThenReportsWithItsHelp)
{
    store::TMntnDlg dialog(setup());
    // A lowercase answer counts as a refusal, so the security check must not even be asked.
    answerYesWindow("yes");
    click(dialog, "Button6");
    EXPECT_EQ(securityChecks, 0) << "only the word YES goes on";
    // Here YES passes but the check refuses, so no backup file may appear.
    securityPasses = false;
    answerYesWindow("YES");
    click(dialog, "Button6");
    EXPECT_EQ(securityChecks, 1);
    EXPECT_FALSE(QFile::exists(file("BACKUP/data.dbf")));

    securityPasses = true;
    answerYesWindow("YES");
    // Installed only around the third click, so the messages of the earlier refusals do not land
    // in seen.
    MessagesWhileBusy messages(fake.cursor, dialog.findChild<QPushButton*>("OKBtn"));
    {
        const platform::ScopedServices answering({&messages});
        click(dialog, "Button6");
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.texts().back().startsWith("Database Backed Up Successfully.\rIMPORTANT:"))
        << messages.texts().back().toStdString();
    EXPECT_EQ(messages.shown.back().helpTopic, store::BackupHelpTopic);
    // The single message comes after the work is done: the hourglass is down (depth 0), yet Close
    // stays disabled until the message is closed.
    EXPECT_EQ(messages.seen.back(), std::make_pair(0, false)) << "the arrow over the message, Close still disabled";
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(QFile::exists(file("BACKUP/data.dbf")));
    // Once the click returns, every hourglass pushed was popped, and maxDepth above 0 shows that
    // one was up. A backup alone does not count as touching the data.
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_GT(fake.cursor.maxDepth, 0);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("OKBtn")->isEnabled());
    EXPECT_FALSE(dialog.dataTouched());
}

TEST_F(MaintenanceDialogTest, RestoreWithoutAndWithABackup)
{
    store::TMntnDlg dialog(setup());
    // The queued Yes answers the question that follows YES, whether the lists are restored too.
    // Without a backup nothing is restored and dataTouched stays false.
    answerYesWindow("YES");
    fake.messages.queueAnswer(MessageAnswer::Yes); // the lists too
    click(dialog, "Button7");
    EXPECT_EQ(lastMessage(), "Backup Data File not found!");
    EXPECT_FALSE(dialog.dataTouched());

    // A backup made directly, with empty paths for the rest, gives the second restore something to
    // read.
    ASSERT_EQ(store::backupDatabase({database->dataPath(), {}}).outcome, store::MaintenanceOutcome::Done);
    answerYesWindow("YES");
    fake.messages.queueAnswer(MessageAnswer::Yes);
    click(dialog, "Button7");
    EXPECT_EQ(lastMessage(), "Data File Restored Successfully. Original File Renamed To: TEMP$$$.DBF");
    EXPECT_TRUE(dialog.dataTouched());
    EXPECT_TRUE(dialog.sortReset());
    EXPECT_TRUE(dialog.listsChanged()) << "the lookup fields read the restored lists";
    EXPECT_TRUE(database->listTable().isOpen()) << "the list table is back";
    EXPECT_EQ(database->listTable().recordCount(), 4u);
}

// Reindex sets the pack reminder but keeps the sort, Delete Indexes resets the sort, and repair
// keeps the old file as TEMP$$$.DBF.
TEST_F(MaintenanceDialogTest, ReindexDeleteIndexesAndRepairAskThenReportTheirFlags)
{
    // The list table is closed so that the file can be opened exclusively to add a third tag,
    // EXTRA; it is then reopened for the dialog.
    const std::string dataPath = database->dataPath();
    database->listTable().close();
    {
        dbase::Table table;
        table.open(dataPath, dbase::OpenMode::Exclusive);
        table.addIndex("EXTRA", "UPPER(EMAIL)");
    }
    database->listTable().open(dataPath);
    store::TMntnDlg dialog(setup());

    // "No" changes nothing.
    for (const char* button : {"Button1", "Button2"}) {
        // A No answer to either question leaves no pack reminder and no touched data.
        fake.messages.queueAnswer(MessageAnswer::No);
        click(dialog, button);
    }
    EXPECT_EQ(packs, 0);
    EXPECT_FALSE(dialog.dataTouched());

    fake.messages.queueAnswer(MessageAnswer::Yes);
    click(dialog, "Button1");
    // packs counts the setup's packed callback.
    EXPECT_EQ(packs, 1) << "a reindex sets the pack reminder";
    EXPECT_TRUE(dialog.dataTouched());
    EXPECT_FALSE(dialog.sortReset());

    fake.messages.queueAnswer(MessageAnswer::Yes);
    click(dialog, "Button2");
    EXPECT_TRUE(dialog.sortReset());
    std::vector<std::string> tags;
    {
        // Closing first lets an independent Table read the tags. After Delete Indexes only IDX0
        // and IDX1 remain, and EXTRA is gone.
        database->listTable().close();
        dbase::Table table;
        table.open(dataPath);
        for (const dbase::TagDef& tag : table.indexTags())
            tags.push_back(tag.name);
        database->listTable().open(dataPath);
    }
    EXPECT_EQ(tags, (std::vector<std::string> {"IDX0", "IDX1"}));

    answerYesWindow("YES");
    click(dialog, "Button5");
    EXPECT_EQ(lastMessage(), "Data File Repaired Successfully. The original file is saved as TEMP$$$.DBF");
    EXPECT_TRUE(QFile::exists(file("TEMP$$$.DBF")));
    EXPECT_TRUE(database->listTable().isOpen()) << "the list table is back";
    EXPECT_EQ(database->listTable().recordCount(), 4u);
    // The hourglass is down and Close is enabled again after the repair.
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("OKBtn")->isEnabled());
}

TEST_F(MaintenanceDialogTest, ExclusiveFunctionsAreRefusedWhileTheTableIsOpenElsewhere)
{
    // A second, non-exclusive open of the same file is enough to make pack (Button3) and Delete
    // All Records (Button4) refuse with ExclusiveUseText before changing anything.
    dbase::Table other;
    other.open(database->dataPath());
    store::TMntnDlg dialog(setup());
    fake.messages.queueAnswer(MessageAnswer::Yes);
    click(dialog, "Button3");
    EXPECT_EQ(lastMessage(), store::ExclusiveUseText);
    answerYesWindow("YES");
    click(dialog, "Button4");
    EXPECT_EQ(lastMessage(), store::ExclusiveUseText);
    EXPECT_EQ(packs, 0);
    EXPECT_FALSE(dialog.dataTouched());
    EXPECT_EQ(database->listTable().recordCount(), 4u);

    // Once that handle is closed, the same pack goes through.
    other.close();
    fake.messages.queueAnswer(MessageAnswer::Yes);
    click(dialog, "Button3");
    EXPECT_EQ(packs, 1);
    EXPECT_TRUE(dialog.dataTouched());
}

TEST_F(MaintenanceDialogTest, DeleteSelectedRecordsDeletesTheFilteredScopeAndStopsAtAHeldRecord)
{
    store::TMntnDlg dialog(setup());
    // Without a normal or reversed filter the function stops at once with its message.
    click(dialog, "Button9");
    EXPECT_EQ(lastMessage(), "You have to set a Normal or Reversed Filter first!");

    // Alpha and Gamma pass the filter, Beta and Delta fail it; the reversed
    // filter shows the failing ones.
    database->setMarkFunction([](const dbase::Table& record) -> std::optional<char> {
        const std::string title = record.asString(store::FirstDataField);
        return title == "Alpha" || title == "Gamma" ? '2' : '0';
    });
    dbase::Table& list = database->listTable();
    list.setIndex("");
    // Every record is posted again unchanged after the mark function is set, so each stored mark
    // follows that function.
    for (list.first(); !list.eof(); list.next()) {
        list.edit();
        list.post();
    }
    store::TIndex& index = database->sortIndex();
    // The reversed filter selects Beta and Delta. The letter tabs are switched on to check that
    // they are restored after the deletion.
    ASSERT_TRUE(index.setFilterState(store::FilterState::Reversed));
    index.setLetterTabsInUse(true);

    // Another user holds Delta: the deletion stops there with its count.
    dbase::Table other;
    other.open(database->dataPath());
    // Walks to Delta, which the data holds; edit() keeps it held by this second handle during the
    // first deletion.
    for (other.first(); other.asString(store::FirstDataField) != "Delta"; other.next()) {
    }
    other.edit();
    answerYesWindow("YES");
    click(dialog, "Button9");
    EXPECT_TRUE(index.letterTabsInUse()) << "the letter tabs come back";
    // Releasing Delta lets the second attempt delete the rest of the reversed scope.
    other.cancel();
    answerYesWindow("YES");
    click(dialog, "Button9");
    EXPECT_EQ(lastMessage(), "All Displayed Records Deleted.");
    EXPECT_TRUE(dialog.dataTouched());

    QStringList left;
    list.setIndex("");
    for (list.first(); !list.eof(); list.next())
        left.append(QString::fromStdString(list.asString(store::FirstDataField)));
    // Only the records outside the reversed filter remain.
    EXPECT_EQ(left, QStringList({"Alpha", "Gamma"}));
    const QStringList texts = fake.messages.texts();
    // Beta went first (entry order), then Delta was held.
    EXPECT_TRUE(texts.contains("Record in use - not Deleted!\r1 records were deleted.")) << texts.join('|').toStdString();
}

} // namespace
