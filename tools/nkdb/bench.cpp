/*
 * Times one set of table operations on the dBase engine and, when built with NK_WITH_SQLITE, the
 * same operations on sqlite3, then prints both side by side with their ratio. runBenchmark
 * generates every row once through a scratch table and keeps the rows in memory, so both engines
 * store identical data. benchOurs and benchSqlite each fill a Figures with wall-clock seconds from
 * secondsOf plus two result counts, which are printed so the engines' answers can be compared. The
 * engine runs first, and the resident set size is sampled before sqlite3 starts.
 */
#include "bench.h"

#include "record_generator.h"

#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef NK_WITH_SQLITE
#include <sqlite3.h>
#endif

namespace nkdb {

namespace {

using Clock = std::chrono::steady_clock;

// Measures wall-clock seconds on the monotonic steady clock, so a change to the system clock
// during a run cannot skew a figure.
double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the process's resident set in kilobytes from the Linux /proc status file. The VmRSS line
// has the form "VmRSS:   123456 kB", and atol, started after the six-character label, skips the
// spaces and stops at " kB". Returns 0 when the file or the line is absent.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The text fields the substring scan looks at.
const char* const kScanFields[] = {"TITLE", "ADDRESS", "KEYWORDS", "CATEG1", "USER1"};
// Must stay lowercase, because containsIgnoringCase folds only the text and not the needle.
const char* const kNeedle = "ive";

// Naive ASCII case-insensitive search that tries every start offset and compares byte by byte.
// Only A-Z in the text are folded to lowercase, and the needle is compared as given, so it must
// already be lowercase; all other bytes must match exactly.
bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (needle.size() > text.size())
        return false;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// One generated record, holding the bytes of each field in schema order, shared by both engines.
struct Row {
    std::vector<std::string> values; // by field position; memos and pictures as bytes
};

// One engine's results: the seconds for each timed step, plus letterTotal (the sum of the 26 range
// counts) and scanHits (the number of records matching the scan). Both counts are printed so the
// two engines' answers can be checked against each other.
struct Figures {
    double append = 0, regenerate = 0, buildTag = 0, buildTitleTag = 0, position10 = 0, positionEnd = 0, countLetters = 0, scan = 0;
    std::uint64_t letterTotal = 0, scanHits = 0;
};

Figures benchOurs(const std::string& path, const std::vector<Row>& rows)
{
    Figures f;
    {
        dbase::Table table;
        table.open(path, dbase::OpenMode::Exclusive);
        table.addIndex("TITLE", "UPPER(TITLE)");
        table.addIndex("ENTRY", "STR(RECNO, 20, 4)");
        table.addIndex("RDATE", "DTOS(RDATE)");
        f.append = secondsOf([&] {
            dbase::Table::Batch batch(table);
            for (const Row& row : rows) {
                table.append();
                // Field i of the table matches row.values[i], because both follow
                // recordTableSchema. Memo-like fields take their raw bytes through setBlob.
                for (int i = 0; i < table.fieldCount(); ++i) {
                    if (table.field(i).isMemoLike())
                        table.setBlob(i, row.values[std::size_t(i)]);
                    else
                        table.setString(i, row.values[std::size_t(i)]);
                }
                table.post();
            }
            batch.commit();
        });
        f.regenerate = secondsOf([&] { table.regenerateIndexes(); });
        // Times building a fourth and a fifth tag on a table that is already filled. UTITLE
        // repeats TITLE's expression so the build can be compared with the same index build in
        // sqlite3.
        f.buildTag = secondsOf([&] { table.addIndex("ADDRESS", "UPPER(SUBSTR(ADDRESS, 1, 99))"); });
        f.buildTitleTag = secondsOf([&] { table.addIndex("UTITLE", "UPPER(TITLE)"); });
    }
    dbase::Table table;
    // The read phase opens the file in the default mode and walks it in TITLE tag order.
    table.open(path);
    table.setIndex("TITLE");
    const std::int64_t n = std::int64_t(rows.size());
    // A page of 30 rows from position p: go there, read the rows.
    const auto page = [&](std::int64_t position) {
        // Every page is positioned relative to the first key, so position10 against positionEnd
        // shows how moveBy's cost grows with distance. Calling asString on field 2 forces each row
        // to be read.
        table.first();
        table.moveBy(position);
        for (int i = 0; i < 30 && !table.eof(); ++i, table.next())
            (void)table.asString(2);
    };
    f.position10 = secondsOf([&] { page(10); });
    // The start is n - 30, clamped at 0. With 20 rows, for example, the page starts at 0 and both
    // figures time the same page.
    f.positionEnd = secondsOf([&] { page(std::max<std::int64_t>(0, n - 30)); });
    f.countLetters = secondsOf([&] {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // Each letter L gets the range [L, L\xFF] on the uppercased title key, so 'M' counts
            // keys from "M" up to "M\xFF". The first range starts at byte 1 and the last ends at
            // "\xFF", so keys that sort before 'A' or after 'Z' still fall into a range.
            const std::string low = letter == 'A' ? std::string("\x01") : std::string(1, letter);
            const std::string high = letter == 'Z' ? std::string("\xFF") : std::string(1, letter) + "\xFF";
            // setRange replaces the previous letter's range, so recordCount gives that letter's
            // count alone.
            table.setRange(low, high);
            f.letterTotal += table.recordCount();
        }
    });
    // Clears the tag order before the full scan.
    table.setIndex("");
    std::vector<int> fields;
    // Looks up the field positions once, outside the timed part.
    for (const char* name : kScanFields)
        fields.push_back(table.fieldIndex(name));
    f.scan = secondsOf([&] {
        // The callback always returns true. The break leaves the field loop at the first hit, so
        // each record counts at most once.
        table.scan([&](dbase::Table& t) {
            for (const int field : fields) {
                if (containsIgnoringCase(t.raw(field), kNeedle)) {
                    ++f.scanHits;
                    break;
                }
            }
            return true;
        });
    });
    return f;
}

#ifdef NK_WITH_SQLITE
// Minimal RAII holder of one sqlite3 connection: the constructor opens it and the destructor
// closes it. Errors from open and exec are printed to stderr rather than thrown, so a failing
// statement does not stop the benchmark.
class Sqlite {
public:
    explicit Sqlite(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            std::fprintf(stderr, "sqlite3: cannot open %s\n", path.c_str());
    }
    ~Sqlite() { sqlite3_close(db_); }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", error ? error : "?");
            sqlite3_free(error);
        }
    }
    // Steps a query to its end and sums column 0 over all rows. A COUNT(*) query yields its single
    // value this way. The paging query only needs its rows stepped through, and its sum is
    // discarded.
    std::int64_t count(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::int64_t value = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            value += sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Mirrors benchOurs step for step, so each pair of figures times comparable work.
Figures benchSqlite(const std::string& path, const std::vector<Row>& rows, const dbase::Schema& schema)
{
    Figures f;
    Sqlite db(path);
    std::string columns;
    std::string marks;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        // Memo-like fields become BLOB columns and all others TEXT. The marks grow in step with
        // the columns, so three fields give "?, ?, ?".
        columns += (i ? ", " : "") + schema[i].name + (schema[i].isMemoLike() ? " BLOB" : " TEXT");
        marks += i ? ", ?" : "?";
    }
    db.exec("CREATE TABLE t (" + columns + ")");
    // Creates the same three tags as benchOurs, before the insert, so the insert time includes
    // index upkeep.
    const auto createIndexes = [&] {
        db.exec("CREATE INDEX i_title ON t (upper(TITLE))");
        db.exec("CREATE INDEX i_entry ON t (CAST(RECNO AS INTEGER))");
        db.exec("CREATE INDEX i_date ON t (RDATE)");
    };
    createIndexes();
    // Uses one transaction and one prepared statement for every row, the counterpart of the
    // engine's single Batch.
    f.append = secondsOf([&] {
        db.exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db.handle(), ("INSERT INTO t VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
        for (const Row& row : rows) {
            for (std::size_t i = 0; i < schema.size(); ++i) {
                const std::string& v = row.values[i];
                if (schema[i].isMemoLike())
                    sqlite3_bind_blob(insert, int(i) + 1, v.data(), int(v.size()), SQLITE_STATIC);
                else
                    sqlite3_bind_text(insert, int(i) + 1, v.data(), int(v.size()), SQLITE_STATIC);
            }
            sqlite3_step(insert);
            // Resetting lets the statement run again with the next row's bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        db.exec("COMMIT");
    });
    // Dropping and recreating the three indexes is the counterpart of regenerateIndexes.
    db.exec("DROP INDEX i_title");
    db.exec("DROP INDEX i_entry");
    db.exec("DROP INDEX i_date");
    f.regenerate = secondsOf(createIndexes);
    f.buildTag = secondsOf([&] { db.exec("CREATE INDEX i_address ON t (upper(substr(ADDRESS, 1, 99)))"); });
    f.buildTitleTag = secondsOf([&] { db.exec("CREATE INDEX i_utitle ON t (upper(TITLE))"); });
    const std::int64_t n = std::int64_t(rows.size());
    // LIMIT/OFFSET over upper(TITLE) plays the part of the engine's moveBy on the TITLE tag.
    const auto page = [&](std::int64_t offset) {
        db.count("SELECT length(TITLE) FROM t ORDER BY upper(TITLE) LIMIT 30 OFFSET " + std::to_string(offset));
    };
    f.position10 = secondsOf([&] { page(10); });
    f.positionEnd = secondsOf([&] { page(std::max<std::int64_t>(0, n - 30)); });
    f.countLetters = secondsOf([&] {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // char(1) and char(255) are the SQL counterparts of the engine's byte bounds. Letters
            // become quoted literals, so 'M' runs from 'M' to 'M' || char(255).
            const std::string low = letter == 'A' ? "char(1)" : "'" + std::string(1, letter) + "'";
            const std::string high = letter == 'Z' ? "char(255)" : "'" + std::string(1, letter) + "' || char(255)";
            f.letterTotal += std::uint64_t(db.count("SELECT COUNT(*) FROM t WHERE upper(TITLE) >= " + low
                                                    + " AND upper(TITLE) <= " + high));
        }
    });
    std::string where;
    for (const char* name : kScanFields)
        where += std::string(where.empty() ? "" : " OR ") + name + " LIKE '%" + kNeedle + "%'";
    f.scan = secondsOf([&] { f.scanHits = std::uint64_t(db.count("SELECT COUNT(*) FROM t WHERE " + where)); });
    return f;
}
#endif

// The ratio is ours divided by theirs, so a value above 1 means the engine was slower; 2.0 s
// against 0.5 s prints 4.00. A sqlite3 time of zero prints 0 rather than dividing by it.
void printLine(const char* what, double ours, double theirs, bool haveTheirs)
{
    if (haveTheirs)
        std::printf("  %-34s %10.4f s %10.4f s %8.2f\n", what, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    else
        std::printf("  %-34s %10.4f s\n", what, ours);
}

} // namespace

int runBenchmark(std::uint64_t records, std::uint64_t seed, const std::string& directory)
{
    namespace fs = std::filesystem;
    std::string dir = directory;
    bool temporary = false;
    // Without a directory, a fresh one is made under the system temp directory from the XXXXXX
    // pattern. It is removed with its contents at the end.
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "nkdb-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        temporary = true;
    }
    const std::string path = dir + "/bench.dbf";
    dbase::Table::create(path, dbase::recordTableSchema());

    // The same rows for both engines.
    std::vector<Row> rows;
    rows.reserve(records);
    {
        // Each record is generated into the scratch table's append buffer, copied out field by
        // field and then cancelled, so nothing is stored. Record numbers run from 1 to records.
        const std::string scratchPath = dir + "/scratch.dbf";
        dbase::Table::create(scratchPath, dbase::recordTableSchema());
        dbase::Table scratch;
        scratch.open(scratchPath);
        RecordGenerator generator(seed);
        for (std::uint64_t i = 0; i < records; ++i) {
            scratch.append();
            generator.fill(scratch, double(i + 1));
            Row row;
            for (int f = 0; f < scratch.fieldCount(); ++f)
                row.values.push_back(scratch.field(f).isMemoLike() ? scratch.blob(f) : scratch.asString(f));
            rows.push_back(std::move(row));
            scratch.cancel();
        }
    }
    std::printf("Benchmark with %llu records (seed %llu)\n", static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(seed));
    const Figures ours = benchOurs(path, rows);
    // Sampled after the engine's part and before sqlite3's, while rows is still held in memory.
    const long rss = residentKilobytes();
    bool haveSqlite = false;
    Figures theirs;
#ifdef NK_WITH_SQLITE
    // A database left by an earlier run in the same directory would be added to.
    fs::remove(dir + "/bench.sqlite");
    theirs = benchSqlite(dir + "/bench.sqlite", rows, dbase::recordTableSchema());
    haveSqlite = true;
#endif
    if (haveSqlite)
        std::printf("  %-34s %12s %12s %8s\n", "", "ours", "sqlite3", "ratio");
    printLine("append all, three tags", ours.append, theirs.append, haveSqlite);
    printLine("regenerate three tags", ours.regenerate, theirs.regenerate, haveSqlite);
    printLine("build a new tag on ADDRESS", ours.buildTag, theirs.buildTag, haveSqlite);
    printLine("build a new tag on UPPER(TITLE)", ours.buildTitleTag, theirs.buildTitleTag, haveSqlite);
    printLine("page at position 10", ours.position10, theirs.position10, haveSqlite);
    printLine("page at position N-30", ours.positionEnd, theirs.positionEnd, haveSqlite);
    printLine("count the 26 letter ranges", ours.countLetters, theirs.countLetters, haveSqlite);
    printLine("substring scan over 5 fields", ours.scan, theirs.scan, haveSqlite);
    // Shows how far-away positioning compares with near positioning. For example, 0.002 s against
    // 0.001 s prints 2.00, and a position10 of zero prints 0.
    std::printf("  position N-30 / position 10: %.2f\n",
                ours.position10 > 0 ? ours.positionEnd / ours.position10 : 0.0);
    std::printf("  letters counted %llu (sqlite3 %llu), scan hits %llu (sqlite3 %llu)\n",
                static_cast<unsigned long long>(ours.letterTotal), static_cast<unsigned long long>(theirs.letterTotal),
                static_cast<unsigned long long>(ours.scanHits), static_cast<unsigned long long>(theirs.scanHits));
    std::printf("  resident set after our part: %ld MB (rows held in memory for both engines)\n", rss / 1024);
    if (temporary)
        fs::remove_all(dir);
    return 0;
}

} // namespace nkdb
