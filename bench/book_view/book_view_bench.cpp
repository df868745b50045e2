// Usage: nk_bench_book_view [records ...]   (default 10000 1000000)
// For each size builds a database of site-like titles sorted by title in a
// temporary directory, opens the main window on it (offscreen) and times
// the page list: Last, a letter jump, one RefreshPage and Synchronize on
// the last record (next to a walk to it from the first record), with
// letter tabs off and on, then Synchronize again sorted by date.

#include <mainwindow/book_view.h>
#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/record_layout.h>
#include <store/sort_index.h>
#include <store/template_files.h>

#include <dbase/table.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The modulos 26 and 11 match the two array sizes. The first words start with A to Z, one each, so
// every letter tab gets titles. The serial makes every title unique, for example "Maple Bakery 5".
std::string siteTitle(std::mt19937& random, int serial)
{
    static const char* const first[] = {"Atlas",   "Birch",  "Cobalt", "Delta",  "Ember",  "Falcon", "Garnet",
                                        "Harbor",  "Iris",   "Juniper", "Kestrel", "Lumen", "Maple",  "Nimbus",
                                        "Orchid",  "Pioneer", "Quartz", "Raven",  "Summit", "Tundra", "Umber",
                                        "Violet",  "Willow", "Xenon",  "Yarrow", "Zephyr"};
    static const char* const second[] = {"Books", "Garden Supply", "Bakery", "Hardware", "Travel", "Cycles",
                                         "Studio", "Dental Care", "Coffee House", "Law Office", "Museum"};
    return std::string(first[random() % 26]) + " " + second[random() % 11] + " " + std::to_string(serial);
}

bool buildDatabase(const QString& programDir, const QString& databaseDir, int records)
{
    store::installTemplateTables(programDir);
    QDir().mkpath(databaseDir);
    store::Database database({programDir, databaseDir});
    if (!database.open())
        return false;
    // The fixed seed 7 gives the same titles and dates on every run.
    std::mt19937 random(7);
    const auto start = Clock::now();
    {
        // A second Table writes the rows in one Batch. The inner scope destroys the Batch and then
        // the Table before the record table is closed and sorted.
        dbase::Table bulk;
        bulk.open(database.dataPath());
        dbase::Table::Batch batch(bulk);
        for (int i = 0; i < records; ++i) {
            bulk.append();
            // Record numbers start at 1, so record i + 1 holds serial i.
            bulk.setNumber(store::RecordNumberColumn, i + 1);
            bulk.setString(store::FirstDataField, siteTitle(random, i));
            bulk.setString(store::FirstDataField + 1, "https://www.example.org/" + std::to_string(i));
            // Column FirstDataField + 7 gets a date value from 36000 to 44999.
            bulk.setDate(store::FirstDataField + 7, 36000 + double(random() % 9000));
            bulk.post();
        }
        batch.commit();
    }
    database.recordTable().close();
    // A failed sort only adds "(sort FAILED)" to the output; the function still returns true and
    // the benchmark goes on.
    const auto sorted = database.sortIndex().changeSort({2, 0, 0, 0});
    database.sortIndex().saveSort();
    std::printf("  %d records appended and sorted by title: %.0f ms%s\n", records, millisecondsSince(start),
                sorted == store::TIndex::SortChange::Applied ? "" : " (sort FAILED)");
    return true;
}

template <typename Action>
void time(const char* what, Action&& action)
{
    // Each action runs 50 times and receives the round index; the mean per round is printed.
    constexpr int rounds = 50;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        action(i);
    std::printf("  %-28s %.3f ms\n", what, millisecondsSince(start) / rounds);
}

// Synchronize on the list's last record, next to a walk from the first
// record to it (what finding its place cost before the tag's ranks).
void synchronizeLast(TForm3& window)
{
    dbase::Table& list = window.database().listTable();
    list.last();
    // The target is the record that last() lands on, which is the end of the list order and not
    // the highest record number.
    const std::uint32_t lastRecord = list.recNo();
    const auto walkStart = Clock::now();
    std::uint64_t position = 0;
    // The walk stops at the target or at eof; position then counts the records before the target.
    // For 10,000 records and a target that is last, the count is 9,999.
    for (list.first(); !list.eof() && list.recNo() != lastRecord; list.next())
        ++position;
    std::printf("  %-28s %.3f ms (one walk, %llu records)\n", "walk to the last record", millisecondsSince(walkStart),
                static_cast<unsigned long long>(position));
    // All 50 rounds synchronize on the same record, so the figure is the mean cost for the last
    // place in the order.
    time("Synchronize, last record", [&](int) { window.bookView()->Synchronize(lastRecord); });
}

void benchmark(int records)
{
    std::printf("%d records\n", records);
    QTemporaryDir root;
    // Here the program directory is a "program" subdirectory of the temporary root, and DATA sits
    // under it.
    const QString programDir = root.path() + "/program";
    const QString databaseDir = programDir + "/DATA";
    if (!buildDatabase(programDir, databaseDir, records)) {
        std::printf("  the database did not open\n");
        return;
    }
    shell::UserOptions options = shell::defaultUserOptions(databaseDir);
    shell::ReminderDates reminders;
    TForm3::Setup setup;
    setup.location = {programDir, databaseDir, QStringLiteral("data.dbf")};
    setup.options = &options;
    setup.reminders = &reminders;
    TForm3 window(std::move(setup));
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    mainwindow::TBookView& book = *window.bookView();
    // orderChanged() follows each change of the letter-tab setting and the later change of sort,
    // before the view is timed in its new state.
    book.setLetterTabsInUse(false);
    book.orderChanged();
    std::printf("  %llu records listed, %d rows per page\n", static_cast<unsigned long long>(book.count()),
                book.RecordsPerPage());
    // First() runs before every Last() so that each round makes the full move from the start.
    time("Last, letter tabs off", [&](int) {
        book.First();
        book.Last();
    });
    time("RefreshPage, letter tabs off", [&](int) { book.RefreshPage(); });
    synchronizeLast(window);

    book.setLetterTabsInUse(true);
    book.orderChanged();
    // Since 7 and 26 have no common factor, (i * 7) % 26 visits every letter within 26 rounds: A,
    // H, O, V, C, and so on. The 50 rounds therefore jump to each letter at least once.
    time("letter jump", [&](int i) { book.JumpToLetter(char('A' + (i * 7) % 26)); });
    // The view stays in letter M, so the Last and RefreshPage timings that follow stay inside that
    // letter's range.
    book.JumpToLetter('M');
    time("Last, in letter M", [&](int) {
        book.First();
        book.Last();
    });
    time("RefreshPage, in letter M", [&](int) { book.RefreshPage(); });

    // Sorted by date, where the letter tabs do not apply.
    store::Database& database = window.database();
    // The record table is closed around changeSort and opened again with openRecordTable() before
    // the view is told that the order changed.
    database.recordTable().close();
    const auto sortStart = Clock::now();
    const bool sorted = database.sortIndex().changeSort({9, 0, 0, 0}) == store::TIndex::SortChange::Applied;
    std::printf("  sorted by date: %.0f ms%s\n", millisecondsSince(sortStart), sorted ? "" : " (sort FAILED)");
    database.openRecordTable();
    book.orderChanged();
    synchronizeLast(window);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::FakeServices fakes;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoi(argv[i]));
    // With no arguments the benchmark runs 10,000 records first and then 1,000,000.
    if (sizes.empty())
        sizes = {10000, 1000000};
    for (const int records : sizes)
        benchmark(records);
    return 0;
}
