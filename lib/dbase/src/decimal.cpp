/*
 * Parses, converts and formats Decimal, a fixed-point number held as a scaled integer count of
 * units with kDecimals decimal places. parse reads optionally signed text with at most
 * kMaxIntegerDigits significant integer digits and rounds any extra decimals half up on the
 * magnitude. fromDouble formats a double with to_chars and parses the result. toChars rounds to
 * the decimals asked for, writes the digits through a 40-byte buffer, and pads with zeros when
 * more decimals are asked for than are stored.
 */
#include "dbase/decimal.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dbase {

namespace {

using Scaled = Decimal::Scaled;
__extension__ typedef unsigned __int128 Magnitude;

constexpr std::uint64_t kTenPow19 = 10'000'000'000'000'000'000ULL;
constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

constexpr Magnitude magnitudeOf(Scaled value)
{
    return value < 0 ? Magnitude{0} - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
}

constexpr Scaled largestParseable()
{
    Scaled value = 1;
    // Gives 10^(kMaxIntegerDigits + kDecimals) - 1, which is all nines in every integer and
    // decimal place: the largest count of units parse can accept.
    for (int i = 0; i < Decimal::kMaxIntegerDigits + Decimal::kDecimals; ++i)
        value *= 10;
    return value - 1;
}

// Writes the digits of `value` at the end of the 40-byte `buffer` and
// returns where they begin. 128-bit division is slow, so the number is cut
// into 19-digit pieces that are printed with 64-bit arithmetic.
char* digitsBackwards(Magnitude value, char* bufferEnd)
{
    char* p = bufferEnd;
    // Above 64 bits, 19 low digits are taken off at a time. Each piece prints exactly 19 digits,
    // including leading zeros, because it sits in the middle of the number.
    while (value > std::numeric_limits<std::uint64_t>::max()) {
        std::uint64_t piece = static_cast<std::uint64_t>(value % kTenPow19);
        value /= kTenPow19;
        for (int i = 0; i < 19; ++i, piece /= 10)
            *--p = static_cast<char>('0' + piece % 10);
    }
    std::uint64_t rest = static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return p;
}

} // namespace

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return Decimal{};
    // Outer spaces are trimmed. Text made only of spaces already returned zero above.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);

    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        // A lone sign leaves no digits, so "-" fails the anyDigit check below.
        text.remove_prefix(1);
    }
    Magnitude units = 0;
    int integerDigits = 0;
    int decimals = 0;
    bool anyDigit = false;
    bool inFraction = false;
    bool roundUp = false;
    for (const char ch : text) {
        if (ch == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            return std::nullopt;
        anyDigit = true;
        const int digit = ch - '0';
        if (!inFraction) {
            // Leading zeros do not count toward the limit, so "000123" has three integer digits.
            if (integerDigits > 0 || digit != 0)
                ++integerDigits;
            if (integerDigits > kMaxIntegerDigits)
                return std::nullopt;
            units = units * 10 + static_cast<Magnitude>(digit);
        } else if (decimals < kDecimals) {
            units = units * 10 + static_cast<Magnitude>(digit);
            ++decimals;
        } else if (decimals++ == kDecimals) {
            roundUp = digit >= 5; // the first dropped digit decides
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // A short fraction is padded to full scale, so "1.5" and "1.5000" give the same units.
    for (; decimals < kDecimals; ++decimals)
        units *= 10;
    // Rounding is applied to the magnitude before the sign, so halves round away from zero for
    // negative numbers too.
    if (roundUp)
        ++units;
    const Scaled value = static_cast<Scaled>(units);
    return fromScaled(negative ? -value : value);
}

Decimal Decimal::fromDouble(double value)
{
    if (std::isnan(value))
        return {};
    static constexpr Scaled kLargest = largestParseable();
    // Values too large to hold saturate to the largest parseable value instead of overflowing.
    // Infinities pass this test as well.
    if (std::fabs(value) >= 1e30)
        return fromScaled(value < 0 ? -kLargest : kLargest);
    char buffer[64];
    // Fixed notation with kDecimals places, so parse sees no more decimals than it keeps.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals);
    // Any text that parse refuses yields zero.
    return parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer))).value_or(Decimal{});
}

Decimal::Scaled Decimal::roundedUnits(int decimals) const
{
    if (decimals >= kDecimals)
        return m_scaled;
    // Negative decimals count as 0. Example with divisor 100: 12350 gives quotient 123 and
    // remainder 50, and 2*50 >= 100 rounds it away from zero to 124.
    const std::int64_t divisor = kPowersOfTen[kDecimals - (decimals < 0 ? 0 : decimals)];
    const auto roundedQuotient = [divisor](auto value) {
        auto quotient = value / divisor;
        const auto remainder = value % divisor;
        if (2 * (remainder < 0 ? -remainder : remainder) >= divisor)
            quotient += value < 0 ? -1 : 1;
        return quotient;
    };
    // 64-bit division is several times faster; most values fit.
    if (m_scaled >= std::numeric_limits<std::int64_t>::min() && m_scaled <= std::numeric_limits<std::int64_t>::max())
        return roundedQuotient(static_cast<std::int64_t>(m_scaled));
    return roundedQuotient(m_scaled);
}

std::int64_t Decimal::truncated() const
{
    // Division truncates toward zero, and the whole part then saturates at the int64 limits.
    const Scaled whole = m_scaled / kUnit;
    if (whole > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (whole < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

std::to_chars_result Decimal::toChars(char* first, char* last, int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    const int exactDecimals = decimals < kDecimals ? decimals : kDecimals;
    const Scaled units = roundedUnits(exactDecimals);

    char digits[40];
    char* const digitsEnd = digits + sizeof digits;
    char* digitsBegin = digitsBackwards(magnitudeOf(units), digitsEnd);
    // At least one digit before the point: 0.0001 is "00001" with a point.
    while (digitsEnd - digitsBegin <= exactDecimals)
        *--digitsBegin = '0';
    const std::size_t digitCount = static_cast<std::size_t>(digitsEnd - digitsBegin);
    const std::size_t integerDigits = digitCount - static_cast<std::size_t>(exactDecimals);

    // The sign is taken after rounding, so a tiny negative that rounds to 0 prints with no minus
    // sign.
    const bool negative = units < 0;
    // The size counts the sign, the integer digits, the point and all the decimals asked for,
    // including zeros padded beyond kDecimals.
    const std::size_t size = (negative ? 1 : 0) + integerDigits + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
    // If the buffer is too small, nothing is written and the result is value_too_large with ptr at
    // last.
    if (static_cast<std::size_t>(last - first) < size)
        return {last, std::errc::value_too_large};

    char* out = first;
    if (negative)
        *out++ = '-';
    std::memcpy(out, digitsBegin, integerDigits);
    out += integerDigits;
    if (decimals > 0) {
        *out++ = '.';
        std::memcpy(out, digitsBegin + integerDigits, static_cast<std::size_t>(exactDecimals));
        out += exactDecimals;
        std::memset(out, '0', static_cast<std::size_t>(decimals - exactDecimals));
        out += decimals - exactDecimals;
    }
    return {out, std::errc{}};
}

std::string Decimal::toString(int decimals) const
{
    // 48 bytes cover the sign, every integer digit the 40-byte digit buffer can hold and the
    // point, with the decimals asked for added on top.
    std::string text(48 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '\0');
    const auto result = toChars(text.data(), text.data() + text.size(), decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

} // namespace dbase
