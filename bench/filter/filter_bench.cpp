// Usage: nk_bench_filter [records] [seed]   (default 100000, 17)
// Fills a database with generated records, then times marking every record
// with the filter
//   Category 1 One Of "news", "travel"; Date >= 01/01/2010;
//   Title Between "b" and "m"
// and switching the list to the normal filter (its tag built), next to
// sqlite3 marking the same rows with one UPDATE ... SET FMARK = CASE WHEN
// ... in one transaction and indexing the marks. Then the same filter once
// more (no mark changes).

#include "record_generator.h"

#include "filter/filter_store.h"
#include "filter/mark_pass.h"

#include <dbase/table.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/template_files.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#ifdef NK_WITH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef NK_WITH_SQLITE
struct SqliteFigures {
    double mark = 0, index = 0, again = 0;
    long long passing = 0;
};

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
}

long long count(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    long long value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The same rows in a sqlite3 table (every column as text, memos and
// pictures as blobs), then the filter as one statement.
SqliteFigures benchSqlite(const std::string& path, dbase::Table& source)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const dbase::Schema& schema = source.fields();
    std::string columns;
    std::string marks;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        columns += (i ? ", " : "") + schema[i].name + (schema[i].isMemoLike() ? " BLOB" : " TEXT");
        marks += i ? ", ?" : "?";
    }
    exec(db, "CREATE TABLE t (" + columns + ")");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO t VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
    source.scan([&](dbase::Table& record) {
        std::vector<std::string> values;
        for (int i = 0; i < record.fieldCount(); ++i)
            values.push_back(record.field(i).isMemoLike() ? record.blob(i) : record.asString(i));
        for (int i = 0; i < record.fieldCount(); ++i) {
            const std::string& v = values[std::size_t(i)];
            if (record.field(i).isMemoLike())
                sqlite3_bind_blob(insert, i + 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(insert, i + 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
        return true;
    });
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    const std::string update =
        "UPDATE t SET FMARK = CASE WHEN upper(CATEG1) IN ('NEWS', 'TRAVEL') AND RDATE >= '20100101' "
        "AND upper(TITLE) > 'B' AND upper(TITLE) < 'M' THEN '2' ELSE '0' END";
    SqliteFigures f;
    f.mark = secondsOf([&] {
        exec(db, "BEGIN");
        exec(db, update);
        exec(db, "COMMIT");
    });
    f.index = secondsOf([&] {
        exec(db, "CREATE INDEX i_filtered ON t (FMARK, CAST(RECNO AS INTEGER))");
        f.passing = count(db, "SELECT COUNT(*) FROM t WHERE FMARK = '2'");
    });
    f.again = secondsOf([&] {
        exec(db, "BEGIN");
        exec(db, update);
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return f;
}
#endif

void line(const char* what, double ours, double theirs, bool haveTheirs)
{
    if (haveTheirs)
        std::printf("  %-44s %9.3f s %9.3f s %7.2f\n", what, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    else
        std::printf("  %-44s %9.3f s\n", what, ours);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    platform::FakeServices fakes;
    const long records = argc > 1 ? std::stol(argv[1]) : 100000;
    const unsigned long seed = argc > 2 ? std::stoul(argv[2]) : 17;

    QTemporaryDir root;
    const QString programDir = root.path() + "/program";
    const QString databaseDir = programDir + "/DATA";
    QDir().mkpath(databaseDir);
    store::installTemplateTables(programDir);
    std::string dataPath;
    {
        store::Database created({programDir, databaseDir});
        created.open();
        dataPath = created.dataPath();
    }
    {
        dbase::Table table;
        table.open(dataPath);
        nkdb::RecordGenerator generator(seed);
        for (long done = 0; done < records;) {
            dbase::Table::Batch batch(table);
            for (int i = 0; i < 1000 && done < records; ++i, ++done) {
                table.append();
                generator.fill(table, double(done + 1));
                table.post();
            }
            batch.commit();
        }
    }

    store::Database database({programDir, databaseDir});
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
#ifdef NK_WITH_SQLITE
    SqliteFigures theirs;
    {
        dbase::Table source;
        source.open(dataPath);
        theirs = benchSqlite((root.path() + "/bench.sqlite").toStdString(), source);
    }
    haveSqlite = true;
#else
    struct {
        double mark = 0, index = 0, again = 0;
        long long passing = 0;
    } theirs;
#endif
    std::printf("Filter on %ld generated records (seed %lu): %llu pass, %llu marks written\n", records, seed,
                static_cast<unsigned long long>(passing), static_cast<unsigned long long>(first.written));
    if (haveSqlite)
        std::printf("  %-44s %11s %11s %7s\n", "", "ours", "sqlite3", "ratio");
    line("mark every record (3 conditions)", mark, theirs.mark, haveSqlite);
    line("switch to the normal filter (tag built)", normal, theirs.index, haveSqlite);
    line("mark and switch, together", mark + normal, theirs.mark + theirs.index, haveSqlite);
    line("the same filter again (no mark changes)", markAgain, theirs.again, haveSqlite);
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
