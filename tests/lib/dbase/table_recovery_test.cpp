// Bulk loads, half-done replacements and other ways a table must stay whole.

#include "temp_dir.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace dbase;

namespace {

// Checks that a table stays whole under bulk and interrupted work. A batch of appends never shows
// another handle a record before its memo. A record refused by a before-post handler does not
// spoil the batch or its index. findKey works on a descending tag. A journaled file replacement
// left half-done is finished by the next open. moveBy runs over thousands of records while
// skipping deleted ones. Each test gets a fresh t.dbf in its own temporary directory, with a
// character, a numeric and a memo column.
Schema schema() { return {characterField("NAME", 20), numericField("N", 8, 0), memoField("NOTES")}; }

// Memo length follows n mod 7, so a reader can rebuild the expected memo from the number field: n
// = 10 gives "notes 10" followed by 3 * 300 = 900 'x'.
std::string notesFor(int n) { return "notes " + std::to_string(n) + std::string(std::size_t(n % 7) * 300, 'x'); }

class TableRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("t.dbf");
        Table::create(path, schema());
    }
    TempDir dir;
    std::string path;
};

TEST_F(TableRecovery, OthersNeverSeeBatchRecordsBeforeTheirMemos)
{
    Table writer;
    writer.open(path);
    Table::Batch batch(writer);
    for (int n = 1; n <= 3000; ++n) { // more than one write-out of the batch's buffers
        writer.append();
        writer.setString(0, "name " + std::to_string(n));
        writer.setNumber(1, n);
        writer.setBlob(2, notesFor(n));
        writer.post();
    }
    // Makes the buffered records visible to other handles while the batch is still uncommitted.
    writer.flush();
    Table reader;
    reader.open(path);
    std::uint64_t seen = 0;
    // Any visible record whose memo had not been written yet would fail here.
    for (reader.first(); !reader.eof(); reader.next(), ++seen)
        ASSERT_EQ(reader.blob(2), notesFor(int(reader.asNumber(1))));
    // Without this the loop could pass by seeing nothing before commit.
    EXPECT_GT(seen, 0u);
    batch.commit();
    // The reader sees all 3000 after commit without being reopened.
    EXPECT_EQ(reader.recordCount(), 3000u);
}

TEST_F(TableRecovery, ARefusedRecordDoesNotSpoilTheBatch)
{
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.addIndex("NAME", "NAME");
    }
    Table table;
    table.open(path);
    // Of the three names, only the empty second one is refused.
    table.setBeforePost([](Table& t) {
        if (t.asString(0).empty())
            throw std::runtime_error("a name is needed");
    });
    Table::Batch batch(table);
    for (const char* name : {"a", "", "b"}) {
        table.append();
        table.setString(0, name);
        try {
            table.post();
        } catch (const std::runtime_error&) {
            // Cancel drops the refused append so the batch can go on with "b".
            table.cancel();
        }
    }
    EXPECT_NO_THROW(batch.commit());
    EXPECT_EQ(table.recordCount(), 2u);
    // The cancelled record must have left no entry in the NAME index.
    EXPECT_NO_THROW(table.verifyIndexes());
}

TEST_F(TableRecovery, FindKeyOnADescendingTagLandsOnTheFirstDuplicateWalked)
{
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        for (const char* name : {"A", "B", "B", "B", "C"}) {
            table.append();
            table.setString(0, name);
            table.post();
        }
        table.addIndex("DOWN", "NAME", true);
    }
    Table table;
    table.open(path);
    table.setIndex("DOWN");
    ASSERT_TRUE(table.findKey("B"));
    std::vector<std::uint32_t> walked;
    for (; !table.eof(); table.next())
        walked.push_back(table.recNo());
    // Records 1 to 5 hold A, B, B, B, C. Walking down, the duplicates come in falling record
    // order, so findKey stops on 4 and the walk goes 4, 3, 2 and then A at 1.
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{4, 3, 2, 1}));
}

TEST_F(TableRecovery, AReplacementLeftHalfDoneIsFinishedByTheNextUser)
{
    {
        Table table;
        table.open(path);
        table.append();
        table.setString(0, "old");
        table.setBlob(2, "old notes");
        table.post();
    }
    // A packed copy of the table and its memo were written and the journal
    // saying so was in place when the process died, before any rename.
    Table::copy(path, dir.file("packed.dbf"));
    {
        Table packed;
        packed.open(dir.file("packed.dbf"));
        packed.edit();
        packed.setString(0, "new");
        packed.setBlob(2, "new notes");
        packed.post();
    }
    // The packed table and memo are moved to the source names the journal lists.
    std::filesystem::rename(dir.file("packed.dbf"), path + ".tmp1_0");
    std::filesystem::rename(dir.file("packed.dbt"), dir.file("t.dbt.tmp1_1"));
    // Each R line names a source and a target separated by tabs, the memo first. The END line puts
    // the journal in force.
    writeBytes(dir.file("t.nkj"), "R\t" + dir.file("t.dbt.tmp1_1") + "\t" + dir.file("t.dbt") + "\nR\t" + path
                                      + ".tmp1_0\t" + path + "\nEND\n");
    Table table;
    // Opening replays the renames, so the packed record replaces "old".
    table.open(path);
    EXPECT_EQ(table.asString(0), "new");
    EXPECT_EQ(table.blob(2), "new notes");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.nkj")));

    // A journal without its end line was never in force.
    table.close();
    writeBytes(dir.file("t.nkj"), "R\t" + dir.file("elsewhere.dbf") + "\t" + path + "\n");
    table.open(path);
    EXPECT_EQ(table.asString(0), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.nkj")));
}

TEST_F(TableRecovery, MovingByManyRecordsInNaturalOrder)
{
    Table table;
    table.open(path);
    {
        Table::Batch batch(table);
        for (int n = 1; n <= 5000; ++n) {
            table.append();
            table.setNumber(1, n);
            table.post();
        }
        batch.commit();
    }
    for (const std::uint32_t gone : {2u, 3u, 4500u}) {
        table.gotoRecNo(gone);
        table.deleteRecord();
    }
    table.first();
    EXPECT_EQ(table.moveBy(4000), 4000);
    EXPECT_EQ(table.asNumber(1), 4003);
    // Only steps onto live records count. After 996 steps the cursor rests on the last of the 4997
    // live records with eof set.
    EXPECT_EQ(table.moveBy(10000), 996); // 4997 records left
    EXPECT_TRUE(table.eof());
    // Starting from that last record, 4996 steps back reach the first record, and the shortfall
    // sets bof there.
    EXPECT_EQ(table.moveBy(-5000), -4996);
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.asNumber(1), 1);
}

} // namespace
