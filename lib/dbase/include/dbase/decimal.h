#pragma once
// Exact decimal numbers for numeric fields and key expressions.

#include <charconv>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbase {

// A number with four decimals, held as a signed 128-bit count of
// ten-thousandths. A double cannot tell 999999999999999999 - 1 from
// 999999999999999999 - 2 (both round to 1e18); this type keeps every digit.
// Sums do not check for overflow: parse() refuses more than
// kMaxIntegerDigits integer digits, which leaves room for sums of thousands
// of parsed values.
class Decimal {
public:
    __extension__ typedef __int128 Scaled;

    static constexpr int kDecimals = 4;
    static constexpr Scaled kUnit = 10000; // the scaled value of 1
    static constexpr int kMaxIntegerDigits = 30;

    constexpr Decimal() = default;
    static constexpr Decimal fromScaled(Scaled scaled)
    {
        Decimal result;
        result.m_scaled = scaled;
        return result;
    }
    static constexpr Decimal fromInteger(std::int64_t value) { return fromScaled(Scaled{value} * kUnit); }

    // The text of a numeric field or a number literal: surrounding spaces,
    // an optional sign, digits with an optional point. Blank text is 0.
    // Decimals beyond the fourth are rounded half away from zero. Anything
    // else (letters, "*****" overflow marks, too many digits) gives nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    // The nearest value with four decimals; NaN gives 0 and values beyond
    // kMaxIntegerDigits digits are clamped to the largest parseable value.
    static Decimal fromDouble(double value);

    constexpr Scaled scaled() const { return m_scaled; }
    // The value times 10^decimals, rounded half away from zero (decimals 0..4).
    Scaled roundedUnits(int decimals) const;
    // The whole part, toward zero, clamped to the range of int64.
    std::int64_t truncated() const;

    // Fixed-point text with exactly `decimals` decimals, rounded half away
    // from zero ("-1.50", "0.0001", "3"); decimals beyond four are zeros. No
    // sign on a result that rounds to zero. Contract of std::to_chars.
    std::to_chars_result toChars(char* first, char* last, int decimals) const;
    std::string toString(int decimals = kDecimals) const;

    constexpr Decimal operator-() const { return fromScaled(-m_scaled); }
    friend constexpr Decimal operator+(Decimal a, Decimal b) { return fromScaled(a.m_scaled + b.m_scaled); }
    friend constexpr Decimal operator-(Decimal a, Decimal b) { return fromScaled(a.m_scaled - b.m_scaled); }
    friend constexpr bool operator==(const Decimal& a, const Decimal& b) { return a.m_scaled == b.m_scaled; }
    friend constexpr std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
    {
        return a.m_scaled <=> b.m_scaled;
    }

private:
    Scaled m_scaled = 0;
};

} // namespace dbase
