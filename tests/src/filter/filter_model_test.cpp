// Judging records: numbers, dates and texts as the filter reads them, the
// operators, the date orders, and the marks posted records get.

#include "filter/filter_model.h"
#include "filter/filter_store.h"

#include <dbase/date.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/template_files.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace filter;

namespace {

// Column positions in the record table layout, shared with the fixtures below.
constexpr int Title = 2;
constexpr int Category1 = 4;
constexpr int Date = 9;
constexpr int User1 = 12;

TEST(ParseNumber, FixedSeparatorsWhateverTheMachine)
{
    // Each text is paired with the number it must parse to, or nullopt where parsing must fail.
    // Commas are dropped wherever they stand ("1,2,3" gives 123) and the point is the only decimal
    // mark.
    const struct {
        const char* text;
        std::optional<long double> number;
    } cases[] = {
        {"1,200", 1200},       {"1.200", 1.2L},        {" -3e2 ", -300},       {"+5", 5},
        {"1,2,3", 123},        {"12,5", 125},          {".5", 0.5L},           {"7.", 7},
        {"0012", 12},          {"1E3", 1000},          {"", std::nullopt},     {" ", std::nullopt},
        {".", std::nullopt},   {"inf", std::nullopt},  {"nan", std::nullopt},  {"1e5000", std::nullopt},
        {"12a", std::nullopt}, {"0x10", std::nullopt}, {"1 2", std::nullopt},  {"--1", std::nullopt},
        {"1e", std::nullopt},  {"e5", std::nullopt},   {"1.2.3", std::nullopt}, {"١٢", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<long double> parsed = parseNumber(QString::fromUtf8(c.text));
        // Whether a number came back is checked before the value, so a failed parse never reaches
        // *parsed.
        ASSERT_EQ(parsed.has_value(), c.number.has_value()) << c.text;
        if (c.number) {
            // Values are compared as double within 1e-12, so long double rounding does not matter.
            EXPECT_NEAR(double(*parsed), double(*c.number), 1e-12) << c.text;
        }
    }
    // Forty digits still make a number.
    const auto big = parseNumber(QStringLiteral("1234567890123456789012345678901234567890"));
    ASSERT_TRUE(big);
    // Dividing by 1e39 brings the 40-digit value down to about 1.2345678901, which is checked to
    // within 1e-9.
    EXPECT_NEAR(double(*big / 1e39L), 1.2345678901, 1e-9);
}

TEST(DateOrders, PatternsBothWays)
{
    // Orders 0 to 3 map to the four patterns below, and each pattern maps back to its order.
    EXPECT_EQ(datePatternForOrder(0), "mm/dd/yyyy");
    EXPECT_EQ(datePatternForOrder(1), "dd/mm/yyyy");
    EXPECT_EQ(datePatternForOrder(2), "yyyy/mm/dd");
    EXPECT_EQ(datePatternForOrder(3), "yyyy");
    for (int order = 0; order <= 3; ++order)
        EXPECT_EQ(dateOrderForPattern(datePatternForOrder(order)), order);
    // A pattern that is not one of the four, here "mm/dd/yy", gives order 3.
    EXPECT_EQ(dateOrderForPattern(QStringLiteral("mm/dd/yy")), 3);
}

// A scratch table of the record layout; each case judges one new record.
class Judging : public ::testing::Test {
protected:
    // Each test gets a fresh data.dbf built from the record table schema, and the filter takes its
    // layout from the opened table's fields.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path().toStdString() + "/data.dbf";
        dbase::Table::create(path, dbase::recordTableSchema());
        table.open(path);
        filter.setLayout(table.fields());
        // Two-digit years fall in the current year's century.
        filter.setCurrentYear(1999);
    }

    // Turns a civil date into the day count that the table stores in a date column, e.g. day(1998,
    // 1, 31).
    static double day(int y, int m, int d) { return double(dbase::daysFromCivil({y, m, d})); }

    // The record holding value in the column (a date column takes
    // "yyyy-mm-dd", "" for blank).
    void fill(int column, const std::string& value)
    {
        // A record is appended only from Browse, so a second fill before cancel writes into the
        // same new record.
        if (table.state() == dbase::EditState::Browse)
            table.append();
        // A date is cut at fixed positions: "1998-02-01" gives year 0..4 = 1998, month 5..7 = 02
        // and day 8..10 = 01. An empty value falls through to setString and leaves the date blank.
        if (column == Date && !value.empty()) {
            table.setDate(column, day(std::stoi(value.substr(0, 4)), std::stoi(value.substr(5, 2)),
                                      std::stoi(value.substr(8, 2))));
        } else {
            table.setString(column, value);
        }
    }

    // Fills one new record, asks the filter about it, then cancels the record, so the table stays
    // empty for the next case.
    bool judge(int column, const std::string& value)
    {
        fill(column, value);
        const bool passes = filter.passes(table);
        table.cancel();
        return passes;
    }

    QTemporaryDir dir;
    std::string path;
    dbase::Table table;
    TFilterList filter;
};

// One row of the case table: the column and operator, the two values or the list, the date order,
// the stored text ("yyyy-mm-dd" for the date column), and whether the record must pass.
struct Case {
    int column;
    std::uint8_t op;
    const char* v1;
    const char* v2;
    QStringList list;
    int order;
    const char* stored;
    bool passes;
};

TEST_F(Judging, TableOfCases)
{
    const QStringList none;
    // Worked example for the first rows: with current year 1999 and order 0, "01/31/98" reads as
    // 1998-01-31. Under GreaterOrEqual, 1998-02-01 and 1998-01-31 pass, 1998-01-30 fails, and a
    // blank date fails.
    const Case cases[] = {
        // Dates on the date field: the order decides how values are read.
        {Date, GreaterOrEqual, "01/31/98", "", none, 0, "1998-02-01", true},
        {Date, GreaterOrEqual, "01/31/98", "", none, 0, "1998-01-31", true},
        {Date, GreaterOrEqual, "01/31/98", "", none, 0, "1998-01-30", false},
        {Date, GreaterOrEqual, "01/31/98", "", none, 0, "", false},
        {Date, GreaterOrEqual, "31/01/1998", "", none, 1, "1998-01-30", false},
        {Date, GreaterOrEqual, "1998/01/31", "", none, 2, "1998-02-01", true},
        // Order 3 reads the year alone, as its editors write it.
        {Date, GreaterOrEqual, "1998", "", none, 3, "1998-06-01", true},
        {Date, GreaterOrEqual, "1998", "", none, 3, "1997-12-31", false},
        {Date, GreaterOrEqual, "1998", "", none, 3, "", false},
        {Date, Equal, "1998", "", none, 3, "", false},
        {Date, Equal, "1998", "", none, 3, "1998-01-01", true},
        {Date, Between, "01/01/2000", "12/31/2000", none, 0, "2000-01-01", false},
        {Date, Between, "01/01/2000", "12/31/2000", none, 0, "2000-06-15", true},
        {Date, OneOf, "", "", {"01/02/2000", "03/04/2001"}, 0, "2001-03-04", true},
        {Date, OneOf, "", "", {"01/02/2000", "03/04/2001"}, 0, "2001-04-03", false},
        {Date, OneOf, "", "", {"02/01/2000"}, 1, "2000-01-02", true},
        // Text fields holding numbers compare as numbers, thousands
        // separators removed; others compare as text.
        {User1, Greater, "1000", "", none, 0, "1,200", true},
        {User1, Greater, "1000", "", none, 0, "950", false},
        {User1, Greater, "1000", "", none, 0, "12,5", false},
        {User1, Greater, "1,000", "", none, 0, "1000.5", true},
        {User1, Greater, "1000", "", none, 0, "words", true}, // "WORDS" > "1000" as text
        {User1, Less, "1000", "", none, 0, "", true},         // "" < "1000" as text
        {User1, Greater, "1e39", "", none, 0, "1234567890123456789012345678901234567890", true},
        {User1, Equal, "1e5000", "", none, 0, "1E5000", true}, // not a number: text
        {User1, Equal, "1e5000", "", none, 0, "1e+5000", false},
        // Between excludes both ends, as numbers and as text.
        {User1, Between, "1", "3", none, 0, "1", false},
        {User1, Between, "1", "3", none, 0, "2", true},
        {User1, Between, "1", "3", none, 0, "3", false},
        {Title, Between, "b", "m", none, 0, "B", false},
        {Title, Between, "b", "m", none, 0, "berlin", true},
        {Title, Between, "b", "m", none, 0, "M", false},
        // Text: both sides upper-cased, compared as UTF-8 bytes.
        {Title, Equal, "BÜCHER", "", none, 0, "bücher", true},
        {Title, Equal, "bücher", "", none, 0, "BÜCHER", true},
        {Title, Equal, "STRASSE", "", none, 0, "straße", true},
        {Title, Less, "Z", "", none, 0, "Ärger", false}, // "Ä" is above "Z" in UTF-8
        {Title, Greater, "apple", "", none, 0, "Apples", true},
        {Category1, OneOf, "", "", {"news", "Travel"}, 0, "NEWS", true},
        {Category1, OneOf, "", "", {"news", "Travel"}, 0, "travel", true},
        {Category1, OneOf, "", "", {"news", "Travel"}, 0, "Music", false},
        {Category1, OneOf, "", "", {"news", "Travel"}, 0, "", false},
        // A text field holding a date, under a date condition.
        {User1, Less, "01/31/1998", "", none, 0, "12/31/1997", true},
        {User1, Less, "01/31/1998", "", none, 0, "02/01/1998", false},
        // Under order 1 "01/31/1998" is no date: the texts compare.
        {User1, Less, "01/31/1998", "", none, 1, "02/01/1998", false},
        {User1, Less, "01/31/1998", "", none, 1, "01/01/2099", true},
    };
    // Each case resets the date order and clears the list, then adds a single condition. The
    // condition uses the column's own type from the layout, so the Date column gets a date
    // condition and the others get text conditions.
    for (const Case& c : cases) {
        filter.setDateOrder(c.order);
        filter.clear();
        const int index = filter.addField(c.column);
        filter.setCondition(index, QString::fromUtf8(c.v1), QString::fromUtf8(c.v2), filter.fieldTypeOf(c.column),
                            c.op, c.list);
        // The failure message prints the whole case, because the loop runs through every row even
        // after one fails.
        EXPECT_EQ(judge(c.column, c.stored), c.passes)
            << "column " << c.column << " op " << int(c.op) << " " << c.v1 << " / " << c.v2 << " order " << c.order
            << " stored \"" << c.stored << "\"";
    }
}

TEST_F(Judging, DateConditionDependsOnTheOrder)
{
    // The condition is set once under order 0, where "01/31/98" is a date.
    filter.setDateOrder(0);
    const int index = filter.addField(Date);
    filter.setCondition(index, "01/31/98", "", DateField, GreaterOrEqual, {});
    EXPECT_TRUE(filter.at(index).isDate());
    // Changing the order afterwards changes how the stored value is read. Under order 1 there is
    // no month 31, so the value is neither a date nor a number.
    filter.setDateOrder(1);
    EXPECT_FALSE(filter.at(index).isDate());
    EXPECT_FALSE(filter.at(index).numeric());
}

TEST_F(Judging, ValuesAreKeptUpperCasedAndListsAsTyped)
{
    const int index = filter.addField(Title);
    // setCondition upper-cases value1 and value2, and "straße" becomes "STRASSE", while the values
    // list is kept exactly as given.
    filter.setCondition(index, "straße", "b", TextField, Between, {"news", "Mixed"});
    EXPECT_EQ(filter.at(index).value1, "STRASSE");
    EXPECT_EQ(filter.at(index).value2, "B");
    EXPECT_EQ(filter.at(index).values, (QStringList {"news", "Mixed"}));
}

TEST_F(Judging, NotUtf8StoredTextReadsAsWindows1252)
{
    const int index = filter.addField(Title);
    filter.setCondition(index, "bücher", "", TextField, Equal, {});
    // The stored bytes are not valid UTF-8, so they are read as Windows-1252 before the
    // upper-cased comparison. "bucher" differs in one letter and fails.
    EXPECT_TRUE(judge(Title, "b\xFC" "cher"));
    EXPECT_FALSE(judge(Title, "bucher"));
}

TEST_F(Judging, EveryConditionMustHoldAndEmptyOnesAreSkipped)
{
    // addField alone leaves the condition empty. Judging skips it, and hasValues below is still
    // true because of the other conditions.
    filter.addField(Category1); // empty: skipped
    const int first = filter.addField(User1);
    filter.setCondition(first, "10", "", TextField, Greater, {});
    // A second condition on the same field: both must hold.
    filter.replace([&] {
        std::vector<TFilter> conditions = filter.conditions();
        TFilter second(User1, TextField);
        second.set("20", "", TextField, Less, {}, filter.dateReading());
        conditions.push_back(second);
        return conditions;
    }());
    EXPECT_TRUE(filter.hasValues());
    // The values are texts holding numbers, so they compare as numbers: 15 meets both > 10 and <
    // 20, 25 fails < 20, and 5 fails > 10.
    EXPECT_TRUE(judge(User1, "15"));
    EXPECT_FALSE(judge(User1, "25"));
    EXPECT_FALSE(judge(User1, "5"));
}

TEST_F(Judging, ConditionsOfKindsNeverTestedPass)
{
    // A field type that no case sets. Its Equal condition on "X" still lets "anything" pass, so an
    // unhandled kind never fails a record.
    TFilter odd(User1, 2);
    odd.empty = false;
    odd.value1 = "X";
    odd.op = Equal;
    filter.replace({odd});
    EXPECT_TRUE(judge(User1, "anything"));
}

TEST_F(Judging, MarksFollowTheSwitchAndTheConditions)
{
    // The record stays appended through every check below, and the final cancel discards it.
    fill(Title, "alpha");
    // No conditions: "2" whatever the switch.
    EXPECT_EQ(filter.markFor(table), PassingMark);
    // With no conditions the switch makes no difference.
    filter.setEvaluationOn(false);
    EXPECT_EQ(filter.markFor(table), PassingMark);
    const int index = filter.addField(Title);
    filter.setCondition(index, "beta", "", TextField, Equal, {});
    // With conditions and the switch off the mark stays.
    EXPECT_EQ(filter.markFor(table), std::nullopt);
    // With the switch on, "alpha" is judged against "BETA" and fails.
    filter.setEvaluationOn(true);
    EXPECT_EQ(filter.markFor(table), FailingMark);
    // "Beta" is upper-cased before comparing, so it matches the stored "BETA" and the mark turns
    // to passing.
    table.setString(Title, "Beta");
    EXPECT_EQ(filter.markFor(table), PassingMark);
    table.cancel();
}

// Posted records carry the filter's mark through the tables' handler.
class PostedMarks : public ::testing::Test {
protected:
    // Builds a program directory with a DATA folder and the template tables, then opens the
    // database and its record table. markPostedRecords hooks filter into posting, and the filter
    // takes the list table's layout.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString programDir = root.path() + "/program";
        ASSERT_TRUE(QDir().mkpath(programDir + "/DATA"));
        ASSERT_TRUE(store::installTemplateTables(programDir));
        database = std::make_unique<store::Database>(store::DatabaseLocation {programDir, programDir + "/DATA"});
        ASSERT_TRUE(database->open());
        ASSERT_TRUE(database->openRecordTable());
        markPostedRecords(*database, filter);
        filter.setLayout(database->listTable().fields());
    }

    // Appends, posts, and returns the mark column as the post handler left it. An empty string
    // means the handler wrote no mark.
    std::string post(dbase::Table& table, const std::string& title)
    {
        table.append();
        table.setString(Title, title);
        table.post();
        return table.asString(store::FilterMarkColumn);
    }

    QTemporaryDir root;
    platform::FakeServices fake;
    TFilterList filter;
    std::unique_ptr<store::Database> database;
};

TEST_F(PostedMarks, EveryPostIsJudgedUnlessTheSwitchIsOff)
{
    dbase::Table& list = database->listTable();
    dbase::Table& record = database->recordTable();
    // Both tables carry the handler: "A" matches "a" after upper-casing on the list table, and "b"
    // fails on the record table.
    EXPECT_EQ(post(list, "zeta"), "2"); // an empty filter passes every record
    const int index = filter.addField(Title);
    filter.setCondition(index, "a", "", TextField, Equal, {});
    EXPECT_EQ(post(list, "A"), "2");
    EXPECT_EQ(post(record, "b"), "0");
    // A record edited so that it no longer meets the filter gets "0".
    list.last();
    // The cursor is on the record just posted as "A". Editing its title to "c" makes the post
    // handler judge it again.
    list.edit();
    list.setString(Title, "c");
    list.post();
    EXPECT_EQ(list.asString(store::FilterMarkColumn), "0");

    // After Replace or a non-stop search marks stay as they are.
    filter.setEvaluationOn(false);
    // With the switch off, a record that now matches keeps its old "0".
    list.edit();
    list.setString(Title, "a");
    list.post();
    EXPECT_EQ(list.asString(store::FilterMarkColumn), "0");
    EXPECT_EQ(post(list, "a"), ""); // a new record is not judged either
}

TEST_F(PostedMarks, DetachedMarkingComesBackInEveryCase)
{
    dbase::Table& list = database->listTable();
    const int index = filter.addField(Title);
    filter.setCondition(index, "a", "", TextField, Equal, {});
    try {
        // For as long as detached lives, beforePost is cleared, so a post keeps the mark that was
        // set by hand.
        const DetachedMarking detached(list);
        EXPECT_FALSE(list.beforePost());
        list.append();
        list.setString(Title, "b");
        list.setString(store::FilterMarkColumn, "3");
        list.post();
        EXPECT_EQ(list.asString(store::FilterMarkColumn), "3");
        // The throw leaves the scope early. The handler must come back through the destructor all
        // the same.
        throw std::runtime_error("the search failed");
    } catch (const std::runtime_error&) {
    }
    // Marking is back: "b" fails the "a" condition and gets "0".
    ASSERT_TRUE(list.beforePost());
    EXPECT_EQ(post(list, "b"), "0");
}

TEST_F(PostedMarks, FilterDatFollowsTheDatabasesAndRunsFromTheHomeDirectory)
{
    const QString homeDir = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(homeDir));
    filter.setCondition(filter.addField(Title), "kept", {}, TextField, Equal, {});
    // Another database is loaded: stored, emptied, read again on opening.
    ASSERT_TRUE(storeAndClearFilter(filter, homeDir, nullptr));
    EXPECT_FALSE(filter.hasConditions());
    const QString programDir = root.path() + "/program";
    // A second Database on the directories the fixture already created, so it opens an existing
    // database rather than creating one.
    store::Database again({programDir, programDir + "/DATA"});
    ASSERT_TRUE(again.open());
    // The stored condition is read back, and its value comes back upper-cased as "KEPT".
    loadFilterFor(again, filter, homeDir);
    ASSERT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.at(0).value1, "KEPT");

    // A database that had to be created (as the fixture's was) starts
    // without a filter.
    ASSERT_TRUE(database->createdNewDatabase());
    loadFilterFor(*database, filter, homeDir);
    EXPECT_FALSE(filter.hasConditions());

    // A file that cannot be written: the user is told, the filter stays.
    filter.setCondition(filter.addField(Title), "stays", {}, TextField, Equal, {});
    const QString blocked = root.path() + "/blocked";
    // A directory named filter.dat, with something inside it, stands where the file must go, so
    // saveFilter cannot write it.
    ASSERT_TRUE(QDir().mkpath(blocked + "/filter.dat/inside"));
    EXPECT_FALSE(saveFilter(filter, blocked, nullptr));
    // The fake services collect the message that saveFilter shows instead of displaying it.
    EXPECT_EQ(fake.messages.texts().join("|"), "Error Saving Filter to a file.");
    EXPECT_EQ(filter.count(), 1);
}

} // namespace
