// Opening a damaged database salvages what can be read into a new table;
// the records counted by an independent reader on the damaged bytes are
// the ones recovered, and the damaged files stay as they were.

#include "database_fixture.h"
#include "test_files.h"

#include "store/record_layout.h"

#include <dbase/table.h>

#include <QFile>
#include <QtEndian>

#include <functional>

namespace {

constexpr int Title = store::FirstDataField;
constexpr int Description = 16;
constexpr int RecordCount = 40;

// The titles of the whole, undeleted records as python3-dbfread reads the
// file: it does not trust the header's count either, but it also yields a
// record cut off by the end of the file, which is not whole.
QStringList titlesReadElsewhere(const QString& table)
{
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], raw=True, ignore_missing_memofile=True)\n"
        "for r in t:\n"
        "    if all(len(r[f.name]) == f.length for f in t.fields):\n"
        "        print(r['TITLE'].decode('utf-8').rstrip())\n");
    return pythonOutput(script, {table}).split('\n', Qt::SkipEmptyParts);
}

class SalvageTest : public DatabaseFixture {
protected:
    QString file(const char* name) const { return databaseDir + "/" + name; }

    // Records "Title 1" ... with a memo on every third; record 5 deleted.
    void makeDatabase()
    {
        auto database = openDatabase();
        dbase::Table& list = database->listTable();
        for (int n = 1; n <= RecordCount; ++n) {
            list.append();
            list.setString(Title, "Title " + std::to_string(n));
            if (n % 3 == 0)
                list.setString(Description, "memo of " + std::to_string(n));
            list.post();
        }
        list.setIndex("");
        list.gotoRecNo(5);
        list.deleteRecord();
    }

    QStringList titlesOpened(store::Database& database)
    {
        QStringList titles;
        dbase::Table& list = database.listTable();
        list.setIndex("");
        for (list.first(); !list.eof(); list.next())
            titles.append(QString::fromStdString(list.asString(Title)));
        return titles;
    }
};

TEST_F(SalvageTest, TheWholeRecordsOfADamagedTableAreRecoveredAndTheOriginalsKept)
{
    makeDatabase();
    const QByteArray pristine = readAll(file("data.dbf"));
    const QByteArray pristineMemos = readAll(file("data.dbt"));
    const int headerLength = qFromLittleEndian<quint16>(pristine.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(pristine.constData() + 10);
    const auto recordAt = [&](int n) { return qsizetype(headerLength) + qsizetype(n) * recordLength; };

    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        bool memosGone = false;
    };
    const Case cases[] = {
        {"the memo file deleted", [](QByteArray bytes) { return bytes; }, true},
        {"cut at a record boundary", [&](QByteArray bytes) { return bytes.left(recordAt(25)); }},
        {"cut in the middle of a record", [&](QByteArray bytes) { return bytes.left(recordAt(25) + 37); }},
        {"a flipped byte in the record count",
         [](QByteArray bytes) {
             bytes[6] = char(bytes[6] ^ 0x10);
             return bytes;
         }},
        {"a tail of zeros",
         [&](QByteArray bytes) {
             for (qsizetype at = recordAt(RecordCount - 3); at < recordAt(RecordCount); ++at)
                 bytes[at] = 0;
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"data.dbf", "data.dbt", "data.mdx", "data_damaged1.dbf", "data_damaged1.dbt",
                                 "data_damaged1.mdx"})
            QFile::remove(file(name));
        const QByteArray damaged = c.damage(pristine);
        writeAll(file("data.dbf"), damaged);
        if (!c.memosGone)
            writeAll(file("data.dbt"), pristineMemos);
        const QStringList whole = titlesReadElsewhere(file("data.dbf"));
        ASSERT_FALSE(whole.isEmpty());
        fake.messages.shown.clear();

        auto database = openDatabase();
        ASSERT_EQ(fake.messages.shown.size(), 1u);
        const QString message = fake.messages.shown[0].text;
        EXPECT_TRUE(message.startsWith(QStringLiteral("The database was damaged! %1 records were recovered.")
                                           .arg(whole.size())))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith("The damaged files were kept as: " + file("data_damaged1.dbf")));
        EXPECT_EQ(message.contains("memos or pictures could not be read"), c.memosGone);
        EXPECT_EQ(titlesOpened(*database), whole);
        // The record numbers came along; the memos too where they could.
        dbase::Table& list = database->listTable();
        list.first();
        list.moveBy(2);
        EXPECT_EQ(list.asNumber(store::RecordNumberColumn), 4.0); // "Title 3": the first record took 2
        EXPECT_EQ(list.asString(Description), c.memosGone ? "" : "memo of 3");
        EXPECT_EQ(readAll(file("data_damaged1.dbf")), damaged) << "the damaged file was written to";
        if (!c.memosGone) {
            EXPECT_EQ(readAll(file("data_damaged1.dbt")), pristineMemos);
        }
    }
}

TEST_F(SalvageTest, LostMemosAreNamedByTheirRecordNumbers)
{
    makeDatabase();
    QFile::remove(file("data.dbt"));
    auto database = openDatabase();
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // Records 3, 6, ... 39 had memos; they are numbered one above their title.
    EXPECT_TRUE(fake.messages.shown[0].text.contains(
        "13 memos or pictures could not be read and were left empty (records 4, 7, 10, 13, 16, 19, 22, 25, 28, "
        "31, 34, 37, 40)."))
        << fake.messages.shown[0].text.toStdString();
}

} // namespace
