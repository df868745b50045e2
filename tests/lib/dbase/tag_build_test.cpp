// Building index tags from the records: the order whatever the memory
// budget and the number of threads, one read of the table for several
// tags, progress reports, and builds that are killed or abandoned.

#include "temp_dir.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbase;

namespace {

// Positions of the four columns created by SetUp.
enum Col { kRecno, kTitle, kDate, kDescr };

// The ENTRY key falls as RECNO rises, so ENTRY walks from high record numbers to low. DATE keys
// start with blank dates for records that have none, and MEMO keys come from the first memo line,
// which some records lack.
const std::vector<std::pair<std::string, std::string>> kTags = {
    {"TITLE", "UPPER(TITLE)"},
    {"ENTRY", "STR(999999999999999999-RECNO, 20, 4)"},
    {"DATE", "DTOS(RDATE)+TITLE"},
    {"MEMO", "UPPER(MLINE(DESCR, 1))"},
};

class TagBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("sites.dbf");
        Table::create(path, {numericField("RECNO", 10, 0), characterField("TITLE", 30), dateField("RDATE"),
                             memoField("DESCR")});
    }

    // Titles that share long prefixes, differ only after their spaces, end
    // in bytes below and above the space, repeat, or are empty; some
    // records are deleted.
    void fill(int records)
    {
        static const char* const kWords[] = {"alpha", "Alpha", "beta", "", "the quick brown fox", "Äpfel", "z"};
        static const char* const kEndings[] = {"", " ", "\t", "\x01", "~", " a", "  b", "\xff"};
        // A fixed seed makes every run build the same records.
        std::mt19937 random(11);
        Table table;
        table.open(path);
        Table::Batch batch(table);
        for (int i = 1; i <= records; ++i) {
            table.append();
            table.setNumber(kRecno, i);
            const std::string word = kWords[random() % 7];
            // One title in three gets a number from 0 to 49 appended.
            table.setString(kTitle, word + kEndings[random() % 8] + (random() % 3 ? "" : std::to_string(random() % 50)));
            // One record in four gets a blank date.
            table.setDate(kDate, random() % 4 ? 40000 + double(random() % 30) : 0);
            if (random() % 3)
                table.setMemoLines(kDescr, {kWords[random() % 7], "second line"});
            table.post();
        }
        batch.commit();
        // Deletes records 7, 20, 33 and every 13th after them.
        for (int i = 7; i <= records; i += 13) {
            table.gotoRecNo(std::uint32_t(i));
            table.deleteRecord();
        }
    }

    // Every record's (key, record number) in the tag, sorted independently
    // of the index: the order the tag must walk in.
    static std::vector<std::uint32_t> expectedOrder(Table& table, const std::string& tag)
    {
        table.setIndex(tag);
        std::vector<std::pair<std::string, std::uint32_t>> entries;
        table.setIndex("");
        const std::vector<TagDef> defs = table.indexTags();
        std::vector<std::uint32_t> recnos;
        // Collects live record numbers in natural order, with no tag set.
        table.scan([&](Table& t) {
            recnos.push_back(t.recNo());
            return true;
        });
        table.setIndex(tag);
        for (const std::uint32_t recno : recnos) {
            table.gotoRecNo(recno);
            // With the tag set, currentKey gives this record's key in that tag.
            entries.emplace_back(table.currentKey(), recno);
        }
        // Pairs sort by key and then by record number, so equal keys are expected in rising
        // record-number order.
        std::sort(entries.begin(), entries.end());
        std::vector<std::uint32_t> order;
        for (const auto& entry : entries)
            order.push_back(entry.second);
        return order;
    }
    static std::vector<std::uint32_t> walk(Table& table, const std::string& tag)
    {
        table.setIndex(tag);
        std::vector<std::uint32_t> order;
        for (table.first(); !table.eof(); table.next())
            order.push_back(table.recNo());
        return order;
    }
    void expectEveryTagInOrder(const std::string& what)
    {
        Table table;
        table.open(path);
        EXPECT_NO_THROW(table.verifyIndexes()) << what;
        for (const auto& [name, expression] : kTags)
            EXPECT_EQ(walk(table, name), expectedOrder(table, name)) << what << ", tag " << name;
    }
    std::vector<std::string> filesInDirectory() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // Sorted so the comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::string path;
};

TEST_F(TagBuildTest, OrderDoesNotDependOnTheBudgetOrTheThreads)
{
    fill(3000);
    struct Case {
        const char* what;
        BuildLimits limits;
    };
    // Each BuildLimits is a memory budget and a thread count. Per the labels, 0 threads means
    // every core, and the small budgets split the entries into sorted runs.
    const Case cases[] = {
        {"the whole budget, one thread", {kBuildMemoryBudget, 1}},
        {"the whole budget, every core", {kBuildMemoryBudget, 0}},
        {"runs of a few entries, one thread", {2048, 1}},
        {"runs of a few entries, three threads", {2048, 3}},
        {"a few runs, two threads", {64 * 1024, 2}},
    };
    for (const Case& c : cases) {
        // Removing the index file makes every case build its tags from nothing.
        std::filesystem::remove(Table::indexPathFor(path));
        {
            Table table;
            table.open(path, OpenMode::Exclusive);
            table.setBuildLimits(c.limits);
            for (const auto& [name, expression] : kTags)
                table.addIndex(name, expression);
        }
        expectEveryTagInOrder(std::string("adding, ") + c.what);
        {
            Table table;
            table.open(path, OpenMode::Exclusive);
            table.setBuildLimits(c.limits);
            // Rebuilds the existing tags under the same limits.
            table.regenerateIndexes();
        }
        expectEveryTagInOrder(std::string("regenerating, ") + c.what);
    }
    // The scratch files of the runs never outlive a build.
    EXPECT_EQ(filesInDirectory(), (std::vector<std::string> {"sites.dbf", "sites.dbt", "sites.mdx"}));
}

TEST_F(TagBuildTest, EmptyAndTinyTables)
{
    for (const int records : {0, 1, 2, 65}) {
        // Recreates the table that the previous pass removed at the end.
        SetUp();
        fill(records);
        {
            Table table;
            table.open(path, OpenMode::Exclusive);
            // Four threads for tables of 0, 1, 2 or 65 records.
            table.setBuildLimits({1024, 4});
            for (const auto& [name, expression] : kTags)
                table.addIndex(name, expression);
        }
        expectEveryTagInOrder(std::to_string(records) + " records");
        Table::remove(path);
    }
}

TEST_F(TagBuildTest, ProgressReadsTheRecordsOnceThenWritesEveryTag)
{
    fill(2000);
    // Deletions hit 7, 20, ... 1996: 1993 / 13 = 153, plus one, gives 154, so 1846 records are
    // live.
    const std::uint64_t live = 2000 - (2000 - 7) / 13 - 1;
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        for (const auto& [name, expression] : kTags)
            table.addIndex(name, expression);
    }
    Table table;
    table.open(path, OpenMode::Exclusive);
    table.setBuildLimits({4096, 2});
    std::vector<BuildProgress> seen;
    table.setBuildProgress([&](const BuildProgress& p) { seen.push_back(p); });
    table.regenerateIndexes();

    ASSERT_FALSE(seen.empty());
    BuildProgress last;
    bool writing = false;
    for (const BuildProgress& p : seen) {
        const bool reading = p.stage == BuildProgress::Stage::ReadingRecords;
        ASSERT_FALSE(writing && reading) << "reading again after writing began";
        // One read of the table for all four tags.
        EXPECT_EQ(p.total, reading ? 2000u : live * kTags.size());
        if (p.stage == last.stage) {
            EXPECT_GE(p.done, last.done);
        } else if (!reading) {
            // On the switch to writing, the last reading report must show every record read.
            EXPECT_EQ(last.done, last.total) << "reading ended before it was complete";
        }
        EXPECT_LE(p.done, p.total);
        writing = !reading;
        last = p;
    }
    EXPECT_TRUE(writing);
    EXPECT_EQ(last.done, last.total);
    EXPECT_NO_THROW(table.verifyIndexes());
}

TEST_F(TagBuildTest, AnAbandonedBuildLeavesTheTableAsItWas)
{
    fill(2000);
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.addIndex("TITLE", "UPPER(TITLE)");
    }
    // Each pass throws from the handler at the end of one stage.
    for (const auto stage : {BuildProgress::Stage::ReadingRecords, BuildProgress::Stage::WritingPages}) {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.setBuildLimits({4096, 2});
        table.setBuildProgress([&](const BuildProgress& p) {
            if (p.stage == stage && p.done == p.total)
                throw std::runtime_error("stopped by the user");
        });
        EXPECT_THROW(table.addIndex("DATE", "DTOS(RDATE)+TITLE"), std::runtime_error);
        // Cleared so the rebuild below runs without interruption.
        table.setBuildProgress(nullptr);
        EXPECT_EQ(table.indexTags().size(), 1u);
        EXPECT_NO_THROW(table.verifyIndexes());
        // The table still accepts the same tag after the interrupted build.
        table.addIndex("DATE", "DTOS(RDATE)+TITLE");
        table.deleteIndex("DATE");
    }
    Table table;
    table.open(path);
    EXPECT_EQ(walk(table, "TITLE"), expectedOrder(table, "TITLE"));
    EXPECT_EQ(filesInDirectory(), (std::vector<std::string> {"sites.dbf", "sites.dbt", "sites.mdx"}));
}

TEST_F(TagBuildTest, ABuildKilledAtAnyMomentIsRepairedByTheNextOpen)
{
    // A large table keeps a build running long enough to be killed midway.
    fill(20000);
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.addIndex("TITLE", "UPPER(TITLE)");
        table.addIndex("ENTRY", "STR(999999999999999999-RECNO, 20, 4)");
    }
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        // The child repeats builds endlessly until killed. Its try catches any error, and _exit
        // skips destructors and atexit handlers, so it never returns into the test.
        const pid_t builder = ::fork();
        if (builder == 0) {
            try {
                Table table;
                table.open(path, OpenMode::Exclusive);
                table.setBuildLimits({16 * 1024, 2}); // many runs on disk
                for (;;) {
                    table.regenerateIndexes();
                    table.addIndex("DATE", "DTOS(RDATE)+TITLE");
                    table.deleteIndex("DATE");
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ::usleep(std::uniform_int_distribution<unsigned>(5000, 120000)(random));
        ::kill(builder, SIGKILL);
        ::waitpid(builder, nullptr, 0);
        Table table;
        // Opening must repair whatever the killed build left, whether or not DATE was present.
        table.open(path);
        EXPECT_NO_THROW(table.verifyIndexes()) << "round " << round;
        EXPECT_EQ(walk(table, "TITLE"), expectedOrder(table, "TITLE")) << "round " << round;
        table.close();
        // No scratch files from the killed build may be left behind.
        EXPECT_EQ(filesInDirectory(), (std::vector<std::string> {"sites.dbf", "sites.dbt", "sites.mdx"}))
            << "round " << round;
    }
}

} // namespace
