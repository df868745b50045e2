// Damaged lookup lists: cut short, bytes changed at random in the table or
// its index, the index missing or replaced by junk. Also run under
// AddressSanitizer. No read may crash; a table the engine refuses is read
// as far as its complete records go and is never written.

#include "test_files.h"

#include "store/list_files.h"
#include "store/template_files.h"

#include <dbase/table.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

class DamagedLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(store::installTemplateTables(root.path()));
        const store::ListFile list(root.path(), "golden.dbf");
        list.createIfMissing(root.path());
        for (int i = 0; i < 40; ++i)
            list.add(QStringLiteral("Entry %1").arg(i));
        // One deleted row, as lists have after the dialog's Delete.
        list.remove(list.rows().front().recno);
        goldenTable = readAll(root.path() + "/golden.dbf");
        goldenIndex = readAll(root.path() + "/golden.mdx");
        ASSERT_FALSE(goldenTable.isEmpty());
        ASSERT_FALSE(goldenIndex.isEmpty());
    }

    // Every operation on the damaged pair; none may crash.
    void exercise(const QByteArray& table, const QByteArray* index)
    {
        const QString path = root.path() + "/list1.dbf";
        QFile::remove(root.path() + "/list1.mdx");
        writeAll(path, table);
        if (index)
            writeAll(root.path() + "/list1.mdx", *index);
        const store::ListFile list(root.path(), "list1.dbf");
        try {
            (void)list.entries();
        } catch (const std::exception&) {
        }
        try {
            (void)list.rows();
        } catch (const std::exception&) {
        }
        try {
            list.add(QStringLiteral("New entry"));
        } catch (const std::exception&) {
        }
        try {
            list.addAll({"Other", "Entry 3"});
        } catch (const std::exception&) {
        }
    }

    QByteArray flipped(const QByteArray& golden)
    {
        QByteArray data = golden;
        std::uniform_int_distribution<qsizetype> at(0, data.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < 3; ++i)
            data[at(random)] = char(byte(random));
        return data;
    }

    QTemporaryDir root;
    QByteArray goldenTable;
    QByteArray goldenIndex;
    std::mt19937 random{1234};
};

TEST_F(DamagedLists, ATableCutShortIsReadAsFarAsItGoesAndKeptAsItIs)
{
    const QString path = root.path() + "/list1.dbf";
    const int recordLength = 1 + store::ListItemBytes;
    struct Case {
        int cut;           // bytes dropped from the end
        int entriesRead;   // complete records that are not deleted
    };
    // 40 records, the first deleted, then the end-of-file byte.
    const Case cases[] = {{1 + recordLength / 2, 38}, {1 + 3 * recordLength, 36}, {int(goldenTable.size()) - 70, 0}};
    for (const Case& c : cases) {
        const QByteArray cut = goldenTable.left(goldenTable.size() - c.cut);
        exercise(cut, &goldenIndex);
        EXPECT_EQ(readAll(path), cut) << c.cut;
        QFile::remove(root.path() + "/list1.mdx");
        writeAll(path, cut);
        const store::ListFile list(root.path(), "list1.dbf");
        if (c.entriesRead == 0) {
            EXPECT_ANY_THROW(list.entries()) << c.cut;
            continue;
        }
        const QStringList entries = list.entries();
        ASSERT_EQ(entries.size(), c.entriesRead) << c.cut;
        EXPECT_EQ(entries.front(), QStringLiteral("Entry 1"));
        EXPECT_EQ(readAll(path), cut);
    }
}

TEST_F(DamagedLists, EveryPrefixAndRandomDamageIsSurvived)
{
    for (qsizetype length = 0; length < goldenTable.size(); length += 7)
        exercise(goldenTable.left(length), &goldenIndex);
    for (int i = 0; i < 150; ++i)
        exercise(flipped(goldenTable), &goldenIndex);
    for (int i = 0; i < 150; ++i) {
        const QByteArray index = flipped(goldenIndex);
        exercise(goldenTable, &index);
    }
    for (qsizetype length = 0; length < goldenIndex.size(); length += 997) {
        const QByteArray index = goldenIndex.left(length);
        exercise(goldenTable, &index);
    }
    const QByteArray junk(4096, 'x');
    exercise(goldenTable, &junk);
    exercise(goldenTable, nullptr);
}

TEST_F(DamagedLists, AnIndexBeyondRepairLeavesTheEntriesReadable)
{
    const QByteArray junk(600, '\x5a');
    writeAll(root.path() + "/list1.dbf", goldenTable);
    writeAll(root.path() + "/list1.mdx", junk);
    const store::ListFile list(root.path(), "list1.dbf");
    EXPECT_EQ(list.entries().size(), 39);
    EXPECT_ANY_THROW(list.add(QStringLiteral("New entry")));
    EXPECT_EQ(readAll(root.path() + "/list1.dbf"), goldenTable);
}

} // namespace
