// Prints timings of the production index on the sizes a large table reaches:
// a bulk build of 1,000,000 keys of 100 bytes, 100,000 records inserted into
// three tags in one batch, and positioning by rank with a warm cache.

#include "dbase/index_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using dbase::IndexEntry;
using dbase::IndexFile;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// On Linux, ru_maxrss is the peak resident size of the process in kilobytes, so main divides it by
// 1024 to print MiB.
long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The first two fields of /proc/self/statm are the total and resident sizes in pages. Resident
// pages times the page size in KiB gives KiB, so a 4096-byte page counts as 4 KiB. A file that
// fails to open or to parse gives 0.
long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Each 64-bit draw fills up to 8 characters, one byte per character, and each byte modulo 26 picks
// a letter from 'A' to 'Z'. For length 100 that takes 13 draws, and only 4 bytes of the last draw
// are used.
std::string randomKey(std::mt19937_64& random, std::size_t length)
{
    std::string key(length, ' ');
    for (std::size_t i = 0; i < length; i += 8) {
        const std::uint64_t bits = random();
        for (std::size_t j = i; j < std::min(length, i + 8); ++j)
            key[j] = static_cast<char>('A' + (bits >> (8 * (j - i))) % 26);
    }
    return key;
}

template <class Work>
double microsecondsPerCall(int calls, Work work)
{
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        work(i);
    // The result is the mean time of one call in microseconds; the loop's own cost is included.
    return secondsSince(start) * 1e6 / calls;
}

} // namespace

int main()
{
    // The file has a fixed name in the system temporary directory and is removed at the end of
    // main.
    const std::string path = (std::filesystem::temp_directory_path() / "nk_bench_index.mdx").string();
    std::mt19937_64 random(1);
    constexpr std::uint32_t kEntries = 1000000;

    IndexFile::create(path);
    IndexFile index(path);
    {
        // The keys are generated before the clock starts, so the timing covers only addTag and the
        // commit. Record numbers run from 1 to 1,000,000.
        std::vector<IndexEntry> entries;
        entries.reserve(kEntries);
        for (std::uint32_t recno = 1; recno <= kEntries; ++recno)
            entries.push_back({randomKey(random, 100), recno});
        const auto start = Clock::now();
        auto lock = index.lockForWrite();
        index.addTag({"BIG", "UPPER(R0)", false, 100}, std::move(entries));
        lock.commit();
        std::printf("bulk build, 1,000,000 keys of 100 bytes: %.2f s, file %.1f MB\n", secondsSince(start),
                    std::filesystem::file_size(path) / 1e6);
    }
    {
        auto lock = index.lockForRead();
        const auto start = Clock::now();
        index.verify(0);
        std::printf("verify of that tag: %.2f s\n", secondsSince(start));
    }
    {
        // A new IndexFile handle starts with nothing cached, so this pass measures cold reads. The
        // resident-memory difference shows what the pass added.
        IndexFile paging(path);
        auto lock = paging.lockForRead();
        const long before = residentKiB();
        const auto start = Clock::now();
        std::uint64_t sum = 0;
        // The record numbers are summed, and the sum is printed modulo 1000, so that every read is
        // used.
        for (std::uint64_t rank = 0; rank < kEntries; ++rank)
            sum += paging.entryAt(0, rank).recno;
        std::printf("paging through all 1,000,000 entries by rank (cold handle): %.2f s, memory grew %ld KiB "
                    "(checksum %llu)\n",
                    secondsSince(start), residentKiB() - before, static_cast<unsigned long long>(sum % 1000));
    }
    {
        auto lock = index.lockForRead();
        const std::uint64_t n = index.size(0);
        // The random draws also come from the generator used below, so the keys generated later in
        // this run depend on these calls.
        for (int i = 0; i < 20000; ++i) // warm the cache on the paths used below
            index.entryAt(0, random() % n);
        std::printf("entryAt(10): %.2f us, entryAt(N-10): %.2f us, entryAt(random): %.2f us\n",
                    microsecondsPerCall(200000, [&](int) { index.entryAt(0, 10); }),
                    microsecondsPerCall(200000, [&](int) { index.entryAt(0, n - 10); }),
                    microsecondsPerCall(100000, [&](int) { index.entryAt(0, random() % n); }));
        // The middle entry gives lowerRank a key and record number that exist in the tag.
        const IndexEntry middle = index.entryAt(0, n / 2);
        std::printf("lowerRank: %.2f us, keyUpperRank (1-byte prefix): %.2f us\n",
                    microsecondsPerCall(200000, [&](int) { index.lowerRank(0, middle.key, middle.recno); }),
                    microsecondsPerCall(200000, [&](int) { index.keyUpperRank(0, "M"); }));
    }
    {
        IndexFile other(path);
        // The lock is an object local to the lambda, so each call both takes and releases it.
        std::printf("taking and dropping a read lock: %.2f us\n",
                    microsecondsPerCall(20000, [&](int) { auto lock = other.lockForRead(); }));
    }
    {
        auto lock = index.lockForWrite();
        index.dropTag("BIG");
        // The three tags get key lengths 20, 40 and 100 and are named T20, T40 and T100; the
        // insert loop below uses the indices 0, 1 and 2 with these lengths in the same order.
        for (const std::uint16_t keyLength : {20, 40, 100}) {
            std::vector<IndexEntry> entries;
            for (std::uint32_t recno = 1; recno <= 100000; ++recno)
                entries.push_back({randomKey(random, keyLength), recno});
            std::string name = "T";
            name += std::to_string(keyLength);
            index.addTag({name, "R0", false, keyLength}, std::move(entries));
        }
        lock.commit();
    }
    {
        std::vector<std::string> keys[3];
        const std::uint16_t lengths[3] = {20, 40, 100};
        // All 300,000 keys are generated before the clock starts.
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 100000; ++i)
                keys[t].push_back(randomKey(random, lengths[t]));
        const auto start = Clock::now();
        auto lock = index.lockForWrite();
        for (std::uint32_t i = 0; i < 100000; ++i)
            for (int t = 0; t < 3; ++t)
                index.insert(t, keys[t][i], 200000 + i);
        // This figure is taken before the commit, so the second printed time minus this one is the
        // cost of the commit.
        const double inserting = secondsSince(start);
        lock.commit();
        std::printf("100,000 records inserted into 3 tags (of 100,000 entries) in one batch: %.3f s, "
                    "with commit %.3f s\n",
                    inserting, secondsSince(start));
    }
    std::printf("peak memory of the run: %ld MiB (the 1,000,000 entries to build from take most)\n",
                maxResidentKiB() / 1024);
    std::filesystem::remove(path);
}
