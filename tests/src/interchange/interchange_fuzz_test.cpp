// Damaged and hostile input for the text parser, the value decoding and
// the dBase field mapping: random, truncated and bit-flipped files, NUL
// bytes, a 100 MB line, a memo that never closes. Nothing may crash, and
// what the parser holds stays bounded. Run again under the sanitizers.

#include "table_fixture.h"

#include "interchange/dbase_fields.h"
#include "interchange/record_numbers.h"
#include "interchange/text_exchange.h"
#include "interchange/text_parser.h"

#include <dbase/template_tables.h>

#include <random>

namespace {

using interchange::MemoMarker;
using interchange::TextFormat;
using interchange::TextParser;

// Checks every report against the parser's bounds.
class Bounded : public TextParser::Listener {
public:
    // Holds one memo flag per slot, matching the flags the parser is built with.
    explicit Bounded(std::vector<bool> memo) : memo_(std::move(memo)) {}
    // Raw bytes of a memo slot stay within MaxMemoBytes, and those of any other slot within
    // MaxValueBytes + 3. After valueText, the plain text is within MaxValueBytes. ASSERT here
    // leaves only this method, so parsing goes on after a failure is recorded.
    void value(std::size_t slot, std::string_view bytes) override
    {
        ASSERT_LT(slot, memo_.size());
        ASSERT_LE(bytes.size(), memo_[slot] ? interchange::MaxMemoBytes : interchange::MaxValueBytes + 3);
        const std::string text = interchange::valueText(bytes, memo_[slot]);
        if (!memo_[slot]) {
            ASSERT_LE(text.size(), interchange::MaxValueBytes);
        }
    }
    void recordEnd() override { ++records; }
    std::uint64_t records = 0;

private:
    std::vector<bool> memo_;
};

// These are separator and delimiter pairs, where 0 means no delimiter. They include a quote used
// as separator, and a space separator with a comma delimiter.
const TextFormat Formats[] = {{'\t', 0}, {',', '"'}, {';', '\''}, {'"', 0}, {' ', ','}};

// Builds a delimited record with a memo spanning CR LF and doubled quotes, a tab record with a
// memo, a blank line, then NUL bytes and bytes that are not UTF-8. The length argument of 7 keeps
// the NULs, where a plain literal would end at the first one.
std::string sample()
{
    const std::string m(1, MemoMarker);
    return "\"Title\",\"" + m + "memo\r\n\"\"line\"\", two" + m + "\",\"x\"\r\n" + "A\tb\t" + m + "m\tm" + m +
        "\r\n\r\n" + std::string("N\0U\0L\0", 7) + "\t\xFF\xFE\x80\r\n";
}

// Parses the same bytes once per format, with slot 1 a memo. The bytes are fed in random pieces of
// 1 to 64, so tokens break across feed calls, and substr clamps the last piece.
void parseAll(const std::string& bytes, std::mt19937& random)
{
    for (const TextFormat& format : Formats) {
        const std::vector<bool> memo {false, true, false};
        Bounded listener(memo);
        TextParser parser(format, memo, listener);
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t chunk = 1 + random() % 64;
            parser.feed(std::string_view(bytes).substr(at, chunk));
            at += chunk;
        }
        parser.finish();
    }
}

TEST(InterchangeFuzz, ParserSurvivesRandomTruncatedAndFlippedFiles)
{
    // A fixed seed makes every round repeatable.
    std::mt19937 random(20);
    const std::string base = sample();
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        switch (round % 3) {
        case 0: // random bytes, rich in the ones that steer the parser
            for (std::size_t i = 0, n = random() % 512; i < n; ++i) {
                const char steer[] = {'\t', ',', '"', '\'', ';', '\r', '\n', MemoMarker, '\0', ' '};
                bytes.push_back(random() % 2 ? steer[random() % sizeof steer] : char(random()));
            }
            break;
        case 1: // truncated
            // Takes any length from 0 to the whole sample, both ends included.
            bytes = base.substr(0, random() % (base.size() + 1));
            break;
        default: // bit-flipped
            bytes = base;
            // Four single-bit flips at random places.
            for (int flips = 0; flips < 4; ++flips)
                bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
        }
        parseAll(bytes, random);
    }
}

// Field 0, which is not a memo, gets 100 MiB, and then slot 1 opens a memo that never closes. feed
// must return false within 20 more MiB, and since no line ever ends, no record is reported.
TEST(InterchangeFuzz, AHundredMegabyteLineAndAnEndlessMemoStayBounded)
{
    const std::string block(1 << 20, 'x');
    for (const TextFormat& format : {TextFormat {'\t', 0}, TextFormat {',', '"'}}) {
        const std::vector<bool> memo {false, true};
        Bounded listener(memo);
        TextParser parser(format, memo, listener);
        // With a delimiter the first value is opened with a quote; without one nothing is sent.
        parser.feed(format.delimiter ? "\"" : "");
        for (int i = 0; i < 100; ++i)
            parser.feed(block);
        parser.feed(format.delimiter ? "\",\"" + std::string(1, MemoMarker) : "\t" + std::string(1, MemoMarker));
        bool going = true;
        for (int i = 0; i < 20 && going; ++i)
            going = parser.feed(block);
        EXPECT_FALSE(going);
        parser.finish();
        EXPECT_EQ(listener.records, 0u);
    }
}

// Builds random source schemas with names that repeat in different case, the two excluded names,
// an empty and a non-ASCII name, and any width byte. Every pair must point at a target field from
// 2 up, inside both schemas, with no target used twice. Pairs plus not-taken fields never exceed
// the source fields.
TEST(InterchangeFuzz, FieldMappingTakesAnySchema)
{
    std::mt19937 random(7);
    const dbase::Schema target = dbase::recordTableSchema();
    const char* names[] = {"TITLE", "title", "RECNO", "FMARK", "LOGO", "PICTURE", "DESCR", "RDATE", "X", "", "ÄDRESS"};
    const dbase::FieldType types[] = {dbase::FieldType::Character, dbase::FieldType::Numeric, dbase::FieldType::Date,
                                      dbase::FieldType::Memo, dbase::FieldType::Binary, dbase::FieldType::Logical,
                                      dbase::FieldType::Float};
    for (int round = 0; round < 2000; ++round) {
        dbase::Schema source;
        for (std::size_t i = 0, n = random() % 20; i < n; ++i)
            source.push_back({names[random() % std::size(names)], types[random() % std::size(types)],
                              std::uint8_t(random()), 0});
        const auto map = interchange::mapFields(source, target, 2, {"RECNO", "FMARK"});
        std::vector<bool> seen(target.size(), false);
        for (const auto& pair : map.pairs) {
            ASSERT_GE(pair.target, 2);
            ASSERT_LT(std::size_t(pair.target), target.size());
            ASSERT_LT(std::size_t(pair.source), source.size());
            ASSERT_FALSE(seen[std::size_t(pair.target)]);
            seen[std::size_t(pair.target)] = true;
        }
        ASSERT_LE(map.pairs.size() + map.notTaken.size(), source.size());
    }
}

class InterchangeFuzzImport : public fixture::TableDir {};

// Each round changes six random bytes of a doubled sample and rotates the format and DateFormat
// values 0 to 3. It checks that every record read is either stored or counted as failed by the
// sink.
TEST_F(InterchangeFuzzImport, RandomFilesImportWithoutHarm)
{
    std::mt19937 random(11);
    const std::string table = newTable("data.dbf");
    const std::string base = sample();
    for (int round = 0; round < 60; ++round) {
        std::string bytes = base + base;
        for (int flips = 0; flips < 6; ++flips)
            bytes[random() % bytes.size()] = char(random());
        writeFile(qpath("in.txt"), bytes);
        dbase::Table target;
        target.open(table);
        interchange::TextImportSettings settings;
        settings.format = Formats[round % std::size(Formats)];
        settings.fields = interchange::describeFields(target, {fixture::Title, fixture::Description, fixture::Date},
                                                      {{shell::DateFormat(round % 4)}, u'/'});
        interchange::NumbersForTable numbers(table);
        interchange::RecordSink sink(target, numbers, [](const dbase::Table&) { return std::string("2"); });
        interchange::Progress quiet;
        const auto result = interchange::importText(qpath("in.txt"), settings, sink, quiet);
        EXPECT_EQ(result.stored + sink.failed(), result.read);
    }
}

} // namespace
