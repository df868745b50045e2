#pragma once
// What the program's benchmarks share: timing, a program directory with a
// database of generated records, and the same rows in a sqlite3 table for
// figures side by side (when sqlite3 is there: NK_WITH_SQLITE).

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace dbase {
class Table;
}

struct sqlite3;

namespace bench {

double secondsOf(const std::function<void()>& work);
// One line of figures: what was timed, our seconds, and with sqlite3's
// theirs and the ratio ours / theirs; the caption padded to width.
void printFigure(const char* what, double ours, double theirs, bool haveTheirs, int width);

// A program directory in a temporary directory, with the database DATA
// holding the generated records.
class GeneratedDatabase {
public:
    GeneratedDatabase(long records, unsigned long seed);

    QString programDir() const { return root_.path() + QStringLiteral("/program"); }
    QString databaseDir() const { return programDir() + QStringLiteral("/DATA"); }
    const std::string& dataPath() const { return dataPath_; }
    // A file beside the program directory, removed with it.
    std::string scratchPath(const char* name) const { return (root_.path() + QLatin1Char('/') + name).toStdString(); }

private:
    QTemporaryDir root_;
    std::string dataPath_;
};

#ifdef NK_WITH_SQLITE
// The rows of a table in the sqlite3 table "t" of a new database file:
// every column as text under its own name, pictures as blobs (LIKE finds
// nothing in a blob, and a memo is text).
class SqliteCopy {
public:
    SqliteCopy(const std::string& path, dbase::Table& source);
    ~SqliteCopy();
    SqliteCopy(const SqliteCopy&) = delete;
    SqliteCopy& operator=(const SqliteCopy&) = delete;

    void exec(const std::string& sql);
    // The first column of the first row.
    long long count(const std::string& sql);
    // Seconds the statement takes in a transaction of its own.
    double timedTransaction(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};
#endif

} // namespace bench
