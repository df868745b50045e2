// Usage: nk_bench_delete_selected [records] [seed]   (default 100000, 17)
// Fills a database with generated records, marks them with the filter
// "Record number <= records / 2", shows the normal filter and times Delete
// Selected Records as the maintenance window runs it (letter tabs off, the
// range of "A", then the first record deleted until none is left), next to
// sqlite3 deleting the same rows with one DELETE in one transaction.

#include "bench_support.h"

#include "filter/filter_store.h"
#include "filter/mark_pass.h"

#include <dbase/table.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/maintenance.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    platform::FakeServices fakes;
    const long records = argc > 1 ? std::stol(argv[1]) : 100000;
    const unsigned long seed = argc > 2 ? std::stoul(argv[2]) : 17;
    const long half = records / 2;

    const bench::GeneratedDatabase generated(records, seed);
    double theirs = 0;
    bool haveSqlite = false;
#ifdef NK_WITH_SQLITE
    {
        dbase::Table source;
        source.open(generated.dataPath());
        bench::SqliteCopy db(generated.scratchPath("bench.sqlite"), source);
        db.exec("CREATE INDEX i_recno ON t (CAST(RECNO AS INTEGER))");
        theirs = db.timedTransaction("DELETE FROM t WHERE CAST(RECNO AS INTEGER) <= " + std::to_string(half));
        haveSqlite = true;
    }
#endif

    store::Database database({generated.programDir(), generated.databaseDir()});
    database.open();
    filter::TFilterList filter;
    filter::markPostedRecords(database, filter);
    filter.setLayout(database.listTable().fields());
    filter.setCondition(filter.addField(0), QString::number(half), {}, filter::IntegerField, filter::LessOrEqual, {});
    const filter::MarkResult marked = filter::markAllRecords(database.listTable(), filter);
    store::TIndex& index = database.sortIndex();
    if (!marked.completed() || !index.setFilterState(store::FilterState::Normal)) {
        std::printf("the filter could not be set: %s %s\n", qPrintable(marked.error),
                    qPrintable(fakes.messages.texts().join(QLatin1Char('|'))));
        return 1;
    }
    const std::uint64_t shown = database.listTable().recordCount();

    store::DeletedRecords deleted;
    const double ours = bench::secondsOf([&] {
        index.setLetterTabsInUse(false);
        index.setLetterRange('A');
        deleted = store::deleteRecordsInRange(database.listTable());
    });
    index.setFilterState(store::FilterState::Off);
    const std::uint64_t left = database.listTable().recordCount();

    std::printf("Delete Selected Records on %ld generated records (seed %lu): %llu shown by the filter, "
                "%llu deleted, %llu left\n",
                records, seed, static_cast<unsigned long long>(shown), static_cast<unsigned long long>(deleted.deleted),
                static_cast<unsigned long long>(left));
    if (haveSqlite)
        std::printf("  %-44s %11s %11s %7s\n", "", "ours", "sqlite3", "ratio");
    bench::printFigure("delete the records the filter shows", ours, theirs, haveSqlite, 44);
    if (!deleted.complete)
        std::printf("  the deletion STOPPED at a record it could not delete\n");
    return 0;
}
