// Usage: nk_bench_search [records] [seed]   (default 100000, 17)
// Fills a database with generated records, then times
//   - the non-stop search for "ive" across every field, memos included:
//     the search alone (every record read and tested), next to sqlite3's
//     SELECT COUNT(*) ... WHERE TITLE LIKE '%ive%' OR ...;
//   - the same without the memos ("Don't Search Multiline Fields");
//   - the same search with its marks written (Find's non-stop mode), next
//     to UPDATE ... SET FMARK = CASE WHEN ... END in one transaction;
//   - Replace of one field in every record, next to the matching UPDATE.

#include "bench_support.h"

#include "search/field_search.h"
#include "search/find_all.h"
#include "search/replace_run.h"

#include <dbase/table.h>
#include <filter/filter_model.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/record_layout.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

namespace {

constexpr const char* Needle = "ive";
constexpr int ReplacedColumn = 12; // User Field 1
constexpr const char* ReplacedText = "replaced by the bench";

struct TheirFigures {
    double select = 0, selectText = 0, mark = 0, replace = 0;
    long long matching = 0;
};

#ifdef NK_WITH_SQLITE
// The search and the replacement as statements over the text and memo
// columns (the search text is no number and no date).
TheirFigures benchSqlite(const std::string& path, dbase::Table& source)
{
    bench::SqliteCopy db(path, source);
    const dbase::Schema& schema = source.fields();
    std::string where;
    std::string whereText; // without the memos
    for (std::size_t i = store::FirstDataField; i < schema.size(); ++i) {
        const std::string like = schema[i].name + " LIKE '%" + Needle + "%'";
        if (schema[i].type == dbase::FieldType::Character || schema[i].type == dbase::FieldType::Memo)
            where += (where.empty() ? "" : " OR ") + like;
        if (schema[i].type == dbase::FieldType::Character)
            whereText += (whereText.empty() ? "" : " OR ") + like;
    }
    TheirFigures f;
    f.select = bench::secondsOf([&] { f.matching = db.count("SELECT COUNT(*) FROM t WHERE " + where); });
    f.selectText = bench::secondsOf([&] { db.count("SELECT COUNT(*) FROM t WHERE " + whereText); });
    f.mark = db.timedTransaction("UPDATE t SET FMARK = CASE WHEN " + where + " THEN '2' ELSE '0' END");
    f.replace = db.timedTransaction("UPDATE t SET " + schema[ReplacedColumn].name + " = '" + ReplacedText + "'");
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

    // sqlite3 gets the rows as they were generated, before anything here
    // changes them.
    TheirFigures theirs;
    bool haveSqlite = false;
#ifdef NK_WITH_SQLITE
    {
        dbase::Table source;
        source.open(generated.dataPath());
        theirs = benchSqlite(generated.scratchPath("bench.sqlite"), source);
    }
    haveSqlite = true;
#endif

    store::Database database({generated.programDir(), generated.databaseDir()});
    database.open();
    dbase::Table& list = database.listTable();
    filter::TFilterList filter;
    search::FieldSearch search(list.fields());
    search.setText(QString::fromLatin1(Needle));

    // The search alone: every record read in natural order and tested.
    std::uint64_t matching = 0;
    list.setIndex({});
    const double searchAlone = bench::secondsOf([&] {
        list.scan([&](dbase::Table& record) {
            matching += search.recordMatches(record) ? 1 : 0;
            return true;
        });
    });
    // "Don't Search Multiline Fields": the memo file is not read.
    search.setSkipMemos(true);
    const double textAlone = bench::secondsOf([&] {
        list.scan([&](dbase::Table& record) {
            search.recordMatches(record);
            return true;
        });
    });
    search.setSkipMemos(false);
    search::FindAllResult found;
    const double withMarks =
        bench::secondsOf([&] { found = search::findAll(list, filter, search, search::AllFields); });

    search::ReplaceRequest request;
    request.column = ReplacedColumn;
    request.text = QString::fromLatin1(ReplacedText);
    request.fromFirstRecord = true;
    search::ReplaceResult replaced;
    list.setIndex({});
    list.first();
    const double replace = bench::secondsOf([&] { replaced = search::runReplace(list, filter, request); });

    std::printf("Find and Replace on %ld generated records (seed %lu), searching \"%s\"\n", records, seed, Needle);
    if (haveSqlite)
        std::printf("  %-46s %11s %11s %7s\n", "", "ours", "sqlite3", "ratio");
    bench::printFigure("find all, every field and memo: search alone", searchAlone, theirs.select, haveSqlite, 46);
    bench::printFigure("the same without the memos", textAlone, theirs.selectText, haveSqlite, 46);
    bench::printFigure("find all with its marks written", withMarks, theirs.mark, haveSqlite, 46);
    bench::printFigure("replace one field in every record", replace, theirs.replace, haveSqlite, 46);
    std::printf("  matching records: ours %llu (marked %llu), sqlite3 %lld (LIKE folds ASCII only, as we do)\n",
                static_cast<unsigned long long>(matching), static_cast<unsigned long long>(found.found),
                theirs.matching);
    std::printf("  replaced %llu, failed %llu\n", static_cast<unsigned long long>(replaced.replaced),
                static_cast<unsigned long long>(replaced.failed));
    if (!found.error.isEmpty() || !replaced.error.isEmpty())
        std::printf("  FAILED: %s\n", qPrintable(found.error + replaced.error));
    return 0;
}
