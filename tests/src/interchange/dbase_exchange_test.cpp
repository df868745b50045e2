// dBase export and import, field mapping by name, and the record numbers
// the sink hands out.

#include "table_fixture.h"

#include "interchange/dbase_exchange.h"
#include "interchange/dbase_fields.h"
#include "interchange/interchange_error.h"
#include "interchange/record_numbers.h"
#include "interchange/record_walk.h"

#include <dbase/date.h>
#include <dbase/errors.h>
#include <dbase/template_tables.h>
#include <store/record_numbers.h>

namespace {

using namespace fixture;

// Test fixture on TableDir with three helpers: one fills a table with known records, one imports a
// file through a record sink, and one counts records. Each helper opens its own Table handle.
class DbaseExchange : public TableDir {
protected:
    void fill(const std::string& table, int count)
    {
        dbase::Table t;
        t.open(table);
        for (int i = 1; i <= count; ++i) {
            t.append();
            // Record numbers run from 101 to 100 + count, and the numbering checks below build on
            // these values.
            t.setNumber(Recno, 100 + i);
            t.setString(Mark, "2");
            t.setString(Title, "Site " + std::to_string(i));
            // Each record gets its own date, day i of January 2000.
            t.setDate(Date, double(dbase::daysFromCivil({2000, 1, i})));
            t.setMemoLines(Description, {"line " + std::to_string(i), "two"});
            // The length 6 is passed so that the bytes after the embedded NUL stay in the blob.
            t.setBlob(11, std::string("\x89PNG\0\x1f", 6));
            t.post();
        }
    }

    interchange::DbaseImportResult importFile(const std::string& file, const std::string& into)
    {
        dbase::Table target;
        target.open(into);
        interchange::NumbersForTable numbers(into);
        // The sink calls this callback for each record. The import test expects its imported
        // record's Mark to read 2.
        interchange::RecordSink sink(target, numbers, [](const dbase::Table&) { return std::string("2"); });
        interchange::Progress quiet;
        return interchange::importDbase(file, target, sink, quiet);
    }

    static std::uint64_t count(const std::string& table)
    {
        dbase::Table t;
        t.open(table);
        return t.recordCount();
    }
};

TEST_F(DbaseExchange, ExportCopiesEveryFieldWithTheTemplatesTags)
{
    const std::string source = newTable("data.dbf");
    fill(source, 3);
    dbase::Table list;
    list.open(source);
    interchange::RecordWalk walk(list);
    interchange::Progress quiet;
    // The returned count must match the three records walked.
    EXPECT_EQ(interchange::exportDbase(path("OUT.DBF"), "", walk, quiet), 3u);

    dbase::Table out;
    out.open(path("OUT.DBF"));
    // The export carries the template table's two index tags, not just the data.
    ASSERT_EQ(out.indexTags().size(), 2u);
    ASSERT_EQ(out.recordCount(), 3u);
    list.first();
    // Both tables are walked in step, and every source column is compared as text.
    for (out.first(); !out.eof(); out.next(), list.next()) {
        for (int column = 0; column < list.fieldCount(); ++column)
            EXPECT_EQ(out.asString(column), list.asString(column)) << column;
    }
}

TEST_F(DbaseExchange, ImportTakesFieldsByNameWithNewNumbers)
{
    // Another program's table: other widths and order, an extra field, a
    // record number of its own, Windows-1252 text.
    const std::string foreign = path("SITES.DBF");
    // Field names differ in case and order from the target, and recno brings a number of its own.
    dbase::Table::create(foreign, {dbase::numericField("recno", 8, 0), dbase::characterField("extra", 10),
                                   dbase::memoField("descr"), dbase::characterField("Title", 30),
                                   dbase::dateField("RDATE"), dbase::characterField("ADDRESS", 20),
                                   dbase::numericField("TYPE", 5, 0)});
    {
        dbase::Table t;
        t.open(foreign);
        t.append();
        t.setNumber(0, 7);
        t.setString(1, "x");
        // The literal is split after \xDF because a following e would otherwise be read as another
        // hex digit of the escape. The \r\n separates the two memo lines.
        t.setString(2, "Stra\xDF" "e\r\nzwei");
        t.setString(3, "Caf\xE9");
        t.setDate(4, double(dbase::daysFromCivil({1998, 5, 6})));
        t.setString(5, "http://a");
        t.setNumber(6, 42);
        t.post();
    }
    const std::string into = newTable("data.dbf");
    fill(into, 1);
    // Before the import, the target holds one record, number 101.
    const auto result = importFile(foreign, into);
    EXPECT_EQ(result.stored, 1u);
    // Only the extra field goes unused, and it is reported in upper case although it was created
    // as extra.
    EXPECT_EQ(result.notTaken, std::vector<std::string> {"EXTRA"});

    dbase::Table t;
    t.open(into);
    t.last();
    // 101 is the largest number before the import, so the new record gets 102.
    EXPECT_EQ(t.asNumber(Recno), 102); // above the largest, not the file's 7
    EXPECT_EQ(t.asString(Mark), "2");
    // The single-byte letters here and in the memo arrive as two-byte UTF-8 sequences.
    EXPECT_EQ(t.asString(Title), "Caf\xC3\xA9");
    EXPECT_EQ(t.asString(Address), "http://a");
    EXPECT_EQ(t.asString(8), "42"); // a number into a text field, through text
    EXPECT_EQ(t.asDate(Date), double(dbase::daysFromCivil({1998, 5, 6})));
    EXPECT_EQ(t.memoLines(Description), (std::vector<std::string> {"Stra\xC3\x9F" "e", "zwei"}));
}

TEST_F(DbaseExchange, RefusesAFileWithoutCommonFieldsOrDamagedAddingNothing)
{
    const std::string into = newTable("data.dbf");
    const std::string other = path("OTHER.DBF");
    dbase::Table::create(other, {dbase::characterField("NAME", 10), dbase::characterField("RECNO", 5)});
    // A table whose only fields are NAME and RECNO must throw rather than import.
    try {
        importFile(other, into);
        FAIL();
    } catch (const interchange::InterchangeError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The file has none of this database's fields!!!"));
    }

    // 32 bytes that start with a plausible first byte but form no table.
    writeFile(qpath("BAD.DBF"), std::string("\x03garbage that is no table at all", 32));
    try {
        importFile(path("BAD.DBF"), into);
        FAIL();
    } catch (const interchange::InterchangeError& error) {
        // Only the start of the message is fixed, and whatever follows the carriage return is left
        // open.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("File Could Not Be Open!!!\r"))) << error.what();
    }

    // A memo block that points beyond the memo file: found before anything
    // is added.
    const std::string damaged = newTable("DAMAGED.DBF");
    fill(damaged, 3);
    {
        std::string memo = readFile(QString::fromStdString(dbase::Table::memoPathFor(damaged)));
        // Cutting the memo file to 513 bytes leaves blocks that the three records refer to past
        // its end.
        memo.resize(513);
        writeFile(QString::fromStdString(dbase::Table::memoPathFor(damaged)), memo);
    }
    EXPECT_THROW(importFile(damaged, into), interchange::InterchangeError);
    // into was created empty, so a count of 0 shows that the damage was found before any record
    // was stored.
    EXPECT_EQ(count(into), 0u);
}

TEST_F(DbaseExchange, FieldMapNamesWhatItLeaves)
{
    const dbase::Schema source {dbase::characterField("RECNO", 5), dbase::binaryField("TITLE"),
                                dbase::characterField("logo", 10), dbase::memoField("Notes"),
                                dbase::characterField("notes", 10)};
    // RECNO is in the exclusion list, so only Notes is paired, with target column 17.
    const auto map = interchange::mapFields(source, dbase::recordTableSchema(), 2, {"RECNO", "FMARK"});
    ASSERT_EQ(map.pairs.size(), 1u);
    EXPECT_EQ(map.pairs[0].source, 3);
    EXPECT_EQ(map.pairs[0].target, 17);
    // A picture takes no text and text no picture; a name is taken once.
    EXPECT_EQ(map.notTaken, (std::vector<std::string> {"TITLE", "logo", "notes"}));
}

TEST_F(DbaseExchange, CatalogNumbersComeInBlocksAndTheRestGoesBack)
{
    const std::string data = newTable("data.dbf");
    dbase::Table::create(path("master.dbf"), dbase::catalogTableSchema());
    fill(data, 2); // numbers 101, 102 the catalog does not know of
    dbase::Table catalog;
    catalog.open(path("master.dbf"));
    {
        interchange::CatalogNumbers numbers(catalog, data, 1000);
        // prepare adds the missing catalog entry and reserves 1000 numbers above the table's
        // largest, 102, so the catalog holds 1102.
        numbers.prepare(1000);
        EXPECT_TRUE(store::findCatalogEntry(catalog, "data.dbf")); // added
        EXPECT_EQ(catalog.asNumber(3), 1102);
        EXPECT_EQ(numbers.next(), 103);
        EXPECT_EQ(numbers.next(), 104);
        numbers.finish();
        // The entry is looked up again so the read shows what finish wrote. That value is 104, the
        // last number used, which hands back the other 998.
        store::findCatalogEntry(catalog, "data.dbf");
        EXPECT_EQ(catalog.asNumber(3), 104);
    }
    {
        // Someone took numbers meanwhile: the rest stays unused.
        interchange::CatalogNumbers numbers(catalog, data, 10);
        // The catalog held 104, so this block starts at 105.
        EXPECT_EQ(numbers.next(), 105);
        dbase::Table other;
        other.open(path("master.dbf"));
        store::findCatalogEntry(other, "data.dbf");
        // A second handle reserves while the block is still open and gets 115, past the block's
        // end.
        EXPECT_EQ(store::reserveRecordNumbers(other, data), 115);
        numbers.finish();
        store::findCatalogEntry(catalog, "data.dbf");
        // finish leaves 115 in place instead of lowering it to 105, the last number this block
        // used.
        EXPECT_EQ(catalog.asNumber(3), 115);
    }
}

TEST_F(DbaseExchange, APostRefusedIsCountedAndTheImportGoesOn)
{
    const std::string data = newTable("data.dbf");
    dbase::Table target;
    target.open(data);
    interchange::NumbersForTable numbers(data);
    int calls = 0;
    // The callback throws only on its second call, which is for record b.
    interchange::RecordSink sink(target, numbers, [&](const dbase::Table&) {
        if (++calls == 2)
            throw dbase::UsageError("refused");
        return std::string("2");
    });
    for (const char* title : {"a", "b", "c"})
        sink.add([&](dbase::Table& record) { record.setString(Title, title); });
    sink.finish();
    // a and c are stored, b is counted as failed, and the sink carries on after the throw.
    EXPECT_EQ(sink.added(), 2u);
    EXPECT_EQ(sink.failed(), 1u);
    EXPECT_EQ(target.recordCount(), 2u);
}

} // namespace
