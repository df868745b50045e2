// Several processes on one table: concurrent appends, locks that die with
// their process, and a process killed in the middle of writing.

#include "temp_dir.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbase;

namespace {

// Field positions 0 to 3 are what appendRecords and checkWhole use: number, title, memo and
// binary.
Schema schema()
{
    return {numericField("RECNO", 10, 0), characterField("TITLE", 40), memoField("DESCR"),
            binaryField("PICTURE")};
}

// titleFor(2, 5) gives "w2 record 5".
std::string titleFor(int writer, int n) { return "w" + std::to_string(writer) + " record " + std::to_string(n); }
std::string memoFor(int writer, int n) { return "memo of " + titleFor(writer, n) + "\r\nsecond line"; }

// Appends records forever (or count of them); every record is
// self-describing so a reader can check it is whole.
void appendRecords(const std::string& path, int writer, int count)
{
    Table table;
    table.open(path);
    for (int n = 1; count < 0 || n <= count; ++n) {
        table.append();
        // The id packs writer and record number, e.g. writer 2, record 5 gives 2000005, which
        // checkWhole splits with / and %; n must stay below 1000000.
        table.setNumber(0, writer * 1000000 + n);
        table.setString(1, titleFor(writer, n));
        table.setBlob(2, memoFor(writer, n));
        // The binary length cycles through 0..699, so some records have an empty blob.
        table.setBlob(3, std::string(std::size_t(n % 700), char(n)));
        table.post();
        // Every third record is posted a second time with the same memo, so memo rewrites happen
        // alongside appends.
        if (n % 3 == 0) { // rewrite an earlier record too
            table.edit();
            table.setBlob(2, memoFor(writer, n));
            table.post();
        }
    }
}

// The child exits 0 when work returns and 1 on any exception; _exit keeps it out of the test
// runner's shutdown.
pid_t spawn(const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A raw waitpid status; it is 0 only for a normal exit with code 0.
    return status;
}

// Every record reads back whole; returns how many there are.
std::size_t checkWhole(const std::string& path)
{
    Table table;
    table.open(path);
    std::size_t count = 0;
    for (table.first(); !table.eof(); table.next()) {
        const int id = int(table.asNumber(0));
        const int writer = id / 1000000;
        const int n = id % 1000000;
        EXPECT_EQ(table.asString(1), titleFor(writer, n));
        EXPECT_EQ(table.blob(2), memoFor(writer, n));
        EXPECT_EQ(table.blob(3), std::string(std::size_t(n % 700), char(n)));
        ++count;
    }
    // The walk and the table must agree on the count, so no record is skipped or unreadable.
    EXPECT_EQ(table.recordCount(), count);
    return count;
}

TEST(TableProcesses, ConcurrentAppendsGiveWholeRecords)
{
    TempDir dir;
    const std::string path = dir.file("shared.dbf");
    Table::create(path, schema());
    const pid_t a = spawn([&] { appendRecords(path, 1, 500); });
    const pid_t b = spawn([&] { appendRecords(path, 2, 500); });
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    EXPECT_EQ(checkWhole(path), 1000u);
    Table table;
    table.open(path);
    std::set<int> ids;
    for (table.first(); !table.eof(); table.next())
        ids.insert(int(table.asNumber(0)));
    // 1000 distinct ids show that neither writer overwrote the other's records.
    EXPECT_EQ(ids.size(), 1000u);
}

TEST(TableProcesses, LocksDieWithTheirProcess)
{
    TempDir dir;
    const std::string path = dir.file("locks.dbf");
    Table::create(path, schema());
    appendRecords(path, 1, 2);

    // The pipe makes the parent wait until the child holds its exclusive open and edit, so the
    // refused open below is certain.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = spawn([&] {
        Table table;
        table.open(path, OpenMode::Exclusive);
        table.first();
        table.edit();
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::pause();
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    Table table;
    EXPECT_THROW(table.open(path), TableInUse);
    ::kill(holder, SIGKILL);
    waitFor(holder);
    // After the holder is killed its lock is gone and an exclusive open and edit succeed.
    ASSERT_NO_THROW(table.open(path, OpenMode::Exclusive));
    table.first();
    EXPECT_NO_THROW(table.edit());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(TableProcesses, KilledWriterLeavesEveryCommittedRecordWhole)
{
    TempDir dir;
    const std::string path = dir.file("killed.dbf");
    Table::create(path, schema());
    std::mt19937 random(12345);
    std::size_t previous = 0;
    for (int round = 0; round < 6; ++round) {
        // Writer number round + 1 gives each round its own ids; the writer appends until killed.
        const pid_t writer = spawn([&] { appendRecords(path, round + 1, -1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(random)));
        ::kill(writer, SIGKILL);
        waitFor(writer);
        const std::size_t count = checkWhole(path);
        // Records seen whole after one kill must still be there after the next.
        EXPECT_GE(count, previous);
        previous = count;
    }
    EXPECT_GT(previous, 0u);
}

} // namespace
