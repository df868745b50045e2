/*
 * Checks dbase::Decimal on four fronts: parsing of field bytes and literals, exact arithmetic at
 * magnitudes doubles cannot hold, rounding half away from zero when printing, and saturating
 * conversion from double. The cases show four kept decimals and up to thirty integer digits.
 */
#include "dbase/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dbase {
namespace {

TEST(DecimalTest, ParsesFieldBytesAndLiterals)
{
    // Every good text is printed with four decimals. Empty or all-space text reads as zero, and
    // leading or trailing spaces, a leading plus and a point with digits on only one side are all
    // accepted.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"         5", "5.0000"},
        {"", "0.0000"},
        {"          ", "0.0000"},
        {"  -12.50", "-12.5000"},
        {"+.5", "0.5000"},
        {"5.", "5.0000"},
        {"7   ", "7.0000"},
        // Decimals beyond the fourth: half away from zero.
        {"1.23455", "1.2346"},
        {"-1.23455", "-1.2346"},
        {"1.2345499", "1.2345"},
        {"999999999999999994", "999999999999999994.0000"},
        // Thirty integer digits fit; leading zeros do not count.
        {"999999999999999999999999999999", "999999999999999999999999999999.0000"},
        {"000000000000000000000000000000001", "1.0000"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto value = Decimal::parse(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toString(4), expected);
    }
    // The last text is a one followed by thirty zeros, thirty-one digits, one more than fits.
    for (const char* bad : {"1-2", "abc", "*****", "1 2", ".", "-", "--1", "1e5", "1.2.3",
                            "1000000000000000000000000000000"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::parse(bad).has_value());
    }
}

TEST(DecimalTest, ArithmeticIsExactWhereDoublesAreNot)
{
    const Decimal nines = Decimal::fromInteger(999'999'999'999'999'999);
    // At eighteen nines a double cannot tell these two results apart; Decimal must.
    EXPECT_NE(nines - Decimal::fromInteger(1), nines - Decimal::fromInteger(2));
    EXPECT_EQ(nines - Decimal::fromInteger(5), *Decimal::parse("999999999999999994"));
    // With doubles 0.1 + 0.2 differs from 0.3; here the sum must be exact.
    EXPECT_EQ(*Decimal::parse("0.1") + *Decimal::parse("0.2"), *Decimal::parse("0.3"));
    EXPECT_EQ(-*Decimal::parse("2.5"), *Decimal::parse("-2.5"));
    EXPECT_LT(*Decimal::parse("-3"), *Decimal::parse("-2.9999"));
    const Decimal largest = *Decimal::parse("999999999999999999999999999999.9999");
    // The sum has thirty-one integer digits, more than parse accepts, yet the final result comes
    // back whole.
    EXPECT_EQ((largest + largest - largest).toString(4), "999999999999999999999999999999.9999");
}

TEST(DecimalTest, FormatsRoundedHalfAwayFromZero)
{
    EXPECT_EQ(Decimal::parse("12.5")->toString(2), "12.50");
    EXPECT_EQ(Decimal::parse("12.5")->toString(0), "13");
    EXPECT_EQ(Decimal::parse("-12.5")->toString(0), "-13");
    // 0.0005 at three decimals is a tie and rounds away from zero to 0.001, with the same
    // magnitude for the negative.
    EXPECT_EQ(Decimal::parse("0.0005")->toString(3), "0.001");
    EXPECT_EQ(Decimal::parse("-0.0005")->toString(3), "-0.001");
    // No sign on a result that rounds to zero.
    EXPECT_EQ(Decimal::parse("-0.0004")->toString(3), "0.000");
    EXPECT_EQ(Decimal::parse("1.5")->toString(6), "1.500000");
    EXPECT_EQ(Decimal::parse("-2.7")->truncated(), -2);

    char small[4];
    // Printing 12.50 needs five characters and the buffer holds four, so toChars reports
    // value_too_large.
    EXPECT_EQ(Decimal::parse("12.5")->toChars(small, small + sizeof small, 2).ec, std::errc::value_too_large);
}

TEST(DecimalTest, ConvertsDoublesToTheNearestFourDecimals)
{
    EXPECT_EQ(Decimal::fromDouble(0.1), *Decimal::parse("0.1"));
    EXPECT_EQ(Decimal::fromDouble(-1234.56), *Decimal::parse("-1234.56"));
    EXPECT_EQ(Decimal::fromDouble(2.00006), *Decimal::parse("2.0001"));
    EXPECT_EQ(Decimal::fromDouble(1e18), Decimal::fromInteger(1'000'000'000'000'000'000));
    EXPECT_EQ(Decimal::fromDouble(std::nan("")), Decimal{});
    // Values beyond the range, infinity included, become the largest value of the same sign; NaN
    // gives the default Decimal.
    EXPECT_EQ(Decimal::fromDouble(1e40), *Decimal::parse("999999999999999999999999999999.9999"));
    EXPECT_EQ(Decimal::fromDouble(-std::numeric_limits<double>::infinity()),
              *Decimal::parse("-999999999999999999999999999999.9999"));
}

} // namespace
} // namespace dbase
