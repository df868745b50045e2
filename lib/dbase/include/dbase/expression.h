#pragma once
// Key expressions of index tags, e.g. "UPPER(TITLE)",
// "STR(999999999999999999-RECNO, 20, 4)" or "DTOS(RDATE)".
//
// The language: field names; number literals (exact decimals), string
// literals in "..." or '...', date literals {month/day/year} and the blank
// date {}; "+" and "-" on numbers, on dates and numbers (date - date gives
// days), on strings ("+" joins, "-" joins moving the left side's trailing
// spaces to the end); unary minus; parentheses; the functions UPPER(c),
// SUBSTR(c, start [, length]), STR(n [, length [, decimals]]), DTOS(d) and
// MLINE(memo, line). Names are case-insensitive.
//
// Every expression has a fixed key width known when it is compiled, so keys
// of all records have the same length and compare with memcmp.

#include "dbase/decimal.h"
#include "dbase/field.h"
#include "dbase/record_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace dbase {

// A date as its day number (see date.h); 0 is the blank date.
struct DayNumber {
    std::int64_t days = 0;
    friend bool operator==(const DayNumber&, const DayNumber&) = default;
};

enum class ExpressionType { Character, Numeric, Date };

// A character result keeps its fixed width (padded with spaces).
using ExpressionValue = std::variant<std::string, Decimal, DayNumber>;

class ExpressionNode;

class Expression {
public:
    // The longest key an index entry can hold.
    static constexpr std::size_t kMaxKeyLength = 240;
    // Key widths of numeric and date results.
    static constexpr std::size_t kNumericKeyLength = 16;
    static constexpr std::size_t kDateKeyLength = 8;

    // Parses `text` against the fields of `schema`. Throws ExpressionError
    // naming the problem and the expression: bad syntax, an unknown field or
    // function, operands of the wrong type, a key longer than kMaxKeyLength.
    static Expression compile(std::string_view text, const Schema& schema);

    const std::string& text() const { return m_text; }
    ExpressionType type() const;
    std::size_t keyLength() const;

    // The record's key, exactly keyLength() bytes. Character results are
    // padded with spaces or cut; numeric results are bytes that sort in
    // numeric order under unsigned memcmp; dates are "YYYYMMDD", the blank
    // date eight spaces.
    std::string key(const RecordSource& record) const;
    // The key of a value of this expression's type (e.g. a search bound);
    // throws ExpressionError for a value of another type.
    std::string keyOf(const ExpressionValue& value) const;
    ExpressionValue evaluate(const RecordSource& record) const;

private:
    Expression(std::string text, std::shared_ptr<const ExpressionNode> root);

    std::string m_text;
    // Immutable once compiled, so copies of the expression share it.
    std::shared_ptr<const ExpressionNode> m_root;
};

} // namespace dbase
