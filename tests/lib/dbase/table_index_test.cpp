/*
 * Checks that index tags keep and use the right order: each test builds a four-field table, fills
 * it through add and addTitles, creates tags with addTag, then walks the records with first/next
 * or last/prior and compares titles. The tests cover ranges, moveBy, position, findKey and keyFor,
 * and tags staying right after random edits, deletes, pack, empty, another cursor's changes,
 * damaged or missing index files and a killed writer. Tags are always created through an exclusive
 * open, because a shared open refuses addIndex with TableInUse.
 */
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

// Field positions in the order SetUp's schema declares them; RDATE and DESCR are set only by some
// tests.
enum Col { kRecno, kTitle, kDate, kDescr };

// Folds only a to z and leaves every other byte alone, so "Äpfel" keeps its non-ASCII bytes; the
// tests expect UPPER(TITLE) keys to sort as these strings do.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class TableIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("sites.dbf");
        Table::create(path, {numericField("RECNO", 10, 0), characterField("TITLE", 20), dateField("RDATE"),
                             memoField("DESCR")});
    }
    // Needs an open table; RDATE and DESCR stay unset, so their tag keys come from blank values.
    void add(Table& table, int recno, const std::string& title)
    {
        table.append();
        table.setNumber(kRecno, recno);
        table.setString(kTitle, title);
        table.post();
    }
    // Records get numbers 1..n in list order, so index i in the list is record number i + 1, which
    // the expected sort below relies on.
    void addTitles(const std::vector<std::string>& titles)
    {
        Table table;
        table.open(path);
        int n = 0;
        for (const auto& title : titles)
            add(table, ++n, title);
    }
    // The exclusive open lasts only as long as this local table.
    void addTag(const std::string& name, const std::string& expression, bool descending = false)
    {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.addIndex(name, expression, descending);
    }
    // Follows the current tag and range, whichever is set.
    static std::vector<std::string> walkTitles(Table& table)
    {
        std::vector<std::string> titles;
        for (table.first(); !table.eof(); table.next())
            titles.push_back(table.asString(kTitle));
        return titles;
    }
    static std::vector<std::string> walkBack(Table& table)
    {
        std::vector<std::string> titles;
        for (table.last(); !table.bof(); table.prior())
            titles.push_back(table.asString(kTitle));
        return titles;
    }

    TempDir dir;
    std::string path;
};

// Mixed case, a leading digit, a tilde, an empty title and a non-ASCII title; the Z to \xFF range
// case below relies on the first byte of "Ä" sorting above "~".
const std::vector<std::string> kTitles = {"zeta", "Apple", "1abc", "~x", "banana", "", "apple", "Äpfel", "Cherry"};

TEST_F(TableIndexTest, TagsOrderByUnsignedBytesAndRecordNumber)
{
    addTitles(kTitles);
    addTag("BYTITLE", "UPPER(TITLE)");
    addTag("BYTITLED", "UPPER(TITLE)", true);

    std::vector<std::pair<std::string, int>> expected;
    for (std::size_t i = 0; i < kTitles.size(); ++i)
        expected.emplace_back(upperAscii(kTitles[i]), int(i));
    // std::string compares through char_traits<char>, which orders bytes as unsigned char,
    // matching the tag. Ties fall back to the index: "Apple" (1) and "apple" (6) both key "APPLE",
    // so Apple comes first.
    std::sort(expected.begin(), expected.end()); // byte order, then position (= record number)
    std::vector<std::string> ascending;
    for (const auto& [key, i] : expected)
        ascending.push_back(kTitles[std::size_t(i)]);

    Table table;
    table.open(path);
    table.setIndex("bytitle"); // names ignore case
    EXPECT_EQ(walkTitles(table), ascending);
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(walkBack(table), descending);
    table.setIndex("BYTITLED");
    EXPECT_EQ(walkTitles(table), descending);
    // An empty name drops the tag and returns to record-number order.
    table.setIndex("");
    EXPECT_EQ(walkTitles(table), kTitles);

    // Tags are listed in creation order; the key length matches TITLE's width of 20.
    const std::vector<TagDef> tags = table.indexTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].expression, "UPPER(TITLE)");
    EXPECT_TRUE(tags[1].descending);
    EXPECT_EQ(tags[0].keyLength, 20);
}

TEST_F(TableIndexTest, LetterRangesCountWhatTheyList)
{
    addTitles(kTitles);
    addTag("T", "UPPER(TITLE)");
    addTag("TD", "UPPER(TITLE)", true);
    Table table;
    table.open(path);
    struct Case {
        std::string tag, low, high;
        std::vector<std::string> titles;
    };
    // Each row is tag, low, high and the titles expected in walk order; a range with low above
    // high still selects the same keys, and the last row has no match.
    const std::vector<Case> cases = {
        // "A" runs from 0x01, so digits, signs and empty titles fall under it.
        {"T", "\x01", "A\xFF", {"", "1abc", "Apple", "apple"}},
        {"T", "A\xFF", "\x01", {"", "1abc", "Apple", "apple"}}, // bounds swapped
        {"TD", "A\xFF", "\x01", {"apple", "Apple", "1abc", ""}},
        {"T", "B", "B\xFF", {"banana"}},
        {"T", "Z", "\xFF", {"zeta", "~x", "Äpfel"}},
        {"T", "M", "M\xFF", {}},
    };
    for (const Case& c : cases) {
        table.setIndex(c.tag);
        table.setRange(c.low, c.high);
        EXPECT_EQ(walkTitles(table), c.titles) << c.tag << " " << c.low;
        // With a range set, recordCount counts only the records inside it.
        EXPECT_EQ(table.recordCount(), c.titles.size());
    }
    table.cancelRange();
    EXPECT_EQ(table.recordCount(), kTitles.size());
}

TEST_F(TableIndexTest, MoveByJumpsWithinTheRange)
{
    Table table;
    table.open(path);
    // Titles are zero-padded to three digits, e.g. 7 becomes "t007", so byte order equals numeric
    // order and title "tN" is record N.
    for (int i = 1; i <= 500; ++i)
        add(table, i, "t" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
    table.close();
    addTag("T", "TITLE");
    table.open(path);
    table.setIndex("T");
    table.setRange("t1", "t1\xFF"); // t100 .. t199
    EXPECT_EQ(table.recordCount(), 100u);
    // moveBy returns the steps actually taken: from t110, 500 steps stop after 89 at t199 with eof
    // set but the record still current; -1 from t100 takes 0 steps and sets bof.
    EXPECT_EQ(table.moveBy(10), 10);
    EXPECT_EQ(table.asString(kTitle), "t110");
    EXPECT_EQ(table.moveBy(500), 89);
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.asString(kTitle), "t199");
    EXPECT_EQ(table.moveBy(-99), -99);
    EXPECT_EQ(table.asString(kTitle), "t100");
    EXPECT_EQ(table.moveBy(-1), 0);
    EXPECT_TRUE(table.bof());

    // findKey matches a whole key: "t15" is only a prefix and fails; a failed search leaves the
    // record where it was.
    EXPECT_TRUE(table.findKey("t150"));
    EXPECT_EQ(table.recNo(), 150u);
    EXPECT_FALSE(table.findKey("t250")) << "outside the range";
    EXPECT_FALSE(table.findKey("t15"));
    EXPECT_EQ(table.recNo(), 150u) << "a failed search does not move";
    EXPECT_EQ(table.keyFor({{kTitle, "t150"}}), table.currentKey());
}

TEST_F(TableIndexTest, PositionIsTheRankInTheOrderWithinTheRange)
{
    Table table;
    table.open(path);
    for (int i = 1; i <= 500; ++i)
        add(table, i, "t" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
    table.close();
    addTag("T", "TITLE");
    addTag("D", "TITLE", true);
    table.open(path);
    // Positions by record number, then asks for the zero-based rank in the current tag and range.
    const auto positionOf = [&](std::uint32_t recno) {
        table.gotoRecNo(recno);
        return table.position();
    };
    table.setIndex("T");
    EXPECT_EQ(positionOf(150), 149u);
    table.setRange("t1", "t1\xFF"); // t100 .. t199
    // t150 is rank 149 of all 500 but rank 50 within t100..t199.
    EXPECT_EQ(positionOf(150), 50u);
    EXPECT_EQ(positionOf(250), std::nullopt) << "outside the range";
    table.cancelRange();
    table.setIndex("D");
    EXPECT_EQ(positionOf(500), 0u);
    EXPECT_EQ(positionOf(1), 499u);
    table.gotoRecNo(2);
    table.deleteRecord();
    table.setIndex("T");
    // After record 2 is deleted, record 3 follows record 1 and so has rank 1.
    EXPECT_EQ(positionOf(3), 1u);
    table.last();
    table.next();
    EXPECT_EQ(table.position(), std::nullopt) << "past the end";
    table.setIndex("");
    EXPECT_EQ(positionOf(3), std::nullopt) << "no tag";
}

TEST_F(TableIndexTest, DescendingRecordNumbersStayExact)
{
    Table table;
    table.open(path);
    {
        // 100000 appends are committed as one batch.
        Table::Batch batch(table);
        for (int i = 1; i <= 100000; ++i) {
            table.append();
            table.setNumber(kRecno, i);
            table.post();
        }
        batch.commit();
    }
    table.close();
    // The constant has 18 digits, more than a double holds exactly, so consecutive record numbers
    // give distinct, correctly ordered keys only if the subtraction keeps every digit.
    addTag("DESCNO", "STR(999999999999999999-RECNO, 20, 4)");
    table.open(path);
    table.setIndex("DESCNO");
    int expected = 100000;
    bool ordered = true;
    for (table.first(); !table.eof(); table.next())
        ordered = ordered && int(table.asNumber(kRecno)) == expected--;
    EXPECT_TRUE(ordered);
    EXPECT_EQ(expected, 0);
}

TEST_F(TableIndexTest, EveryChangeKeepsTheTagsRight)
{
    addTitles(kTitles);
    addTag("T", "UPPER(TITLE)");
    addTag("D", "DTOS(RDATE)");
    addTag("M", "UPPER(MLINE(DESCR, 1))");
    Table table;
    table.open(path);
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const int action = std::uniform_int_distribution<int>(0, 2)(random);
        // Appending whenever fewer than 3 records remain keeps deletes from emptying the table.
        if (action == 0 || table.recordCount() < 3) {
            add(table, 100 + round, "new " + std::to_string(round));
        } else {
            // Alternating tagged and natural order varies which record moveBy lands on for the
            // edit or delete.
            table.setIndex(round % 2 ? "T" : "");
            table.first();
            table.moveBy(std::uniform_int_distribution<int>(0, 2)(random));
            if (action == 1) {
                table.edit();
                table.setString(kTitle, "edited " + std::to_string(round));
                // Every third edit blanks the date, so the DTOS tag also gets keys of empty dates.
                table.setString(kDate, round % 3 ? "20200101" : "");
                table.setMemoLines(kDescr, {"line " + std::to_string(round % 7), "more"});
                table.post();
            } else {
                table.deleteRecord();
            }
        }
    }
    EXPECT_NO_THROW(table.verifyIndexes());
    table.setIndex("M");
    std::string previous;
    for (table.first(); !table.eof(); table.next()) {
        // Records that never got memo lines count as an empty first line, which sorts first.
        const std::string line = upperAscii(table.memoLines(kDescr).empty() ? "" : table.memoLines(kDescr)[0]);
        EXPECT_LE(previous, line);
        previous = line;
    }
}

// The reader stands on "d" while a second handle adds "c" and "e" and deletes "d"; next must
// continue from d's old place to "e", and prior must see the new "c". The count is 4 + 2 - 1 = 5.
TEST_F(TableIndexTest, CursorContinuesAfterOthersChangeTheTag)
{
    addTitles({"b", "d", "f", "h"});
    addTag("T", "TITLE");
    Table reader;
    Table writer;
    reader.open(path);
    writer.open(path);
    reader.setIndex("T");
    reader.first();
    reader.next(); // on "d"
    add(writer, 10, "c");
    add(writer, 11, "e");
    writer.setIndex("T");
    ASSERT_TRUE(writer.findKey("d"));
    writer.deleteRecord(); // the reader's record goes away
    reader.next();
    EXPECT_EQ(reader.asString(kTitle), "e");
    reader.prior();
    EXPECT_EQ(reader.asString(kTitle), "c");
    reader.prior();
    EXPECT_EQ(reader.asString(kTitle), "b");
    EXPECT_EQ(reader.recordCount(), 5u);
}

TEST_F(TableIndexTest, TagLimitsAndErrorsLeaveTheTableUsable)
{
    addTitles({"one", "two"});
    Table table;
    table.open(path, OpenMode::Exclusive);
    // Fills every tag slot; the failed calls below must not change the tag count or block later
    // writes.
    for (int i = 0; i < IndexFile::kMaxTags; ++i)
        table.addIndex("IDX" + std::to_string(i), i % 2 ? "TITLE" : "DTOS(RDATE)");
    EXPECT_THROW(table.addIndex("IDX47", "TITLE"), UsageError);
    EXPECT_THROW(table.addIndex("BAD", "UPPER(NOSUCH)"), ExpressionError);
    EXPECT_THROW(table.addIndex("BAD", "UPPER(TITLE"), ExpressionError);
    EXPECT_THROW(table.setIndex("NONE"), UsageError);
    EXPECT_EQ(table.indexTags().size(), std::size_t(IndexFile::kMaxTags));
    add(table, 3, "three");
    EXPECT_NO_THROW(table.verifyIndexes());
    // Deleting a tag frees a slot, so the refused name now succeeds.
    table.deleteIndex("IDX5");
    EXPECT_NO_THROW(table.addIndex("IDX47", "TITLE"));
    table.close();

    Table shared;
    shared.open(path);
    EXPECT_THROW(shared.addIndex("MORE", "TITLE"), TableInUse) << "tags change only on an exclusive open";
}

TEST_F(TableIndexTest, MissingOrDamagedIndexFiles)
{
    addTitles({"b", "a"});
    addTag("T", "TITLE");
    const std::string indexPath = Table::indexPathFor(path);

    // Damaged pages but a readable directory: rebuilt on open.
    std::string bytes = readBytes(indexPath);
    // Only the second half is overwritten, relying on the file being large enough that its
    // directory stays in the first half.
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = '\x5A';
    writeBytes(indexPath, bytes);
    {
        Table table;
        table.open(path);
        table.setIndex("T");
        EXPECT_EQ(walkTitles(table), (std::vector<std::string>{"a", "b"}));
        EXPECT_NO_THROW(table.verifyIndexes());
    }
    // Nothing readable: reported.
    writeBytes(indexPath, std::string(100, '\x01'));
    // A file with no readable directory fails the open instead of being rebuilt.
    Table broken;
    EXPECT_THROW(broken.open(path), DamagedFile);
    // No index file: a table without tags.
    std::filesystem::remove(indexPath);
    // Without an index file the table opens untagged in record-number order.
    Table plain;
    plain.open(path);
    EXPECT_TRUE(plain.indexTags().empty());
    EXPECT_EQ(walkTitles(plain), (std::vector<std::string>{"b", "a"}));
}

TEST_F(TableIndexTest, PackAndEmptyRebuildTheTags)
{
    addTitles({"c", "a", "b"});
    addTag("T", "TITLE");
    Table table;
    table.open(path, OpenMode::Exclusive);
    // Record 2 is "a"; after pack only "b" and "c" stay in the tag.
    table.gotoRecNo(2);
    table.deleteRecord();
    table.pack();
    table.setIndex("T");
    EXPECT_EQ(walkTitles(table), (std::vector<std::string>{"b", "c"}));
    EXPECT_NO_THROW(table.verifyIndexes());
    table.empty();
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_NO_THROW(table.verifyIndexes());
}

TEST_F(TableIndexTest, KilledWriterLeavesAnIndexThatIsRebuilt)
{
    addTitles({"seed"});
    addTag("T", "UPPER(TITLE)");
    addTag("D", "DTOS(RDATE)");
    addTag("N", "STR(999999999999999999-RECNO, 20, 4)");
    std::mt19937 random(3);
    for (int round = 0; round < 4; ++round) {
        const pid_t writer = ::fork();
        // The child never returns into the test runner: any exception ends in _exit, which skips
        // destructors and atexit handlers.
        if (writer == 0) {
            try {
                Table table;
                table.open(path);
                for (int i = 0;; ++i)
                    add(table, 1000 * (round + 1) + i % 1000, "title " + std::to_string(i));
            } catch (...) {
            }
            ::_exit(1);
        }
        ::usleep(std::uniform_int_distribution<unsigned>(20000, 150000)(random));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        Table table;
        table.open(path);
        EXPECT_NO_THROW(table.verifyIndexes()) << "round " << round;
        table.setIndex("N");
        // A tag that missed records the killed writer committed would count fewer than the natural
        // order does.
        const std::uint64_t inTag = table.recordCount();
        table.setIndex("");
        EXPECT_EQ(inTag, table.recordCount());
    }
}

} // namespace
