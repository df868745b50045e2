// Damaged filter files: truncated, bit-flipped, random, lengths that claim
// gigabytes, fields a filter cannot test, unknown operators, bytes after
// the end. Run under AddressSanitizer as well: no read may crash, read out
// of bounds or allocate what a damaged length claims, and a damaged file
// leaves the filter as it was.

#include "../shell/golden.h"

#include "filter/filter_file.h"

#include <dbase/template_tables.h>
#include <shell/settings_file.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace filter;

namespace {

class DamagedFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        filter.setLayout(dbase::recordTableSchema());
        golden = readGolden(QStringLiteral("filter.dat.hex"));
    }

    // Reads the bytes as a file; true when they were taken.
    bool read(const QByteArray& bytes)
    {
        filter.clear();
        const int index = filter.addField(2);
        filter.setCondition(index, "before", "", TextField, Equal, {});
        const QString file = dir.path() + "/filter.dat";
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const bool taken = readFilterFile(file, filter);
        if (!taken) {
            EXPECT_EQ(filter.count(), 1);
            EXPECT_EQ(filter.at(0).value1, "BEFORE");
        }
        return taken;
    }

    // The golden file with one condition's bytes replaced.
    static QByteArray condition(std::uint8_t position, std::uint8_t type, std::uint8_t empty, std::uint8_t op)
    {
        QByteArray bytes("\x01", 1);
        bytes.append(char(position)).append(char(type)).append(char(empty)).append(char(op));
        bytes.append("\x06\x01" "A" "\x06\x00\x01\x00\x00", 8);
        return bytes;
    }

    QTemporaryDir dir;
    TFilterList filter;
    QByteArray golden;
    std::mt19937 random {20240917};
};

TEST_F(DamagedFilters, EveryTruncationIsDamaged)
{
    for (qsizetype n = 0; n < golden.size(); ++n)
        EXPECT_FALSE(read(golden.left(n))) << n;
    EXPECT_TRUE(decodeFilter(golden, filter).has_value());
}

TEST_F(DamagedFilters, FlippedAndRandomBytesNeverCrash)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<qsizetype> at(0, golden.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data = golden;
        for (int i = 0; i < 1 + round % 4; ++i)
            data[at(random)] = char(byte(random));
        if (const auto conditions = decodeFilter(data, filter)) {
            for (const TFilter& c : *conditions) {
                EXPECT_TRUE(filter.isFilterableColumn(c.fieldPosition));
                EXPECT_LE(c.op, LastOperator);
            }
        }
    }
    std::uniform_int_distribution<int> length(0, 600);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data(length(random), '\0');
        for (char& c : data)
            c = char(byte(random));
        if (round % 2 == 0 && !data.isEmpty())
            data[0] = 0x01; // past the first check
        (void)decodeFilter(data, filter);
    }
}

TEST_F(DamagedFilters, EachKindOfDamage)
{
    EXPECT_TRUE(read(condition(2, TextField, 0, Equal)));
    // A string claiming 4 GB.
    QByteArray huge("\x01\x02\x01\x00\x02\x0C\xFF\xFF\xFF\xFF" "abc", 13);
    EXPECT_FALSE(read(huge));
    // Larger than any filter.
    QByteArray big = condition(2, TextField, 0, Equal);
    big.insert(5, QByteArray("\x0C\x00\x00\x11\x00", 5) + QByteArray(0x110000, 'A'));
    EXPECT_FALSE(read(big));
    // Not a column a filter can test: the mark, the logo, a memo, past the
    // last column.
    for (const std::uint8_t position : {1, 11, 16, 18, 19, 200})
        EXPECT_FALSE(read(condition(position, TextField, 0, Equal))) << int(position);
    EXPECT_FALSE(read(condition(2, TextField, 0, 7)));
    EXPECT_FALSE(read(condition(2, TextField, 2, Equal)));
    EXPECT_FALSE(read(golden + '\0'));
    EXPECT_FALSE(read(golden + "\x01"));
    EXPECT_FALSE(read(QByteArray()));
    // An odd field type is kept: such a condition is never tested.
    EXPECT_TRUE(read(condition(2, 200, 0, Equal)));
    EXPECT_EQ(filter.at(0).fieldType, 200);
}

} // namespace
