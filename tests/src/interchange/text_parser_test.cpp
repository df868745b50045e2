// The text parser without a table: the records and values it reports for
// the byte sequences users' files hold.

#include "interchange/text_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interchange::MemoMarker;
using interchange::TextFormat;
using interchange::TextParser;
using Record = std::vector<std::string>;

// Each record as its values; a field without a value shows as "-".
class Collect : public TextParser::Listener {
public:
    // Every slot starts as "-", so a field the parser never reports for a record keeps that mark
    // in the expected records; the field count comes from the memo flags passed to parse.
    explicit Collect(std::size_t fields) : fields_(fields) { current_.assign(fields_, "-"); }
    // A later value for the same slot replaces the earlier one; slot must be below the field
    // count, since operator[] checks nothing.
    void value(std::size_t slot, std::string_view bytes) override { current_[slot] = std::string(bytes); }
    void recordEnd() override
    {
        // The record is copied out before the reset, so the next record starts again with every
        // slot at "-".
        records.push_back(current_);
        current_.assign(fields_, "-");
    }
    std::vector<Record> records;

private:
    std::size_t fields_;
    Record current_;
};

// With chunk 0 the whole input goes in one feed call. Otherwise it is cut into pieces of chunk
// bytes, the last one shorter when the size is not a multiple: 10 bytes with chunk 4 feed 4, 4 and
// 2.
std::vector<Record> parse(const std::string& bytes, TextFormat format, std::vector<bool> memo,
                          std::size_t chunk = 0)
{
    Collect collect(memo.size());
    TextParser parser(format, memo, collect);
    if (chunk == 0) {
        parser.feed(bytes);
    } else {
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            parser.feed(std::string_view(bytes).substr(at, chunk));
    }
    // finish comes after the last feed so that a last record without a line end still reaches
    // recordEnd, as the LastLineWithoutLineEnd cases expect.
    parser.finish();
    return collect.records;
}

// One byte holding the memo marker, spliced into the case inputs with +.
const std::string M(1, MemoMarker);
// The Plain cases use a tab separator with 0 in the second place; CommasQuotes puts the double
// quote there, and the Delimited cases wrap their values in it.
constexpr TextFormat Tabs {'\t', 0};
constexpr TextFormat CommasQuotes {',', '"'};

// One row of the table: input bytes, format, one memo flag per field (its size is the field count)
// and the expected records, with "-" for unreported fields.
struct Case {
    const char* name;
    std::string bytes;
    TextFormat format;
    std::vector<bool> memo;
    std::vector<Record> expected;
};

// The case name becomes the test's suffix, so names must be unique within each instantiation and
// hold only letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<Case>& param) { return param.param.name; }

class ParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParserCases, ReportsTheRecords)
{
    const Case& c = GetParam();
    // The whole input in one feed.
    EXPECT_EQ(parse(c.bytes, c.format, c.memo), c.expected);
    // The same bytes fed one at a time: chunk borders change nothing.
    EXPECT_EQ(parse(c.bytes, c.format, c.memo, 1), c.expected);
}

// In ShortLineContinuesTheRecord, "A\r\n" fills only field 0, so the "b" on the next line fills
// field 1 of the same record. ControlBytesDropped gives the length 9 because of the embedded NUL;
// the bytes 0, 1 and 0x1f vanish from the values. A memo field's text runs from one marker to the
// next and may hold tabs and line ends, while two markers in a row give an empty value rather than
// "-".
INSTANTIATE_TEST_SUITE_P(
    Plain, ParserCases,
    ::testing::Values(
        Case {"TwoLines", "A\tb\r\nC\td\r\n", Tabs, {false, false}, {{"A", "b"}, {"C", "d"}}},
        Case {"LastLineWithoutLineEnd", "A\tb\r\nC\td", Tabs, {false, false}, {{"A", "b"}, {"C", "d"}}},
        Case {"LastLineEndsBeforeLastField", "A\tb\r\nC", Tabs, {false, false}, {{"A", "b"}, {"C", "-"}}},
        Case {"ExtraValuesSkipped", "A\tb\tx\ty\r\nC\td\r\n", Tabs, {false, false}, {{"A", "b"}, {"C", "d"}}},
        Case {"ShortLineContinuesTheRecord", "A\r\nb\r\nC\td\r\n", Tabs, {false, false}, {{"A", "b"}, {"C", "d"}}},
        Case {"EmptyLinesBetweenRecordsSkipped", "\r\nA\tb\r\n\r\n\n\r\nC\td\r\n\r\n", Tabs, {false, false},
              {{"A", "b"}, {"C", "d"}}},
        Case {"EmptyFirstValueStays", "\tb\r\n", Tabs, {false, false}, {{"", "b"}}},
        Case {"ControlBytesDropped", std::string("A\0\x01z\tb\x1f\r\n", 9), Tabs, {false, false}, {{"Az", "b"}}},
        Case {"OtherSeparatorKeepsTabs", "a\tb;c\r\n", TextFormat {';', 0}, {false, false}, {{"a\tb", "c"}}},
        Case {"MemoHoldsSeparatorAndLineEnds", M + "x\ty\r\nz" + M + "\tT\r\n", Tabs, {true, false},
              {{"x\ty\r\nz", "T"}}},
        Case {"MemoLastField", "T\t" + M + "x\r\ny" + M + "\r\nU\t" + M + M + "\r\n", Tabs, {false, true},
              {{"T", "x\r\ny"}, {"U", ""}}},
        Case {"MarkerIgnoredInTextField", "a" + M + "b\tc\r\n", Tabs, {false, false}, {{"ab", "c"}}},
        Case {"MemoNeverClosedEndsAtFileEnd", "T\t" + M + "x\r\ny", Tabs, {false, true}, {{"T", "x\r\ny"}}},
        Case {"MacLineEndsAfterLastField", "A\tb\tx\rC\td\r\n", Tabs, {false, false}, {{"A", "b"}, {"C", "d"}}}),
    caseName);

// Quoted values: a doubled quote gives one quote, and a quote followed by a byte other than the
// separator is kept together with that byte. A value still open at the line end keeps what it read
// ("a,\"b"), and the record ends with its second field at "-".
INSTANTIATE_TEST_SUITE_P(
    Delimited, ParserCases,
    ::testing::Values(
        Case {"Simple", "\"A\",\"b\"\r\n\"C\",\"d\"\r\n", CommasQuotes, {false, false}, {{"A", "b"}, {"C", "d"}}},
        Case {"SeparatorInsideValue", "\"a,b\",\"c\"\r\n", CommasQuotes, {false, false}, {{"a,b", "c"}}},
        Case {"DoubledDelimiterInEveryField", "\"say \"\"hi\"\"\",\"x\"\"\"\r\n", CommasQuotes, {false, false},
              {{"say \"hi\"", "x\""}}},
        Case {"LoneDelimiterKeepsNextByte", "\"a\"b\",\"c\"\r\n", CommasQuotes, {false, false}, {{"a\"b", "c"}}},
        Case {"EmptyValues", "\"\",\"\"\r\n\"x\",\"\"\r\n", CommasQuotes, {false, false}, {{"", ""}, {"x", ""}}},
        Case {"LastLineWithoutLineEnd", "\"A\",\"b\"", CommasQuotes, {false, false}, {{"A", "b"}}},
        Case {"ExtraValuesSkipped", "\"A\",\"b\",\"x\"\r\n\"C\",\"d\"\r\n", CommasQuotes, {false, false},
              {{"A", "b"}, {"C", "d"}}},
        Case {"ShortLineContinues", "\"A\"\r\n\"b\"\r\n", CommasQuotes, {false, false}, {{"A", "b"}}},
        Case {"MemoWithDelimiterAndSeparator",
              "\"" + M + "x,\"\"y\"\"\r\nz" + M + "\",\"T\"\r\n", CommasQuotes, {true, false},
              {{"x,\"y\"\r\nz", "T"}}},
        Case {"MemoLast", "\"T\",\"" + M + "a\r\nb" + M + "\"\r\n\"U\",\"" + M + M + "\"\r\n", CommasQuotes,
              {false, true}, {{"T", "a\r\nb"}, {"U", ""}}},
        Case {"UnclosedValueEndsAtLineEnd", "\"a,\"b\"\r\n", CommasQuotes, {false, false}, {{"a,\"b", "-"}}}),
    caseName);

// 100000 bytes exceed the limit, so the first value comes back MaxValueBytes + 3 bytes long; the
// tab after it is still found, so the second field reads "b".
TEST(TextParser, ValuesAreCutAfterTheLimit)
{
    const std::string longValue(100000, 'x');
    const auto records = parse(longValue + "\tb\r\n", Tabs, {false, false});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][0].size(), interchange::MaxValueBytes + 3);
    EXPECT_EQ(records[0][1], "b");
}

// The second field is a memo; feed returns true while the parser takes bytes and false once it has
// stopped.
TEST(TextParser, AMemoOpenTooLongStopsWithItsLine)
{
    Collect collect(2);
    TextParser parser(Tabs, {false, true}, collect);
    EXPECT_TRUE(parser.feed("A\tb\r\nC\t" + M + "first\r\n"));
    const std::string block(1 << 20, 'm');
    bool going = true;
    // At most 17 blocks of 1 MiB are fed. The loop ends at the first feed that returns false, and
    // the test needs that to happen within these blocks.
    for (int i = 0; i < 17 && going; ++i)
        going = parser.feed(block);
    EXPECT_FALSE(going);
    EXPECT_TRUE(parser.stopped());
    // openMemoLine reports the line where the unclosed memo began.
    EXPECT_EQ(parser.openMemoLine(), 2u);
    parser.finish();
    // Only the first record is reported: the record whose memo was still open when the parser
    // stopped is dropped, even by finish.
    EXPECT_EQ(collect.records, (std::vector<Record> {{"A", "b"}}));
}

TEST(ValueText, CutsAtACharacterBoundaryAndReadsWindows1252)
{
    using interchange::valueText;
    // 254 ASCII bytes and a two-byte letter: the letter does not fit.
    const std::string utf8 = std::string(254, 'a') + "\xC3\xBC" + "zz";
    // 254 'a' plus the two-byte letter make 256 bytes; the cut falls before the letter, not inside
    // it, leaving 254 bytes.
    EXPECT_EQ(valueText(utf8, false), std::string(254, 'a'));
    // Bytes that are not valid UTF-8 are read as Windows-1252 and come back as UTF-8.
    EXPECT_EQ(valueText("Gr\xFC\xDF", false), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(valueText("\x80 x", false), "\xE2\x82\xAC x");
    // A memo is never cut.
    EXPECT_EQ(valueText(std::string(1000, 'm'), true).size(), 1000u);
}

} // namespace
