// The non-stop search over whole tables: generated records checked
// against an independent search in Python, Stop, and records held by
// another process.

#include "search_fixture.h"

#include "search/find_all.h"

#include <filter/filter_model.h>

#include <QProcess>

using namespace search;
using namespace search_test;

namespace {

// Runs findAll over tables made by an external program. The filter member is handed to each run,
// and the results are checked through the filter marks.
class FindAllTests : public SearchFixture {
protected:
    // Records made by nkdb fill.
    void generate(int count)
    {
        // The table is closed while the fill program writes its data file, then reopened in
        // natural order.
        close();
        QProcess fill;
        fill.start(QStringLiteral(NK_NKDB), {QStringLiteral("fill"), QString::fromStdString(dataPath()),
                                              QString::number(count), QStringLiteral("--seed"), QStringLiteral("29")});
        // Waits up to two minutes. On a nonzero exit the program's error output is printed, and
        // the fixed seed repeats the same records each run.
        ASSERT_TRUE(fill.waitForFinished(120000));
        ASSERT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().toStdString();
        open();
        list().setIndex({});
    }

    // Sets a field of every n-th record (in natural order, from the first).
    void plant(int every, int offset, int column, const std::string& value)
    {
        // Record numbers are collected in a full scan first, so the edits below do not run inside
        // the scan.
        std::vector<std::uint32_t> recnos;
        list().scan([&](dbase::Table& t) {
            recnos.push_back(t.recNo());
            return true;
        });
        // All the edits go into one Batch, committed after the loop. For example, every 97 from
        // offset 3 touches the records at positions 3, 100, 197 and so on.
        dbase::Table::Batch batch(list());
        for (std::size_t i = std::size_t(offset); i < recnos.size(); i += std::size_t(every)) {
            list().gotoRecNo(recnos[i]);
            list().edit();
            // Memo-like columns take the value as a blob, the rest as a string.
            if (list().field(column).isMemoLike())
                list().setBlob(column, value);
            else
                list().setString(column, value);
            list().post();
        }
        batch.commit();
    }

    // Counts the records for each mark value. The tests expect findAll to write "2" for a found
    // record and "0" for one not found.
    std::map<std::string, std::uint64_t> markCounts()
    {
        std::map<std::string, std::uint64_t> counts;
        list().scan([&](dbase::Table& t) {
            ++counts[t.asString(store::FilterMarkColumn)];
            return true;
        });
        return counts;
    }

    FieldSearch searchFor(const QString& text)
    {
        FieldSearch search(list().fields());
        search.setText(text);
        return search;
    }

    filter::TFilterList filter;
};

TEST_F(FindAllTests, EveryMarkAgreesWithAnIndependentSearch)
{
    generate(10000);
    // Spellings that differ only in ASCII case count as the word, while the umlaut forms do not.
    // Description still holds one plain spelling, and User1 holds none.
    plant(97, 3, Notes, "A long note\r\nabout the quokka of Rottnest.");
    plant(89, 5, Keywords, "QuOkKa island");
    plant(83, 7, Description, "Quökka is no quokka... no: QUÖKKA");
    plant(79, 11, User1, "quökka");
    const FieldSearch search = searchFor(QStringLiteral("quokka"));
    // AllFields searches every column. Every record gets a mark, so the "2" and "0" counts add up
    // to the whole table.
    const FindAllResult result = findAll(list(), filter, search, AllFields);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_FALSE(filter.evaluationOn());
    EXPECT_FALSE(result.stopped);
    const auto counts = markCounts();
    EXPECT_EQ(counts.at("2"), result.found);
    EXPECT_EQ(counts.at("2") + counts.at("0"), 10000u);
    EXPECT_GT(result.found, 200u);
    // The first word of the result text is the found count.
    EXPECT_EQ(findAllResultText(result.found).section(' ', 0, 0), QString::number(counts.at("2")));

    // The table is closed so the Python script reads the file as it was left. The script repeats
    // the search and must report no differences.
    close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NK_TEST_SOURCE_DIR "/tests/src/search/recheck_find.py"),
                  QString::fromStdString(dataPath()), QStringLiteral("quokka")});
    ASSERT_TRUE(python.waitForFinished(120000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    ASSERT_EQ(python.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("10000 records, %1 match, 0 differ").arg(result.found));
}

TEST_F(FindAllTests, OneFieldStopAndARecordHeldElsewhere)
{
    generate(300);
    plant(10, 0, Keywords, "needle");
    plant(7, 0, Title, "needle in the title");
    // One field: only the keywords count.
    FindAllResult result = findAll(list(), filter, searchFor(QStringLiteral("NEEDLE")), Keywords);
    EXPECT_EQ(result.found, 30u);
    EXPECT_EQ(markCounts()["2"], 30u);

    // Stop after a hundred records: the marks written so far stay.
    int asked = 0;
    // keepGoing returns false on its hundredth call, which ends the run early. The run is reported
    // as stopped, with no found count.
    result = findAll(list(), filter, searchFor(QStringLiteral("needle")), AllFields, {}, [&] { return ++asked < 100; });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.found, 0u);

    // A record held by another process keeps its mark and is reported.
    list().gotoRecNo(2);
    list().edit();
    list().setString(store::FilterMarkColumn, "2");
    list().post();
    QProcess holder;
    holder.start(QStringLiteral(NK_NKDB), {QStringLiteral("lock"), QString::fromStdString(dataPath()),
                                            QStringLiteral("2"), QStringLiteral("--hold"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    // The holder prints "holding" once it has the lock, and only then does the search run.
    ASSERT_TRUE(holder.readAll().contains("holding"));
    result = findAll(list(), filter, searchFor(QStringLiteral("zzz-nowhere")), AllFields);
    // The holder is killed right after the run, so the lock is gone before the table is checked.
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.inUse, 1u);
    EXPECT_EQ(result.found, 0u);
    EXPECT_EQ(markCounts(), (std::map<std::string, std::uint64_t> {{"0", 299}, {"2", 1}}));
    EXPECT_EQ(notSearchedText(1), "1 record(s) are in use by someone else and were not searched.");
}

} // namespace
