/*
 * Tests the store's sort machinery, from pure functions up to a live database. The pure functions
 * turn a SortOrder (main field and direction, secondary field and direction) into an index
 * expression and its tag options, and read and write the sort file beside the data file. They also
 * map a text to its letter and keep per-letter counts. TIndex is then driven on a fixture
 * database. It reuses tags by sort and numbers new ones, reports builds and order changes, and
 * keeps letter ranges and counts in step with saves, deletes and filter states. It keeps its sort
 * across a restart and refuses a sort it cannot build while another process holds the table.
 */
#include "database_fixture.h"
#include "store/database.h"
#include "store/record_access.h"
#include "store/sort_index.h"
#include "store/template_files.h"

#include <dbase/table.h>
#include <dbase/template_tables.h>
#include <platform/fakes.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using store::IndexExpression;
using store::IndexOptions;
using store::SortOrder;
using store::TIndex;

// Field positions in the record schema, matching the column names in the expected expressions
// below (TITLE, CATEG1, RDATE, DESCR, NOTES); Amount is the numeric column that layoutWithNumber
// appends.
constexpr std::uint8_t Title = 2, Address = 3, Category1 = 4, Date = 9, Phone = 10, Logo = 11, Description = 16,
                       Notes = 17, Amount = 19;

// The record layout with a numeric column added, so that every column kind
// can be sorted on.
dbase::Schema layoutWithNumber()
{
    dbase::Schema fields = dbase::recordTableSchema();
    // A numeric column 12 wide with 2 decimals; its keys appear as STR(AMOUNT, 20, 4) below, so
    // the key is wider than the column.
    fields.push_back(dbase::numericField("AMOUNT", 12, 2));
    return fields;
}

// One expected composition: the sort chosen, the exact expression text, and whether the tag itself
// must be descending.
struct ExpressionCase {
    SortOrder sort;
    const char* expression;
    bool descending;
};

// The second member is the descending flag that is later handed to addIndex; a case's descending
// bool picks between these two.
constexpr IndexOptions Ascending {true, false};
constexpr IndexOptions Descending {true, true};

// Written out by hand from the rules: text below 100 characters is
// UPPER(name), longer text its first 99; numbers and dates carry their
// direction in the expression, text and memo in the tag; with two fields
// the tag's direction follows the text field and the other part turns
// against it.
const std::vector<ExpressionCase> expressionCases = {
    // Entry Order and one field
    {{0, 0, 0, 0}, "STR(RECNO, 20, 4)", false},
    {{0, 1, 0, 0}, "STR(999999999999999999-RECNO, 20, 4)", false},
    {{Title, 0, 0, 0}, "UPPER(SUBSTR(TITLE, 1, 99))", false},
    {{Title, 1, 0, 0}, "UPPER(SUBSTR(TITLE, 1, 99))", true},
    {{Title, 1, Title, 0}, "UPPER(SUBSTR(TITLE, 1, 99))", true}, // secondary = main: none
    {{Category1, 0, 0, 0}, "UPPER(CATEG1)", false},
    {{Category1, 1, 1, 1}, "UPPER(CATEG1)", true}, // secondary below the fields: none
    {{Date, 0, 0, 0}, "DTOS(RDATE)", false},
    {{Date, 1, 0, 0}, "STR({12/31/3099}-RDATE, 10, 0)", false},
    {{Description, 0, 0, 0}, "UPPER(MLINE(DESCR, 1))", false},
    {{Description, 1, 0, 0}, "UPPER(MLINE(DESCR, 1))", true},
    {{Amount, 0, 0, 0}, "STR(AMOUNT, 20, 4)", false},
    {{Amount, 1, 0, 0}, "STR(999999999999999999-AMOUNT, 20, 4)", false},
    // two fields: only the main one text
    {{Title, 1, Date, 0}, "UPPER(SUBSTR(TITLE, 1, 59))+STR({12/31/3099}-RDATE, 10, 0)", true},
    {{Title, 0, Date, 0}, "UPPER(SUBSTR(TITLE, 1, 59))+DTOS(RDATE)", false},
    {{Title, 0, Date, 1}, "UPPER(SUBSTR(TITLE, 1, 59))+STR({12/31/3099}-RDATE, 10, 0)", false},
    {{Title, 1, Amount, 0}, "UPPER(SUBSTR(TITLE, 1, 59))+STR(999999999999999999-AMOUNT, 20, 4)", true},
    {{Category1, 1, Amount, 1}, "UPPER(CATEG1)+STR(AMOUNT, 20, 4)", true},
    // both text: the secondary follows the main direction
    {{Category1, 0, Title, 1}, "UPPER(CATEG1)+UPPER(SUBSTR(TITLE, 1, 59))", false},
    {{Category1, 1, Address, 0}, "UPPER(CATEG1)+UPPER(SUBSTR(ADDRESS, 1, 59))", true},
    {{Category1, 0, Phone, 0}, "UPPER(CATEG1)+UPPER(PHONE)", false},
    {{Description, 0, Notes, 1}, "UPPER(SUBSTR(MLINE(DESCR, 1), 1, 59))+UPPER(SUBSTR(MLINE(NOTES, 1), 1, 40))", false},
    {{Title, 1, Description, 0}, "UPPER(SUBSTR(TITLE, 1, 59))+UPPER(SUBSTR(MLINE(DESCR, 1), 1, 40))", true},
    // only the secondary text
    {{Date, 0, Title, 1}, "STR({12/31/3099}-RDATE, 10, 0)+UPPER(SUBSTR(TITLE, 1, 99))", true},
    {{Date, 1, Category1, 0}, "STR({12/31/3099}-RDATE, 10, 0)+UPPER(CATEG1)", false},
    {{Amount, 0, Notes, 1}, "STR(999999999999999999-AMOUNT, 20, 4)+UPPER(SUBSTR(MLINE(NOTES, 1), 1, 79))", true},
    // neither
    {{Amount, 1, Date, 0}, "STR(999999999999999999-AMOUNT, 20, 4)+DTOS(RDATE)", false},
    {{Date, 0, Amount, 0}, "DTOS(RDATE)+STR(AMOUNT, 20, 4)", false},
    {{Date, 1, Amount, 1}, "STR({12/31/3099}-RDATE, 10, 0)+STR(999999999999999999-AMOUNT, 20, 4)", false},
};

// Gives SCOPED_TRACE a readable sort, such as "2/1 9/0" for a descending Title with an ascending
// Date after it.
std::string describe(const SortOrder& s)
{
    return std::to_string(s.mainField) + "/" + std::to_string(s.mainDescending) + " " + std::to_string(s.secondaryField)
         + "/" + std::to_string(s.secondaryDescending);
}

// Each case must compose to exactly its written expression and options. The filtered form must be
// the same text behind "FMARK+" with unchanged options. Both must stay within the length limit and
// be accepted by the engine as a tag.
TEST(SortExpressionTest, EveryColumnKindAndDirectionComposesAsWrittenAndBuildsATag)
{
    const dbase::Schema fields = layoutWithNumber();
    // The table only has to exist with the extended schema; it stays empty, so each addIndex below
    // checks the expression rather than sorting any data.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/sorts.dbf").toStdString();
    dbase::Table::create(path, fields);
    dbase::Table table;
    table.open(path, dbase::OpenMode::Exclusive);

    // Each tag is added as "T" and deleted again at once, so the same name is free for the next
    // expression.
    for (const ExpressionCase& c : expressionCases) {
        SCOPED_TRACE(describe(c.sort));
        const IndexExpression plain = store::composeSortExpression(fields, c.sort);
        EXPECT_EQ(plain, (IndexExpression {c.expression, c.descending ? Descending : Ascending}));
        const IndexExpression filtered = store::composeFilteredExpression(fields, plain);
        EXPECT_EQ(filtered, (IndexExpression {std::string("FMARK+") + c.expression, plain.options}));
        for (const IndexExpression& e : {plain, filtered}) {
            // Checked for the filtered text too, since its "FMARK+" prefix adds six characters to
            // every composed expression.
            EXPECT_LE(e.text.size(), store::MaxExpressionLength);
            // The engine must accept what is composed.
            EXPECT_NO_THROW({
                table.addIndex("T", e.text, e.options.descending);
                table.deleteIndex("T");
            }) << e.text;
        }
    }
    // A picture has no order.
    EXPECT_TRUE(store::composeSortExpression(fields, {Logo, 0, 0, 0}).text.empty());
    // With nothing to sort on, the filtered form stays empty rather than becoming a bare "FMARK+".
    EXPECT_TRUE(store::composeFilteredExpression(fields, {}).text.empty());
}

// The sort file sits beside the data file with the .dbf ending changed to .idx. A missing file or
// one shorter than four bytes reads back as the default SortOrder, which is entry order.
TEST(SortFileTest, FourBytesBesideTheDataFile)
{
    QTemporaryDir dir;
    const std::string data = (dir.path() + "/data_3.dbf").toStdString();
    const std::string file = store::sortFilePath(data);
    EXPECT_EQ(file, (dir.path() + "/data_3.idx").toStdString());
    EXPECT_EQ(store::readSortFile(file), SortOrder {}) << "missing";
    ASSERT_TRUE(store::writeSortFile(file, {Title, 1, Date, 0}));
    EXPECT_EQ(QFile(QString::fromStdString(file)).size(), 4);
    EXPECT_EQ(store::readSortFile(file), (SortOrder {Title, 1, Date, 0}));
    // Cutting one byte off a good file must give entry order again, not a partly read sort.
    QFile(QString::fromStdString(file)).resize(3);
    EXPECT_EQ(store::readSortFile(file), SortOrder {}) << "short";
}

TEST(LetterTest, LettersOfTextsAndTheNeighboursWithRecords)
{
    // Texts that open with a digit, a space or nothing count under A. Letters count under their
    // capital whatever their case. '~', '[' and the text opening with escaped bytes count under Z.
    const std::map<std::string, char> letters = {{"", 'A'}, {"1abc", 'A'}, {" x", 'A'}, {"apple", 'A'},
                                                 {"Banana", 'B'}, {"zeta", 'Z'}, {"~x", 'Z'}, {"[", 'Z'},
                                                 {"\xc3\xa9t\xc3\xa9", 'Z'}};
    for (const auto& [text, letter] : letters)
        EXPECT_EQ(store::letterOfText(text), letter) << text;

    // move(from, to) shifts one record between letters; nullopt as from adds a record, and nullopt
    // as to removes one.
    store::LetterCounts counts;
    counts.move(std::nullopt, 'C');
    counts.move(std::nullopt, 'F');
    // previousWithRecords and nextWithRecords look strictly past the given letter and return it
    // unchanged when no letter with records lies that way. So from C there is none before, and
    // from F there is none after.
    EXPECT_EQ(counts.previousWithRecords('F'), 'C');
    EXPECT_EQ(counts.previousWithRecords('C'), 'C');
    EXPECT_EQ(counts.nextWithRecords('A'), 'C');
    EXPECT_EQ(counts.nextWithRecords('F'), 'F');
    counts.move('C', std::nullopt);
    // The second removal finds C already at zero and must leave it there rather than wrapping the
    // unsigned count around.
    counts.move('C', std::nullopt); // never below zero
    EXPECT_EQ(counts['C'], 0u);
    EXPECT_EQ(counts['F'], 1u);
}

class SortIndexTest : public DatabaseFixture {
protected:
    static std::vector<std::string> titlesInRange(dbase::Table& list)
    {
        std::vector<std::string> titles;
        for (list.first(); !list.eof(); list.next())
            titles.push_back(list.asString(Title));
        return titles;
    }

    // Lists only the letters with records, each followed by a space, for example "A=3 B=1 Z=2 ",
    // so a whole distribution is compared in one string.
    static std::string counts(const TIndex& index)
    {
        std::string text;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (index.letterCounts()[letter] > 0)
                text += letter + std::string("=") + std::to_string(index.letterCounts()[letter]) + " ";
        }
        return text;
    }

    // Returns the expression of the named tag, or an empty string when the table has no tag of
    // that name.
    static std::string tagExpression(dbase::Table& table, const std::string& name)
    {
        for (const dbase::TagDef& tag : table.indexTags()) {
            if (tag.name == name)
                return tag.expression;
        }
        return {};
    }

};

// A fresh database starts in entry order on IDX0, with the template's two tags and nothing built
// yet.
TEST_F(SortIndexTest, OpensInEntryOrderOnTheTemplatesTag)
{
    auto database = openDatabase();
    EXPECT_EQ(database->sortIndex().sort(), SortOrder {});
    EXPECT_EQ(database->listTable().indexName(), "IDX0");
    EXPECT_EQ(database->listTable().indexTags().size(), 2u);
}

// New sorts take the next free number (IDX2, IDX3), and going back to an earlier sort reuses its
// tag. A filter adds one IDXF tag numbered after them. Only an Applied change fires
// OnOrderChanged, so three Applied and one Unchanged call give 3.
TEST_F(SortIndexTest, SameSortReusesItsTagAndAFilterAddsOneFilteredTag)
{
    auto database = openDatabase();
    TIndex& index = database->sortIndex();
    dbase::Table& list = database->listTable();
    int orderChanges = 0;
    index.OnOrderChanged = [&] { ++orderChanges; };

    EXPECT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(list.indexName(), "IDX2");
    EXPECT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Unchanged);
    EXPECT_EQ(index.changeSort({Category1, 1, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(list.indexName(), "IDX3");
    EXPECT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(list.indexName(), "IDX2");
    // Two template tags plus IDX2 and IDX3; revisiting Title built nothing new.
    EXPECT_EQ(list.indexTags().size(), 4u);
    EXPECT_EQ(orderChanges, 3);

    ASSERT_TRUE(index.setFilterState(store::FilterState::Normal));
    EXPECT_EQ(list.indexName(), "IDXF4");
    EXPECT_EQ(tagExpression(list, "IDXF4"), "FMARK+UPPER(SUBSTR(TITLE, 1, 99))");
    ASSERT_TRUE(index.setFilterState(store::FilterState::Reversed));
    // Reversed and then Off add no tag: the count only grows by IDXF4, and Off returns to the
    // unfiltered IDX2.
    ASSERT_TRUE(index.setFilterState(store::FilterState::Off));
    EXPECT_EQ(list.indexName(), "IDX2");
    EXPECT_EQ(list.indexTags().size(), 5u);

    // A new sort turns the filter off.
    ASSERT_TRUE(index.setFilterState(store::FilterState::Normal));
    // The filter was on, yet the new sort's tag is the plain DTOS(RDATE) one and filtered()
    // reports false.
    EXPECT_EQ(index.changeSort({Date, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_FALSE(index.filtered());
    EXPECT_EQ(tagExpression(list, list.indexName()), "DTOS(RDATE)");
    EXPECT_TRUE(fake.messages.shown.empty());
}

// Building a tag reports ReadingRecords and then WritingPages and ends once. Switching back to a
// sort whose tag already exists reports no stage and no end.
TEST_F(SortIndexTest, OnlyASortThatBuildsItsTagReportsTheBuild)
{
    auto database = openDatabase();
    addTitles(*database, {"1abc", "apple", "Banana", "~x", "zeta", ""});
    TIndex& index = database->sortIndex();
    std::vector<dbase::BuildProgress::Stage> stages;
    int ended = 0;
    // Only changes of stage are kept, so a stage reported many times is recorded once.
    index.OnBuildProgress = [&](const dbase::BuildProgress& p) {
        if (stages.empty() || stages.back() != p.stage)
            stages.push_back(p.stage);
    };
    index.OnBuildEnded = [&] { ++ended; };

    ASSERT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(stages, (std::vector {dbase::BuildProgress::Stage::ReadingRecords,
                                    dbase::BuildProgress::Stage::WritingPages}));
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(index.changeSort(SortOrder {}), TIndex::SortChange::Applied);
    stages.clear();
    ASSERT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Applied); // the tag is there
    EXPECT_TRUE(stages.empty());
    EXPECT_EQ(ended, 1);
}

// With IDX2 deleted behind the store's back and IDX3 left, the next sort becomes IDX4, not IDX2.
// No message is shown.
TEST_F(SortIndexTest, TagNumberLeftByADeletedTagIsSkipped)
{
    {
        auto database = openDatabase();
        database->sortIndex().changeSort({Title, 0, 0, 0});   // IDX2
        database->sortIndex().changeSort({Category1, 0, 0, 0}); // IDX3
    }
    {
        dbase::Table table;
        table.open((databaseDir + "/data.dbf").toStdString(), dbase::OpenMode::Exclusive);
        table.deleteIndex("IDX2");
    }
    auto database = openDatabase();
    EXPECT_EQ(database->sortIndex().changeSort({Date, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(database->listTable().indexName(), "IDX4");
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
}

// Under a Title sort the six titles count as A=3 ("", "1abc", "apple"), B=1 and Z=2 ("~x",
// "zeta"). A letter range limits the list to that letter in key order, and saves, appends and
// deletes passed the index adjust single counts.
TEST_F(SortIndexTest, LetterRangesAndCountsFollowSavesAndDeletes)
{
    auto database = openDatabase();
    addTitles(*database, {"1abc", "apple", "Banana", "~x", "zeta", ""});
    TIndex& index = database->sortIndex();
    dbase::Table& list = database->listTable();
    std::vector<std::pair<store::Letter, store::Letter>> moves;
    index.OnLetterMoved = [&](store::Letter from, store::Letter to) { moves.emplace_back(from, to); };

    ASSERT_EQ(index.changeSort({Title, 0, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(counts(index), "A=3 B=1 Z=2 ");
    ASSERT_TRUE(index.setLetterRange('A'));
    EXPECT_EQ(titlesInRange(list), (std::vector<std::string> {"", "1abc", "apple"}));
    ASSERT_TRUE(index.setLetterRange('Z'));
    // Keys are upper-cased, and "ZETA" sorts before "~X", so zeta comes first within Z.
    EXPECT_EQ(titlesInRange(list), (std::vector<std::string> {"zeta", "~x"}));

    // Saving "Banana" as "Cherry" moves one count, no recount.
    ASSERT_TRUE(database->openRecordTable());
    dbase::Table& record = database->recordTable();
    for (record.first(); record.asString(Title) != "Banana"; record.next()) {
    }
    // The record is held before writeRecord and released after it; the access returned here is
    // passed to the write.
    const auto access = store::holdRecord(record, false);
    ASSERT_TRUE(store::writeRecord(record, access, [](dbase::Table& t) { t.setString(Title, "Cherry"); }, &index));
    store::releaseRecord(record);
    // Only B loses one and C gains one, and OnLetterMoved reports the single move from B to C.
    EXPECT_EQ(counts(index), "A=3 C=1 Z=2 ");
    EXPECT_EQ(moves, (std::vector<std::pair<store::Letter, store::Letter>> {{'B', 'C'}}));
    // A new record counts under its letter.
    record.append();
    ASSERT_TRUE(store::writeRecord(record, store::RecordAccess::NewRecord,
                                   [](dbase::Table& t) { t.setString(Title, "cactus"); }, &index));
    EXPECT_EQ(counts(index), "A=3 C=2 Z=2 ");

    // A full recount must agree with the counts kept one change at a time.
    index.recountLetters();
    EXPECT_EQ(counts(index), "A=3 C=2 Z=2 ");

    ASSERT_TRUE(index.setLetterRange('Z'));
    // Row 0 of the Z range is "zeta"; deleting it at once through the index leaves Z=1.
    ASSERT_EQ(store::deleteListRecord(list, 0, std::nullopt, store::DeleteMode::Immediate, {}, nullptr, &index),
              store::DeleteResult::Deleted);
    EXPECT_EQ(counts(index), "A=3 C=2 Z=1 ");
}

// A descending Title sort keeps the letter range but walks it backwards. The filter decides by
// each record's mark, here '0' for titles opening with z or Z and '2' for the rest. Counts follow
// the filter: Normal drops zeta, and Reversed keeps only zeta.
TEST_F(SortIndexTest, DescendingAndFilteredRangesHoldTheirLetters)
{
    auto database = openDatabase();
    // Titles beginning with z fail the filter.
    database->setMarkFunction([](const dbase::Table& t) {
        const std::string title = t.asString(Title);
        return std::optional<char>(!title.empty() && (title[0] == 'z' || title[0] == 'Z') ? '0' : '2');
    });
    addTitles(*database, {"1abc", "apple", "Banana", "~x", "zeta", ""});
    TIndex& index = database->sortIndex();
    dbase::Table& list = database->listTable();

    ASSERT_EQ(index.changeSort({Title, 1, 0, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(counts(index), "A=3 B=1 Z=2 ");
    ASSERT_TRUE(index.setLetterRange('A'));
    EXPECT_EQ(titlesInRange(list), (std::vector<std::string> {"apple", "1abc", ""}));

    ASSERT_TRUE(index.setFilterState(store::FilterState::Normal));
    EXPECT_EQ(counts(index), "A=3 B=1 Z=1 ");
    ASSERT_TRUE(index.setLetterRange('Z'));
    // The Z range under the Normal filter holds only "~x", because "zeta" fails the filter.
    EXPECT_EQ(titlesInRange(list), (std::vector<std::string> {"~x"}));
    ASSERT_TRUE(index.setFilterState(store::FilterState::Reversed));
    EXPECT_EQ(counts(index), "Z=1 ");

    // Sorted by date the letters do not restrict; the filter still does.
    ASSERT_EQ(index.changeSort({Date, 0, 0, 0}), TIndex::SortChange::Applied);
    ASSERT_TRUE(index.setFilterState(store::FilterState::Reversed));
    EXPECT_EQ(counts(index), "");
    EXPECT_FALSE(index.setLetterRange('B'));
    EXPECT_EQ(titlesInRange(list), (std::vector<std::string> {"zeta"}));
    ASSERT_TRUE(index.setFilterState(store::FilterState::Off));
    EXPECT_FALSE(index.setLetterRange('B'));
    EXPECT_EQ(list.recordCount(), 6u);
    EXPECT_EQ(index.letterOf(list), std::nullopt);
}

// Category1 is short enough to need no SUBSTR, so its key is UPPER(CATEG1)+DTOS(RDATE). The range
// for A must still find "apple" and "avocado" by the upper-cased text in front and leave "Banana"
// out.
TEST_F(SortIndexTest, ShortTextBeforeASecondaryFieldIsRangedCaseBlind)
{
    auto database = openDatabase();
    dbase::Table& list = database->listTable();
    for (const char* category : {"apple", "Banana", "avocado"}) {
        list.append();
        list.setString(Category1, category);
        list.post();
    }
    TIndex& index = database->sortIndex();
    ASSERT_EQ(index.changeSort({Category1, 0, Date, 0}), TIndex::SortChange::Applied);
    EXPECT_EQ(counts(index), "A=2 B=1 ");
    ASSERT_TRUE(index.setLetterRange('A'));
    std::vector<std::string> inA;
    for (list.first(); !list.eof(); list.next())
        inA.push_back(list.asString(Category1));
    EXPECT_EQ(inA, (std::vector<std::string> {"apple", "avocado"}));
}

// saveSort writes data.idx, and the next opening rebuilds the same sort on a 59-character title
// plus an inverted date. A two-byte file, and then no file at all, must both give entry order on
// IDX0.
TEST_F(SortIndexTest, SortSurvivesARestartAndABrokenSortFileGivesEntryOrder)
{
    const SortOrder titleThenDate {Title, 1, Date, 0};
    {
        auto database = openDatabase();
        ASSERT_EQ(database->sortIndex().changeSort(titleThenDate), TIndex::SortChange::Applied);
        ASSERT_TRUE(database->sortIndex().saveSort());
    }
    {
        auto database = openDatabase();
        EXPECT_EQ(database->sortIndex().sort(), titleThenDate);
        EXPECT_EQ(tagExpression(database->listTable(), database->listTable().indexName()),
                  "UPPER(SUBSTR(TITLE, 1, 59))+STR({12/31/3099}-RDATE, 10, 0)");
    }
    // The first pass cuts the file to two bytes; the second removes it altogether.
    for (const qint64 size : {2, -1}) {
        QFile file(databaseDir + "/data.idx");
        if (size < 0)
            file.remove();
        else
            file.resize(size);
        auto database = openDatabase();
        EXPECT_EQ(database->sortIndex().sort(), SortOrder {});
        EXPECT_EQ(database->listTable().indexName(), "IDX0");
    }
}

// A child process holds the table open. A saved sort is then dropped silently at opening, leaving
// the list in natural order with no tag selected. A sort asked for later is refused with
// UnableToCreateIndexText, and the list stays open with its two tags and two records.
TEST_F(SortIndexTest, SortChangeWhileAnotherProcessHasTheTableOpenIsRefused)
{
    {
        auto database = openDatabase();
        addTitles(*database, {"b", "a"});
    }
    QProcess child;
    child.start(NK_STORE_CHILD, {"hold", programDir, databaseDir});
    // Output from the child is taken as the sign that it holds the table; without it the test
    // would race the child.
    ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();

    // At start-up a saved sort that cannot be built is not reported.
    ASSERT_TRUE(store::writeSortFile((databaseDir + "/data.idx").toStdString(), {Title, 0, 0, 0}));
    auto database = openDatabase();
    TIndex& index = database->sortIndex();
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_EQ(index.sort(), SortOrder {});
    EXPECT_EQ(database->listTable().indexName(), "") << "natural order, as opened";

    EXPECT_EQ(index.changeSort({Title, 1, 0, 0}), TIndex::SortChange::Refused);
    EXPECT_EQ(fake.messages.texts(), QStringList {store::UnableToCreateIndexText});
    EXPECT_EQ(index.sort(), SortOrder {});
    dbase::Table& list = database->listTable();
    ASSERT_TRUE(list.isOpen());
    EXPECT_EQ(list.indexName(), "");
    EXPECT_EQ(list.indexTags().size(), 2u);
    EXPECT_EQ(list.recordCount(), 2u);

    // Closing the child's input lets it finish, after which the same sort must build and apply.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(index.changeSort({Title, 1, 0, 0}), TIndex::SortChange::Applied);
}

} // namespace
