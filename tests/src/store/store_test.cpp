/*
 * Tests for the store layer, run in the folders and fake message services that DatabaseFixture
 * provides (programDir, databaseDir, root, fake). Most tests build a Database at a location, open
 * it, act through its list, record, catalog and copy tables, and check the results and the message
 * texts the fake recorded. Many tests first create and close a database inside a block, so its
 * files are written and let go. They then damage, lock or remove a file and open again. The
 * second-process tests start the store_test_child helper (NK_STORE_CHILD), and the
 * concurrent-append test checks the files with an independent Python dbfread reader.
 */
#include "database_fixture.h"
#include "test_files.h"
#include "../../support/file_systems.h"
#include "store/database.h"
#include "store/disk_full.h"
#include "store/record_access.h"
#include "store/record_layout.h"
#include "store/record_numbers.h"
#include "store/record_values.h"
#include "store/table_access.h"
#include "store/template_files.h"

#include <dbase/template_tables.h>
#include <platform/fakes.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using store::Database;
using store::OpenOutcome;
using store::RecordAccess;

// Cuts or grows the file in place. The ASSERTs here only leave this helper on failure; the calling
// test carries on.
void truncateFile(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(size));
}

class StoreTest : public DatabaseFixture {
protected:
    // The default name is the usual data file; passing another name puts a second database in the
    // same directory.
    store::DatabaseLocation location(const QString& fileName = QStringLiteral("data.dbf")) const
    {
        return {programDir, databaseDir, fileName};
    }
    // Also builds the paths of the catalog, copy buffer, memo and index files that sit beside the
    // data file.
    QString dataFile(const QString& name = QStringLiteral("data.dbf")) const { return databaseDir + "/" + name; }

    // Appends records titled by the strings through the list table.
    static void addRecords(Database& database, std::initializer_list<const char*> titles)
    {
        // Each title goes through append, setString and post, so each record gets a number from
        // the catalog counter the way a typed record would.
        for (const char* title : titles) {
            database.listTable().append();
            database.listTable().setString(store::FirstDataField, title);
            database.listTable().post();
        }
    }

    // Finds the catalog entry whose column 0 is this data file's name and reads column 3, the
    // counter. This moves the catalog cursor.
    double catalogCounter(Database& database)
    {
        dbase::Table& catalog = database.catalogTable();
        EXPECT_TRUE(catalog.findKey(catalog.keyFor({{0, database.location().fileName.toStdString()}})));
        return catalog.asNumber(3);
    }

};

// The templates must exist with their index tags. A user entry added to the list template must
// survive a second install, so installing only writes files that are missing.
TEST_F(StoreTest, TemplatesCarryTheirTagsAndAreOnlyWrittenWhenMissing)
{
    for (const char* name : {"data.dbf", "DATA.MDX", "master.dbf", "list.dbf"})
        EXPECT_TRUE(QFile::exists(programDir + "/" + name)) << name;
    {
        dbase::Table data;
        data.open((programDir + "/data.dbf").toStdString());
        const auto tags = data.indexTags();
        ASSERT_EQ(tags.size(), 2u);
        EXPECT_EQ(tags[0].name, "IDX0");
        EXPECT_EQ(tags[1].name, "IDX1");
        dbase::Table master;
        master.open((programDir + "/master.dbf").toStdString());
        ASSERT_EQ(master.indexTags().size(), 1u);
        EXPECT_EQ(master.indexTags()[0].name, "IDX0");
    }
    {
        // A list template with an entry of the user's must survive a start.
        dbase::Table list;
        list.open((programDir + "/list.dbf").toStdString());
        list.append();
        list.setString(0, "Mine");
        list.post();
    }
    // A second install over templates that already exist.
    ASSERT_TRUE(store::installTemplateTables(programDir));
    dbase::Table list;
    list.open((programDir + "/list.dbf").toStdString());
    EXPECT_EQ(list.recordCount(), 1u);
}

TEST_F(StoreTest, FieldKindsFollowTheColumnTypes)
{
    dbase::Table data;
    data.open((programDir + "/data.dbf").toStdString());
    // Column c holds field R(c-2), so column 9 is R7, and 16 and 17 are R14 and R15.
    const store::FieldKinds kinds = store::FieldKinds::classify(data);
    std::string seen;
    for (int column = 0; column < store::RecordColumnCount; ++column)
        seen += "TDMPO"[int(kinds.kind(column))];
    // record number and mark are not fields; R7 is the date, R9 and R16
    // pictures, R14 and R15 memos.
    EXPECT_EQ(seen, "OOTTTTTTTDTPTTTTMMP");
    // Both the EmptyDate constant and 0.0 count as empty; an ordinary value such as 2.0 does not.
    EXPECT_TRUE(store::isEmptyDate(store::EmptyDate));
    EXPECT_TRUE(store::isEmptyDate(0.0));
    EXPECT_FALSE(store::isEmptyDate(2.0));
}

// The first open writes everything a database needs. It creates one catalog entry with counter 1,
// a copy buffer of one record and no tags, and an empty list with its two tags.
TEST_F(StoreTest, FirstOpenCreatesTheDatabaseCatalogEntryAndCopyBuffer)
{
    Database database(location());
    ASSERT_TRUE(database.open()) << fake.messages.texts().join("|").toStdString();
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_EQ(database.catalogName(), "data.dbf");
    EXPECT_EQ(database.catalogTable().recordCount(), 1u);
    EXPECT_EQ(catalogCounter(database), 1.0);
    EXPECT_EQ(database.copyTable().recordCount(), 1u);
    EXPECT_TRUE(database.copyTable().indexTags().empty());
    EXPECT_EQ(database.listTable().recordCount(), 0u);
    EXPECT_EQ(database.listTable().indexTags().size(), 2u);
    EXPECT_TRUE(database.fieldKinds().isMemo(16));
    // 19 decimals, one per column, the same count as the kind string above.
    EXPECT_EQ(database.columnDecimals().size(), 19u);
}

// Records posted through the list table and through the record table both draw from the same
// counter.
TEST_F(StoreTest, RecordNumbersComeFromTheCatalogCounterInEveryTable)
{
    Database database(location());
    ASSERT_TRUE(database.open());
    ASSERT_TRUE(database.openRecordTable());
    addRecords(database, {"First"});
    dbase::Table& record = database.recordTable();
    record.append();
    record.setString(store::FirstDataField, "Second");
    record.post();
    // A record that arrives with its number (a restore) keeps it.
    record.append();
    record.setNumber(store::RecordNumberColumn, 77);
    record.post();

    std::vector<double> numbers;
    std::vector<std::string> marks;
    record.first();
    for (; !record.eof(); record.next()) {
        numbers.push_back(record.asNumber(store::RecordNumberColumn));
        marks.push_back(record.asString(store::FilterMarkColumn));
    }
    // Counter 1 gives "First" the number 2 and "Second" the number 3. The restored 77 keeps its
    // own number and does not lift the counter to 77.
    EXPECT_EQ(numbers, (std::vector<double>{2, 3, 77}));
    EXPECT_EQ(marks, (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_EQ(catalogCounter(database), 4.0);
}

// Moving the first database's catalog cursor to the last entry, before it appends, shows that the
// counter is found by file name, not by cursor position. Second goes 1, 2, 3 and first goes 1, 2.
TEST_F(StoreTest, CounterFollowsTheDataFilesOwnEntry)
{
    // Two databases in one directory: each counts on its own entry, whatever
    // entry the catalog cursor was left on.
    Database first(location());
    ASSERT_TRUE(first.open());
    Database second(location("data_1.dbf"));
    ASSERT_TRUE(second.open());
    addRecords(second, {"a", "b"});
    first.catalogTable().last();
    addRecords(first, {"c"});
    EXPECT_EQ(catalogCounter(first), 2.0);
    EXPECT_EQ(catalogCounter(second), 3.0);
}

TEST_F(StoreTest, NumbersStayAboveRecordsOtherToolsAppended)
{
    // Another tool appends records behind the catalog's back (its counter
    // stays 1), not in the order of their numbers.
    {
        Database created(location());
        ASSERT_TRUE(created.open());
    }
    // Opens the data file directly with dbase::Table, so the catalog's counter is never touched.
    const auto appendElsewhere = [&](std::initializer_list<double> numbers) {
        dbase::Table tool;
        tool.open(dataFile().toStdString());
        for (const double number : numbers) {
            tool.append();
            tool.setNumber(store::RecordNumberColumn, number);
            tool.post();
        }
    };
    appendElsewhere({1, 40, 7});

    Database database(location());
    ASSERT_TRUE(database.open());
    // Opening lifts the counter to the largest number in the file (40), not to the last one
    // appended (7).
    EXPECT_EQ(catalogCounter(database), 40.0) << "raised on opening";
    addRecords(database, {"typed"});
    // Under IDX0 the record with the highest number comes last, and that is the new 41.
    database.listTable().setIndex("IDX0");
    database.listTable().last();
    EXPECT_EQ(database.listTable().asNumber(store::RecordNumberColumn), 41.0);

    // While the database is open: raised again before each number.
    appendElsewhere({500});
    ASSERT_TRUE(database.openRecordTable());
    database.recordTable().append();
    database.recordTable().post();
    database.recordTable().last();
    EXPECT_EQ(database.recordTable().asNumber(store::RecordNumberColumn), 501.0);
    EXPECT_EQ(catalogCounter(database), 501.0);
    EXPECT_EQ(store::largestRecordNumber(dataFile().toStdString()), 501.0);
}

// The position is counted from 0 in the order of the current index. Under IDX1 the titles sort as
// alpha, Bravo, Charlie regardless of case, so position 1 is Bravo. In the order they were added,
// position 1 would be alpha.
TEST_F(StoreTest, GoToPositionCountsInTheCurrentOrder)
{
    Database database(location());
    ASSERT_TRUE(database.open());
    addRecords(database, {"Charlie", "alpha", "Bravo"});
    dbase::Table& list = database.listTable();
    list.setIndex("IDX1");
    ASSERT_TRUE(store::goToPosition(list, 1));
    EXPECT_EQ(list.asString(store::FirstDataField), "Bravo");
    // A position past the three records still succeeds and leaves the table at eof. Only a closed
    // table fails.
    ASSERT_TRUE(store::goToPosition(list, 9));
    EXPECT_TRUE(list.eof());
    dbase::Table closed;
    EXPECT_FALSE(store::goToPosition(closed, 0));
}

// --- failures of opening ---

TEST_F(StoreTest, MissingFileOpensNothingAndAsksNothing)
{
    dbase::Table table;
    // A missing file is reported as Missing, with no prompt.
    EXPECT_EQ(store::openTable(table, databaseDir, "none.dbf"), OpenOutcome::Missing);
    EXPECT_FALSE(table.isOpen());
    EXPECT_TRUE(fake.messages.shown.empty());
}

// The holder keeps list.dbf exclusive for the whole test.
TEST_F(StoreTest, BusyTableAsksToRetryWhenSharedAndGivesUpWhenExclusive)
{
    const QString path = programDir + "/list.dbf";
    dbase::Table holder;
    holder.open(path.toStdString(), dbase::OpenMode::Exclusive);

    dbase::Table exclusive;
    // An exclusive open of a busy file gives up at once, with no prompt.
    EXPECT_EQ(store::openTable(exclusive, programDir, "list.dbf", dbase::OpenMode::Exclusive), OpenOutcome::InUse);
    EXPECT_TRUE(fake.messages.shown.empty());

    // The queued Yes retries once, the file is still busy, and the queued No then gives up. That
    // gives two prompts.
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    dbase::Table shared;
    EXPECT_EQ(store::openTable(shared, programDir, "list.dbf"), OpenOutcome::InUse);
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    // "\r" separates the lines of a message text.
    EXPECT_EQ(fake.messages.shown[0].text, "Cannot open the file: list.dbf\rRetry?");
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Warning);

    holder.close();
    // Once the holder closes, the same call opens the table.
    EXPECT_EQ(store::openTable(shared, programDir, "list.dbf"), OpenOutcome::Opened);
}

TEST_F(StoreTest, CatalogOrCopyBufferThatCannotBeOpenedFailsTheOpen)
{
    struct Case {
        const char* file;
        const char* message;
    };
    // For each case the database is made whole, that one file is cut to 10 bytes, and the open
    // must fail with just its own message. The file is removed afterwards so the next case starts
    // with a fresh creation.
    for (const Case& c : {Case{"master.dbf", store::CatalogOpenFailedText}, Case{"copy.dbf", store::CopyOpenFailedText}}) {
        {
            Database database(location());
            ASSERT_TRUE(database.open());
        }
        truncateFile(dataFile(c.file), 10);
        fake.messages.shown.clear();
        Database database(location());
        EXPECT_FALSE(database.open()) << c.file;
        EXPECT_EQ(fake.messages.texts(), QStringList{c.message});
        QFile::remove(dataFile(c.file));
    }
}

// What every file in the folder holds, to see that nothing was written.
QMap<QString, QByteArray> folderBytes(const QString& dir)
{
    // A file that cannot be read maps to an empty array (see readAll).
    QMap<QString, QByteArray> bytes;
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files))
        bytes[file.fileName()] = readAll(file.filePath());
    return bytes;
}

TEST_F(StoreTest, TablesThatCannotBeWrittenOpenReadOnlyAndNothingIsWritten)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"kept"});
    }
    // A disc made of the data file alone has no catalog or copy buffer.
    for (const bool dataFileOnly : {false, true}) {
        if (dataFileOnly) {
            QFile::remove(dataFile("master.dbf"));
            QFile::remove(dataFile("copy.dbf"));
        }
        // The snapshot is taken before the folder is locked and compared after it is released.
        const QMap<QString, QByteArray> before = folderBytes(databaseDir);
        testsupport::ReadOnlyFolder readOnly;
        // GTEST_SKIP ends the whole test, including any pass that is left.
        if (!readOnly.make(databaseDir))
            GTEST_SKIP() << "this system cannot make a folder read-only for us";
        fake.messages.shown.clear();
        {
            Database database(location());
            ASSERT_TRUE(database.open()) << fake.messages.texts().join("|").toStdString();
            EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
            EXPECT_TRUE(database.readOnly());
            EXPECT_EQ(database.catalogName(), "data.dbf");
            EXPECT_EQ(database.listTable().recordCount(), 1u);
            ASSERT_TRUE(database.openRecordTable());
            // When the database is read-only, holding a record gives ReadOnly rather than
            // ReadWrite.
            EXPECT_EQ(store::holdRecord(database.recordTable(), database.readOnly()), RecordAccess::ReadOnly);
        }
        // Released before the comparison, so the next pass can remove files and the last open can
        // write.
        readOnly.release();
        EXPECT_EQ(folderBytes(databaseDir), before) << "written to a read-only database";
    }
    // Once the folder is writable again, the same database opens writable.
    Database writable(location());
    ASSERT_TRUE(writable.open());
    EXPECT_FALSE(writable.readOnly());
}

TEST_F(StoreTest, AFullDiskIsNamedInTheMessagesOfOpeningAndSaving)
{
    // A 512 KB tmpfs; the test is skipped unless the process is root.
    const QString disk = root.path() + "/disk";
    ASSERT_TRUE(QDir().mkpath(disk));
    testsupport::SmallDisk small;
    if (!small.mount(disk, 512))
        GTEST_SKIP() << "this system does not let us mount a small disk";
    // Each program gets a DATA subfolder and its own templates. An install after the disk is
    // filled may fail, and its result is not checked.
    const auto programOn = [&](const char* name) {
        const QString dir = disk + "/" + name;
        EXPECT_TRUE(QDir().mkpath(dir + "/DATA"));
        store::installTemplateTables(dir);
        return store::DatabaseLocation {dir, dir + "/DATA", QStringLiteral("data.dbf")};
    };
    // Opened before the disk is filled, so its files already exist.
    Database working(programOn("working"));
    ASSERT_TRUE(working.open());
    ASSERT_TRUE(working.openRecordTable());
    small.fill();

    // Saving a record: no room for its memo; no hundred attempts either.
    dbase::Table& record = working.recordTable();
    record.append();
    // A 100000-byte memo cannot fit. The outcome reports both that nothing was written and that
    // the disk was full.
    const store::WriteOutcome outcome = store::writeRecord(record, RecordAccess::ReadWrite, [](dbase::Table& t) {
        t.setString(store::FirstDataField, "title");
        t.setString(16, std::string(100000, 'm'));
    });
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.diskFull);
    // Drops the appended record that was never written.
    record.cancel();

    // A first start with no room: the templates and the catalog cannot be
    // written; the message says why.
    const store::DatabaseLocation first = programOn("first");
    Database starting(first);
    EXPECT_FALSE(starting.open());
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // The single message is the catalog failure followed by a line naming the program folder's
    // full disk.
    EXPECT_EQ(fake.messages.shown[0].text,
              QString(store::CatalogOpenFailedText) + "\r" + store::diskFullLine(first.programDir));
    // withDiskFullLine puts the disk-full line just before the last line of the message, here the
    // question "Go on?".
    EXPECT_EQ(store::withDiskFullLine("Could not Update the record!\rGo on?", "/d"),
              "Could not Update the record!\rThe disk is full: no space is left in /d.\rGo on?");
}

TEST_F(StoreTest, DamagedDataFileIsMovedAsideNotOverwritten)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"precious"});
    }
    // Cut to 20 bytes, the data file's header is incomplete.
    truncateFile(dataFile(), 20); // the header is cut short
    const QByteArray damaged = readAll(dataFile());

    Database database(location());
    // The open still succeeds, with a fresh data file.
    ASSERT_TRUE(database.open());
    // The damaged data file is renamed with the suffix _damaged1, and its memo and index files are
    // renamed with it. The moved bytes must be unchanged.
    const QString moved = databaseDir + "/data_damaged1.dbf";
    EXPECT_EQ(database.movedDamagedFile(), moved);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_TRUE(fake.messages.shown[0].text.startsWith(store::DatabaseOpenFailedText));
    EXPECT_TRUE(fake.messages.shown[0].text.contains(moved));
    EXPECT_EQ(readAll(moved), damaged);
    EXPECT_TRUE(QFile::exists(databaseDir + "/data_damaged1.dbt"));
    EXPECT_TRUE(QFile::exists(databaseDir + "/data_damaged1.mdx"));
    // The replacement starts empty but with both index tags.
    EXPECT_EQ(database.listTable().recordCount(), 0u);
    EXPECT_EQ(database.listTable().indexTags().size(), 2u);
}

TEST_F(StoreTest, UnreadableIndexAloneIsRebuiltAndTheRecordsStay)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"b", "a"});
    }
    {
        QFile index(dataFile("data.mdx"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // Overwrites the index with 2048 bytes of 0xee. The data and memo files stay intact.
        index.write(QByteArray(2048, '\xee'));
    }
    Database database(location());
    ASSERT_TRUE(database.open());
    // A bad index alone is rebuilt without a message and without moving anything aside.
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
    EXPECT_TRUE(database.movedDamagedFile().isEmpty());
    EXPECT_EQ(QDir(databaseDir).entryList({"*damaged*"}), QStringList());
    dbase::Table& list = database.listTable();
    list.setIndex("IDX1");
    EXPECT_EQ(list.recordCount(), 2u);
    // Under the rebuilt IDX1, "a" comes before "b" even though "b" was added first.
    EXPECT_EQ(list.asString(store::FirstDataField), "a");
}

TEST_F(StoreTest, BusyDataFileIsNeverReplaced)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"precious"});
    }
    // An exclusive handle stands in for another user holding the data file.
    dbase::Table maintenance;
    maintenance.open(dataFile().toStdString(), dbase::OpenMode::Exclusive);

    Database database(location());
    EXPECT_FALSE(database.open());
    // One retry prompt, then the in-use message. The busy file is never treated as damaged.
    EXPECT_EQ(fake.messages.texts(),
              (QStringList{"Cannot open the file: data.dbf\rRetry?", store::DatabaseInUseText}));
    maintenance.close();
    dbase::Table check;
    check.open(dataFile().toStdString());
    // After the holder closes, the original record is still there.
    EXPECT_EQ(check.recordCount(), 1u);
}

TEST_F(StoreTest, NewDatabaseThatCannotBeCreatedIsReported)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
    }
    dbase::Table::remove(dataFile().toStdString());
    // The template is lost and cannot be written again.
    dbase::Table::remove((programDir + "/data.dbf").toStdString());
    // A directory now stands where the template file was, so the template cannot be written again
    // and no new data file can be made.
    ASSERT_TRUE(QDir().mkpath(programDir + "/data.dbf"));
    Database database(location());
    EXPECT_FALSE(database.open());
    EXPECT_EQ(fake.messages.texts(), QStringList{store::NewDatabaseOpenFailedText});
    // A failed creation leaves the list table closed.
    EXPECT_FALSE(database.listTable().isOpen());
}

TEST_F(StoreTest, LostIndexIsRestoredAndRebuiltFromTheRecords)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"b", "a", "c"});
    }
    // Only the index is removed; the data and memo files stay.
    ASSERT_TRUE(QFile::remove(dataFile("data.mdx")));
    Database database(location());
    ASSERT_TRUE(database.open());
    EXPECT_TRUE(fake.messages.shown.empty());
    dbase::Table& list = database.listTable();
    // The index file comes back with both tags, built from the records. IDX1 then puts "a" first.
    ASSERT_EQ(list.indexTags().size(), 2u);
    list.setIndex("IDX1");
    EXPECT_EQ(list.recordCount(), 3u);
    EXPECT_EQ(list.asString(store::FirstDataField), "a");
    EXPECT_NO_THROW(list.verifyIndexes());
}

// --- writing, deleting, records in use ---

TEST_F(StoreTest, RecordHeldByOneUserIsReadOnlyForAnother)
{
    // Two Database objects in one process, each with its own handles on the same file. A record
    // held through one handle is in use for the other.
    Database mine(location());
    ASSERT_TRUE(mine.open());
    addRecords(mine, {"shared"});
    Database theirs(location());
    ASSERT_TRUE(theirs.open());
    ASSERT_TRUE(mine.openRecordTable());
    ASSERT_TRUE(theirs.openRecordTable());

    EXPECT_EQ(store::holdRecord(mine.recordTable(), false), RecordAccess::ReadWrite);
    EXPECT_EQ(store::holdRecord(theirs.recordTable(), false), RecordAccess::ReadOnlyInUse);
    const auto rename = [](dbase::Table& t) { t.setString(store::FirstDataField, "theirs"); };
    // Writing with an in-use access does nothing.
    EXPECT_FALSE(store::writeRecord(theirs.recordTable(), RecordAccess::ReadOnlyInUse, rename));
    // Deleting position 0 through the other user's list reports InUse and shows the in-use
    // message.
    EXPECT_EQ(store::deleteListRecord(theirs.listTable(), 0, std::nullopt, store::DeleteMode::Immediate, {}),
              store::DeleteResult::InUse);
    EXPECT_EQ(fake.messages.texts(), QStringList{store::InUseNotDeletedText});

    // The holder writes; once it lets go the other user may edit.
    EXPECT_TRUE(store::writeRecord(mine.recordTable(), RecordAccess::ReadWrite,
                                   [](dbase::Table& t) { t.setString(store::FirstDataField, "mine"); }));
    // Once released, the other user's first() reads the record again and can hold it, and sees the
    // holder's write.
    store::releaseRecord(mine.recordTable());
    theirs.recordTable().first();
    EXPECT_EQ(store::holdRecord(theirs.recordTable(), false), RecordAccess::ReadWrite);
    EXPECT_EQ(theirs.recordTable().asString(store::FirstDataField), "mine");
    // Passing true for read-only always gives ReadOnly, even when the record is free.
    EXPECT_EQ(store::holdRecord(mine.recordTable(), true), RecordAccess::ReadOnly);
}

TEST_F(StoreTest, DeleteFollowsTheModeAndTheConfirmation)
{
    Database database(location());
    ASSERT_TRUE(database.open());
    addRecords(database, {"one", "two", "three"});
    dbase::Table& list = database.listTable();
    // Builds a confirmation callback that always gives the same answer.
    const auto answer = [](bool yes) { return [yes] { return yes; }; };
    using store::DeleteMode;
    using store::DeleteResult;

    // Position 3 is past the three records.
    EXPECT_EQ(store::deleteListRecord(list, 3, std::nullopt, DeleteMode::Immediate, {}), DeleteResult::EndOfTable);
    EXPECT_EQ(store::deleteListRecord(list, 0, std::nullopt, DeleteMode::AskUser, answer(false)),
              DeleteResult::NotConfirmed);
    EXPECT_EQ(fake.messages.texts(), (QStringList{store::EmptyRecordText, store::NotDeletedText}));
    // The pane's record number equals the record at position 0, so that record is not deleted
    // while it is shown in the pane.
    EXPECT_EQ(store::deleteListRecord(list, 0, list.recNo(), DeleteMode::Immediate, {}), DeleteResult::ShownInPane);
    EXPECT_EQ(list.recordCount(), 3u);

    // The confirmed delete removes "one". Then position 1 of "two" and "three" is "three"; the
    // pane shows another record (99), and in Immediate mode it is deleted without asking. That
    // leaves "two".
    EXPECT_EQ(store::deleteListRecord(list, 0, std::nullopt, DeleteMode::AskUser, answer(true)),
              DeleteResult::Deleted);
    EXPECT_EQ(store::deleteListRecord(list, 1, 99u, DeleteMode::Immediate, answer(false)), DeleteResult::Deleted);
    EXPECT_EQ(list.recordCount(), 1u);
    list.first();
    EXPECT_EQ(list.asString(store::FirstDataField), "two");
}

TEST_F(StoreTest, RecordValuesAreReadByKind)
{
    Database database(location());
    ASSERT_TRUE(database.open());
    dbase::Table& list = database.listTable();
    list.append();
    list.setString(store::FirstDataField, "Title");
    list.setDate(9, 45000);
    list.setMemoLines(16, {"one", "two"});
    // The picture bytes contain a NUL, so the length is given explicitly.
    list.setBlob(18, std::string("\x89PNG\x1f\x00", 6));
    list.post();
    list.first();
    const store::RecordValues values = store::readRecordValues(list, database.fieldKinds());
    ASSERT_TRUE(values.complete);
    // One value per data field, 17 in all, where fields[i] is column i+2. So column 9 is
    // fields[7], 16 is fields[14] and 18 is fields[16].
    ASSERT_EQ(values.fields.size(), 17u);
    EXPECT_EQ(values.fields[0].text, "Title");
    EXPECT_EQ(values.fields[7].date, 45000);
    EXPECT_EQ(values.fields[14].lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(values.fields[16].picture, std::string("\x89PNG\x1f\x00", 6));
}

TEST_F(StoreTest, UnreadableMemoIsReportedAndStopsTheRead)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        dbase::Table& list = database.listTable();
        list.append();
        // Column 3 holds the text that the corrupt-memo message names.
        list.setString(store::FirstDataField + 1, "www.example.org");
        list.setMemoLines(16, {std::string(2000, 'x')});
        list.setMemoLines(17, {"notes"});
        list.post();
    }
    // 600 bytes keep the memo file's start but not all of the 2000-byte memo in column 16.
    truncateFile(dataFile("data.dbt"), 600); // cuts into the description's blocks
    Database database(location());
    ASSERT_TRUE(database.open());
    database.listTable().first();
    const store::RecordValues values = store::readRecordValues(database.listTable(), database.fieldKinds());
    EXPECT_FALSE(values.complete);
    // The read stops at the bad memo. It keeps fields 0 to 14, with the bad one's lines empty, and
    // shows one OK/Help message.
    EXPECT_EQ(values.fields.size(), 15u) << "R15 and R16 are not read";
    EXPECT_TRUE(values.fields.back().lines.empty());
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text,
              "Corrupt Memo Field!!! You should delete record: www.example.org\r"
              "You may have to use Advanced/Maintenance/Repair Data File function.");
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::OkHelp);
    EXPECT_EQ(fake.messages.shown[0].helpTopic, 62);
}

// --- a second process ---

TEST_F(StoreTest, RecordHeldInAnotherProcessIsInUse)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
        addRecords(database, {"shared"});
    }
    QProcess child;
    // The child opens the database, holds the first record, prints its access state, and keeps the
    // lock until its standard input closes.
    child.start(NK_STORE_CHILD, {"hold", programDir, databaseDir});
    // The printed line arrives only after the lock is taken, so what follows runs while the child
    // holds it.
    ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.readLine().trimmed(), "Read/Write Access");

    Database database(location());
    ASSERT_TRUE(database.open());
    ASSERT_TRUE(database.openRecordTable());
    EXPECT_EQ(store::holdRecord(database.recordTable(), false), RecordAccess::ReadOnlyInUse);
    // Even a writer that ignored the state could not change it.
    EXPECT_FALSE(store::writeRecord(database.recordTable(), RecordAccess::ReadWrite,
                                    [](dbase::Table& t) { t.setString(store::FirstDataField, "changed"); }));
    EXPECT_EQ(store::deleteListRecord(database.listTable(), 0, std::nullopt, store::DeleteMode::Immediate, {}),
              store::DeleteResult::InUse);
    EXPECT_EQ(database.listTable().recordCount(), 1u);

    // Closing the child's input ends its getline, so it releases the record and exits 0. The
    // record can then be held here.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(store::holdRecord(database.recordTable(), false), RecordAccess::ReadWrite);
}

TEST_F(StoreTest, TwoProcessesAppendingAtOnceGetDistinctNumbers)
{
    {
        Database database(location());
        ASSERT_TRUE(database.open());
    }
    // Each child appends 500 records at the same time as the other, through its own open database.
    constexpr int perProcess = 500;
    QProcess first;
    QProcess second;
    for (QProcess* child : {&first, &second})
        child->start(NK_STORE_CHILD, {"append", programDir, databaseDir, QString::number(perProcess)});
    for (QProcess* child : {&first, &second}) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }

    // Read back by an independent reader.
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "d = [r['RECNO'] for r in dbfread.DBF(sys.argv[1] + '/data.dbf', encoding='utf-8')]\n"
        "m = [r['COUNTER'] for r in dbfread.DBF(sys.argv[1] + '/master.dbf', encoding='utf-8')\n"
        "     if r['FILENAME'].strip() == 'data.dbf']\n"
        "print(len(d), len(set(d)), int(max(d)), len(m), int(m[0]))\n");
    const QStringList figures = pythonOutput(script, {databaseDir}).split(' ');
    ASSERT_EQ(figures.size(), 5);
    // All 1000 records must be present, and all 1000 numbers distinct.
    EXPECT_EQ(figures[0].toInt(), 2 * perProcess);
    EXPECT_EQ(figures[1].toInt(), 2 * perProcess) << "record numbers repeat";
    EXPECT_EQ(figures[3].toInt(), 1) << "one catalog entry";
    // The counter must not end below the largest number either process wrote.
    EXPECT_GE(figures[4].toInt(), figures[2].toInt());
}

} // namespace
