// Repair on small damaged databases: flipped bytes, cut files, a header
// claiming more records than the file holds, bad memo blocks, garbage
// records and a damaged index. Also run under AddressSanitizer. No repair
// may crash; a repaired table verifies and holds every record the engine
// can read from the damaged files.

#include "lib/dbase/temp_dir.h"

#include "store/maintenance.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Record = std::vector<std::string>; // every field but the record number
const std::string AnyValue = "\x01any";

bool matches(const Record& read, const Record& repaired)
{
    return std::equal(read.begin(), read.end(), repaired.begin(), repaired.end(),
                      [](const std::string& a, const std::string& b) { return a == AnyValue || a == b; });
}

constexpr int Title = 2;
constexpr int Logo = 11;
constexpr int Description = 16;
constexpr int Notes = 17;

// Memory-backed where the machine has it: each repair syncs its files to
// the disk several times, which would be most of the time of a few hundred.
std::filesystem::path fastTempBase()
{
    std::error_code error;
    if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

struct Files {
    std::string table;
    std::string memo;
    std::string index;
};

std::uint16_t littleEndian16(const std::string& bytes, std::size_t at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

class RepairFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        paths.dataPath = dir.file("data.dbf");
        dbase::Table::create(paths.dataPath, dbase::recordTableSchema());
        dbase::Table table;
        table.open(paths.dataPath, dbase::OpenMode::Exclusive);
        table.addIndexes({{store::EntryOrderTag, store::EntryOrderTagExpression, false, 0},
                          {store::TitleTag, store::TitleTagExpression, false, 0}});
        for (int n = 1; n <= 12; ++n) {
            table.append();
            table.setNumber(0, n);
            table.setString(Title, "Title " + std::to_string(13 - n));
            table.setString(Title + 1, "https://site" + std::to_string(n) + ".example/");
            // Memos of one to several blocks, a picture on every fourth.
            table.setString(Description, std::string(std::size_t(n * 70), char('a' + n)));
            if (n % 3 == 0)
                table.setString(Notes, "note " + std::to_string(n));
            if (n % 4 == 0)
                table.setBlob(Logo, std::string(std::size_t(n * 40), '\x1A'));
            table.post();
        }
        table.gotoRecNo(5);
        table.deleteRecord();
        table.close();
        golden = {readBytes(paths.dataPath), readBytes(dir.file("data.dbt")), readBytes(dir.file("data.mdx"))};
        headerLength = littleEndian16(golden.table, 8);
        recordLength = littleEndian16(golden.table, 10);
    }

    static void place(const std::string& directory, const Files& files)
    {
        fs::remove_all(directory);
        fs::create_directories(directory);
        writeBytes(directory + "/data.dbf", files.table);
        writeBytes(directory + "/data.dbt", files.memo);
        if (!files.index.empty())
            writeBytes(directory + "/data.mdx", files.index);
    }

    // The fields of the record layout, by name (a repair matches columns
    // by name): blank where the table has no such column, and where the
    // value is none the column could hold (a date that is no date). A
    // column whose type or width the damage changed reads as anything.
    Record fieldsOf(const dbase::Table& table)
    {
        Record record;
        const dbase::Schema layout = dbase::recordTableSchema();
        if (!scratch.isOpen()) {
            dbase::Table::create(dir.file("scratch.dbf"), layout);
            scratch.open(dir.file("scratch.dbf"), dbase::OpenMode::Exclusive);
        }
        scratch.append();
        for (std::size_t field = 1; field < layout.size(); ++field) {
            const int column = table.fieldIndex(layout[field].name);
            if (column >= 0
                && (table.field(column).type != layout[field].type || table.field(column).length != layout[field].length)) {
                record.push_back(AnyValue);
                continue;
            }
            const std::string value = column < 0 ? std::string() : table.asString(column);
            if (layout[field].isMemoLike()) {
                record.push_back(value);
                continue;
            }
            try {
                scratch.setString(int(field), value);
            } catch (const dbase::Error&) {
                scratch.clear(int(field));
            }
            record.push_back(scratch.asString(int(field)));
        }
        scratch.cancel();
        return record;
    }

    // The records the engine reads from a copy of the files (opening may
    // mend them) that sit in places marked as records: places of any other
    // mark a repair counts as unreadable.
    std::vector<Record> readByTheEngine(const Files& files)
    {
        const std::string copy = dir.file("engine");
        place(copy, files);
        std::vector<Record> records;
        try {
            dbase::Table table;
            table.open(copy + "/data.dbf");
            table.setIndex("");
            for (table.first(); !table.eof(); table.next()) {
                const std::size_t flagAt = headerLength + std::size_t(table.recNo() - 1) * recordLength;
                if (flagAt >= files.table.size() || files.table[flagAt] != ' ')
                    continue;
                try {
                    records.push_back(fieldsOf(table));
                } catch (const dbase::Error&) {
                    // A memo the engine cannot read: the record is not whole.
                }
            }
        } catch (const dbase::Error&) {
            // The engine reads no further.
        }
        return records;
    }

    // Repairs the damaged files; what the engine read must all be there.
    // Returns the records copied.
    std::uint64_t repair(const Files& files, const std::string& damage)
    {
        SCOPED_TRACE(damage);
        std::vector<Record> readable = readByTheEngine(files);
        place(dir.file("db"), files);
        paths.dataPath = dir.file("db/data.dbf");
        const store::MaintenanceResult result = store::repairDatabase(paths);
        if (!result.changedData()) {
            EXPECT_TRUE(readable.empty()) << "repair failed: " << result.reason;
            EXPECT_EQ(readBytes(paths.dataPath), files.table);
            return 0;
        }
        std::vector<Record> repaired;
        try {
            dbase::Table table;
            table.open(paths.dataPath);
            table.verifyIndexes();
            table.setIndex("");
            for (table.first(); !table.eof(); table.next()) {
                EXPECT_EQ(table.asNumber(0), double(repaired.size() + 1));
                repaired.push_back(fieldsOf(table));
            }
        } catch (const dbase::Error& error) {
            ADD_FAILURE() << "the repaired table: " << error.what();
            return 0;
        }
        EXPECT_EQ(repaired.size(), result.copied);
        const std::uint64_t copied = repaired.size();
        // Each record read is found in a repaired record of its own.
        for (const Record& record : readable) {
            const auto found = std::find_if(repaired.begin(), repaired.end(),
                                            [&](const Record& candidate) { return matches(record, candidate); });
            if (found == repaired.end()) {
                ADD_FAILURE() << "missing: " << record[1];
                continue;
            }
            repaired.erase(found);
        }
        EXPECT_EQ(readBytes(dir.file("db/TEMP$$$.DBF")), files.table) << "the damaged file is kept as it was";
        return copied;
    }

    std::size_t recordAt(int n) const { return headerLength + std::size_t(n - 1) * recordLength; }

    void flip(std::string& bytes, std::size_t limit, int flips)
    {
        for (int f = 0; f < flips; ++f)
            bytes[std::uniform_int_distribution<std::size_t>(0, std::min(limit, bytes.size()) - 1)(random)] =
                char(std::uniform_int_distribution<int>(0, 255)(random));
    }

    TempDir dir {fastTempBase()};
    dbase::Table scratch; // tells the values a column can hold
    store::MaintenancePaths paths;
    Files golden;
    std::size_t headerLength = 0;
    std::size_t recordLength = 0;
    std::mt19937 random {24};
};

TEST_F(RepairFuzz, CutFiles)
{
    for (std::size_t length = 0; length < golden.table.size(); length += recordLength / 2)
        repair({golden.table.substr(0, length), golden.memo, golden.index}, "table cut at " + std::to_string(length));
    for (std::size_t length = 0; length < golden.memo.size(); length += 97)
        repair({golden.table, golden.memo.substr(0, length), golden.index}, "memo cut at " + std::to_string(length));
    // The eleven records of the table do not depend on its index.
    EXPECT_EQ(repair({golden.table, golden.memo, golden.index.substr(0, golden.index.size() / 2)}, "index cut in half"),
              11u);
    EXPECT_EQ(repair({golden.table, golden.memo, {}}, "no index"), 11u);
}

TEST_F(RepairFuzz, HeadersClaimingOtherCountsAndBadMemoReferences)
{
    for (const std::uint32_t count : {0u, 3u, 11u, 13u, 1000u, 0xFFFFFFFFu}) {
        Files files = golden;
        for (int i = 0; i < 4; ++i)
            files.table[4 + std::size_t(i)] = char(count >> (8 * i));
        EXPECT_EQ(repair(files, "header claims " + std::to_string(count)), 11u);
    }
    std::size_t descriptionAt = 1;
    for (int field = 0; field < Description; ++field)
        descriptionAt += dbase::recordTableSchema()[std::size_t(field)].length;
    for (const char* reference : {"4294967295", "9999999999", "       abc", "         0", "        99", "         1"}) {
        Files files = golden;
        files.table.replace(recordAt(7) + descriptionAt, 10, reference);
        EXPECT_EQ(repair(files, std::string("memo reference ") + reference), 11u) << "a lost memo keeps its record";
    }
    Files zeroedMemoHeader = golden;
    zeroedMemoHeader.memo.replace(0, 8, 8, '\0');
    EXPECT_EQ(repair(zeroedMemoHeader, "memo header zeroed"), 11u);
    Files junkMemo = golden;
    junkMemo.memo.assign(junkMemo.memo.size(), '\xFF');
    EXPECT_EQ(repair(junkMemo, "memo all 0xFF"), 11u);
}

TEST_F(RepairFuzz, FlippedBytesAndGarbageRecords)
{
    for (int round = 0; round < 200; ++round) {
        Files files = golden;
        const int kind = round % 4;
        if (kind == 0)
            flip(files.table, headerLength + recordLength, 3); // the header and the first record
        else if (kind == 1)
            flip(files.table, files.table.size(), 6);
        else if (kind == 2)
            flip(files.memo, files.memo.size(), 6);
        else
            flip(files.index, files.index.size(), 6);
        repair(files, "flipped bytes, round " + std::to_string(round));
    }
    for (int round = 0; round < 12; ++round) {
        Files files = golden;
        const std::size_t at = recordAt(1 + round % 12);
        for (std::size_t i = 0; i < recordLength * (1 + round % 2) && at + i < files.table.size(); ++i)
            files.table[at + i] = char(random());
        if (round % 3 == 0)
            files.table[at] = ' '; // garbage that looks like a record
        repair(files, "garbage record, round " + std::to_string(round));
    }
}

} // namespace
