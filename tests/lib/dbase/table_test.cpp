/*
 * Exercises Table's public behaviour on a six-column table with memo and binary fields. It covers
 * header bytes, field conversion, truncation and blanks, memo storage and reuse, and copying by
 * assign or appendAllFrom. It also covers cursor moves over deleted records, handlers, edit and
 * cancel, sharing between handles, record locks, open-mode conflicts, whole-table file operations,
 * pack, open errors and the template tables. The fixture creates sites.dbf afresh for each test,
 * and Col names the column positions of smallSchema.
 */
#include "temp_dir.h"

#include <dbase/date.h>
#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace dbase;

namespace {

Schema smallSchema()
{
    return {numericField("RECNO", 10, 0), characterField("TITLE", 12), dateField("RDATE"),
            numericField("PRICE", 9, 2), memoField("DESCR"), binaryField("PICTURE")};
}

// Must follow the column order of smallSchema.
enum Col { kRecno, kTitle, kDate, kPrice, kDescr, kPicture };

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("sites.dbf");
        Table::create(path, smallSchema());
    }
    // Appends count records numbered first to first + count - 1 in RECNO and TITLE, posting each
    // one and leaving the other columns blank.
    void addRecords(Table& table, int count, int first = 1)
    {
        for (int i = first; i < first + count; ++i) {
            table.append();
            table.setNumber(kRecno, i);
            table.setString(kTitle, "title " + std::to_string(i));
            table.post();
        }
    }
    // Follows the current order, so deleted records are left out.
    std::vector<int> walkForward(Table& table)
    {
        std::vector<int> seen;
        for (table.first(); !table.eof(); table.next())
            seen.push_back(int(table.asNumber(kRecno)));
        return seen;
    }

    TempDir dir;
    std::string path;
};

TEST_F(TableTest, HeaderIsDBaseLevelFourWithMemoAndPlainWithout)
{
    std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 32u);
    // 0x8B is expected when the table has a memo column, and 0x03 is expected without one, as
    // checked below.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x8B);
    EXPECT_EQ(bytes[28], 0) << "no production index flag: the index is the engine's own";
    EXPECT_EQ(bytes[29], 0);
    // The file must end with the 0x1A byte.
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_TRUE(std::filesystem::exists(dir.file("sites.dbt")));

    Table::create(dir.file("plain.dbf"), {characterField("ITEM", 40)});
    bytes = readBytes(dir.file("plain.dbf"));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain.dbt")));
}

TEST_F(TableTest, FieldValuesRoundTrip)
{
    Table table;
    table.open(path);
    table.append();
    table.setNumber(kRecno, 42);
    // Cut at 12 bytes without splitting the two-byte "ü" that straddles it.
    table.setString(kTitle, "Grüßeee Zürich");
    table.setDate(kDate, double(daysFromCivil({1998, 12, 31})));
    table.setNumber(kPrice, 1234.567);
    table.post();

    table.append();
    table.setNumber(kRecno, 43);
    table.setDate(kDate, 1.0); // 1899-12-31: a real date, not blank
    table.post();

    Table reader;
    reader.open(path);
    reader.first();
    EXPECT_EQ(reader.asNumber(kRecno), 42);
    // G, r, ü, ß, e, e, e, space and Z take 11 bytes. The next ü would need bytes 12 and 13, so it
    // is dropped whole.
    EXPECT_EQ(reader.asString(kTitle), "Grüßeee Z");
    // A date set from a day number reads back as YYYYMMDD.
    EXPECT_EQ(reader.asString(kDate), "19981231");
    // N(9,2) keeps two decimals, so 1234.567 rounds to 1234.57.
    EXPECT_EQ(reader.asString(kPrice), "1234.57");
    EXPECT_TRUE(reader.isNull(kDescr));
    reader.next();
    EXPECT_EQ(reader.asDate(kDate), 1.0);
    EXPECT_FALSE(reader.isNull(kDate));
    // Fields never set on the second record read as blank.
    EXPECT_TRUE(reader.isNull(kTitle));
    EXPECT_TRUE(reader.isNull(kPrice));

    reader.edit();
    reader.clear(kDate);
    reader.post();
    // Clearing gives day 0.0 and blank. Day 1.0 above stays a real date.
    EXPECT_EQ(reader.asDate(kDate), 0.0);
    EXPECT_TRUE(reader.isNull(kDate));

    reader.edit();
    EXPECT_THROW(reader.setNumber(kPrice, 1e12), UsageError) << "does not fit N(9,2)";
    // February 30 is refused as a date string.
    EXPECT_THROW(reader.setString(kDate, "19990230"), UsageError);
    // The refused sets leave the record in edit, and cancel ends it.
    reader.cancel();
}

TEST_F(TableTest, MemosKeepLinesAndBytesAndDoNotGrow)
{
    const std::vector<std::string> lines = {"first line", "zweite Zeile – äöü", "third"};
    std::string picture;
    // Covers every byte value from 0 to 255, since 7 and 256 share no factor.
    for (int i = 0; i < 3000; ++i)
        picture.push_back(static_cast<char>(i * 7 % 256)); // NUL, 0x1A, 0xFF included

    Table table;
    table.open(path);
    table.append();
    table.setMemoLines(kDescr, lines);
    table.setBlob(kPicture, picture);
    table.post();
    // Size after the first write, the baseline for every later check.
    const auto memoSize = std::filesystem::file_size(dir.file("sites.dbt"));

    // Each round uses a fresh handle and writes back the lines it just read.
    for (int round = 0; round < 10; ++round) {
        Table other;
        other.open(path);
        other.edit();
        other.setMemoLines(kDescr, other.memoLines(kDescr));
        other.post();
    }
    table.first();
    EXPECT_EQ(table.memoLines(kDescr), lines);
    // Lines are stored joined by CRLF, with no CRLF after the last line.
    EXPECT_EQ(table.blob(kDescr), "first line\r\nzweite Zeile – äöü\r\nthird");
    EXPECT_EQ(table.blob(kPicture), picture);
    EXPECT_EQ(std::filesystem::file_size(dir.file("sites.dbt")), memoSize) << "rewritten in place";

    // A longer memo moves to new blocks; pack gives the dead ones back.
    table.edit();
    table.setBlob(kPicture, picture + picture);
    table.post();
    EXPECT_GT(std::filesystem::file_size(dir.file("sites.dbt")), memoSize);
    table.close();
    // Pack needs an exclusive open, so the shared handle is closed first.
    table.open(path, OpenMode::Exclusive);
    table.pack();
    EXPECT_EQ(table.blob(kPicture), picture + picture);
    EXPECT_EQ(table.memoLines(kDescr), lines);
    // The bound leaves no room for the blocks the first picture held.
    EXPECT_LE(std::filesystem::file_size(dir.file("sites.dbt")), 512u + 512u + 6144u);
}

TEST_F(TableTest, AssignCopiesFieldsBetweenTablesMemosIncluded)
{
    // The explicit length keeps the leading NUL inside the string.
    const std::string picture("\x00\x1A\xFFpicture", 10);
    Table source;
    source.open(path);
    source.append();
    source.setNumber(kRecno, 7);
    source.setString(kTitle, "copied title");
    source.setString(kDate, "20240229");
    source.setNumber(kPrice, 12.5);
    source.setMemoLines(kDescr, {"two", "lines"});
    source.setBlob(kPicture, picture);
    source.post();

    // The same columns in another order and other widths.
    const std::string otherPath = dir.file("other.dbf");
    Table::create(otherPath, {binaryField("PICTURE"), memoField("DESCR"), characterField("TITLE", 6),
                              numericField("PRICE", 12, 3), dateField("RDATE")});
    Table target;
    target.open(otherPath);
    target.append();
    // Each pair is a target column and then a source column, because the target holds the columns
    // in another order.
    const std::pair<int, int> columns[] = {{0, kPicture}, {1, kDescr}, {2, kTitle}, {3, kPrice}, {4, kDate}};
    for (const auto& [to, from] : columns)
        target.assign(to, source, from);
    target.post();
    target.first();
    EXPECT_EQ(target.blob(0), picture);
    EXPECT_EQ(target.memoLines(1), (std::vector<std::string>{"two", "lines"}));
    // TITLE is only 6 wide here, so "copied title" is cut to "copied".
    EXPECT_EQ(target.asString(2), "copied");
    // PRICE has three decimals here, so 12.5 is written as 12.500.
    EXPECT_EQ(target.asString(3), "12.500");
    EXPECT_EQ(target.asString(4), "20240229");
}

// The bulk copy gives what copying field by field gives: deleted records
// left out, memos out of file order and one larger than a read-ahead
// window, a damaged memo reference left empty.
TEST_F(TableTest, AppendAllFromCopiesWhatAssignCopies)
{
    // 3 << 19 is 1572864 bytes.
    const std::string bigPicture(3 << 19, '\x1A');
    {
        Table source;
        source.open(path);
        addRecords(source, 4);
        const auto change = [&](std::uint32_t recno, const std::function<void()>& edit) {
            source.gotoRecNo(recno);
            source.edit();
            edit();
            source.post();
        };
        change(1, [&] { source.setMemoLines(kDescr, {"first"}); });
        change(2, [&] {
            source.setBlob(kPicture, bigPicture);
            source.setString(kDate, "20240229");
            source.setNumber(kPrice, 3.25);
        });
        change(3, [&] { source.setMemoLines(kDescr, {"gone"}); });
        change(4, [&] { source.setMemoLines(kDescr, {"fourth"}); });
        // Record 1's longer memo moves to new blocks after record 4's, so memo order in the file
        // no longer follows record order.
        change(1, [&] { source.setMemoLines(kDescr, {std::string(2000, 'x'), "now at the end"}); });
        source.gotoRecNo(3);
        source.deleteRecord();
    }
    {
        // Record 4's memo reference points beyond the memo file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char sizes[4];
        // Bytes 8 to 11 hold the header length and the record length, both little-endian.
        file.seekg(8);
        file.read(reinterpret_cast<char*>(sizes), 4);
        const int headerLength = sizes[0] | sizes[1] << 8;
        const int recordLength = sizes[2] | sizes[3] << 8;
        // Record 4 starts after three records. Skipping its one-byte flag and the RECNO, TITLE,
        // RDATE and PRICE widths (10, 12, 8 and 9) reaches its DESCR reference.
        file.seekp(headerLength + 3 * recordLength + 1 + 10 + 12 + 8 + 9);
        file.write("    999999", 10);
    }

    Table source;
    source.open(path);
    const auto numbered = [](Table& table) {
        // Each table gets its own counter, so both copies number their posted records 1, 2, 3 and
        // their RECNO fields match.
        table.setBeforePost([posted = 0](Table& record) mutable { record.setNumber(kRecno, ++posted); });
    };
    Table::create(dir.file("byfield.dbf"), smallSchema());
    Table byField;
    byField.open(dir.file("byfield.dbf"));
    numbered(byField);
    // The scan visits only live records, so deleted record 3 is never copied.
    source.scan([&](Table& record) {
        byField.append();
        for (int column = 0; column < record.fieldCount(); ++column) {
            // An Error from one field is swallowed so the other fields are still copied and the
            // failed one stays as appended.
            try {
                byField.assign(column, record, column);
            } catch (const Error&) {
            }
        }
        byField.post();
        return true;
    });
    Table::create(dir.file("bulk.dbf"), smallSchema());
    Table bulk;
    bulk.open(dir.file("bulk.dbf"));
    numbered(bulk);
    // Four records minus the deleted one gives 3.
    EXPECT_EQ(bulk.appendAllFrom(source), 3u);

    EXPECT_EQ(walkForward(bulk), (std::vector<int>{1, 2, 3}));
    for (bulk.first(), byField.first(); !bulk.eof() && !byField.eof(); bulk.next(), byField.next()) {
        for (int column = 0; column < bulk.fieldCount(); ++column) {
            // Memo-like fields are compared by content, because their raw bytes are block
            // references in two different memo files.
            if (bulk.field(column).isMemoLike())
                EXPECT_EQ(bulk.blob(column), byField.blob(column)) << "record " << bulk.recNo() << " field " << column;
            else
                EXPECT_EQ(bulk.raw(column), byField.raw(column)) << "record " << bulk.recNo() << " field " << column;
        }
    }
    EXPECT_TRUE(bulk.eof() && byField.eof());
    bulk.gotoRecNo(2);
    EXPECT_EQ(bulk.blob(kPicture), bigPicture);
    // Bulk record 3 is source record 4, the one whose reference was damaged.
    bulk.gotoRecNo(3);
    EXPECT_TRUE(bulk.isNull(kDescr)) << "the damaged reference is left empty";

    Table::create(dir.file("other.dbf"), {numericField("RECNO", 10, 0), characterField("TITLE", 20)});
    Table other;
    other.open(dir.file("other.dbf"));
    // This target has two columns with a different TITLE width, and appendAllFrom refuses the
    // mismatched layout.
    EXPECT_THROW(other.appendAllFrom(source), UsageError);
}

TEST(MemoLines, SplitAndJoinAreInverse)
{
    // A trailing CRLF ends the last line instead of starting an empty one, a bare LF also splits,
    // and an empty text has no lines.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nc", {"a", "", "c"}},
        {"\r\n", {""}},
        {"a\r\n\r\n\r\n", {"a", "", ""}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(splitMemoLines(text), lines) << text;
        // Joining and splitting again must give back the same lines.
        EXPECT_EQ(splitMemoLines(joinMemoLines(lines)), lines) << text;
    }
}

TEST_F(TableTest, CursorSkipsDeletedRecords)
{
    Table table;
    table.open(path);
    // An empty table is at bof and eof at once.
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.recordCount(), 0u);
    addRecords(table, 6);
    for (const int recno : {1, 4, 6}) {
        table.gotoRecNo(static_cast<std::uint32_t>(recno));
        table.deleteRecord();
    }
    // The count is of live records only: 6 minus 3.
    EXPECT_EQ(table.recordCount(), 3u);
    EXPECT_EQ(walkForward(table), (std::vector<int>{2, 3, 5}));

    table.last();
    EXPECT_EQ(table.asNumber(kRecno), 5);
    table.prior();
    table.prior();
    EXPECT_EQ(table.asNumber(kRecno), 2);
    table.prior();
    EXPECT_TRUE(table.bof());

    table.first();
    // From record 2 the cursor steps onto 3 and 5 and then runs out, so the count is 2. It stays
    // on 5 with eof set, so one step back reaches 3.
    EXPECT_EQ(table.moveBy(5), 2);
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.moveBy(-1), -1);
    EXPECT_EQ(table.asNumber(kRecno), 3);

    EXPECT_THROW(table.gotoRecNo(4), RecordDeleted);
    // A record number beyond the end is refused the same way as a deleted one.
    EXPECT_THROW(table.gotoRecNo(99), RecordDeleted);
    table.gotoRecNo(5);
    EXPECT_EQ(table.recNo(), 5u);
}

TEST_F(TableTest, HandlersFireAndCanBeSwapped)
{
    Table table;
    table.open(path);
    int inserts = 0;
    std::vector<std::string> posted;
    table.setAfterInsert([&](Table& t) {
        ++inserts;
        t.setNumber(kRecno, 100 + inserts);
    });
    table.setBeforePost([&](Table& t) { posted.push_back(t.asString(kTitle)); });
    table.append();
    table.setString(kTitle, "a");
    table.post();

    // Keeps a copy of the handler so it can be restored after being removed.
    const Table::Handler saved = table.afterInsert();
    // An empty handler turns it off, so record "b" keeps RECNO 0.
    table.setAfterInsert({});
    table.append();
    table.setString(kTitle, "b");
    table.post();
    table.setAfterInsert(saved);
    table.append();
    table.post();

    EXPECT_EQ(inserts, 2);
    // The before-post handler fires on every post, including the third with its blank title.
    EXPECT_EQ(posted, (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(walkForward(table), (std::vector<int>{101, 0, 102}));
}

TEST_F(TableTest, MovingWhileEditingPostsAndCancelRestores)
{
    Table table;
    table.open(path);
    addRecords(table, 3);
    table.first();
    table.edit();
    table.setString(kTitle, "changed");
    // Moving off a record that is being edited posts it.
    table.next(); // posts
    table.first();
    EXPECT_EQ(table.asString(kTitle), "changed");

    table.edit();
    table.setString(kTitle, "dropped");
    table.setMemoLines(kDescr, {"dropped too"});
    // Cancel throws away both the title and the memo change.
    table.cancel();
    EXPECT_EQ(table.asString(kTitle), "changed");
    EXPECT_TRUE(table.isNull(kDescr));
    // After cancel the record is no longer in edit, so setters refuse.
    EXPECT_THROW(table.setString(kTitle, "x"), UsageError) << "not editing";
}

TEST_F(TableTest, HandlesSeeEachOthersChangesAtOnce)
{
    Table writer;
    Table reader;
    writer.open(path);
    reader.open(path);
    addRecords(writer, 2);
    // The reader sees the writer's appends without being reopened.
    EXPECT_EQ(reader.recordCount(), 2u);
    reader.last();
    EXPECT_EQ(reader.asNumber(kRecno), 2);

    writer.first();
    writer.edit();
    writer.setString(kTitle, "new title");
    writer.post();
    reader.first();
    EXPECT_EQ(reader.asString(kTitle), "new title");
}

TEST_F(TableTest, RecordLocksExcludeOtherHandles)
{
    Table a;
    Table b;
    a.open(path);
    b.open(path);
    addRecords(a, 2);
    a.first();
    b.first();
    a.edit();
    // The record lock taken by a.edit stops both edit and delete through b.
    EXPECT_THROW(b.edit(), RecordLocked);
    EXPECT_THROW(b.deleteRecord(), RecordLocked);
    b.next();
    EXPECT_NO_THROW(b.edit()) << "another record is free";
    b.cancel();
    a.setString(kTitle, "mine");
    a.post();
    b.first();
    // Taking the edit reads the record again, so b sees a's post.
    b.edit(); // re-reads the record
    EXPECT_EQ(b.asString(kTitle), "mine");
    b.cancel();
}

TEST_F(TableTest, OpenModesConflictAsExpected)
{
    struct Case {
        OpenMode held;
        OpenMode wanted;
        bool allowed;
    };
    const Case cases[] = {
        {OpenMode::Shared, OpenMode::Shared, true},
        {OpenMode::Shared, OpenMode::Exclusive, false},
        {OpenMode::Exclusive, OpenMode::Shared, false},
        {OpenMode::Exclusive, OpenMode::Exclusive, false},
    };
    for (const Case& c : cases) {
        // Both handles close at the end of each pass, so every case starts with no lock.
        Table first;
        first.open(path, c.held);
        Table second;
        if (c.allowed)
            EXPECT_NO_THROW(second.open(path, c.wanted));
        else
            EXPECT_THROW(second.open(path, c.wanted), TableInUse);
    }
    Table again;
    EXPECT_NO_THROW(again.open(path, OpenMode::Exclusive)) << "closed handles leave no lock";
}

TEST_F(TableTest, WholeTableOperationsRefuseWhileOpenElsewhere)
{
    {
        Table table;
        table.open(path);
        addRecords(table, 3);
    }
    Table::copy(path, dir.file("copy.dbf"));
    // Snapshot of both files to show that every refused operation below leaves them untouched.
    const std::string before = readBytes(path) + readBytes(dir.file("sites.dbt"));

    Table holder;
    holder.open(path);
    EXPECT_THROW(Table::rename(path, dir.file("renamed.dbf")), TableInUse);
    EXPECT_THROW(Table::remove(path), TableInUse);
    EXPECT_THROW(Table::copy(dir.file("copy.dbf"), path), TableInUse);
    EXPECT_THROW(Table::create(path, smallSchema()), TableInUse);
    Table exclusive;
    EXPECT_THROW(exclusive.open(path, OpenMode::Exclusive), TableInUse);
    // Pack and empty fail even on the holder's own handle, because it is only shared.
    EXPECT_THROW(holder.pack(), TableInUse) << "pack needs an exclusive open";
    EXPECT_THROW(holder.empty(), TableInUse);
    EXPECT_EQ(readBytes(path) + readBytes(dir.file("sites.dbt")), before);
    holder.close();

    Table::rename(path, dir.file("renamed.dbf"));
    EXPECT_FALSE(Table::exists(path));
    // The rename takes the memo file along.
    EXPECT_TRUE(std::filesystem::exists(dir.file("renamed.dbt")));
    Table renamed;
    renamed.open(dir.file("renamed.dbf"), OpenMode::Exclusive);
    EXPECT_EQ(renamed.recordCount(), 3u);
    renamed.empty();
    EXPECT_EQ(renamed.recordCount(), 0u);
    renamed.close();
    Table::remove(dir.file("renamed.dbf"));
    // The remove takes the memo file along.
    EXPECT_FALSE(std::filesystem::exists(dir.file("renamed.dbt")));
}

TEST_F(TableTest, CopyTakesMemoAndIndexFilesFoundIgnoringCase)
{
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.append();
        table.setMemoLines(kDescr, {"memo travels along"});
        table.post();
        table.addIndex("BYTITLE", "TITLE");
    }
    // Index files made elsewhere may be named in upper case.
    std::filesystem::rename(dir.file("sites.mdx"), dir.file("SITES.MDX"));
    Table::copy(path, dir.file("other.dbf"));
    // The upper-case index is found and copied byte for byte under the new lower-case name.
    EXPECT_EQ(readBytes(dir.file("other.mdx")), readBytes(dir.file("SITES.MDX")));
    Table copy;
    copy.open(dir.file("other.dbf"));
    EXPECT_EQ(copy.memoLines(kDescr), std::vector<std::string>{"memo travels along"});
    ASSERT_EQ(copy.indexTags().size(), 1u);
    EXPECT_NO_THROW(copy.setIndex("BYTITLE"));
}

TEST_F(TableTest, PackDropsDeletedRecords)
{
    Table table;
    table.open(path, OpenMode::Exclusive);
    addRecords(table, 5);
    table.gotoRecNo(2);
    table.deleteRecord();
    table.gotoRecNo(4);
    table.deleteRecord();
    table.pack();
    EXPECT_EQ(walkForward(table), (std::vector<int>{1, 3, 5}));
    table.gotoRecNo(3);
    // Record 3 now holds what was record 5.
    EXPECT_EQ(table.asNumber(kRecno), 5) << "records are renumbered physically";
    Table shared;
    EXPECT_THROW(shared.open(path), TableInUse) << "still exclusive after the files were replaced";
}

TEST_F(TableTest, OpenErrorsSayWhat)
{
    Table table;
    EXPECT_THROW(table.open(dir.file("nothing.dbf")), FileMissing);
    std::filesystem::remove(dir.file("sites.dbt"));
    // The table has a memo column but no memo file.
    EXPECT_THROW(table.open(path), DamagedFile);
    // Two bytes are far too short for a header.
    writeBytes(dir.file("short.dbf"), "\x03\x01");
    EXPECT_THROW(table.open(dir.file("short.dbf")), DamagedFile);
}

TEST(TemplateTables, HaveTheFrozenLayouts)
{
    TempDir dir;
    createTemplateTables(dir.path());
    Table data;
    data.open(dir.file("data.dbf"));
    ASSERT_EQ(data.fieldCount(), 19);
    EXPECT_EQ(data.field(0).name, "RECNO");
    EXPECT_EQ(data.field(2).name, "TITLE");
    EXPECT_EQ(data.field(2).length, 100);
    EXPECT_EQ(data.field(3).length, 254);
    EXPECT_EQ(data.field(11).type, FieldType::Binary);
    EXPECT_EQ(data.field(18).name, "PICTURE");
    Table master;
    master.open(dir.file("master.dbf"));
    EXPECT_EQ(master.fieldIndex("counter"), 3);
    Table list;
    list.open(dir.file("list.dbf"));
    EXPECT_EQ(list.fieldCount(), 1);
}

} // namespace
