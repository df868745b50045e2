// Backup, restore, repair, packing and the index functions on small
// databases: what an independent reader sees in the files, refusals while
// another program has the table open, a full disk and kills at random
// moments, each leaving the previous files as they were.

#include "test_files.h"

#include "store/maintenance.h"
#include "store/record_layout.h"
#include "store/record_numbers.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <filesystem>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using store::MaintenanceOutcome;

// Column of the title, taken from store's own layout constant.
constexpr int Title = store::FirstDataField;
constexpr int Description = 16;

// Each test gets its own temporary directory holding data.dbf, master.dbf and any lists it makes.
// paths names only data.dbf, and the functions find the rest beside it.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        dir = temp.path().toStdString();
        paths.dataPath = file("data.dbf");
    }

    std::string file(const std::string& name) const { return dir + "/" + name; }
    QString qfile(const std::string& name) const { return QString::fromStdString(file(name)); }

    // Records "Title 1" ... "Title count" numbered from 101, a memo on every
    // third, record 5 deleted; the catalog's entry counts to 500.
    void makeDatabase(int count)
    {
        // The catalog needs its tag before ensureCatalogEntry can find or add the data.dbf entry.
        // The entry is locked before its counter is set to 500, and restore and repair later reset
        // that counter to their copied count plus one.
        dbase::Table::create(paths.dataPath, dbase::recordTableSchema());
        dbase::Table::create(file("master.dbf"), dbase::catalogTableSchema());
        {
            dbase::Table catalog;
            catalog.open(file("master.dbf"), dbase::OpenMode::Exclusive);
            catalog.addIndex(store::CatalogTag, store::CatalogTagExpression);
            store::ensureCatalogEntry(catalog, "data.dbf");
            store::takeEntryLock(catalog);
            catalog.setNumber(store::CatalogCounterColumn, 500);
            catalog.post();
        }
        dbase::Table table;
        table.open(paths.dataPath, dbase::OpenMode::Exclusive);
        table.addIndexes({{store::EntryOrderTag, store::EntryOrderTagExpression, false, 0},
                          {store::TitleTag, store::TitleTagExpression, false, 0}});
        // Record numbers start at 101, so renumbering from 1 is visible. Every third record gets a
        // two-line memo.
        for (int n = 1; n <= count; ++n) {
            table.append();
            table.setNumber(store::RecordNumberColumn, 100 + n);
            table.setString(Title, "Title " + std::to_string(n));
            if (n % 3 == 0)
                table.setString(Description, "memo of " + std::to_string(n) + "\r\nsecond line");
            table.post();
        }
        // Record 5 is marked deleted, so a copy of a table of n records holds n - 1.
        table.gotoRecNo(5);
        table.deleteRecord();
    }

    void makeList(const std::string& name, const std::string& item)
    {
        dbase::Table::create(file(name), dbase::listTableSchema());
        dbase::Table list;
        list.open(file(name));
        list.append();
        list.setString(0, item);
        list.post();
    }

    // RECNO, TITLE and DESCR of each record as python3-dbfread reads them,
    // in the file's order.
    QStringList readElsewhere(const std::string& table)
    {
        // The reader is a separate program, so its output checks the files as written rather than
        // the engine's view. Trailing 0x00 and 0x1A are stripped from each memo, and CR LF becomes
        // a slash, matching renumbered.
        const QString script = QStringLiteral(
            "import sys, dbfread\n"
            "for r in dbfread.DBF(sys.argv[1]):\n"
            "    print('%d|%s|%s' % (r['RECNO'], r['TITLE'], (r['DESCR'] or '').rstrip('\\x00\\x1a').replace('\\r\\n', '/')))\n");
        return pythonOutput(script, {QString::fromStdString(table)}).split('\n', Qt::SkipEmptyParts);
    }

    // The rows a backup or restore of the database made above holds.
    static QStringList renumbered(int count)
    {
        // Skips record 5 and numbers the rest from 1. For example, n = 6 becomes "5|Title 6|memo
        // of 6/second line", and 40 records give 39 rows.
        QStringList rows;
        int number = 0;
        for (int n = 1; n <= count; ++n) {
            if (n == 5)
                continue;
            rows.append(QStringLiteral("%1|Title %2|%3")
                            .arg(++number)
                            .arg(n)
                            .arg(n % 3 == 0 ? QStringLiteral("memo of %1/second line").arg(n) : QString()));
        }
        return rows;
    }

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because this helper returns a value.
    double catalogCounter()
    {
        dbase::Table catalog;
        catalog.open(file("master.dbf"));
        EXPECT_TRUE(store::findCatalogEntry(catalog, "data.dbf"));
        return catalog.asNumber(store::CatalogCounterColumn);
    }

    // Calls verifyIndexes before counting, so every count a test checks also runs the index check.
    static std::uint64_t recordsOf(const std::string& path)
    {
        dbase::Table table;
        table.open(path);
        table.verifyIndexes();
        return table.recordCount();
    }

    // The bytes of the table's three files.
    QByteArray filesOf(const std::string& table)
    {
        // chop(4) drops the .dbf extension to name the memo and index files beside it. The three
        // contents are joined with '|' so that one comparison covers all three.
        const QString path = QString::fromStdString(table);
        QString stem = path;
        stem.chop(4);
        return readAll(path) + "|" + readAll(stem + ".dbt") + "|" + readAll(stem + ".mdx");
    }

    QStringList workTablesLeft() const
    {
        // Work files matching either pattern, in the data directory or in BACKUP. Each function
        // must leave none behind, whether it succeeded, was refused or ran out of room.
        return QDir(QString::fromStdString(dir)).entryList({"TEMP$00*", "*.tmp*"}, QDir::Files)
             + QDir(QString::fromStdString(dir + "/BACKUP")).entryList({"TEMP$00*", "*.tmp*"}, QDir::Files);
    }

    QTemporaryDir temp;
    std::string dir;
    store::MaintenancePaths paths;
};

TEST_F(MaintenanceTest, BackupAndRestoreRenumberTheRecordsInNaturalOrderWithTheirLists)
{
    makeDatabase(40);
    makeList("list1.dbf", "first");
    makeList("list2.dbf", "second");
    fs::create_directories(file("BACKUP"));
    makeList("BACKUP/list3.dbf", "stale");

    // 39 of the 40 records are copied, since record 5 is deleted. The backup gets no index file,
    // and a list found only in BACKUP is removed.
    const auto backup = store::backupDatabase(paths);
    EXPECT_EQ(backup.outcome, MaintenanceOutcome::Done) << backup.reason;
    EXPECT_EQ(backup.copied, 39u);
    EXPECT_TRUE(backup.listsNotCopied.empty());
    EXPECT_EQ(readElsewhere(file("BACKUP/data.dbf")).join('\n').toStdString(), renumbered(40).join('\n').toStdString());
    EXPECT_FALSE(fs::exists(file("BACKUP/data.mdx"))) << "the backup carries no tags";
    EXPECT_TRUE(fs::exists(file("BACKUP/list1.dbf")) && fs::exists(file("BACKUP/list2.dbf")));
    EXPECT_FALSE(fs::exists(file("BACKUP/list3.dbf"))) << "a list the database no longer has";

    // Work goes on, then the backup is restored with its lists.
    {
        // A record added after the backup must vanish on restore, and list2.dbf is removed so that
        // the restore can bring it back.
        dbase::Table table;
        table.open(paths.dataPath);
        table.append();
        table.setString(Title, "Added later");
        table.post();
    }
    dbase::Table::remove(file("list2.dbf"));
    const QByteArray before = filesOf(paths.dataPath);

    // With true the lists are restored as well. The previous data file is kept as TEMP$$$.DBF, and
    // only its .dbf part is compared, up to the first '|' of before. The counter becomes 40, one
    // past the 39 records copied.
    const auto restore = store::restoreDatabase(paths, true);
    EXPECT_EQ(restore.outcome, MaintenanceOutcome::Done) << restore.reason;
    EXPECT_EQ(restore.copied, 39u);
    EXPECT_EQ(readElsewhere(paths.dataPath).join('\n').toStdString(), renumbered(40).join('\n').toStdString());
    EXPECT_EQ(recordsOf(paths.dataPath), 39u);
    EXPECT_EQ(filesOf(file("TEMP$$$.DBF")).left(before.indexOf('|')), before.left(before.indexOf('|')))
        << "the previous data file is kept whole";
    EXPECT_EQ(catalogCounter(), 40);
    EXPECT_TRUE(fs::exists(file("list2.dbf")));
    EXPECT_TRUE(workTablesLeft().isEmpty()) << workTablesLeft().join(' ').toStdString();

    // A second restore replaces the kept file within its swap.
    EXPECT_EQ(store::restoreDatabase(paths, false).outcome, MaintenanceOutcome::Done);
    // After the second restore, TEMP$$$.DBF holds the 39 records of the first restore, not the
    // older file.
    EXPECT_EQ(recordsOf(file("TEMP$$$.DBF")), 39u);
}

TEST_F(MaintenanceTest, RestoreWithoutOrFromAForeignBackupChangesNothing)
{
    // Neither a missing backup nor a backup with the catalog's schema may touch the data files or
    // leave a TEMP$$$.DBF.
    makeDatabase(10);
    const QByteArray before = filesOf(paths.dataPath);
    EXPECT_EQ(store::restoreDatabase(paths, true).outcome, MaintenanceOutcome::NoBackup);
    EXPECT_EQ(filesOf(paths.dataPath), before);

    fs::create_directories(file("BACKUP"));
    dbase::Table::create(file("BACKUP/data.dbf"), dbase::catalogTableSchema());
    EXPECT_EQ(store::restoreDatabase(paths, true).outcome, MaintenanceOutcome::ForeignBackup);
    EXPECT_EQ(filesOf(paths.dataPath), before);
    EXPECT_FALSE(fs::exists(file("TEMP$$$.DBF")));
}

TEST_F(MaintenanceTest, IndexPackAndEmptyFunctions)
{
    // Two extra tags are added before reindexing; after deleteIndexes only IDX0 and IDX1 are left.
    makeDatabase(30);
    {
        dbase::Table table;
        table.open(paths.dataPath, dbase::OpenMode::Exclusive);
        table.addIndex("IDX2", "UPPER(EMAIL)");
        table.addIndex("BYTITLE", "UPPER(TITLE)", true);
    }
    EXPECT_EQ(store::reindexTable(paths.dataPath).outcome, MaintenanceOutcome::Done);
    EXPECT_EQ(store::deleteIndexes(paths.dataPath).outcome, MaintenanceOutcome::Done);
    {
        dbase::Table table;
        table.open(paths.dataPath);
        QStringList names;
        for (const dbase::TagDef& tag : table.indexTags())
            names.append(QString::fromStdString(tag.name));
        EXPECT_EQ(names, QStringList({"IDX0", "IDX1"}));
    }
    // Packing drops the deleted record 5, so 30 records become 29 and the file shrinks.
    const auto sizeBefore = fs::file_size(paths.dataPath);
    EXPECT_EQ(store::packTable(paths.dataPath).outcome, MaintenanceOutcome::Done);
    EXPECT_LT(fs::file_size(paths.dataPath), sizeBefore) << "the deleted record is gone";
    EXPECT_EQ(recordsOf(paths.dataPath), 29u);
    EXPECT_EQ(store::emptyTable(paths.dataPath).outcome, MaintenanceOutcome::Done);
    EXPECT_EQ(recordsOf(paths.dataPath), 0u);
}

TEST_F(MaintenanceTest, ExclusiveFunctionsAreRefusedWhileAnotherProgramHasTheTableOpen)
{
    // The backup is made first so that restore has something to refuse. The holder is a separate
    // process that prints a line starting with "holding" once it has data.dbf open.
    makeDatabase(20);
    ASSERT_EQ(store::backupDatabase(paths).outcome, MaintenanceOutcome::Done);
    QProcess holder;
    holder.start(NK_NKDB, {"open", QString::fromStdString(paths.dataPath), "--hold", "60"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_TRUE(holder.readAllStandardOutput().startsWith("holding"));
    const QByteArray before = filesOf(paths.dataPath);

    const std::vector<std::pair<const char*, std::function<store::MaintenanceResult()>>> functions {
        {"reindex", [&] { return store::reindexTable(paths.dataPath); }},
        {"delete indexes", [&] { return store::deleteIndexes(paths.dataPath); }},
        {"pack", [&] { return store::packTable(paths.dataPath); }},
        {"delete all", [&] { return store::emptyTable(paths.dataPath); }},
        {"repair", [&] { return store::repairDatabase(paths); }},
        {"restore", [&] { return store::restoreDatabase(paths, true); }},
    };
    // Each function must report InUse and leave the three files byte for byte, with no TEMP$$$.DBF
    // and no work files.
    for (const auto& [name, run] : functions) {
        EXPECT_EQ(run().outcome, MaintenanceOutcome::InUse) << name;
        EXPECT_EQ(filesOf(paths.dataPath), before) << name;
        EXPECT_FALSE(fs::exists(file("TEMP$$$.DBF"))) << name;
        EXPECT_TRUE(workTablesLeft().isEmpty()) << name;
    }
    // A backup reads while others work.
    EXPECT_EQ(store::backupDatabase(paths).outcome, MaintenanceOutcome::Done);
    holder.kill();
    holder.waitForFinished();
}

TEST_F(MaintenanceTest, RepairCopiesEveryReadableRecordOfADamagedTable)
{
    makeDatabase(30);
    const QByteArray pristine = readAll(qfile("data.dbf"));
    // Offsets 8 and 10 of the header hold the header and record lengths. recordAt(n) is where
    // record n begins, and its first byte is the deletion flag.
    const int headerLength = qFromLittleEndian<quint16>(pristine.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(pristine.constData() + 10);
    const auto recordAt = [&](int n) { return qsizetype(headerLength) + qsizetype(n - 1) * recordLength; };
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        std::uint64_t copied;
        std::uint64_t failed;
    };
    // Of 30 records, record 5 is deleted, so an intact table copies 29. A cut 7 bytes into record
    // 21 keeps 19 live records whole and fails record 21. A 'Z' or end mark as record 8's flag
    // loses only that record, giving 28 and 1. A header count of 1000, written little-endian into
    // bytes 4 and 5, still yields the 29 real records.
    const std::vector<Case> cases {
        {"intact", [](QByteArray bytes) { return bytes; }, 29, 0},
        {"cut in record 21", [&](QByteArray bytes) { return bytes.left(recordAt(21) + 7); }, 19, 1},
        {"garbage in record 8",
         [&](QByteArray bytes) {
             bytes[recordAt(8)] = 'Z';
             return bytes;
         },
         28, 1},
        // An end mark among the counted records does not end the table.
        {"end mark in record 8",
         [&](QByteArray bytes) {
             bytes[recordAt(8)] = '\x1A';
             return bytes;
         },
         28, 1},
        {"header claims 1000 records",
         [](QByteArray bytes) {
             bytes[4] = char(0xE8);
             bytes[5] = char(0x03);
             return bytes;
         },
         29, 0},
    };
    for (const Case& c : cases) {
        writeAll(qfile("data.dbf"), c.damage(pristine));
        const QByteArray damaged = readAll(qfile("data.dbf"));
        const auto result = store::repairDatabase(paths);
        EXPECT_EQ(result.copied, c.copied) << c.name;
        EXPECT_EQ(result.failed, c.failed) << c.name;
        EXPECT_EQ(result.outcome, c.failed ? MaintenanceOutcome::RecordsFailed : MaintenanceOutcome::Done) << c.name;
        EXPECT_EQ(readAll(qfile("TEMP$$$.DBF")), damaged) << c.name << ": the original is kept as it was";
        EXPECT_EQ(recordsOf(paths.dataPath), c.copied) << c.name;
        // The entry's counter becomes the copied count plus one, for example 30 for the intact
        // table.
        EXPECT_EQ(catalogCounter(), double(c.copied + 1)) << c.name;
        const QStringList rows = readElsewhere(paths.dataPath);
        // Records are renumbered from 1 in file order.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(rows[i].startsWith(QString::number(i + 1) + "|Title ")) << c.name << rows[i].toStdString();
        // The next case starts from the whole table again.
        dbase::Table::remove(paths.dataPath);
        // Only the pristine .dbf is written back after the repaired table is removed, so
        // reindexTable rebuilds its tags before the next case.
        writeAll(qfile("data.dbf"), pristine);
        store::reindexTable(paths.dataPath);
    }
    EXPECT_TRUE(workTablesLeft().isEmpty());
}

TEST_F(MaintenanceTest, ListsThatCannotBeCopiedAreNamedAndTheOthersCopied)
{
    makeDatabase(5);
    makeList("list1.dbf", "one");
    makeList("list2.dbf", "two");
    makeList("list3.dbf", "three");
    dbase::Table held;
    // An exclusive open of list2.dbf keeps the backup from copying it. The backup still reports
    // Done, names that one list and copies the other two.
    held.open(file("list2.dbf"), dbase::OpenMode::Exclusive);
    const auto result = store::backupDatabase(paths);
    EXPECT_EQ(result.outcome, MaintenanceOutcome::Done);
    EXPECT_EQ(result.listsNotCopied, std::vector<std::string>({"list2.dbf"}));
    EXPECT_TRUE(fs::exists(file("BACKUP/list1.dbf")));
    EXPECT_TRUE(fs::exists(file("BACKUP/list3.dbf")));
}

// Runs the operation in a child whose files cannot grow beyond limit bytes;
// returns its outcome.
MaintenanceOutcome outcomeWithFileLimit(rlim_t limit, const std::function<store::MaintenanceResult()>& run)
{
    // Only the child gets the file size cap, so the test's own later reads and writes are not
    // limited.
    const pid_t child = ::fork();
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the cap fails with an error the function can see,
        // instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        ::_exit(int(run().outcome));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The outcome travels as the exit status; a child ended by a signal counts as Failed.
    return WIFEXITED(status) ? MaintenanceOutcome(WEXITSTATUS(status)) : MaintenanceOutcome::Failed;
}

TEST_F(MaintenanceTest, AFullDiskLeavesThePreviousFilesAsTheyWere)
{
    // A record is added after the backup so that a new backup would differ from the one on disk.
    // Each function, with files capped at 24 KiB, must report DiskFull and leave the data and
    // backup files byte for byte.
    makeDatabase(60);
    ASSERT_EQ(store::backupDatabase(paths).outcome, MaintenanceOutcome::Done);
    {
        dbase::Table table;
        table.open(paths.dataPath);
        table.append();
        table.setString(Title, "one more, so that the backup would change");
        table.post();
    }
    const QByteArray data = filesOf(paths.dataPath);
    const QByteArray backup = filesOf(file("BACKUP/data.dbf"));
    // Room for the template and the journal, not for the copies.
    const rlim_t limit = 24 * 1024;

    EXPECT_EQ(outcomeWithFileLimit(limit, [&] { return store::backupDatabase(paths); }), MaintenanceOutcome::DiskFull);
    EXPECT_EQ(filesOf(file("BACKUP/data.dbf")), backup);
    EXPECT_EQ(outcomeWithFileLimit(limit, [&] { return store::restoreDatabase(paths, false); }),
              MaintenanceOutcome::DiskFull);
    EXPECT_EQ(filesOf(paths.dataPath), data);
    EXPECT_EQ(outcomeWithFileLimit(limit, [&] { return store::repairDatabase(paths); }), MaintenanceOutcome::DiskFull);
    EXPECT_EQ(filesOf(paths.dataPath), data);
    // No kept copy or work file may remain from the failed attempts.
    EXPECT_FALSE(fs::exists(file("TEMP$$$.DBF")));
    EXPECT_TRUE(workTablesLeft().isEmpty()) << workTablesLeft().join(' ').toStdString();
}

TEST_F(MaintenanceTest, TheCommandLineToolReportsEachOutcomeByItsExitCode)
{
    makeDatabase(20);
    // The shell runs the prefix and then execs the tool, passed as $0, with the arguments as $@,
    // so a prefix such as ulimit applies to the tool itself. Returns its exit code and trimmed
    // output.
    const auto nkdb = [&](const QString& shellPrefix, const QStringList& arguments) {
        QProcess process;
        const QStringList shell {"-c", shellPrefix + " exec \"$0\" \"$@\"", NK_NKDB};
        process.start("/bin/sh", shell + arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return std::pair {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    };
    const QString directory = QString::fromStdString(dir);
    const QByteArray before = filesOf(paths.dataPath);
    // Exit codes seen in this test: 5 with no backup yet, 0 with the counts on success, 7 when the
    // file size cap stops a restore, 1 when records fail, and 4 while another process holds the
    // table.
    EXPECT_EQ(nkdb({}, {"restore", directory, "--lists"}), std::pair(5, QString("copied 0 failed 0")));
    EXPECT_EQ(nkdb({}, {"backup", directory}), std::pair(0, QString("copied 19 failed 0")));
    EXPECT_EQ(nkdb("ulimit -f 24;", {"restore", directory, "data.dbf"}).first, 7);
    EXPECT_EQ(filesOf(paths.dataPath), before);
    EXPECT_EQ(nkdb({}, {"restore", directory, "data.dbf", "--lists"}), std::pair(0, QString("copied 19 failed 0")));
    // 19 of the 20 records remain after each restore and repair, record 5 having been deleted.
    EXPECT_EQ(nkdb({}, {"repair", directory}), std::pair(0, QString("copied 19 failed 0")));

    QFile data(qfile("data.dbf"));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    const QByteArray bytes = data.readAll();
    const int headerLength = qFromLittleEndian<quint16>(bytes.constData() + 8);
    data.seek(headerLength); // the first record's deletion flag
    data.write("Z");
    data.close();
    // A 'Z' as the first record's flag makes repair lose it, giving 18 copied, 1 failed and exit
    // code 1.
    EXPECT_EQ(nkdb({}, {"repair", directory}), std::pair(1, QString("copied 18 failed 1")));

    QProcess holder;
    holder.start(NK_NKDB, {"open", qfile("data.dbf"), "--hold", "60"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(nkdb({}, {"repair", directory}).first, 4);
    holder.kill();
    holder.waitForFinished();
}

TEST_F(MaintenanceTest, AKillAtAnyMomentLeavesWholeTables)
{
    // 1501 records with record 5 deleted leave 1500 live ones, both in the data and in its backup.
    constexpr int Records = 1500;
    makeDatabase(Records + 1); // one deleted
    ASSERT_EQ(store::backupDatabase(paths).outcome, MaintenanceOutcome::Done);
    const std::vector<std::pair<const char*, std::function<store::MaintenanceResult()>>> operations {
        {"backup", [&] { return store::backupDatabase(paths); }},
        {"restore", [&] { return store::restoreDatabase(paths, true); }},
        {"repair", [&] { return store::repairDatabase(paths); }},
        {"pack", [&] { return store::packTable(paths.dataPath); }},
    };
    // A fixed seed makes the kill delays, 0 to 60 ms, the same on every run.
    std::mt19937 random(7);
    for (int seed = 0; seed < 3; ++seed) {
        for (const auto& [name, run] : operations) {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(int(run().outcome));
            ::usleep(std::uniform_int_distribution<useconds_t>(0, 60000)(random));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            // Whatever moment the kill hit, both tables must open, pass verifyIndexes and hold all
            // 1500 records.
            EXPECT_EQ(recordsOf(paths.dataPath), std::uint64_t(Records)) << name << " seed " << seed;
            EXPECT_EQ(recordsOf(file("BACKUP/data.dbf")), std::uint64_t(Records)) << name << " seed " << seed;
        }
    }
}

} // namespace
