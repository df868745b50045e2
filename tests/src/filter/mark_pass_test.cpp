// Marking whole tables: generated records checked against an independent
// re-evaluation in Python over dbfread rows, the filtered tag's ranges,
// records held by another process, and a write error in the middle.

#include "../../support/file_systems.h"

#include "filter/apply_filter.h"
#include "filter/filter_store.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <platform/fakes.h>
#include <shell/percent.h>
#include <store/database.h>
#include <store/template_files.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace filter;

namespace {

// Column positions in the record table layout.
constexpr int Title = 2;
constexpr int Category1 = 4;
constexpr int Date = 9;
constexpr int User1 = 12;

class MarkPass : public ::testing::Test {
protected:
    // Installs the template tables under a temporary program directory and opens the database
    // through open().
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        programDir = root.path() + "/program";
        databaseDir = programDir + "/DATA";
        ASSERT_TRUE(QDir().mkpath(databaseDir));
        ASSERT_TRUE(store::installTemplateTables(programDir));
        open();
    }

    // Every call makes a new Database object, so the post-marking hook and the filter layout are
    // set up again for it.
    void open()
    {
        database = std::make_unique<store::Database>(store::DatabaseLocation {programDir, databaseDir});
        ASSERT_TRUE(database->open());
        markPostedRecords(*database, filter);
        filter.setLayout(database->listTable().fields());
    }
    // Releasing the database lets outside processes such as nkdb and Python work on the data file.
    void close() { database.reset(); }
    // With no database open, this falls back to DATA/data.dbf.
    std::string dataPath() const { return database ? database->dataPath() : (databaseDir + "/data.dbf").toStdString(); }

    // Records made by nkdb fill, whose User Field 1 then holds numbers
    // written in several ways and words.
    void generate(int count)
    {
        // nkdb needs the table free, so the database is closed first. The fixed seed 17 gives the
        // same records on every run, and each process gets up to 120 seconds.
        close();
        QProcess fill;
        fill.start(QStringLiteral(NK_NKDB), {QStringLiteral("fill"), QString::fromStdString(dataPath()), QString::number(count),
                                              QStringLiteral("--seed"), QStringLiteral("17")});
        ASSERT_TRUE(fill.waitForFinished(120000));
        ASSERT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().toStdString();
        open();
        static const char* const users[] = {"1,200", "950", "12,5", "words", "", "1000", "1,000.5", "Zürich",
                                            " 2e3 ", "1.200"};
        // With the index set empty, the scan gathers the record numbers, which are then edited in
        // batches of 1000. For 10000 records that makes ten commits.
        dbase::Table& list = database->listTable();
        list.setIndex({});
        std::vector<std::uint32_t> recnos;
        list.scan([&](dbase::Table& t) {
            recnos.push_back(t.recNo());
            return true;
        });
        for (std::size_t start = 0; start < recnos.size(); start += 1000) {
            dbase::Table::Batch batch(list);
            for (std::size_t i = start; i < std::min(recnos.size(), start + 1000); ++i) {
                list.gotoRecNo(recnos[i]);
                list.edit();
                // Cycles through the ten values by position. For example, the record at position
                // 12 gets users[2], "12,5".
                list.setString(User1, users[i % std::size(users)]);
                list.post();
            }
            batch.commit();
        }
    }

    void setFourConditions()
    {
        // Order 0 reads "01/01/2010" month first. All four conditions must hold for a record to
        // pass.
        filter.setDateOrder(0);
        filter.setCondition(filter.addField(Category1), {}, {}, TextField, OneOf, {"news", "Travel"});
        filter.setCondition(filter.addField(Date), "01/01/2010", {}, DateField, GreaterOrEqual, {});
        filter.setCondition(filter.addField(Title), "b", "m", TextField, Between, {});
        filter.setCondition(filter.addField(User1), "1000", {}, TextField, Greater, {});
    }

    std::map<std::string, std::uint64_t> markCounts()
    {
        // Counts each mark text over every record of the list table.
        std::map<std::string, std::uint64_t> counts;
        database->listTable().scan([&](dbase::Table& t) {
            ++counts[t.asString(store::FilterMarkColumn)];
            return true;
        });
        return counts;
    }

    QTemporaryDir root;
    QString programDir;
    QString databaseDir;
    platform::FakeServices fake;
    TFilterList filter;
    std::unique_ptr<store::Database> database;
};

TEST_F(MarkPass, GeneratedRecordsMatchAnIndependentReEvaluation)
{
    generate(10000);
    setFourConditions();
    const MarkResult result = markAllRecords(database->listTable(), filter);
    ASSERT_TRUE(result.completed()) << result.error.toStdString();
    EXPECT_EQ(result.records, 10000u);
    const auto counts = markCounts();
    // Both marks must be common enough to matter, and together they must cover every record, so no
    // other mark appears.
    ASSERT_GT(counts.at("2"), 20u);
    ASSERT_GT(counts.at("0"), 5000u);
    EXPECT_EQ(counts.at("2") + counts.at("0"), 10000u);

    const std::string path = dataPath();
    close();
    // The Python script judges the closed data file on its own. It must report zero differences
    // and the same number of passes.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NK_TEST_SOURCE_DIR "/tests/src/filter/recheck_marks.py"), QString::fromStdString(path)});
    ASSERT_TRUE(python.waitForFinished(120000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    ASSERT_EQ(python.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("10000 records, %1 pass, 0 differ").arg(counts.at("2")));

    // The filtered tag's two ranges hold exactly the two marks.
    open();
    store::TIndex& index = database->sortIndex();
    // In the Normal filter state the list table uses a tag whose name starts with "IDXF", and
    // rfind at 0 tests that prefix. The visible count equals the passing marks, and Reversed shows
    // the failing ones.
    ASSERT_TRUE(index.setFilterState(store::FilterState::Normal));
    EXPECT_EQ(database->listTable().indexName().rfind("IDXF", 0), 0u);
    EXPECT_EQ(database->listTable().recordCount(), counts.at("2"));
    ASSERT_TRUE(index.setFilterState(store::FilterState::Reversed));
    EXPECT_EQ(database->listTable().recordCount(), counts.at("0"));
}

TEST_F(MarkPass, OnlyChangedMarksAreWrittenAndNoConditionsPassesAll)
{
    generate(300);
    filter.setCondition(filter.addField(Title), "m", {}, TextField, Less, {});
    MarkResult first = markAllRecords(database->listTable(), filter);
    ASSERT_TRUE(first.completed());
    // Every record starts as "2", so only records turning to "0" are written. A second pass over
    // the same marks therefore writes nothing.
    EXPECT_GT(first.written, 0u);
    const std::uint64_t failing = markCounts()["0"];
    EXPECT_EQ(first.written, failing); // every record started as "2"
    EXPECT_EQ(markAllRecords(database->listTable(), filter).written, 0u);
    // The switch was off (a non-stop search's marks): applying turns it on.
    filter.setEvaluationOn(false);
    filter.clear();
    const MarkResult all = markAllRecords(database->listTable(), filter);
    EXPECT_TRUE(filter.evaluationOn());
    EXPECT_EQ(all.written, failing);
    EXPECT_EQ(markCounts(), (std::map<std::string, std::uint64_t> {{"2", 300}}));
}

TEST_F(MarkPass, ARecordHeldByAnotherProcessKeepsItsMarkAndIsCounted)
{
    generate(200);
    // Every record starts as "2"; the filter fails them all.
    filter.setCondition(filter.addField(Title), "no such title", {}, TextField, Equal, {});
    QProcess holder;
    // nkdb holds record 7 for 60 seconds. The test waits until it prints "holding", so the lock is
    // in place before the pass starts.
    holder.start(QStringLiteral(NK_NKDB),
                 {QStringLiteral("lock"), QString::fromStdString(dataPath()), QStringLiteral("7"),
                  QStringLiteral("--hold"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_TRUE(holder.readAll().contains("holding"));

    // The window that started the pass stays disabled while it runs.
    QWidget window;
    window.show();
    bool disabledDuring = false;
    bool enabledDuring = false;
    QTimer probe;
    // The timer fires while applyFilter's progress dialog is up and samples whether the window is
    // enabled at that moment.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (shell::TPercentDlg* progress = shell::TPercentDlg::current()) {
            EXPECT_EQ(progress->windowTitle(), "Applying Filter - Please Wait...");
            (window.isEnabled() ? enabledDuring : disabledDuring) = true;
        }
    });
    probe.start(0);
    const MarkResult result = applyFilter(*database, filter, &window);
    probe.stop();
    EXPECT_TRUE(disabledDuring);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(window.isEnabled());
    // The busy cursor was pushed at least once and popped back to depth 0.
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_GE(fake.cursor.maxDepth, 1);
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(result.completed());
    EXPECT_EQ(result.inUse, 1u);
    EXPECT_EQ(result.records, 200u);
    EXPECT_EQ(fake.messages.texts().join("|"),
              QStringLiteral("1 record(s) are in use by someone else and were not filtered."));
    dbase::Table& list = database->listTable();
    list.gotoRecNo(7);
    // The held record keeps its "2" and is counted in inUse, which leaves 199 records marked "0".
    EXPECT_EQ(list.asString(store::FilterMarkColumn), "2");
    const auto counts = markCounts();
    EXPECT_EQ(counts.at("2"), 1u);
    EXPECT_EQ(counts.at("0"), 199u);
}

TEST_F(MarkPass, AWriteErrorEndsThePassWithItsMessage)
{
    generate(50);
    filter.setCondition(filter.addField(Title), "no such title", {}, TextField, Equal, {});
    int posted = 0;
    // Replaces the database's mark function. The tenth post throws DiskFull, and the others fall
    // back to filter.markFor.
    database->setMarkFunction([&](const dbase::Table& record) -> std::optional<char> {
        if (++posted == 10)
            throw dbase::DiskFull("The disk is full");
        return filter.markFor(record);
    });
    const MarkResult result = applyFilter(*database, filter, nullptr);
    EXPECT_FALSE(result.completed());
    EXPECT_EQ(fake.messages.texts().join("|"), QStringLiteral("The disk is full"));
    // The failed pass leaves no record open in edit.
    EXPECT_EQ(database->listTable().state(), dbase::EditState::Browse);
}

TEST_F(MarkPass, ADatabaseThatCanOnlyBeReadIsNotMarked)
{
    generate(20);
    close();
    testsupport::ReadOnlyFolder readOnly;
    // Some systems cannot make a folder read-only, and there the test is skipped rather than
    // failed.
    if (!readOnly.make(databaseDir))
        GTEST_SKIP() << "this system cannot make a folder read-only for us";
    open();
    ASSERT_TRUE(database->listTable().isReadOnly());
    filter.setCondition(filter.addField(Title), "a", {}, TextField, Equal, {});
    const MarkResult result = applyFilter(*database, filter, nullptr);
    EXPECT_FALSE(result.completed());
    EXPECT_EQ(fake.messages.texts().join("|"), QLatin1String(ReadOnlyDatabaseText));
}

} // namespace
