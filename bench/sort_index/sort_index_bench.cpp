// Usage: nk_bench_sort_index [records]   (default 100000)
// Builds a database of that many records with random titles in a temporary
// directory, then times a new sort by title (the tag is created), a sort by
// title and date, moving the list to letter "M" and counting all letters.

#include "store/database.h"
#include "store/sort_index.h"
#include "store/template_files.h"

#include <dbase/table.h>
#include <platform/fakes.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Measures on the steady clock and returns milliseconds as a double, so the per-round figures
// below keep their fractions after dividing by the number of rounds.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each title is 5 to 60 characters long, inclusive, drawn uniformly from the 63 characters listed.
// Because the generator is seeded with a fixed value, every run produces the same titles.
std::string randomTitle(std::mt19937& random)
{
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(5, 60);
    std::string title(std::size_t(length(random)), ' ');
    for (char& c : title)
        c = letters[pick(random)];
    return title;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    platform::FakeServices fakes;
    // std::stoi throws for an argument that is not a number, and the program then stops without
    // printing any figure.
    const int records = argc > 1 ? std::stoi(argv[1]) : 100000;

    QTemporaryDir root;
    const QString programDir = root.path() + "/program";
    const QString databaseDir = root.path() + "/data";
    // The template tables are installed and the data directory is created before Database opens
    // over both directories.
    store::installTemplateTables(programDir);
    QDir().mkpath(databaseDir);
    store::Database database({programDir, databaseDir});
    if (!database.open()) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }

    std::mt19937 random(42);
    // Uniform over the inclusive range. Column 9 receives these values, and the second sort orders
    // by that column.
    std::uniform_int_distribution<int> day(30000, 46000);
    auto start = Clock::now();
    {
        // A handle of its own: numbered here, not by the catalog counter.
        dbase::Table bulk;
        bulk.open(database.dataPath());
        // The batch groups all the appends and posts until the commit below. The append time
        // printed afterwards therefore includes that commit.
        dbase::Table::Batch batch(bulk);
        for (int i = 0; i < records; ++i) {
            bulk.append();
            // Records are numbered 1 to records, in the order they were appended.
            bulk.setNumber(store::RecordNumberColumn, i + 1);
            bulk.setString(store::FirstDataField, randomTitle(random));
            bulk.setDate(9, day(random));
            bulk.post();
        }
        batch.commit();
    }
    std::printf("%d records appended: %.0f ms\n", records, millisecondsSince(start));

    store::TIndex& index = database.sortIndex();
    // Each call times one changeSort, then prints whether it was applied and the tag name the list
    // table reports afterwards.
    const auto timeSort = [&](const char* what, const store::SortOrder& sort) {
        const auto begin = Clock::now();
        const auto result = index.changeSort(sort);
        std::printf("%s: %.0f ms (%s, tag %s, letters counted)\n", what, millisecondsSince(begin),
                    result == store::TIndex::SortChange::Applied ? "applied" : "FAILED",
                    database.listTable().indexName().c_str());
    };
    timeSort("new sort by Title, tag created", {2, 0, 0, 0});
    timeSort("new sort by Title desc + Date, tag created", {2, 1, 9, 0});
    // This repeats the first order, so its time can be compared with the first run, when the tag
    // had to be created.
    timeSort("back to Title, tag reused", {2, 0, 0, 0});

    // Both figures below are averages: the total milliseconds divided by 100 rounds.
    constexpr int rounds = 100;
    start = Clock::now();
    std::uint64_t inM = 0;
    for (int i = 0; i < rounds; ++i) {
        index.setLetterRange('M');
        // Every round sets the same range, so inM keeps the count from the last round.
        inM = database.listTable().recordCount();
    }
    std::printf("list to letter M (%llu records) and its count: %.3f ms\n", static_cast<unsigned long long>(inM),
                millisecondsSince(start) / rounds);

    start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        index.recountLetters();
    std::printf("count of all 26 letters: %.3f ms\n", millisecondsSince(start) / rounds);
    return 0;
}
