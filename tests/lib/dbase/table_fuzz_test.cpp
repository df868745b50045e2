// Damaged tables and memo files: every failure is one of the engine's
// exceptions, never a crash, a hang or a huge allocation; salvaging them
// too.

#include "temp_dir.h"

#include <dbase/errors.h>
#include <dbase/salvage.h>
#include <dbase/table.h>

#include <gtest/gtest.h>

#include <random>

using namespace dbase;

namespace {

class DamagedTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = dir.file("good.dbf");
        Table::create(path, schema);
        Table table;
        table.open(path);
        for (int i = 1; i <= 12; ++i) {
            table.append();
            table.setNumber(0, i);
            table.setString(1, "title " + std::to_string(i));
            table.setString(2, "20010203");
            table.setBlob(3, std::string(std::size_t(i * 90), 'm'));
            table.setBlob(4, std::string(std::size_t(i * 50), '\x1A'));
            table.post();
        }
        table.close();
        goodTable = readBytes(path);
        goodMemo = readBytes(dir.file("good.dbt"));
    }

    // Opens the files and reads everything; only engine errors may escape.
    void readAll(const std::string& tableBytes, const std::string& memoBytes)
    {
        writeBytes(dir.file("t.dbf"), tableBytes);
        writeBytes(dir.file("t.dbt"), memoBytes);
        try {
            Table table;
            table.open(dir.file("t.dbf"));
            (void)table.recordCount();
            for (table.first(); !table.eof(); table.next()) {
                for (int i = 0; i < table.fieldCount(); ++i) {
                    try {
                        (void)table.asString(i);
                        (void)table.isNull(i);
                    } catch (const DamagedFile&) {
                        // A damaged memo of one record: the others still read.
                    }
                }
            }
            table.last();
            table.moveBy(-5);
        } catch (const dbase::Error&) {
            // Expected for damaged files.
        }
        salvage(tableBytes);
    }

    // Salvaging reads whatever is left: at most a record per record length
    // of the file, and only engine errors escape (a header it cannot read).
    void salvage(const std::string& tableBytes)
    {
        if (!target.isOpen()) {
            Table::create(dir.file("s.dbf"), schema);
            target.open(dir.file("s.dbf"), OpenMode::Exclusive);
        }
        const std::uint64_t before = target.recordCount();
        try {
            const SalvageReport report = salvageRecords(dir.file("t.dbf"), target);
            EXPECT_LE(report.recovered, tableBytes.size() / 10);
            EXPECT_EQ(target.recordCount() - before, report.recovered);
        } catch (const dbase::Error&) {
            // A header that cannot be read.
        }
    }

    const Schema schema {numericField("RECNO", 10, 0), characterField("TITLE", 30), dateField("RDATE"),
                         memoField("DESCR"), binaryField("LOGO")};
    TempDir dir;
    Table target; // receives every salvage
    std::string goodTable;
    std::string goodMemo;
};

TEST_F(DamagedTables, TruncatedFiles)
{
    for (std::size_t length = 0; length < goodTable.size(); length += 3)
        readAll(goodTable.substr(0, length), goodMemo);
    for (std::size_t length = 0; length < goodMemo.size(); length += 97)
        readAll(goodTable, goodMemo.substr(0, length));
}

TEST_F(DamagedTables, FlippedBytes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string table = goodTable;
        std::string memo = goodMemo;
        std::string& victim = round % 3 == 0 ? memo : table;
        const int flips = std::uniform_int_distribution<int>(1, 4)(random);
        for (int f = 0; f < flips; ++f) {
            // Most damage where it matters: the header and the memo heads.
            const std::size_t limit = round % 2 ? std::min<std::size_t>(victim.size(), 300) : victim.size();
            const auto at = std::uniform_int_distribution<std::size_t>(0, limit - 1)(random);
            victim[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        readAll(table, memo);
    }
}

TEST_F(DamagedTables, RandomFiles)
{
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 2000)(random), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        if (round % 2 == 0 && bytes.size() > 32)
            bytes[0] = '\x8B';
        readAll(bytes, round % 3 ? goodMemo : bytes);
    }
}

} // namespace
