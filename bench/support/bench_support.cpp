/*
 * Builds the shared benchmark fixtures: a timer, a one-line figure printer, a temporary program
 * directory filled with generated records, and, when NK_WITH_SQLITE is set, a sqlite3 copy of
 * those rows. GeneratedDatabase creates the database first, then appends the records through a
 * separate table handle. SqliteCopy loads every row inside one transaction. Its exec, count and
 * timedTransaction report sqlite3 errors on stderr and never throw.
 */
#include "bench_support.h"

#include "record_generator.h"

#include <dbase/table.h>
#include <store/database.h>
#include <store/template_files.h>

#include <QDir>
#include <chrono>
#include <cstdio>
#include <vector>

#ifdef NK_WITH_SQLITE
#include <sqlite3.h>
#endif

namespace bench {

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void printFigure(const char* what, double ours, double theirs, bool haveTheirs, int width)
{
    // The ratio is 0 when theirs is not positive, which avoids a division by zero. For example,
    // ours 2.0 and theirs 0.5 print a ratio of 4.00.
    if (haveTheirs)
        std::printf("  %-*s %9.3f s %9.3f s %7.2f\n", width, what, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    else
        std::printf("  %-*s %9.3f s\n", width, what, ours);
}

GeneratedDatabase::GeneratedDatabase(long records, unsigned long seed)
{
    QDir().mkpath(databaseDir());
    store::installTemplateTables(programDir());
    {
        // The scope closes this Database handle before the raw table opens the same data path.
        store::Database created({programDir(), databaseDir()});
        created.open();
        dataPath_ = created.dataPath();
    }
    dbase::Table table;
    table.open(dataPath_);
    nkdb::RecordGenerator generator(seed);
    // Appends are committed in batches of 1000. For example, 2500 records go in as batches of
    // 1000, 1000 and 500, numbered 1 to 2500.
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

#ifdef NK_WITH_SQLITE
SqliteCopy::SqliteCopy(const std::string& path, dbase::Table& source)
{
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
        std::fprintf(stderr, "sqlite3: cannot open %s\n", path.c_str());
    // Binary fields become BLOB columns and every other field becomes TEXT.
    const auto picture = [](const dbase::FieldDef& field) { return field.type == dbase::FieldType::Binary; };
    std::string columns;
    std::string marks;
    for (std::size_t i = 0; i < source.fields().size(); ++i) {
        const dbase::FieldDef& field = source.fields()[i];
        columns += (i ? ", " : "") + field.name + (picture(field) ? " BLOB" : " TEXT");
        marks += i ? ", ?" : "?";
    }
    exec("CREATE TABLE t (" + columns + ")");
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, ("INSERT INTO t VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
    source.scan([&](dbase::Table& record) {
        for (int i = 0; i < record.fieldCount(); ++i) {
            // SQLITE_TRANSIENT makes sqlite3 copy the bytes, because value is destroyed at the end
            // of each iteration.
            const std::string value = record.field(i).isMemoLike() ? record.blob(i) : record.asString(i);
            if (picture(record.field(i)))
                sqlite3_bind_blob(insert, i + 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(insert, i + 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        // The reset lets the same prepared insert serve the next row; the next row's values
        // replace the old bindings.
        sqlite3_reset(insert);
        return true;
    });
    sqlite3_finalize(insert);
    exec("COMMIT");
}

SqliteCopy::~SqliteCopy() { sqlite3_close(db_); }

void SqliteCopy::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
}

long long SqliteCopy::count(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    long long value = 0;
    // If the query returns no row, the result is 0.
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

double SqliteCopy::timedTransaction(const std::string& sql)
{
    // The measured time covers BEGIN and COMMIT as well as the statement itself.
    return secondsOf([&] {
        exec("BEGIN");
        exec(sql);
        exec("COMMIT");
    });
}
#endif

} // namespace bench
