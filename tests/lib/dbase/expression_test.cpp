/*
 * Tests Expression::compile and the keys and values of compiled dBase expressions. A fixed
 * ten-field schema and FakeRecord, which holds raw field bytes the way a .dbf stores them, stand
 * in for a table. Each test compiles text against testSchema and compares text(), type(),
 * keyLength(), key() and evaluate() with worked results. Further tests cover STR's rounding and
 * overflow, fixed-width numeric and date keys, key order against value order, keyOf for search
 * values, copies, error messages and the limit on sums.
 */
#include "dbase/errors.h"
#include "dbase/expression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace dbase {
namespace {

using ::testing::HasSubstr;

const Schema& testSchema()
{
    // PIC and ACTIVE are present to be refused; WEIGHT is a float field read through STR.
    static const Schema schema = {
        numericField("RECNO", 10, 0), characterField("TITLE", 100), dateField("RDATE"), memoField("DESCR"),
        numericField("PRICE", 12, 2), characterField("CODE", 5),    characterField("FLAG", 1), binaryField("PIC"),
        {"WEIGHT", FieldType::Float, 10, 3},     {"ACTIVE", FieldType::Logical, 1, 0},
    };
    return schema;
}

// A record of testSchema() set field by field, stored the way a .dbf holds
// it: numbers right-aligned, text padded with spaces.
class FakeRecord : public RecordSource {
public:
    FakeRecord()
    {
        for (const FieldDef& field : testSchema())
            m_raw.emplace_back(field.length, ' ');
    }

    FakeRecord& set(std::string_view name, std::string_view value)
    {
        const auto index = static_cast<std::size_t>(findField(testSchema(), name));
        const FieldDef& field = testSchema()[index];
        if (field.type == FieldType::Memo) {
            // Memos are kept by field index; one never set reads as empty.
            m_memos[index] = std::string(value);
        } else {
            // A set value replaces the whole field. Numbers are right-aligned, so "5" in RECNO's
            // ten bytes becomes nine spaces and the digit; other types start at byte 0 and are
            // padded with spaces.
            std::string& raw = m_raw[index];
            raw.assign(field.length, ' ');
            if (field.type == FieldType::Numeric || field.type == FieldType::Float)
                raw.replace(field.length - value.size(), value.size(), value);
            else
                raw.replace(0, value.size(), value);
        }
        return *this;
    }

    std::string_view rawField(std::size_t field) const override { return m_raw.at(field); }
    std::string memoText(std::size_t field) const override
    {
        const auto it = m_memos.find(field);
        return it == m_memos.end() ? std::string() : it->second;
    }

private:
    std::vector<std::string> m_raw;
    std::map<std::size_t, std::string> m_memos;
};

FakeRecord sampleRecord()
{
    FakeRecord record;
    // DESCR mixes a CR LF and a lone LF to test both line ends. CODE fills two of its five bytes,
    // so keys of it carry three trailing spaces.
    record.set("RECNO", "5")
        .set("TITLE", "Hello w\xC3\xB6rld")
        .set("RDATE", "20240229")
        .set("DESCR", "first line\r\nsecond\nthird")
        .set("PRICE", "1234.56")
        .set("CODE", "ab")
        .set("FLAG", "2")
        .set("WEIGHT", "-0.125");
    return record;
}

std::string padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

Expression compile(std::string_view text)
{
    return Expression::compile(text, testSchema());
}

struct KeyCase {
    const char* text;
    std::string key; // its length is the expected key width
};

TEST(ExpressionTest, CharacterKeysOfTheSampleRecord)
{
    // SUBSTR(TITLE, 7) keeps bytes 7 to 100, so its key is 94 wide. A non-literal start or length
    // keeps the full 100, and a literal length beyond the field is padded, so SUBSTR(CODE, 2, 8)
    // is 8 wide. With RECNO 5, RECNO - 3 gives start 2. CODE - 'xy' moves CODE's three trailing
    // spaces after the 'xy', keeping the width at 7.
    const std::vector<KeyCase> cases = {
        // Fields and UPPER: only a to z change, UTF-8 bytes stay.
        {"TITLE", padded("Hello w\xC3\xB6rld", 100)},
        {"UPPER(TITLE)", padded("HELLO W\xC3\xB6RLD", 100)},
        {" upper ( title ) ", padded("HELLO W\xC3\xB6RLD", 100)},
        // SUBSTR: 1-based bytes, width from the literal length or the start.
        {"UPPER(SUBSTR(TITLE, 1, 99))", padded("HELLO W\xC3\xB6RLD", 99)},
        {"SUBSTR(TITLE, 7)", padded("w\xC3\xB6rld", 94)},
        {"SUBSTR(TITLE, 2, 3)", "ell"},
        {"SUBSTR(CODE, 2, 8)", "b       "},
        {"SUBSTR(CODE, 0, 1)", "a"},
        {"SUBSTR(CODE, RECNO - 3, 2)", "b "},
        {"SUBSTR(TITLE, RECNO, RECNO - 3)", padded("o ", 100)},
        // Joins and dBase's trim-join.
        {"FLAG+UPPER(CODE)", "2AB   "},
        {"CODE - 'xy'", "abxy   "},
        {"'abc' + \"d'e\"", "abcd'e"},
        // STR: right-aligned, rounded half away from zero.
        {"STR(RECNO, 20, 4)", "              5.0000"},
        {"STR(999999999999999999-RECNO, 20, 4)", "  999999999999999994"},
        {"STR(PRICE)", "      1235"},
        {"STR(-PRICE, 9, 1)", "  -1234.6"},
        {"STR(-(2 - 5), 3)", "  3"},
        {"STR(WEIGHT, 6, 2)", " -0.13"},
        // Dates.
        {"DTOS(RDATE)", "20240229"},
        {"DTOS(RDATE + 1)", "20240301"},
        {"DTOS(1 + RDATE)", "20240301"},
        {"DTOS(RDATE - 60)", "20231231"},
        {"DTOS({1/2/2003})", "20030102"},
        {"DTOS({ 12 / 31 / 3099 })", "30991231"},
        {"DTOS({})", "        "},
        {"STR({12/31/3099}-RDATE, 10, 0)", "    392941"},
        {"STR(RDATE - {01/01/2024})", "        59"},
        // Memo lines: CR LF or a lone LF end a line.
        {"UPPER(MLINE(DESCR, 1))", padded("FIRST LINE", 100)},
        {"MLINE(DESCR, 2)", padded("second", 100)},
        {"MLINE(DESCR, RECNO - 2)", padded("third", 100)},
        {"MLINE(DESCR, 4)", padded("", 100)},
        {"MLINE(DESCR, 0)", padded("", 100)},
    };
    const FakeRecord record = sampleRecord();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Expression expression = compile(c.text);
        // text() returns the source exactly as written, spaces and case included.
        EXPECT_EQ(expression.text(), c.text);
        EXPECT_EQ(expression.type(), ExpressionType::Character);
        EXPECT_EQ(expression.keyLength(), c.key.size());
        EXPECT_EQ(expression.key(record), c.key);
        // For character results, evaluate holds the same padded bytes as the key.
        EXPECT_EQ(std::get<std::string>(expression.evaluate(record)), c.key);
    }
}

TEST(ExpressionTest, StrRoundsAlignsAndDropsDecimalsBeforeOverflowing)
{
    // 1234.567 at two decimals needs seven characters, so one decimal is tried and 1234.6 fits
    // six. 99.96 rounds to 100.0, five characters, so at width 4 it becomes 100. -123 cannot fit
    // three characters even whole, so it gives asterisks. 100000000000000000000 has twenty-one
    // digits and cannot fit twenty.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"STR(5)", "         5"},
        {"STR(2.5)", "         3"},
        {"STR(-2.5)", "        -3"},
        {"STR(-0.5, 3)", " -1"},
        {"STR(-0.4, 3)", "  0"},
        {"STR(123.455, 6, 2)", "123.46"},
        {"STR(-123.455, 8, 2)", " -123.46"},
        {"STR(0.05, 4, 1)", " 0.1"},
        // Too wide: fewer decimals, then none, then asterisks.
        {"STR(1234.567, 6, 2)", "1234.6"},
        {"STR(99.96, 5, 1)", "100.0"},
        {"STR(99.96, 4, 1)", " 100"},
        {"STR(12345, 4)", "****"},
        {"STR(-123, 3)", "***"},
        {"STR(-123, 4, 2)", "-123"},
        // Decimals beyond the four kept are zeros.
        {"STR(1.5, 10, 6)", "  1.500000"},
        // Eighteen-digit numbers print whole, with no decimal.
        {"STR(999999999999999999, 20, 4)", "  999999999999999999"},
        {"STR(100000000000000000000, 20, 4)", "********************"},
    };
    const FakeRecord record = sampleRecord();
    for (const auto& [text, key] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(compile(text).key(record), key);
    }
}

TEST(ExpressionTest, NumericAndDateResultsHaveFixedWidthKeys)
{
    const FakeRecord record = sampleRecord();
    const Expression number = compile("RECNO + PRICE");
    EXPECT_EQ(number.type(), ExpressionType::Numeric);
    // Every numeric result has the same key width, whichever fields it uses. RECNO 5 plus PRICE
    // 1234.56 evaluates to exactly 1239.56.
    EXPECT_EQ(number.keyLength(), Expression::kNumericKeyLength);
    EXPECT_EQ(number.key(record).size(), Expression::kNumericKeyLength);
    EXPECT_EQ(std::get<Decimal>(number.evaluate(record)), *Decimal::parse("1239.56"));

    const Expression date = compile("RDATE + 1");
    EXPECT_EQ(date.type(), ExpressionType::Date);
    EXPECT_EQ(date.keyLength(), 8u);
    EXPECT_EQ(date.key(record), "20240301");

    FakeRecord blank;
    EXPECT_EQ(compile("RDATE").key(blank), "        ");
    // A blank date evaluates to day 0 and is keyed as eight spaces.
    EXPECT_EQ(std::get<DayNumber>(compile("RDATE").evaluate(blank)), DayNumber{0});
    // Unreadable contents count as blank or zero instead of failing.
    blank.set("RDATE", "2024x229").set("PRICE", "*****");
    EXPECT_EQ(compile("DTOS(RDATE)").key(blank), "        ");
    EXPECT_EQ(std::get<Decimal>(compile("PRICE").evaluate(blank)), Decimal{});
}

TEST(ExpressionTest, DescendingKeysStayExactAndStrictlyDecreasing)
{
    const Expression str = compile("STR(999999999999999999-RECNO, 20, 4)");
    const Expression number = compile("999999999999999999-RECNO");
    FakeRecord record;
    std::string previousStr;
    std::string previousNumber;
    // Across RECNO 1 to 5000, both the STR key and the numeric key must fall strictly at each
    // step, as a descending tag needs. The value must also match exact Decimal subtraction.
    for (std::int64_t recno = 1; recno <= 5000; ++recno) {
        record.set("RECNO", std::to_string(recno));
        const std::string strKey = str.key(record);
        const std::string numberKey = number.key(record);
        ASSERT_EQ(std::get<Decimal>(number.evaluate(record)),
                  Decimal::fromInteger(999'999'999'999'999'999) - Decimal::fromInteger(recno));
        if (recno > 1) {
            ASSERT_LT(strKey, previousStr) << recno;
            ASSERT_LT(numberKey, previousNumber) << recno;
        }
        previousStr = strKey;
        previousNumber = numberKey;
    }
}

TEST(ExpressionTest, NumericKeysSortLikeTheirValues)
{
    const Expression price = compile("PRICE");
    std::mt19937 random(7);
    // Read as cents, the draws reach 99999999.99 in magnitude. With two decimals and a minus sign
    // that is twelve characters, PRICE's full width.
    std::uniform_int_distribution<long long> cents(-9'999'999'999, 9'999'999'999);
    std::vector<std::pair<Decimal, std::string>> keys;
    FakeRecord record;
    for (int i = 0; i < 2000; ++i) {
        const Decimal value = Decimal::fromScaled(Decimal::Scaled{cents(random)} * 100);
        record.set("PRICE", value.toString(2));
        keys.emplace_back(value, price.key(record));
        // keyOf on a bare value must equal the key read from a record, so a search key built with
        // keyOf matches the stored one.
        ASSERT_EQ(price.keyOf(value), keys.back().second);
    }
    // Sorting by key bytes must leave the values ascending, negatives included.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST(ExpressionTest, KeyOfPadsSearchValuesAndRefusesOtherTypes)
{
    // keyOf pads short text with spaces and cuts long text to the key width. A value of a type
    // other than the expression's throws.
    EXPECT_EQ(compile("UPPER(CODE)").keyOf(std::string("AB")), "AB   ");
    EXPECT_EQ(compile("CODE").keyOf(std::string("ABCDEFG")), "ABCDE");
    EXPECT_EQ(compile("RDATE").keyOf(DayNumber{0}), "        ");
    EXPECT_THROW(compile("CODE").keyOf(Decimal::fromInteger(1)), ExpressionError);
    EXPECT_THROW(compile("RECNO").keyOf(DayNumber{3}), ExpressionError);
}

TEST(ExpressionTest, CopiesShareTheCompiledTree)
{
    const Expression original = compile("UPPER(CODE)");
    // Only that the copy gives the same key and text as the original is checked; the sharing
    // itself is not observed.
    const Expression copy = original;
    EXPECT_EQ(copy.key(sampleRecord()), "AB   ");
    EXPECT_EQ(copy.text(), "UPPER(CODE)");
}

TEST(ExpressionTest, RefusesBadExpressionsWithAClearMessage)
{
    // Positions count from 1: "UPPER(TITLE" has eleven characters, so the missing ')' is at 12.
    // Three TITLEs need 300 bytes, over 240, and STR(RECNO, 241) is within 1 to 255 but not within
    // 240. SUBSTR(TITLE, 101) starts past the field and leaves width 0. Dates need four-digit
    // years and months up to 12. 200 levels of brackets or signs are refused as nesting.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Empty expression"},
        {"   ", "Empty expression"},
        {"UPPER(TITLE", "Missing ')' at position 12"},
        {"TITLE +", "Operand missing"},
        {"TITLE TITLE", "Unexpected 'T' at position 7"},
        {"TITLE * 2", "Unexpected '*'"},
        {"NOPE", "Unknown field NOPE in expression NOPE"},
        {"UPPER(NOPE)", "Unknown field NOPE in expression UPPER(NOPE)"},
        {"LOWER(TITLE)", "Unknown function LOWER"},
        {"UPPER(RECNO)", "UPPER needs a character value as argument 1, not a numeric value"},
        {"UPPER(TITLE, 1)", "UPPER given 2 argument(s)"},
        {"SUBSTR(TITLE)", "SUBSTR given 1 argument(s)"},
        {"SUBSTR(TITLE, '1')", "SUBSTR needs a numeric value as argument 2"},
        {"TITLE + RECNO", "Cannot add a character and a numeric value"},
        {"RDATE + RDATE", "Cannot add a date and a date value"},
        {"RECNO - TITLE", "Cannot subtract a character value from a numeric value"},
        {"RECNO - RDATE", "Cannot subtract a date value from a numeric value"},
        {"-TITLE", "Sign before a character value"},
        {"DTOS(TITLE)", "DTOS needs a date value"},
        {"STR(TITLE)", "STR needs a numeric value"},
        {"STR(RECNO, RECNO)", "STR length must be a whole number from 1 to 255"},
        {"STR(RECNO, 0)", "STR length must be"},
        {"STR(RECNO, 10, 2.5)", "STR decimals must be"},
        {"PIC", "Field PIC cannot be used"},
        {"ACTIVE", "Field ACTIVE cannot be used"},
        {"DESCR", "Memo field DESCR can only be used in MLINE"},
        {"MLINE(TITLE, 1)", "MLINE needs a memo field"},
        {"MLINE(DESCR, 'x')", "MLINE needs a numeric value as argument 2"},
        {"{13/01/2024}", "Invalid date"},
        {"{12/31/99}", "Invalid date"},
        {"{1/2}", "Invalid date"},
        {"{12/31/2024", "Unterminated date"},
        {"'abc", "Unterminated string"},
        {"1.2.3", "Invalid number 1.2.3"},
        {"1000000000000000000000000000000 + 1", "Invalid number"},
        {"TITLE + TITLE + TITLE", "Key too long (300 bytes, at most 240)"},
        {"STR(RECNO, 241)", "Key too long"},
        {"''", "Empty key"},
        {"SUBSTR(TITLE, 101)", "Empty key"},
        {std::string(200, '(') + "RECNO" + std::string(200, ')'), "nested too deeply"},
        {std::string(200, '-') + "RECNO", "nested too deeply"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            compile(text);
            ADD_FAILURE() << "compiled";
        } catch (const ExpressionError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
            // Every message must also name the whole expression text.
            EXPECT_THAT(error.what(), HasSubstr("in expression " + text));
        }
    }
}

TEST(ExpressionTest, RefusesSumsThatCouldLeaveTheExactRange)
{
    const std::string largest = "999999999999999999999999999999";
    std::string text = largest;
    for (int i = 0; i < 100; ++i)
        text += "+" + largest;
    // 101 terms of the largest literal compile. After 1000 more, the 1101 terms are refused at
    // compile time, before any record is read.
    EXPECT_NO_THROW(compile(text));
    for (int i = 0; i < 1000; ++i)
        text += "+" + largest;
    EXPECT_THROW(compile(text), ExpressionError);
}

} // namespace
} // namespace dbase
