// Replace over whole tables: the modes, the filter's records, a record
// the change moves on in the order, and the processed marks a killed run
// leaves behind.

#include "search_fixture.h"

#include "search/replace_run.h"

#include <filter/filter_model.h>

#include <QProcess>
#include <csignal>

using namespace search;
using namespace search_test;

namespace {

// Runs runReplace on the fixture's list. The filter member is handed to each run.
class ReplaceTests : public SearchFixture {
protected:
    // Adds count records with titles made of prefix plus 0, 1, 2 and so on.
    void addTitles(int count, const std::string& prefix = "record ")
    {
        for (int i = 0; i < count; ++i)
            add({{Title, prefix + std::to_string(i)}});
    }

    // The request is taken by value, so forcing fromFirstRecord does not reach the caller. Each
    // run starts at the first record in natural order.
    ReplaceResult replace(ReplaceRequest request, const ReplaceHooks& hooks = {})
    {
        list().setIndex({});
        list().first();
        request.fromFirstRecord = true;
        return runReplace(list(), filter, request, hooks);
    }

    // A column of every record in natural order.
    std::vector<std::string> column(int field)
    {
        std::vector<std::string> values;
        list().scan([&](dbase::Table& t) {
            values.push_back(t.asString(field));
            return true;
        });
        return values;
    }

    // Writes a mark directly. The before-post handler is removed for this one post and then
    // restored, since it would otherwise overwrite the mark.
    void setMark(std::uint32_t recno, char mark)
    {
        list().setIndex({});
        list().gotoRecNo(recno);
        list().edit();
        list().setString(store::FilterMarkColumn, std::string(1, mark));
        // The before-post handler would mark it afresh.
        const auto handler = list().beforePost();
        list().setBeforePost({});
        list().post();
        list().setBeforePost(handler);
    }

    // A mark above "4" counts as processed; setMark writes "5" to "8" for them below. Marks are
    // one character, so the string comparison works. The scan stops at the first hit.
    bool anyProcessedMark()
    {
        bool found = false;
        list().scan([&](dbase::Table& t) {
            found = found || t.asString(store::FilterMarkColumn) > "4";
            return !found;
        });
        return found;
    }

    filter::TFilterList filter;
};

TEST_F(ReplaceTests, TheModesAsTheUserSeesThem)
{
    // replaceFirst changes only the first occurrence, whatever its case. "SSE" is not found in
    // "Straße". An empty substring replaces the whole value.
    EXPECT_EQ(replaceFirst("xxABCyyabc", "abc", "X"), QStringLiteral("xxXyyabc"));
    EXPECT_EQ(replaceFirst("Straße", "SSE", "x"), std::nullopt);
    EXPECT_EQ(replaceFirst("anything", "", "whole"), QStringLiteral("whole"));
    // counterText pads with zeros to the width. A minus sign goes before the padding, and a longer
    // number keeps all its digits. numberWidth counts digits: 250 gives 3, 0 gives 1.
    EXPECT_EQ(counterText(7, 3), "007");
    EXPECT_EQ(counterText(-1, 3), "-001");
    EXPECT_EQ(counterText(1234, 3), "1234");
    EXPECT_EQ(numberWidth(250), 3);
    EXPECT_EQ(numberWidth(0), 1);

    // Auto-Increment from 7 over 250 records, in a text field.
    addTitles(250);
    ReplaceRequest request;
    request.column = User1;
    request.mode = ReplaceMode::Increment;
    request.counterStart = 7;
    // With 250 records from 7, the first record gets 007, the third 009, and the last 256.
    ReplaceResult result = replace(request);
    EXPECT_EQ(result.replaced, 250u);
    const std::vector<std::string> counters = column(User1);
    EXPECT_EQ(counters.front(), "007");
    EXPECT_EQ(counters[2], "009");
    EXPECT_EQ(counters.back(), "256");
    EXPECT_FALSE(anyProcessedMark());

    // The substring: first occurrence only, found whatever its case; a
    // record without it is left alone and not counted.
    list().setIndex({});
    list().first();
    list().edit();
    list().setString(Keywords, "xxABCyyabc");
    list().post();
    request = {};
    request.column = Keywords;
    request.mode = ReplaceMode::Substring;
    request.substring = "abc";
    request.text = "X";
    result = replace(request);
    EXPECT_EQ(result.replaced, 1u);
    EXPECT_EQ(column(Keywords).front(), "xxXyyabc");
    // The two lines of the result text are separated by a bare carriage return.
    EXPECT_EQ(replaceResultText(result), "1 records were Replaced.\r0 records failed the Replace.");

    // A result longer than the column is not written cut: it fails.
    request.column = Title;
    request.substring = "record";
    request.text = QString(200, u'x');
    result = replace(request);
    EXPECT_EQ(result.replaced, 0u);
    EXPECT_EQ(result.failed, 250u);
    EXPECT_EQ(column(Title)[5], "record 5");
    EXPECT_EQ(replaceResultText(result), "No records were replaced!");
    EXPECT_FALSE(anyProcessedMark());
}

TEST_F(ReplaceTests, ADecrementBelowZeroKeepsItsWidthAndItsSign)
{
    addTitles(12);
    ReplaceRequest request;
    request.column = Category1;
    request.mode = ReplaceMode::Decrement;
    // Counting down from 1 over 12 records gives 1, 0, -1 down to -10. The first values are
    // written two wide, with the sign ahead of the zeros.
    request.counterStart = 1;
    replace(request);
    const std::vector<std::string> values = column(Category1);
    EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 4),
              (std::vector<std::string> {"01", "00", "-01", "-02"}));
    EXPECT_EQ(values.back(), "-10");
}

TEST_F(ReplaceTests, OnlyTheFilteredRecordsChangeAndAMovedRecordOnlyOnce)
{
    addTitles(6, "b");
    add({{Title, "c"}});
    // Records 1 to 3 pass the filter.
    for (std::uint32_t recno = 1; recno <= 7; ++recno)
        setMark(recno, recno <= 3 ? '2' : '0');
    ReplaceRequest request;
    request.column = Keywords;
    request.text = "in the filter";
    request.filterState = store::FilterState::Normal;
    EXPECT_EQ(replace(request).replaced, 3u);
    EXPECT_EQ(column(Keywords), (std::vector<std::string> {"in the filter", "in the filter", "in the filter", "", "",
                                                            "", ""}));
    request.text = "outside";
    request.filterState = store::FilterState::Reversed;
    EXPECT_EQ(replace(request).replaced, 4u);
    EXPECT_EQ(column(Keywords)[3], "outside");

    // Sorted by title, each changed record moves behind "c": it is met
    // again and left alone.
    database->sortIndex().changeSort({Title, 0, 0, 0});
    ASSERT_FALSE(list().indexName().empty());
    list().first();
    request = {};
    request.column = Title;
    request.mode = ReplaceMode::Substring;
    request.substring = "b";
    request.text = "zb";
    const ReplaceResult result = runReplace(list(), filter, request);
    EXPECT_EQ(result.replaced, 6u);
    std::vector<std::string> titles = column(Title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string> {"c", "zb0", "zb1", "zb2", "zb3", "zb4", "zb5"}));
    EXPECT_FALSE(anyProcessedMark());
}

TEST_F(ReplaceTests, StopLeavesNoProcessedMark)
{
    addTitles(40);
    int asked = 0;
    ReplaceRequest request;
    request.column = Keywords;
    request.text = "stopped";
    // keepGoing returns false on its sixtieth call, before all 40 records are done. Some but not
    // all records change, replaced stays 0 for a stopped run, and no processed mark remains.
    const ReplaceResult result = replace(request, {[&] { return ++asked < 60; }, {}});
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.replaced, 0u);
    EXPECT_FALSE(anyProcessedMark());
    const std::vector<std::string> keywords = column(Keywords);
    EXPECT_GT(std::count(keywords.begin(), keywords.end(), "stopped"), 0);
    EXPECT_LT(std::count(keywords.begin(), keywords.end(), "stopped"), 40);
}

TEST_F(ReplaceTests, MarksAKilledRunLeftAreMendedAndThoseRecordsChangedToo)
{
    addTitles(8);
    for (std::uint32_t recno = 1; recno <= 4; ++recno)
        setMark(recno, char('4' + recno)); // "5" to "8", as a killed run leaves them
    ReplaceRequest request;
    request.column = Keywords;
    request.text = "mended";
    EXPECT_EQ(replace(request).replaced, 8u);
    // A processed mark is mended to itself less five, so 5 to 8 become 0 to 3. All eight records
    // still change.
    EXPECT_EQ(column(store::FilterMarkColumn), (std::vector<std::string> {"0", "1", "2", "3", "2", "2", "2", "2"}));
    EXPECT_EQ(column(Keywords), std::vector<std::string>(8, "mended"));

    // A run killed in the middle: the next run mends it first.
    addTitles(200);
    close();
    // The child runs Replace slowly and prints "running" after five records. SIGKILL ends it at
    // once, which leaves processed marks in the file.
    QProcess child;
    child.start(QStringLiteral(NK_REPLACE_CHILD),
                {QString::fromStdString(dataPath()), QString::number(Keywords), QStringLiteral("killed")});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    ASSERT_TRUE(child.readAll().contains("running"));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    open();
    ASSERT_TRUE(anyProcessedMark());
    request.text = "after the kill";
    // 8 earlier records plus 200 new ones: all 208 change once the marks are mended.
    EXPECT_EQ(replace(request).replaced, 208u);
    EXPECT_FALSE(anyProcessedMark());
    EXPECT_EQ(column(Keywords), std::vector<std::string>(208, "after the kill"));
}

TEST_F(ReplaceTests, ARecordHeldElsewhereFailsAndKeepsItsMarkUntilTheNextRun)
{
    addTitles(6);
    // Record 3 is index 2 in the natural-order column below.
    setMark(3, '7'); // left by a killed run
    close();
    QProcess holder;
    holder.start(QStringLiteral(NK_NKDB), {QStringLiteral("lock"), QString::fromStdString(dataPath()),
                                            QStringLiteral("3"), QStringLiteral("--hold"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_TRUE(holder.readAll().contains("holding"));
    open();
    ReplaceRequest request;
    request.column = Keywords;
    request.text = "while held";
    // The locked record fails and keeps its processed mark "7", counted in marksLeft. The other
    // five are replaced.
    ReplaceResult result = replace(request);
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(result.replaced, 5u);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.marksLeft, 1u);
    EXPECT_EQ(column(store::FilterMarkColumn)[2], "7");
    EXPECT_EQ(column(Keywords)[2], "");
    EXPECT_EQ(replaceResultText(result), "5 records were Replaced.\r1 records failed the Replace.");

    // Released: the next run mends the mark first and changes the record.
    result = replace(request);
    EXPECT_EQ(result.replaced, 6u);
    EXPECT_EQ(result.marksLeft, 0u);
    EXPECT_FALSE(anyProcessedMark());
    EXPECT_EQ(column(store::FilterMarkColumn)[2], "2");
    EXPECT_EQ(column(Keywords)[2], "while held");
}

} // namespace
