// Text export and import through a table: the bytes written, the values
// read back, the round trips over separators, delimiters and awkward values.

#include "table_fixture.h"

#include "interchange/interchange_error.h"
#include "interchange/record_numbers.h"
#include "interchange/record_walk.h"
#include "interchange/text_exchange.h"
#include "interchange/text_writer.h"

#include <dbase/date.h>
#include <dbase/errors.h>

#include <functional>
#include <map>

namespace {

using namespace fixture;
using interchange::DateStyle;
using interchange::TextFormat;
using shell::DateFormat;

// The memo marker as a one-character string, wrapped around memo values in the text.
const std::string M(1, interchange::MemoMarker);

// text and memo lines are keyed by column; date is a day number, with 0 meaning the record gets no
// date.
struct Values {
    std::map<int, std::string> text;
    std::map<int, std::vector<std::string>> memo;
    double date = 0;
};

// Appends and posts one record; a zero date is never set, so the date field stays empty.
void addRecord(dbase::Table& table, const Values& values)
{
    table.append();
    for (const auto& [column, text] : values.text)
        table.setString(column, text);
    for (const auto& [column, lines] : values.memo)
        table.setMemoLines(column, lines);
    if (values.date != 0)
        table.setDate(Date, values.date);
    table.post();
}

class TextExchange : public TableDir {
protected:
    // Writes the table's columns, in the given order, to out.txt in the temporary directory and
    // returns the bytes.
    std::string exportWith(const std::string& table, TextFormat format, const std::vector<int>& columns,
                           const DateStyle& dates = {})
    {
        dbase::Table source;
        source.open(table);
        interchange::TextWriter writer(format, interchange::describeFields(source, columns, dates), dates.separator);
        interchange::RecordWalk walk(source);
        interchange::Progress quiet;
        const QString out = qpath("out.txt");
        interchange::exportText(out, writer, walk, quiet);
        return readFile(out);
    }

    // Writes the given bytes to in.txt and imports that file.
    interchange::TextImportResult importInto(const std::string& table, const std::string& bytes, TextFormat format,
                                             const std::vector<int>& columns, const DateStyle& dates = {})
    {
        writeFile(qpath("in.txt"), bytes);
        return importFile(table, qpath("in.txt"), format, columns, dates);
    }

    interchange::TextImportResult importFile(const std::string& table, const QString& file, TextFormat format,
                                             const std::vector<int>& columns, const DateStyle& dates = {})
    {
        dbase::Table target;
        target.open(table);
        interchange::TextImportSettings settings;
        settings.format = format;
        settings.fields = interchange::describeFields(target, columns, dates);
        settings.dateSeparator = dates.separator;
        // The year is fixed so reading dates does not depend on when the test runs.
        settings.currentYear = 2024;
        interchange::NumbersForTable numbers(table);
        // New records are numbered through NumbersForTable and each gets mark 2 from the lambda,
        // as the numbering test checks.
        interchange::RecordSink sink(target, numbers, [](const dbase::Table&) { return std::string("2"); });
        interchange::Progress quiet;
        return interchange::importText(file, settings, sink, quiet);
    }

    // Every record: the chosen columns' values as text (memos joined).
    static std::vector<std::vector<std::string>> rows(const std::string& table, const std::vector<int>& columns)
    {
        dbase::Table t;
        t.open(table);
        std::vector<std::vector<std::string>> all;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<std::string> row;
            for (const int column : columns)
                row.push_back(t.field(column).type == dbase::FieldType::Memo ? dbase::joinMemoLines(t.memoLines(column))
                                                                             : t.asString(column));
            all.push_back(row);
        }
        return all;
    }
};

TEST_F(TextExchange, WritesThePartsBytes)
{
    const std::string table = newTable("data.dbf");
    {
        dbase::Table t;
        t.open(table);
        addRecord(t, {{{Title, "A"}, {Address, "b"}}, {{Description, {"x", "y"}}}});
    }
    // Tab with no delimiter: values joined by tabs, the line ending in CR LF.
    EXPECT_EQ(exportWith(table, {'\t', 0}, {Title, Address}), std::string("A\tb\r\n"));
    // A memo is wrapped in the marker with its lines joined by CR LF, then put inside the
    // delimiters.
    EXPECT_EQ(exportWith(table, {',', '"'}, {Description}), "\"" + M + "x\r\ny" + M + "\"\r\n");
    EXPECT_EQ(exportWith(table, {',', '"'}, {Title, Description, Address}),
              "\"A\",\"" + M + "x\r\ny" + M + "\",\"b\"\r\n");
}

TEST_F(TextExchange, WritesADateInEachFormat)
{
    const std::string table = newTable("data.dbf");
    {
        dbase::Table t;
        t.open(table);
        // One record dated 7 March 1999 and one with no date, which exports as an empty line.
        addRecord(t, {{}, {}, double(dbase::daysFromCivil({1999, 3, 7}))});
        addRecord(t, {}); // no date
    }
    const struct {
        DateFormat format;
        QChar separator;
        const char* text;
    } cases[] = {
        {DateFormat::MonthDayYear, u'/', "03/07/1999\r\n\r\n"},
        {DateFormat::DayMonthYear, u'/', "07/03/1999\r\n\r\n"},
        {DateFormat::YearMonthDay, u'/', "1999/03/07\r\n\r\n"},
        {DateFormat::YearOnly, u'/', "1999\r\n\r\n"},
        {DateFormat::DayMonthYear, u'.', "07.03.1999\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const DateStyle dates {{c.format}, c.separator};
        EXPECT_EQ(exportWith(table, {'\t', 0}, {Date}, dates), c.text) << c.text;
        // And back.
        const std::string back = newTable("back.dbf");
        importInto(back, c.text, {'\t', 0}, {Date}, dates);
        dbase::Table t;
        t.open(back);
        t.first();
        // A year alone comes back as 1 January of that year.
        const double expected = c.format == DateFormat::YearOnly ? double(dbase::daysFromCivil({1999, 1, 1}))
                                                                  : double(dbase::daysFromCivil({1999, 3, 7}));
        EXPECT_EQ(t.asDate(Date), expected) << c.text;
        t.close();
        dbase::Table::remove(back);
    }
}

TEST_F(TextExchange, ImportCases)
{
    const std::vector<int> columns {Title, Address};
    const std::string bom = "\xEF\xBB\xBF";
    // Values past the columns are dropped, a line with too few values goes on into the next, empty
    // lines are skipped, a UTF-8 mark is skipped, bytes that are not UTF-8 are read as
    // windows-1252, and a 300-byte title is cut to 100.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> expected;
    } cases[] = {
        {"last line without line end", "A\tb\r\nC\td", {{"A", "b"}, {"C", "d"}}},
        {"extra values", "A\tb\tc\td\r\nE\tf\r\n", {{"A", "b"}, {"E", "f"}}},
        {"short line continues", "A\r\nb\r\nC\td\r\n", {{"A", "b"}, {"C", "d"}}},
        {"empty lines", "\r\n\r\nA\tb\r\n\r\nC\td\r\n\r\n", {{"A", "b"}, {"C", "d"}}},
        {"byte order mark", bom + "A\tb\r\n", {{"A", "b"}}},
        {"windows-1252", "Gr\xFC\xDF\t\x80\r\n", {{"Gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC"}}},
        {"300 bytes", std::string(300, 'x') + "\tb\r\n", {{std::string(100, 'x'), "b"}}},
    };
    for (const auto& c : cases) {
        const std::string table = newTable("in.dbf");
        const auto result = importInto(table, c.bytes, {'\t', 0}, columns);
        EXPECT_EQ(rows(table, columns), c.expected) << c.name;
        EXPECT_EQ(result.stored, c.expected.size()) << c.name;
        EXPECT_TRUE(result.stopReason.isEmpty()) << c.name;
        dbase::Table::remove(table);
    }
}

TEST_F(TextExchange, ReadsUtf16FilesByTheirMark)
{
    const std::string table = newTable("in.dbf");
    // A UTF-16 little-endian file built by hand: the FF FE mark, then each character low byte
    // first.
    const QString text = QString::fromUtf8("Grüß\tb\r\nC\td\r\n");
    std::string bytes = "\xFF\xFE";
    for (const QChar c : text) {
        bytes.push_back(char(c.unicode() & 0xFF));
        bytes.push_back(char(c.unicode() >> 8));
    }
    importInto(table, bytes, {'\t', 0}, {Title, Address});
    EXPECT_EQ(rows(table, {Title, Address}),
              (std::vector<std::vector<std::string>> {{"Gr\xC3\xBC\xC3\x9F", "b"}, {"C", "d"}}));
}

TEST_F(TextExchange, ImportedRecordsGetNumbersAboveTheLargestAndTheMark)
{
    const std::string table = newTable("in.dbf");
    {
        dbase::Table t;
        t.open(table);
        // An existing record numbered 41 and without a mark.
        t.append();
        t.setNumber(Recno, 41);
        t.post();
    }
    importInto(table, "A\r\nB\r\n", {'\t', 0}, {Title});
    // Imported records are numbered 42 and 43 and marked 2; the old record keeps its empty mark.
    EXPECT_EQ(rows(table, {Recno, Mark, Title}),
              (std::vector<std::vector<std::string>> {{"41", "", ""}, {"42", "2", "A"}, {"43", "2", "B"}}));
}

TEST_F(TextExchange, AMemoNeverClosedStopsTheImportNamingItsLine)
{
    const std::string table = newTable("in.dbf");
    // The first memo closes; the second opens and never closes, followed by more than MaxMemoBytes
    // of text.
    std::string bytes = "A\t" + M + "one" + M + "\r\nB\t" + M + "open\r\n";
    bytes += std::string(interchange::MaxMemoBytes + 10, 'm');
    const auto result = importInto(table, bytes, {'\t', 0}, {Title, Description});
    EXPECT_TRUE(result.stopReason.contains(QStringLiteral("line 2"))) << result.stopReason.toStdString();
    EXPECT_EQ(rows(table, {Title, Description}), (std::vector<std::vector<std::string>> {{"A", "one"}}));
}

TEST_F(TextExchange, AFileThatCannotBeCreatedSaysWhyAndKeepsTheOldOne)
{
    const std::string table = newTable("data.dbf");
    dbase::Table source;
    source.open(table);
    interchange::TextWriter writer({'\t', 0}, interchange::describeFields(source, {Title}, {}));
    interchange::RecordWalk walk(source);
    interchange::Progress quiet;
    try {
        interchange::exportText(qpath("no/such/dir/out.txt"), writer, walk, quiet);
        FAIL() << "exported into a missing folder";
    } catch (const interchange::InterchangeError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could Not Create A File For Export!!!\r")));
    }
    // A walk that fails half-way leaves the old file as it was.
    writeFile(qpath("old.txt"), "old");
    // A walk whose step throws IoError: that error passes through exportText as it is.
    interchange::RecordWalk failing(source, {{"A", [](dbase::Table&) { throw dbase::IoError("gone"); }}});
    EXPECT_THROW(interchange::exportText(qpath("old.txt"), writer, failing, quiet), dbase::IoError);
    // The failed export leaves the existing file as it was.
    EXPECT_EQ(readFile(qpath("old.txt")), "old");
}

TEST_F(TextExchange, AnUnreadableFileIsRefused)
{
    const std::string table = newTable("in.dbf");
    try {
        // A file that cannot be opened throws InterchangeError with the open error text.
        importFile(table, qpath("missing.txt"), {'\t', 0}, {Title});
        FAIL() << "imported a missing file";
    } catch (const interchange::InterchangeError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("File Could Not Be Open!!!\r")));
    }
}

// Export, import into an empty table: every value comes back where the
// format can carry it.
TEST_F(TextExchange, RoundTrips)
{
    // Windows-1252 bytes that are not valid UTF-8; cp1252AsUtf8 is the text the import makes of
    // them.
    const std::string cp1252 = "caf\xE9 \x93q\x94";
    const std::string cp1252AsUtf8 = "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D";
    // 150 + 75 + 2 + 73 = 300 bytes, with one two-byte UTF-8 character placed past the first 225.
    const std::string long300 = std::string(150, 'a') + std::string(75, 'b') + "\xC3\xA9" + std::string(73, 'c');
    const std::vector<int> columns {Title, Address, Category1, Description, Notes, Date};
    const double day = double(dbase::daysFromCivil({2001, 12, 24}));

    // All nine pairs of separator and delimiter, each through a fresh source and target table.
    for (const char separator : {'\t', ',', ';'}) {
        for (const char delimiter : {'\0', '"', '\''}) {
            const TextFormat format {separator, delimiter};
            const std::string sep(1, separator);
            // With no delimiter, the character | takes the place of del in the values below.
            const std::string del = delimiter ? std::string(1, delimiter) : std::string("|");
            const std::string source = newTable("source.dbf");
            {
                dbase::Table t;
                t.open(source);
                // The first record has delimiters inside and at the end of the address, a memo
                // holding separator, tab, delimiter and an empty last line, a 300-byte memo and a
                // date.
                addRecord(t, {{{Title, "plain"}, {Address, "a" + del + "b" + del + del}, {Category1, "Grüße 日本"}},
                              {{Description, {"memo" + sep + "tab\there", "next " + del + " line", ""}},
                               {Notes, {long300}}},
                              day});
                // A separator inside the title, windows-1252 bytes in the address and 300 bytes in
                // the category.
                addRecord(t, {{{Title, "with" + sep + "separator"}, {Address, cp1252}, {Category1, long300}}, {}, 0});
                // Values that start or end with the delimiter.
                addRecord(t, {{{Title, del + "starts"}, {Category1, "ends" + del}}, {}, 0});
            }
            const std::string bytes = exportWith(source, format, columns);
            const std::string back = newTable("back.dbf");
            importInto(back, bytes, format, columns);

            // Expected values are read from the source table, so any cutting on storing is already
            // in them.
            auto expected = rows(source, columns);
            expected[1][1] = cp1252AsUtf8;
            // A separator inside a value without delimiters cannot come
            // back: the values after it move one field on.
            if (delimiter == 0)
                expected[1] = {"with", "separator", cp1252AsUtf8, expected[1][2], "", ""};
            EXPECT_EQ(rows(back, columns), expected) << "separator " << int(separator) << " delimiter "
                                                     << int(delimiter) << "\n" << bytes;
            dbase::Table::remove(source);
            dbase::Table::remove(back);
        }
    }
}

} // namespace
