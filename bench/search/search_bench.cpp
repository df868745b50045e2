// Usage: nk_bench_search [records] [seed]   (default 100000, 17)
// Fills a database with generated records, then times
//   - the non-stop search for "ive" across every field, memos included:
//     the search alone (every record read and tested), next to sqlite3's
//     SELECT COUNT(*) ... WHERE TITLE LIKE '%ive%' OR ...;
//   - the same search with its marks written (Find's non-stop mode), next
//     to UPDATE ... SET FMARK = CASE WHEN ... END in one transaction;
//   - Replace of one field in every record, next to the matching UPDATE.

#include "record_generator.h"

#include "search/field_search.h"
#include "search/find_all.h"
#include "search/replace_run.h"

#include <dbase/table.h>
#include <filter/filter_model.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/record_layout.h>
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

constexpr const char* Needle = "ive";
constexpr int ReplacedColumn = 12; // User Field 1
constexpr const char* ReplacedText = "replaced by the bench";

double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef NK_WITH_SQLITE
bool isPicture(const dbase::FieldDef& field) { return field.type == dbase::FieldType::Binary; }

struct SqliteFigures {
    double select = 0, mark = 0, replace = 0;
    long long matching = 0;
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

// The same rows in a sqlite3 table (every column as text, pictures as
// blobs: LIKE finds nothing in a blob), then the search and the replacement as statements
// over the text and memo columns (the search text is no number or date).
SqliteFigures benchSqlite(const std::string& path, dbase::Table& source)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const dbase::Schema& schema = source.fields();
    std::string columns;
    std::string marks;
    std::string where;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        columns += (i ? ", " : "") + schema[i].name + (isPicture(schema[i]) ? " BLOB" : " TEXT");
        marks += i ? ", ?" : "?";
        const bool searched = i >= std::size_t(store::FirstDataField)
            && (schema[i].type == dbase::FieldType::Character || schema[i].type == dbase::FieldType::Memo);
        if (searched)
            where += (where.empty() ? "" : " OR ") + schema[i].name + " LIKE '%" + Needle + "%'";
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
            if (isPicture(record.field(i)))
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
    SqliteFigures f;
    f.select = secondsOf([&] { f.matching = count(db, "SELECT COUNT(*) FROM t WHERE " + where); });
    f.mark = secondsOf([&] {
        exec(db, "BEGIN");
        exec(db, "UPDATE t SET FMARK = CASE WHEN " + where + " THEN '2' ELSE '0' END");
        exec(db, "COMMIT");
    });
    f.replace = secondsOf([&] {
        exec(db, "BEGIN");
        exec(db, "UPDATE t SET " + schema[ReplacedColumn].name + " = '" + ReplacedText + "'");
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return f;
}
#endif

void line(const char* what, double ours, double theirs, bool haveTheirs)
{
    if (haveTheirs)
        std::printf("  %-46s %9.3f s %9.3f s %7.2f\n", what, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    else
        std::printf("  %-46s %9.3f s\n", what, ours);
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

    // sqlite3 gets the rows as they were generated, before anything changes
    // them here.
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
        double select = 0, mark = 0, replace = 0;
        long long matching = 0;
    } theirs;
#endif
    store::Database database({programDir, databaseDir});
    database.open();
    dbase::Table& list = database.listTable();
    filter::TFilterList filter;
    search::FieldSearch search(list.fields());
    search.setText(QString::fromLatin1(Needle));

    // The search alone: every record read in natural order and tested.
    std::uint64_t matching = 0;
    list.setIndex({});
    const double searchAlone = secondsOf([&] {
        list.scan([&](dbase::Table& record) {
            matching += search.recordMatches(record) ? 1 : 0;
            return true;
        });
    });
    search::FindAllResult found;
    const double withMarks = secondsOf([&] { found = search::findAll(list, filter, search, search::AllFields); });

    search::ReplaceRequest request;
    request.column = ReplacedColumn;
    request.text = QString::fromLatin1(ReplacedText);
    request.fromFirstRecord = true;
    search::ReplaceResult replaced;
    list.setIndex({});
    list.first();
    const double replace = secondsOf([&] { replaced = search::runReplace(list, filter, request); });

    std::printf("Find and Replace on %ld generated records (seed %lu), searching \"%s\"\n", records, seed, Needle);
    if (haveSqlite)
        std::printf("  %-46s %11s %11s %7s\n", "", "ours", "sqlite3", "ratio");
    line("find all, every field and memo: search alone", searchAlone, theirs.select, haveSqlite);
    line("find all with its marks written", withMarks, theirs.mark, haveSqlite);
    line("replace one field in every record", replace, theirs.replace, haveSqlite);
    std::printf("  matching records: ours %llu (marked %llu), sqlite3 %lld (LIKE folds ASCII only, as we do)\n",
                static_cast<unsigned long long>(matching), static_cast<unsigned long long>(found.found),
                haveSqlite ? theirs.matching : 0LL);
    std::printf("  replaced %llu, failed %llu\n", static_cast<unsigned long long>(replaced.replaced),
                static_cast<unsigned long long>(replaced.failed));
    if (!found.error.isEmpty() || !replaced.error.isEmpty())
        std::printf("  FAILED: %s\n", qPrintable(found.error + replaced.error));
    return 0;
}
