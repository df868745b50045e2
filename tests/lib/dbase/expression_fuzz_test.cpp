// Random and mutated expression texts must either compile or be refused with
// ExpressionError; whatever compiles must give keys of its declared width for
// records with any contents, including damaged ones.

#include "dbase/errors.h"
#include "dbase/expression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dbase {
namespace {

const Schema& fuzzSchema()
{
    // Numeric, character, date, memo and binary fields, with widths from 1 to 100, so compiled
    // keys read fields of each kind.
    static const Schema schema = {
        numericField("RECNO", 10, 0), characterField("TITLE", 100), dateField("RDATE"), memoField("DESCR"),
        numericField("PRICE", 12, 2), characterField("FLAG", 1),    binaryField("PIC"),
    };
    return schema;
}

// Field bytes drawn from digits, signs, points, spaces and arbitrary bytes.
class RandomRecord : public RecordSource {
public:
    explicit RandomRecord(std::mt19937& random)
    {
        static const std::string kBytes = "0123456789 .-+*abcXYZ\r\n\xC3\xB6\xFF";
        std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
        for (const FieldDef& field : fuzzSchema()) {
            std::string raw(field.length, ' ');
            // Two fields in three get random bytes; the rest stay all spaces, the blank contents
            // of a .dbf field.
            if (random() % 3 != 0) {
                for (char& ch : raw)
                    ch = kBytes[pick(random)];
            }
            m_raw.push_back(raw);
        }
        // One memo of 0 to 299 random bytes is returned for any memo field, since memoText ignores
        // its index.
        m_memo.resize(random() % 300);
        for (char& ch : m_memo)
            ch = kBytes[pick(random)];
    }
    // at() throws std::out_of_range for an index past the schema. The test's catch does not take
    // that type, so such a read fails the test.
    std::string_view rawField(std::size_t field) const override { return m_raw.at(field); }
    std::string memoText(std::size_t) const override { return m_memo; }

private:
    std::vector<std::string> m_raw;
    std::string m_memo;
};

const std::vector<std::string>& seeds()
{
    static const std::vector<std::string> seeds = {
        "UPPER(TITLE)",
        "UPPER(SUBSTR(TITLE, 1, 99))",
        "UPPER(MLINE(DESCR, 1))",
        "STR(RECNO, 20, 4)",
        "STR(999999999999999999-RECNO, 20, 4)",
        "DTOS(RDATE)",
        "STR({12/31/3099}-RDATE, 10, 0)",
        "FLAG+UPPER(SUBSTR(MLINE(DESCR, 1), 1, 59))+STR(PRICE, 20, 4)",
        "TITLE - 'x' + DTOS(RDATE + PRICE)",
        "SUBSTR(TITLE, RECNO, -PRICE)",
        "RDATE - {} + (RECNO - -PRICE)",
    };
    return seeds;
}

const std::vector<std::string>& tokens()
{
    // Besides valid pieces, the pool holds an unknown field, lone quotes and braces, operators the
    // grammar lacks, non-ASCII bytes and a NUL.
    static const std::vector<std::string> tokens = {
        "UPPER(", "SUBSTR(", "STR(", "DTOS(", "MLINE(", "(", ")", ",", "+", "-", " ", "TITLE", "RECNO", "RDATE",
        "DESCR",  "PRICE",   "FLAG", "PIC",   "NOPE",   "0", "1", "99", "999999999999999999", "1.5", ".", "'ab'",
        "\"",     "'",       "{",    "}",     "{}",     "{12/31/3099}", "/", "*", "\xC3\xB6", std::string(1, '\0'),
    };
    return tokens;
}

std::string mutate(std::string text, std::mt19937& random)
{
    // One to four edits are made. Each inserts a token, erases up to four bytes, or overwrites one
    // byte with any value.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        // at may equal the length. Erase there removes nothing, and replace appends the byte.
        const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        const std::string& token = tokens()[random() % tokens().size()];
        switch (random() % 3) {
        case 0:
            text.insert(at, token);
            break;
        case 1:
            text.erase(at, 1 + random() % 4);
            break;
        default:
            text.replace(at, 1, 1, static_cast<char>(random() % 256));
            break;
        }
    }
    return text;
}

std::string randomTokens(std::mt19937& random)
{
    std::string text;
    // Zero to fifteen tokens are drawn, so the empty text is among the inputs.
    const int count = static_cast<int>(random() % 16);
    for (int i = 0; i < count; ++i)
        text += tokens()[random() % tokens().size()];
    return text;
}

// Grammatical but freely typed: many compile, many mix types wrongly.
std::string randomExpression(std::mt19937& random, int depth)
{
    static const std::vector<std::string> leaves = {"TITLE", "RECNO", "RDATE", "PRICE", "FLAG", "DESCR", "3", "0.5",
                                                    "999999999999999999", "'abc'", "{}", "{02/29/2024}"};
    // Each nested call lowers depth by one, and at depth 0 or below only a leaf is chosen. A draw
    // of 0 also ends a branch early, so the test's depth of 4 bounds the nesting.
    const auto sub = [&] { return randomExpression(random, depth - 1); };
    // Counts run from 0 to 29, so STR and SUBSTR are also given lengths of 0.
    const auto count = [&] { return std::to_string(random() % 30); };
    switch (depth <= 0 ? 0 : random() % 10) {
    case 0:
        return leaves[random() % leaves.size()];
    case 1:
        return "UPPER(" + sub() + ")";
    case 2:
        return "SUBSTR(" + sub() + ", " + sub() + (random() % 2 ? ", " + count() : std::string()) + ")";
    case 3:
        return "STR(" + sub() + ", " + count() + ", " + count() + ")";
    case 4:
        return "DTOS(" + sub() + ")";
    case 5:
        return "MLINE(DESCR, " + sub() + ")";
    case 6:
        return sub() + " + " + sub();
    case 7:
        return sub() + "-" + sub();
    case 8:
        return "-" + sub();
    default:
        return "(" + sub() + ")";
    }
}

TEST(ExpressionFuzzTest, CompilesOrRefusesAndKeysKeepTheirWidth)
{
    // A fixed seed makes every run see the same 20000 texts and records.
    std::mt19937 random(20240229);
    int compiled = 0;
    for (int i = 0; i < 20000; ++i) {
        // The three sources take turns, about 6667 texts each.
        const std::string text = i % 3 == 0   ? mutate(seeds()[random() % seeds().size()], random)
                                 : i % 3 == 1 ? randomTokens(random)
                                              : randomExpression(random, 4);
        try {
            const Expression expression = Expression::compile(text, fuzzSchema());
            ++compiled;
            ASSERT_LE(expression.keyLength(), Expression::kMaxKeyLength) << text;
            for (int r = 0; r < 3; ++r) {
                const RandomRecord record(random);
                // Every key must be exactly keyLength bytes, whatever the record holds. The value
                // from evaluate is not checked; evaluate is only called.
                ASSERT_EQ(expression.key(record).size(), expression.keyLength()) << text;
                expression.evaluate(record);
            }
        } catch (const ExpressionError&) {
            // Refused: the only acceptable failure.
        }
    }
    // The mutations must leave enough valid expressions to exercise keys.
    EXPECT_GT(compiled, 1000);
}

} // namespace
} // namespace dbase
