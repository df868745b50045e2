// Usage: nk_bench_filter [records] [seed]   (default 100000, 17)
// Fills a database with generated records, then times marking every record
// with the filter
//   Category 1 One Of "news", "travel"; Date >= 01/01/2010;
//   Title Between "b" and "m"
// and switching the list to the normal filter (its tag built), next to
// sqlite3 marking the same rows with one UPDATE ... SET FMARK = CASE WHEN
// ... in one transaction and indexing the marks. Then the same filter once
// more (no mark changes).

#include "bench_support.h"

#include "filter/filter_store.h"
#include "filter/mark_pass.h"

#include <dbase/table.h>
#include <platform/fakes.h>
#include <store/database.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

namespace {

using bench::secondsOf;

struct SqliteFigures {
    double mark = 0, index = 0, again = 0;
    long long passing = 0;
};

#ifdef NK_WITH_SQLITE
// The same rows in sqlite3, then the filter as one statement.
SqliteFigures benchSqlite(const std::string& path, dbase::Table& source)
{
    bench::SqliteCopy db(path, source);
    const std::string update =
        "UPDATE t SET FMARK = CASE WHEN upper(CATEG1) IN ('NEWS', 'TRAVEL') AND RDATE >= '20100101' "
        "AND upper(TITLE) > 'B' AND upper(TITLE) < 'M' THEN '2' ELSE '0' END";
    SqliteFigures f;
    f.mark = db.timedTransaction(update);
    f.index = secondsOf([&] {
        db.exec("CREATE INDEX i_filtered ON t (FMARK, CAST(RECNO AS INTEGER))");
        f.passing = db.count("SELECT COUNT(*) FROM t WHERE FMARK = '2'");
    });
    f.again = db.timedTransaction(update);
    return f;
}
#endif
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    platform::FakeServices fakes;
    const long records = argc > 1 ? std::stol(argv[1]) : 100000;
    const unsigned long seed = argc > 2 ? std::stoul(argv[2]) : 17;

    const bench::GeneratedDatabase generated(records, seed);

    store::Database database({generated.programDir(), generated.databaseDir()});
    database.open();
    filter::TFilterList filter;
    filter::markPostedRecords(database, filter);
    filter.setLayout(database.listTable().fields());
    filter.setCondition(filter.addField(4), {}, {}, filter::TextField, filter::OneOf, {"news", "travel"});
    filter.setCondition(filter.addField(9), "01/01/2010", {}, filter::DateField, filter::GreaterOrEqual, {});
    filter.setCondition(filter.addField(2), "b", "m", filter::TextField, filter::Between, {});

    filter::MarkResult first;
    filter::MarkResult again;
    const double mark = secondsOf([&] { first = filter::markAllRecords(database.listTable(), filter); });
    bool switched = false;
    const double normal =
        secondsOf([&] { switched = database.sortIndex().setFilterState(store::FilterState::Normal); });
    const std::uint64_t passing = database.listTable().recordCount();

    const double markAgain = secondsOf([&] { again = filter::markAllRecords(database.listTable(), filter); });

    bool haveSqlite = false;
    SqliteFigures theirs;
#ifdef NK_WITH_SQLITE
    {
        dbase::Table source;
        source.open(generated.dataPath());
        theirs = benchSqlite(generated.scratchPath("bench.sqlite"), source);
    }
    haveSqlite = true;
#endif
    std::printf("Filter on %ld generated records (seed %lu): %llu pass, %llu marks written\n", records, seed,
                static_cast<unsigned long long>(passing), static_cast<unsigned long long>(first.written));
    if (haveSqlite)
        std::printf("  %-44s %11s %11s %7s\n", "", "ours", "sqlite3", "ratio");
    bench::printFigure("mark every record (3 conditions)", mark, theirs.mark, haveSqlite, 44);
    bench::printFigure("switch to the normal filter (tag built)", normal, theirs.index, haveSqlite, 44);
    bench::printFigure("mark and switch, together", mark + normal, theirs.mark + theirs.index, haveSqlite, 44);
    bench::printFigure("the same filter again (no mark changes)", markAgain, theirs.again, haveSqlite, 44);
    if (haveSqlite)
        std::printf("  passing records: ours %llu, sqlite3 %lld (sqlite3's upper() leaves non-ASCII letters)\n",
                    static_cast<unsigned long long>(passing), theirs.passing);
    if (!switched)
        std::printf("  the normal filter could not be shown: %s\n",
                    qPrintable(fakes.messages.texts().join(QLatin1Char('|'))));
    if (!first.completed() || !again.completed())
        std::printf("  the pass FAILED: %s\n", qPrintable(first.error + again.error));
    return 0;
}
