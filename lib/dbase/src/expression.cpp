/*
 * Compiles key expressions over a table schema into a tree of typed nodes and evaluates that tree
 * against records. Parser is a recursive-descent parser for + and - sums, unary signs,
 * parentheses, string, number and {m/d/y} date literals, field names, and the functions UPPER,
 * SUBSTR, STR, DTOS and MLINE. It checks operand types and static limits (text widths, numeric
 * bounds, nesting) as it builds each node. Each node is a TextNode, NumberNode or DateNode, and
 * every text node has a width fixed when it is compiled. Expression::key turns the root's result
 * into a key that sorts correctly under memcmp: fixed-width text, a big-endian sign-flipped
 * number, or YYYYMMDD.
 */
#include "dbase/expression.h"

#include "dbase/date.h"
#include "dbase/errors.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dbase {

// The compiled tree. Each node has one of the three result types; the
// parser checks types, so evaluation never meets a mismatch.
class ExpressionNode {
public:
    explicit ExpressionNode(ExpressionType type) : m_type(type) {}
    virtual ~ExpressionNode() = default;
    ExpressionNode(const ExpressionNode&) = delete;
    ExpressionNode& operator=(const ExpressionNode&) = delete;

    ExpressionType type() const { return m_type; }

private:
    // Fixed at construction. The as* casts in Expression rely on it matching the node's class.
    const ExpressionType m_type;
};

namespace {

__extension__ typedef unsigned __int128 Magnitude;

// Beyond these the expression is refused when it is compiled; they keep
// evaluation free of overflow and recursion free of stack exhaustion.
constexpr std::size_t kMaxTextWidth = 65535;
constexpr int kMaxNesting = 100;
constexpr std::size_t kMaxStrLength = 255;
// Limits the decimals argument of STR to 0 to 18. kMaxStrLength limits its length.
constexpr int kMaxStrDecimals = 18;
// Numbers whose magnitude may exceed this (in ten-thousandths, 10^37) are
// refused, so no sum of two of them leaves the 128 bits.
constexpr Magnitude kMaxMagnitude = Magnitude{10'000'000'000'000'000'000ULL} * Magnitude{1'000'000'000'000'000'000ULL};
// Date arithmetic is clamped to about 270,000 years either way: far beyond
// the years DTOS can print, and small enough for exact differences.
constexpr std::int64_t kMaxDays = 100'000'000;
// MLINE always yields this many bytes, cut or padded with spaces.
constexpr std::size_t kMemoLineWidth = 100;
// With decimals, STR prints at most this many digits; decimals beyond them
// are dropped like decimals that do not fit the length. So eighteen-digit
// integers (999999999999999999 minus a record number) print whole, even
// where one decimal would still fit.
constexpr std::size_t kStrMaxDigitsWithDecimals = 18;

Magnitude magnitudeOf(Decimal value)
{
    const Decimal::Scaled scaled = value.scaled();
    // Negation happens in the unsigned type, where wraparound is defined, so no signed overflow
    // can occur.
    return scaled < 0 ? Magnitude{0} - static_cast<Magnitude>(scaled) : static_cast<Magnitude>(scaled);
}

// ---------------------------------------------------------------------------
// Node kinds by result type.

class TextNode : public ExpressionNode {
public:
    // `scratch`: bytes append() may occupy beyond its start while working.
    TextNode(std::size_t width, std::size_t scratch)
        : ExpressionNode(ExpressionType::Character), m_width(width), m_scratch(std::max(width, scratch))
    {
    }
    std::size_t width() const { return m_width; }
    std::size_t scratch() const { return m_scratch; }
    // Appends exactly width() bytes.
    virtual void append(const RecordSource& record, std::string& out) const = 0;

private:
    // The number of bytes every append adds. For a character root it is also the key length.
    const std::size_t m_width;
    // At least width. Expression::key reserves this much before the root appends.
    const std::size_t m_scratch;
};

class NumberNode : public ExpressionNode {
public:
    // `bound`: the largest magnitude (in ten-thousandths) the node yields.
    explicit NumberNode(Magnitude bound) : ExpressionNode(ExpressionType::Numeric), m_bound(bound) {}
    Magnitude bound() const { return m_bound; }
    virtual Decimal value(const RecordSource& record) const = 0;
    // The value when the node is a literal written in the expression.
    virtual std::optional<Decimal> literal() const { return std::nullopt; }

private:
    // Sum adds the bounds of its operands, so a tree's bound caps every value it can produce. The
    // parser refuses bounds above kMaxMagnitude.
    const Magnitude m_bound;
};

class DateNode : public ExpressionNode {
public:
    DateNode() : ExpressionNode(ExpressionType::Date) {}
    // Day number, 0 for blank, within +-kMaxDays.
    virtual std::int64_t days(const RecordSource& record) const = 0;
};

using TextPtr = std::unique_ptr<TextNode>;
using NumberPtr = std::unique_ptr<NumberNode>;
using DatePtr = std::unique_ptr<DateNode>;

// ---------------------------------------------------------------------------
// Shared helpers.

void appendFixed(std::string_view bytes, std::size_t width, std::string& out)
{
    // Longer text is cut and shorter text padded with spaces: "AB" at width 4 gives "AB" and two
    // spaces.
    const std::size_t copied = std::min(bytes.size(), width);
    out.append(bytes.data(), copied);
    out.append(width - copied, ' ');
}

std::int64_t clampDays(std::int64_t days)
{
    // Keeps shifted and searched dates within the range the date nodes promise.
    return std::clamp(days, -kMaxDays, kMaxDays);
}

// "YYYYMMDD"; blank or unprintable dates give eight spaces.
void writeDtos(std::int64_t days, char* out)
{
    const CivilDate date = civilFromDays(days);
    // Day 0 is blank whatever date it converts to. Years outside 1 to 9999 do not fit four digits.
    if (days == 0 || date.year < 1 || date.year > 9999) {
        std::memset(out, ' ', Expression::kDateKeyLength);
        return;
    }
    // Each part prints as two digits: 2024-03-05 gives 20, 24, 03, 05, that is "20240305".
    const int parts[] = {date.year / 100, date.year % 100, date.month, date.day};
    for (const int part : parts) {
        *out++ = static_cast<char>('0' + part / 10);
        *out++ = static_cast<char>('0' + part % 10);
    }
}

// Sort order of signed numbers under memcmp: big-endian with the sign bit
// flipped.
void writeNumericKey(Decimal value, char* out)
{
    // Flipping the top bit makes negatives sort below positives. Scaled -1 becomes 0x7F followed
    // by FF bytes, and 0 becomes 0x80 followed by zero bytes.
    Magnitude bits = static_cast<Magnitude>(value.scaled()) ^ (Magnitude{1} << 127);
    // Fills the key from its last byte backwards with the lowest bytes of bits, so the most
    // significant byte kept comes first.
    for (std::size_t i = Expression::kNumericKeyLength; i-- > 0; bits >>= 8)
        out[i] = static_cast<char>(static_cast<unsigned char>(bits & 0xFF));
}

// Digits before the point of the value's magnitude, at least 1.
std::size_t wholeDigits(Magnitude scaledMagnitude)
{
    // For 1234.5 the whole part is 1234, which has four digits. Values below 1 still count one
    // digit for their leading 0.
    Magnitude whole = scaledMagnitude / Decimal::kUnit;
    std::size_t digits = 1;
    // The cap of 39 digits ends the loop where limit would no longer fit in 128 bits.
    for (Magnitude limit = 10; whole >= limit && digits < 39; limit *= 10)
        ++digits;
    return digits;
}

// dBase's STR(): right-aligned in `length` places with `decimals` decimals,
// rounded half away from zero. A number that does not fit loses decimals
// (fewer, then none); if the integer part alone does not fit, the result is
// `length` asterisks.
void appendStr(Decimal value, std::size_t length, int decimals, std::string& out)
{
    // Rounding never shortens the whole part, so its digits (and the sign of
    // a value of at least 1) rule out most candidates without formatting.
    const Magnitude magnitude = magnitudeOf(value);
    const std::size_t whole = wholeDigits(magnitude);
    // A minus sign is counted only for magnitudes of at least 1. Smaller negatives may round to
    // zero and print no sign, so the real formatting below decides for them.
    const std::size_t sign = value.scaled() < 0 && magnitude >= Decimal::kUnit ? 1 : 0;
    char buffer[kMaxStrLength + 64];
    // Tries the decimals asked for first, then fewer. For STR(123.456, 5, 2), two places need 6
    // characters, so one place gives "123.5".
    for (int places = decimals; places >= 0; --places) {
        const auto fraction = static_cast<std::size_t>(places);
        if (sign + whole + (places > 0 ? 1 + fraction : 0) > length
            || (places > 0 && whole + fraction > kStrMaxDigitsWithDecimals))
            continue;
        // The estimate can be one short when rounding adds a digit: 9.99 at one decimal is "10.0".
        // The formatted size is therefore checked again.
        const auto result = value.toChars(buffer, buffer + sizeof buffer, places);
        if (result.ec != std::errc{})
            continue;
        const std::size_t size = static_cast<std::size_t>(result.ptr - buffer);
        // Digits exclude the sign and the point.
        const std::size_t digits = size - (buffer[0] == '-' ? 1 : 0) - (places > 0 ? 1 : 0);
        if (size <= length && (places == 0 || digits <= kStrMaxDigitsWithDecimals)) {
            out.append(length - size, ' ');
            out.append(buffer, size);
            return;
        }
    }
    // Reached when even the integer part does not fit: 12345 with length 3 gives "***".
    out.append(length, '*');
}

// The n-th line (1-based) of a memo; lines end at CR LF or a lone LF.
std::string_view memoLine(std::string_view memo, std::int64_t number)
{
    // Line numbers below 1, and lines past the last one, give an empty line.
    if (number < 1)
        return {};
    std::size_t start = 0;
    for (std::int64_t line = 1; line < number; ++line) {
        const std::size_t lineFeed = memo.find('\n', start);
        if (lineFeed == std::string_view::npos)
            return {};
        start = lineFeed + 1;
    }
    const std::size_t lineFeed = memo.find('\n', start);
    std::size_t end = lineFeed == std::string_view::npos ? memo.size() : lineFeed;
    // A CR is stripped only before a LF, so a final line without a LF keeps its trailing CR.
    if (lineFeed != std::string_view::npos && end > start && memo[end - 1] == '\r')
        --end;
    return memo.substr(start, end - start);
}

// ---------------------------------------------------------------------------
// Character nodes.

class CharacterField final : public TextNode {
public:
    CharacterField(std::size_t field, std::size_t width) : TextNode(width, width), m_field(field) {}
    void append(const RecordSource& record, std::string& out) const override
    {
        // Pads or cuts the raw field bytes to the declared width.
        appendFixed(record.rawField(m_field), width(), out);
    }

private:
    const std::size_t m_field;
};

class TextLiteral final : public TextNode {
public:
    // The width is the literal's length, so "" gives a zero-width node, which compile refuses as a
    // whole key.
    explicit TextLiteral(std::string text) : TextNode(text.size(), text.size()), m_text(std::move(text)) {}
    void append(const RecordSource&, std::string& out) const override { out += m_text; }

private:
    const std::string m_text;
};

class Upper final : public TextNode {
public:
    explicit Upper(TextPtr argument)
        : TextNode(argument->width(), argument->scratch()), m_argument(std::move(argument))
    {
    }
    // a to z only: bytes of UTF-8 sequences stay as they are.
    void append(const RecordSource& record, std::string& out) const override
    {
        // Upper-cases only what the argument appended, from start onward, and leaves earlier bytes
        // of out alone.
        const std::size_t start = out.size();
        m_argument->append(record, out);
        // Without a branch, and with bounds held apart from the string, so
        // that the compiler can do many bytes at once.
        char* const end = out.data() + out.size();
        for (char* c = out.data() + start; c != end; ++c)
            *c = static_cast<char>(*c - ((*c >= 'a' && *c <= 'z') ? 'a' - 'A' : 0));
    }

private:
    const TextPtr m_argument;
};

class Substr final : public TextNode {
public:
    Substr(TextPtr text, NumberPtr start, NumberPtr length, std::size_t width)
        : TextNode(width, std::max(width, text->scratch())), m_text(std::move(text)), m_start(std::move(start)),
          m_length(std::move(length))
    {
    }
    void append(const RecordSource& record, std::string& out) const override
    {
        const std::size_t base = out.size();
        // The source text is appended in place and trimmed afterwards. Scratch covers its full
        // width even when the result is narrower.
        m_text->append(record, out);
        const std::size_t available = out.size() - base;
        // A start below 1 counts as 1. A start past the end skips everything and leaves only
        // spaces.
        const std::int64_t start = std::max<std::int64_t>(m_start->value(record).truncated(), 1);
        const std::size_t skip = std::min(static_cast<std::size_t>(start - 1), available);
        // Example: SUBSTR("ABCDEF", 3, 2) skips 2 bytes and takes "CD", the compiled width of 2.
        std::size_t taken = std::min(available - skip, width());
        if (m_length)
            taken = std::min<std::size_t>(taken, static_cast<std::size_t>(std::max<std::int64_t>(m_length->value(record).truncated(), 0)));
        std::memmove(out.data() + base, out.data() + base + skip, taken);
        out.resize(base + taken);
        out.append(width() - taken, ' ');
    }

private:
    const TextPtr m_text;
    const NumberPtr m_start;
    const NumberPtr m_length; // null: to the end
};

class Join final : public TextNode {
public:
    Join(TextPtr left, TextPtr right)
        : TextNode(left->width() + right->width(), std::max(left->scratch(), left->width() + right->scratch())),
          m_left(std::move(left)), m_right(std::move(right))
    {
    }
    void append(const RecordSource& record, std::string& out) const override
    {
        m_left->append(record, out);
        m_right->append(record, out);
    }

private:
    const TextPtr m_left;
    const TextPtr m_right;
};

// dBase's string "-": joins, moving the left side's trailing spaces to the
// end, so "AB  " - "CD" is "ABCD  ".
class TrimJoin final : public TextNode {
public:
    TrimJoin(TextPtr left, TextPtr right)
        : TextNode(left->width() + right->width(), std::max(left->scratch(), left->width() + right->scratch())),
          m_left(std::move(left)), m_right(std::move(right))
    {
    }
    void append(const RecordSource& record, std::string& out) const override
    {
        const std::size_t base = out.size();
        m_left->append(record, out);
        const std::size_t leftEnd = out.size();
        std::size_t trimmed = leftEnd;
        // If the left side is all spaces, every one of them moves to the end.
        while (trimmed > base && out[trimmed - 1] == ' ')
            --trimmed;
        m_right->append(record, out);
        // rotate moves the left side's trailing spaces to after the right side's bytes.
        std::rotate(out.begin() + static_cast<std::ptrdiff_t>(trimmed), out.begin() + static_cast<std::ptrdiff_t>(leftEnd),
                    out.end());
    }

private:
    const TextPtr m_left;
    const TextPtr m_right;
};

class Str final : public TextNode {
public:
    Str(NumberPtr number, std::size_t length, int decimals)
        : TextNode(length, length), m_number(std::move(number)), m_decimals(decimals)
    {
    }
    void append(const RecordSource& record, std::string& out) const override
    {
        appendStr(m_number->value(record), width(), m_decimals, out);
    }

private:
    const NumberPtr m_number;
    const int m_decimals;
};

class Dtos final : public TextNode {
public:
    explicit Dtos(DatePtr date) : TextNode(Expression::kDateKeyLength, Expression::kDateKeyLength), m_date(std::move(date)) {}
    void append(const RecordSource& record, std::string& out) const override
    {
        char text[Expression::kDateKeyLength];
        writeDtos(m_date->days(record), text);
        out.append(text, sizeof text);
    }

private:
    const DatePtr m_date;
};

class Mline final : public TextNode {
public:
    Mline(std::size_t field, NumberPtr line) : TextNode(kMemoLineWidth, kMemoLineWidth), m_field(field), m_line(std::move(line)) {}
    void append(const RecordSource& record, std::string& out) const override
    {
        // The memo is held in a local so that the view memoLine returns stays valid while it is
        // appended.
        const std::string memo = record.memoText(m_field);
        appendFixed(memoLine(memo, m_line->value(record).truncated()), width(), out);
    }

private:
    const std::size_t m_field;
    const NumberPtr m_line;
};

// ---------------------------------------------------------------------------
// Numeric nodes.

Magnitude fieldBound(std::size_t length)
{
    // kUnit times ten to the field width, with the exponent capped at kMaxIntegerDigits. A width-5
    // field gets a bound of 100000 whole units.
    Magnitude bound = Decimal::kUnit;
    for (std::size_t i = 0; i < std::min<std::size_t>(length, Decimal::kMaxIntegerDigits); ++i)
        bound *= 10;
    return bound;
}

class NumericField final : public NumberNode {
public:
    NumericField(std::size_t field, std::size_t length) : NumberNode(fieldBound(length)), m_field(field) {}
    // Blank and unreadable contents (e.g. "****" overflow marks) count as 0.
    Decimal value(const RecordSource& record) const override
    {
        const Decimal value = Decimal::parse(record.rawField(m_field)).value_or(Decimal{});
        // Values beyond the bound read as 0, so the bound used at compile time holds for every
        // record.
        return magnitudeOf(value) <= bound() ? value : Decimal{};
    }

private:
    const std::size_t m_field;
};

class NumberLiteral final : public NumberNode {
public:
    explicit NumberLiteral(Decimal value) : NumberNode(magnitudeOf(value)), m_value(value) {}
    Decimal value(const RecordSource&) const override { return m_value; }
    std::optional<Decimal> literal() const override { return m_value; }

private:
    const Decimal m_value;
};

class Negate final : public NumberNode {
public:
    // Negation keeps the magnitude, so it keeps the bound.
    explicit Negate(NumberPtr argument) : NumberNode(argument->bound()), m_argument(std::move(argument)) {}
    Decimal value(const RecordSource& record) const override { return -m_argument->value(record); }

private:
    const NumberPtr m_argument;
};

class Sum final : public NumberNode {
public:
    // Adding and subtracting share one bound, since |a - b| is at most |a| + |b|.
    Sum(NumberPtr left, NumberPtr right, bool subtract)
        : NumberNode(left->bound() + right->bound()), m_left(std::move(left)), m_right(std::move(right)),
          m_subtract(subtract)
    {
    }
    Decimal value(const RecordSource& record) const override
    {
        const Decimal left = m_left->value(record);
        const Decimal right = m_right->value(record);
        return m_subtract ? left - right : left + right;
    }

private:
    const NumberPtr m_left;
    const NumberPtr m_right;
    const bool m_subtract;
};

class DateDifference final : public NumberNode {
public:
    DateDifference(DatePtr left, DatePtr right)
        : NumberNode(Magnitude{2 * kMaxDays} * Decimal::kUnit), m_left(std::move(left)), m_right(std::move(right))
    {
    }
    Decimal value(const RecordSource& record) const override
    {
        return Decimal::fromInteger(m_left->days(record) - m_right->days(record));
    }

private:
    const DatePtr m_left;
    const DatePtr m_right;
};

// ---------------------------------------------------------------------------
// Date nodes.

class DateField final : public DateNode {
public:
    explicit DateField(std::size_t field) : m_field(field) {}
    // Blank and invalid dates read as the blank date.
    std::int64_t days(const RecordSource& record) const override
    {
        // dateFromDtos yields whole day counts or 0, so the cast loses nothing.
        return static_cast<std::int64_t>(dateFromDtos(record.rawField(m_field)).value_or(0.0));
    }

private:
    const std::size_t m_field;
};

class DateLiteral final : public DateNode {
public:
    explicit DateLiteral(std::int64_t days) : m_days(days) {}
    std::int64_t days(const RecordSource&) const override { return m_days; }

private:
    const std::int64_t m_days;
};

// date + n, n + date and date - n; fractions of days are dropped.
class DateShift final : public DateNode {
public:
    DateShift(DatePtr date, NumberPtr offset, bool subtract)
        : m_date(std::move(date)), m_offset(std::move(offset)), m_subtract(subtract)
    {
    }
    std::int64_t days(const RecordSource& record) const override
    {
        // The offset is clamped before it is added, so a huge offset cannot overflow the int64
        // sum: 5 plus 10^12 days ends at kMaxDays.
        const std::int64_t offset = clampDays(m_offset->value(record).truncated());
        return clampDays(m_date->days(record) + (m_subtract ? -offset : offset));
    }

private:
    const DatePtr m_date;
    const NumberPtr m_offset;
    const bool m_subtract;
};

// ---------------------------------------------------------------------------
// Parser: recursive descent over the text, building the tree and checking
// types as it goes.

// Alternatives in the order of ExpressionType, like ExpressionValue.
using Operand = std::variant<TextPtr, NumberPtr, DatePtr>;
// The index of an Operand doubles as its ExpressionType. typeName and keyOf rely on this.
static_assert(std::variant_size_v<Operand> == std::variant_size_v<ExpressionValue>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ExpressionType::Numeric), ExpressionValue>, Decimal>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ExpressionType::Date), ExpressionValue>, DayNumber>);

const char* typeName(const Operand& operand)
{
    static constexpr const char* kNames[] = {"a character", "a numeric", "a date"};
    // operand.index() is 0, 1 or 2, one name per alternative.
    return kNames[operand.index()];
}

bool isIdentifierStart(char ch)
{
    // ASCII letters only. Other bytes cannot start a name.
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

bool isIdentifierChar(char ch)
{
    return isIdentifierStart(ch) || (ch >= '0' && ch <= '9');
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

class Parser {
public:
    Parser(std::string_view text, const Schema& schema) : m_text(text), m_schema(schema) {}

    // Parses one sum and requires the whole text to be used up: "A B" fails at B.
    Operand parseWhole()
    {
        skipSpace();
        if (atEnd())
            fail("Empty expression");
        Operand result = parseSum();
        skipSpace();
        if (!atEnd())
            fail(unexpectedHere());
        return result;
    }

    [[noreturn]] void fail(const std::string& message) const
    {
        throw ExpressionError(message + " in expression " + std::string(m_text));
    }

private:
    // Counts open parentheses, function calls and unary signs.
    class NestingGuard {
    public:
        explicit NestingGuard(Parser& parser) : m_parser(parser)
        {
            // The count rises before the check, and the destructor lowers it again even when fail
            // throws, so it stays balanced.
            if (++m_parser.m_nesting > kMaxNesting)
                m_parser.fail("Expression nested too deeply");
        }
        ~NestingGuard() { --m_parser.m_nesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        Parser& m_parser;
    };

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    // Positions in messages are 1-based.
    std::string position() const { return std::to_string(m_pos + 1); }

    void skipSpace()
    {
        while (!atEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    std::string unexpectedHere() const
    {
        if (atEnd())
            return "Unexpected end";
        return "Unexpected '" + std::string(1, m_text[m_pos]) + "' at position " + position();
    }

    void expect(char ch)
    {
        skipSpace();
        if (peek() != ch)
            fail(std::string("Missing '") + ch + "' at position " + position());
        ++m_pos;
    }

    Operand parseSum()
    {
        Operand left = parseUnary();
        for (;;) {
            skipSpace();
            // Left-associative: a - b - c builds (a - b) - c. The operator's position is kept for
            // error messages.
            const char op = peek();
            if (op != '+' && op != '-')
                return left;
            const std::string opPosition = position();
            ++m_pos;
            Operand right = parseUnary();
            left = op == '+' ? add(std::move(left), std::move(right), opPosition)
                             : subtract(std::move(left), std::move(right), opPosition);
        }
    }

    Operand parseUnary()
    {
        skipSpace();
        const char sign = peek();
        if (sign != '-' && sign != '+')
            return parsePrimary();
        // Guarded because each sign in "---1" adds one level of recursion.
        const NestingGuard guard(*this);
        const std::string signPosition = position();
        ++m_pos;
        Operand operand = parseUnary();
        auto* number = std::get_if<NumberPtr>(&operand);
        if (!number)
            fail(std::string("Sign before ") + typeName(operand) + " value at position " + signPosition);
        // "+" passes the number through unchanged. Signs before text or dates are refused above.
        if (sign == '+')
            return operand;
        return std::make_unique<Negate>(std::move(*number));
    }

    Operand parsePrimary()
    {
        skipSpace();
        const char ch = peek();
        // A leading point counts as a number only when a digit follows it, so ".5" parses.
        if (isDigit(ch) || (ch == '.' && m_pos + 1 < m_text.size() && isDigit(m_text[m_pos + 1])))
            return parseNumber();
        if (ch == '"' || ch == '\'')
            return parseString();
        if (ch == '{')
            return parseDate();
        if (ch == '(') {
            const NestingGuard guard(*this);
            ++m_pos;
            Operand inner = parseSum();
            expect(')');
            return inner;
        }
        if (isIdentifierStart(ch)) {
            const std::size_t namePos = m_pos;
            const std::string_view name = identifier();
            skipSpace();
            // An identifier followed by "(", with optional spaces between, is a function call.
            // Otherwise it is a field name.
            if (peek() == '(')
                return parseFunction(name, namePos);
            return fieldOperand(name);
        }
        fail(atEnd() ? "Operand missing at the end" : unexpectedHere());
    }

    std::string_view identifier()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && isIdentifierChar(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    Operand parseNumber()
    {
        const std::size_t start = m_pos;
        // Takes every digit and point, so "1.2.3" is taken whole and then refused by
        // Decimal::parse.
        while (!atEnd() && (isDigit(m_text[m_pos]) || m_text[m_pos] == '.'))
            ++m_pos;
        const std::string_view literal = m_text.substr(start, m_pos - start);
        const auto value = Decimal::parse(literal);
        if (!value)
            fail("Invalid number " + std::string(literal));
        return std::make_unique<NumberLiteral>(*value);
    }

    Operand parseString()
    {
        const char quote = m_text[m_pos];
        // There are no escapes. The string ends at the next matching quote, so 'it"s' and "it's"
        // both work.
        const std::size_t end = m_text.find(quote, m_pos + 1);
        if (end == std::string_view::npos)
            fail("Unterminated string starting at position " + position());
        std::string contents(m_text.substr(m_pos + 1, end - m_pos - 1));
        if (contents.size() > kMaxTextWidth)
            fail("String too long");
        m_pos = end + 1;
        return std::make_unique<TextLiteral>(std::move(contents));
    }

    // {month/day/year}, always in that order; {} is the blank date.
    Operand parseDate()
    {
        const std::string start = position();
        const std::size_t end = m_text.find('}', m_pos);
        if (end == std::string_view::npos)
            fail("Unterminated date starting at position " + start);
        int parts[3] = {0, 0, 0};
        int part = 0;
        int partDigits = 0;
        bool valid = true;
        for (std::size_t i = m_pos + 1; i < end && valid; ++i) {
            const char ch = m_text[i];
            if (ch == ' ')
                continue;
            if (ch == '/') {
                // A slash needs digits before it, and at most two slashes are allowed.
                valid = partDigits > 0 && ++part < 3;
                partDigits = 0;
            } else if (isDigit(ch) && partDigits < 4) {
                parts[part] = parts[part] * 10 + (ch - '0');
                ++partDigits;
            } else {
                valid = false;
            }
        }
        // Braces holding nothing or only spaces give the blank date.
        const bool blank = part == 0 && partDigits == 0;
        m_pos = end + 1;
        if (blank && valid)
            return std::make_unique<DateLiteral>(0);
        const CivilDate date{parts[2], parts[0], parts[1]};
        // Needs three parts with a four-digit year: {3/5/24} is refused, and {3/5/2024} is March
        // 5, 2024.
        if (!valid || part != 2 || partDigits != 4 || !isValidCivil(date))
            fail("Invalid date at position " + start + " (dates are written {month/day/year})");
        return std::make_unique<DateLiteral>(daysFromCivil(date));
    }

    Operand fieldOperand(std::string_view name)
    {
        const int index = findField(m_schema, name);
        if (index < 0)
            fail("Unknown field " + std::string(name));
        const FieldDef& field = m_schema[static_cast<std::size_t>(index)];
        const auto fieldIndex = static_cast<std::size_t>(index);
        switch (field.type) {
        case FieldType::Character:
            return std::make_unique<CharacterField>(fieldIndex, field.length);
        case FieldType::Numeric:
        case FieldType::Float: // written as text like N by every dBase program
            return std::make_unique<NumericField>(fieldIndex, field.length);
        case FieldType::Date:
            return std::make_unique<DateField>(fieldIndex);
        case FieldType::Memo:
            // fail never returns, so no case falls through.
            fail("Memo field " + field.name + " can only be used in MLINE");
        default:
            fail("Field " + field.name + " cannot be used in an expression (type " + std::string(1, static_cast<char>(field.type)) + ")");
        }
    }

    Operand parseFunction(std::string_view name, std::size_t namePos)
    {
        const NestingGuard guard(*this);
        const std::string where = " at position " + std::to_string(namePos + 1);
        // Function names are upper-cased in ASCII, so "upper(x)" also works.
        const std::string upperName = [name] {
            std::string upper(name);
            for (char& ch : upper)
                ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
            return upper;
        }();
        static constexpr std::string_view kFunctions[] = {"UPPER", "SUBSTR", "STR", "DTOS", "MLINE"};
        if (std::find(std::begin(kFunctions), std::end(kFunctions), upperName) == std::end(kFunctions))
            fail("Unknown function " + std::string(name) + where);
        expect('(');
        // MLINE is parsed on its own path because its first argument is a bare memo field, which
        // fieldOperand refuses.
        if (upperName == "MLINE")
            return parseMline(where);
        std::vector<Operand> arguments;
        skipSpace();
        // Empty parentheses give zero arguments, which checkCount then refuses.
        if (peek() != ')') {
            arguments.push_back(parseSum());
            for (skipSpace(); peek() == ','; skipSpace()) {
                ++m_pos;
                arguments.push_back(parseSum());
            }
        }
        expect(')');

        const auto checkCount = [&](std::size_t least, std::size_t most) {
            if (arguments.size() < least || arguments.size() > most)
                fail(upperName + " given " + std::to_string(arguments.size()) + " argument(s)" + where);
        };
        if (upperName == "UPPER") {
            checkCount(1, 1);
            return std::make_unique<Upper>(argumentAs<TextPtr>(arguments[0], upperName, 1, where));
        }
        if (upperName == "SUBSTR") {
            checkCount(2, 3);
            return makeSubstr(arguments, where);
        }
        if (upperName == "STR") {
            checkCount(1, 3);
            return makeStr(arguments, where);
        }
        // DTOS is the only name left after the list check above.
        checkCount(1, 1); // DTOS
        return std::make_unique<Dtos>(argumentAs<DatePtr>(arguments[0], upperName, 1, where));
    }

    template <typename Ptr>
    Ptr argumentAs(Operand& argument, const std::string& function, int number, const std::string& where) const
    {
        auto* wanted = std::get_if<Ptr>(&argument);
        if (!wanted)
            fail(function + " needs " + typeName(Operand(Ptr{})) + " value as argument " + std::to_string(number)
                 + ", not " + typeName(argument) + " value" + where);
        return std::move(*wanted);
    }

    // A whole-number literal within [least, most], for arguments that fix the
    // key width.
    std::int64_t widthLiteral(const NumberNode& node, std::int64_t least, std::int64_t most, const std::string& what,
                              const std::string& where) const
    {
        const auto literal = node.literal();
        // Only a literal with no fraction counts, so STR(X, 5 + 1) is refused even though its
        // value is known.
        if (!literal || literal->scaled() % Decimal::kUnit != 0 || literal->truncated() < least || literal->truncated() > most)
            fail(what + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most) + where);
        return literal->truncated();
    }

    Operand makeSubstr(std::vector<Operand>& arguments, const std::string& where)
    {
        TextPtr text = argumentAs<TextPtr>(arguments[0], "SUBSTR", 1, where);
        NumberPtr start = argumentAs<NumberPtr>(arguments[1], "SUBSTR", 2, where);
        NumberPtr length = arguments.size() > 2 ? argumentAs<NumberPtr>(arguments[2], "SUBSTR", 3, where) : nullptr;
        std::size_t width = text->width();
        // A literal length fixes the width. Otherwise a literal start narrows it: SUBSTR(NAME, 3)
        // on a 10-wide field is 8 wide.
        if (length && length->literal()) {
            width = static_cast<std::size_t>(
                widthLiteral(*length, 0, static_cast<std::int64_t>(kMaxTextWidth), "SUBSTR length", where));
        } else if (const auto first = start->literal()) {
            const std::int64_t skipped = std::clamp<std::int64_t>(first->truncated() - 1, 0, static_cast<std::int64_t>(width));
            width -= static_cast<std::size_t>(skipped);
        }
        return std::make_unique<Substr>(std::move(text), std::move(start), std::move(length), width);
    }

    Operand makeStr(std::vector<Operand>& arguments, const std::string& where)
    {
        NumberPtr number = argumentAs<NumberPtr>(arguments[0], "STR", 1, where);
        // Defaults for STR(N): length 10 and no decimals.
        std::size_t length = 10;
        int decimals = 0;
        if (arguments.size() > 1)
            length = static_cast<std::size_t>(widthLiteral(*argumentAs<NumberPtr>(arguments[1], "STR", 2, where), 1,
                                                           kMaxStrLength, "STR length", where));
        if (arguments.size() > 2)
            decimals = static_cast<int>(widthLiteral(*argumentAs<NumberPtr>(arguments[2], "STR", 3, where), 0,
                                                     kMaxStrDecimals, "STR decimals", where));
        return std::make_unique<Str>(std::move(number), length, decimals);
    }

    // MLINE(memo field, line number): the memo must be named directly.
    Operand parseMline(const std::string& where)
    {
        skipSpace();
        const std::string_view name = identifier();
        const int index = findField(m_schema, name);
        // A field name must come straight after "(", apart from spaces, and not a longer
        // expression.
        if (name.empty() || index < 0 || m_schema[static_cast<std::size_t>(index)].type != FieldType::Memo)
            fail("MLINE needs a memo field as argument 1" + where);
        expect(',');
        Operand line = parseSum();
        expect(')');
        return std::make_unique<Mline>(static_cast<std::size_t>(index), argumentAs<NumberPtr>(line, "MLINE", 2, where));
    }

    Operand add(Operand left, Operand right, const std::string& where)
    {
        auto* leftText = std::get_if<TextPtr>(&left);
        auto* rightText = std::get_if<TextPtr>(&right);
        if (leftText && rightText)
            return std::make_unique<Join>(checkedWidth(std::move(*leftText)), checkedWidth(std::move(*rightText)));
        auto* leftNumber = std::get_if<NumberPtr>(&left);
        auto* rightNumber = std::get_if<NumberPtr>(&right);
        if (leftNumber && rightNumber)
            return checkedBound(std::make_unique<Sum>(std::move(*leftNumber), std::move(*rightNumber), false));
        auto* leftDate = std::get_if<DatePtr>(&left);
        auto* rightDate = std::get_if<DatePtr>(&right);
        if (leftDate && rightNumber)
            return std::make_unique<DateShift>(std::move(*leftDate), std::move(*rightNumber), false);
        // A date and a number shift the date in either order. For subtraction only date - number
        // is allowed.
        if (leftNumber && rightDate)
            return std::make_unique<DateShift>(std::move(*rightDate), std::move(*leftNumber), false);
        fail(std::string("Cannot add ") + typeName(left) + " and " + typeName(right) + " value at position "
             + where);
    }

    Operand subtract(Operand left, Operand right, const std::string& where)
    {
        auto* leftText = std::get_if<TextPtr>(&left);
        auto* rightText = std::get_if<TextPtr>(&right);
        if (leftText && rightText)
            return std::make_unique<TrimJoin>(checkedWidth(std::move(*leftText)), checkedWidth(std::move(*rightText)));
        auto* leftNumber = std::get_if<NumberPtr>(&left);
        auto* rightNumber = std::get_if<NumberPtr>(&right);
        if (leftNumber && rightNumber)
            return checkedBound(std::make_unique<Sum>(std::move(*leftNumber), std::move(*rightNumber), true));
        auto* leftDate = std::get_if<DatePtr>(&left);
        auto* rightDate = std::get_if<DatePtr>(&right);
        // Subtracting two dates gives the number of days between them.
        if (leftDate && rightDate)
            return std::make_unique<DateDifference>(std::move(*leftDate), std::move(*rightDate));
        if (leftDate && rightNumber)
            return std::make_unique<DateShift>(std::move(*leftDate), std::move(*rightNumber), true);
        fail(std::string("Cannot subtract ") + typeName(right) + " value from " + typeName(left)
             + " value at position " + where);
    }

    // Joins add widths; keep them (and the scratch space) small enough that
    // a sum of two never matters.
    TextPtr checkedWidth(TextPtr node) const
    {
        // Scratch is checked because it is at least the width.
        if (node->scratch() > kMaxTextWidth)
            fail("Character value too long");
        return node;
    }

    NumberPtr checkedBound(NumberPtr node) const
    {
        if (node->bound() > kMaxMagnitude)
            fail("Numbers may grow too large");
        return node;
    }

    const std::string_view m_text;
    const Schema& m_schema;
    std::size_t m_pos = 0;
    int m_nesting = 0;
};

// Unchecked cast. Callers choose it by type(), and each node class derives from the one base whose
// type it reports.
const TextNode& asText(const ExpressionNode& node)
{
    return static_cast<const TextNode&>(node);
}

const NumberNode& asNumber(const ExpressionNode& node)
{
    return static_cast<const NumberNode&>(node);
}

const DateNode& asDate(const ExpressionNode& node)
{
    return static_cast<const DateNode&>(node);
}

} // namespace

Expression Expression::compile(std::string_view text, const Schema& schema)
{
    Parser parser(text, schema);
    Operand operand = parser.parseWhole();
    // Moves whichever alternative the parser built into one shared_ptr to the base node, so the
    // tree can be shared.
    std::shared_ptr<const ExpressionNode> root = std::visit(
        [](auto& node) -> std::shared_ptr<const ExpressionNode> { return std::move(node); }, operand);
    if (root->type() == ExpressionType::Character) {
        const std::size_t width = asText(*root).width();
        // The root never passed through checkedWidth, so a lone UPPER or SUBSTR root is checked
        // here.
        if (asText(*root).scratch() > kMaxTextWidth)
            parser.fail("Character value too long");
        if (width > kMaxKeyLength)
            parser.fail("Key too long (" + std::to_string(width) + " bytes, at most " + std::to_string(kMaxKeyLength) + ")");
        // An empty string literal or SUBSTR(X, 1, 0) gives width 0.
        if (width == 0)
            parser.fail("Empty key");
    }
    return Expression(std::string(text), std::move(root));
}

Expression::Expression(std::string text, std::shared_ptr<const ExpressionNode> root)
    : m_text(std::move(text)), m_root(std::move(root))
{
}

ExpressionType Expression::type() const
{
    return m_root->type();
}

std::size_t Expression::keyLength() const
{
    switch (type()) {
    case ExpressionType::Character:
        return asText(*m_root).width();
    case ExpressionType::Numeric:
        return kNumericKeyLength;
    case ExpressionType::Date:
        return kDateKeyLength;
    }
    return 0;
}

std::string Expression::key(const RecordSource& record) const
{
    std::string key;
    switch (type()) {
    case ExpressionType::Character: {
        const TextNode& text = asText(*m_root);
        // Reserving scratch leaves room for what the nodes write beyond the final width.
        key.reserve(text.scratch());
        text.append(record, key);
        break;
    }
    case ExpressionType::Numeric:
        key.resize(kNumericKeyLength);
        writeNumericKey(asNumber(*m_root).value(record), key.data());
        break;
    case ExpressionType::Date:
        key.resize(kDateKeyLength);
        writeDtos(asDate(*m_root).days(record), key.data());
        break;
    }
    return key;
}

std::string Expression::keyOf(const ExpressionValue& value) const
{
    // The variant index must equal the type's value, which the static_asserts above tie together.
    if (value.index() != static_cast<std::size_t>(type()))
        throw ExpressionError("Search value of the wrong type for expression " + m_text);
    std::string key;
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Search text is padded or cut to the key width so it compares like stored keys: "SMI"
        // against a 10-byte key becomes "SMI" followed by seven spaces.
        appendFixed(*text, keyLength(), key);
    } else if (const auto* number = std::get_if<Decimal>(&value)) {
        key.resize(kNumericKeyLength);
        writeNumericKey(*number, key.data());
    } else {
        key.resize(kDateKeyLength);
        // Clamped into the range that date nodes produce before it is printed.
        writeDtos(clampDays(std::get<DayNumber>(value).days), key.data());
    }
    return key;
}

ExpressionValue Expression::evaluate(const RecordSource& record) const
{
    switch (type()) {
    case ExpressionType::Character:
        // A character result is its key, the fixed-width text.
        return key(record);
    case ExpressionType::Numeric:
        return asNumber(*m_root).value(record);
    case ExpressionType::Date:
        return DayNumber{asDate(*m_root).days(record)};
    }
    return {};
}

} // namespace dbase
