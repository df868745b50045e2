#pragma once
// The filter: a list of conditions on record fields, each judged against a
// record's value. A record passes when it meets every condition that holds
// values; its verdict is stored in the record's filter mark ("2" passes,
// "0" fails), so the filtered list is a key range of the filtered tag.
//
// Numbers and dates are read the same way on every machine that shares a
// data root: numbers with "," as the thousands and "." as the decimal
// separator, dates in the pattern of the filter date order passed in,
// never a program-wide setting.

#include <dbase/field.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace filter {

// The marks a record can carry. Find's non-stop search and Replace write
// these too.
inline constexpr char PassingMark = '2';
inline constexpr char FailingMark = '0';

// What kind of column a condition was set on; other values are never
// tested.
enum FieldType : std::uint8_t {
    TextField = 1,
    IntegerField = 3,
    FloatField = 6,
    CurrencyField = 7,
    BcdField = 8,
    DateField = 9,
};

enum Operator : std::uint8_t {
    Less = 0,
    LessOrEqual = 1,
    Equal = 2,
    GreaterOrEqual = 3,
    Greater = 4,
    Between = 5, // both ends excluded
    OneOf = 6,
};
inline constexpr std::uint8_t LastOperator = OneOf;

// Filter date orders (a user setting): the pattern dates are read in.
// Order 3 and anything else: the year alone.
QString datePatternForOrder(int order);
// The order a date pattern stands for (3 for any other pattern).
int dateOrderForPattern(const QString& pattern);

// "1,200.5" and " -3e2 " are numbers: blanks, a sign, digits with an
// optional "." fraction and exponent, after every "," is removed. Overflow,
// "inf" and "nan" are not.
std::optional<long double> parseNumber(const QString& text);
std::optional<long double> parseNumber(std::string_view utf8);

// How dates are read: the pattern and the year two-digit years fall in.
struct DateReading {
    QString pattern = QStringLiteral("mm/dd/yyyy");
    int currentYear = 2000;
    std::optional<double> toDay(const QString& text) const;
};

// One condition on one field.
class TFilter {
public:
    TFilter() = default;
    // A new, empty condition on a column of the given kind.
    TFilter(std::uint8_t fieldPosition, std::uint8_t fieldType);

    std::uint8_t fieldPosition = 0;
    std::uint8_t fieldType = TextField;
    bool empty = true;
    std::uint8_t op = Equal;
    // Kept upper-cased.
    QString value1;
    QString value2;
    // The values of "One Of", as typed.
    QStringList values;

    // Set from the field filter dialog: the condition holds these values.
    void set(const QString& v1, const QString& v2, std::uint8_t type, std::uint8_t oper, const QStringList& list,
             const DateReading& dates);
    // Upper-cases the values and works out how they compare.
    void prepare(const DateReading& dates);

    // The values parse as numbers (as dates) and are compared as such.
    bool numeric() const { return numeric_; }
    bool isDate() const { return date_; }

    // Whether the record meets the condition (an empty one, or one of a
    // kind that is not tested, always does).
    bool judge(const dbase::Table& record, const DateReading& dates) const;

    // The same condition, values and all (prepared state not compared).
    bool sameAs(const TFilter& other) const;

private:
    bool judgeText(const std::string& fieldText, const DateReading& dates) const;
    bool judgeNumber(long double x) const;
    bool judgeDay(double x) const;
    bool judgeBytes(const std::string& upperText) const;

    bool numeric_ = false;
    bool date_ = false;
    // Prepared forms of value 1, value 2 and the list: numbers and days
    // (0 where a value does not parse) and upper-cased UTF-8 text.
    long double number1_ = 0, number2_ = 0;
    double day1_ = 0, day2_ = 0;
    std::string text1_, text2_;
    std::vector<long double> listNumbers_;
    std::vector<double> listDays_;
    std::vector<std::string> listTexts_;
};

// The current filter: its conditions, the table layout they refer to, the
// date order they are read in, and the evaluation switch.
class TFilterList {
public:
    TFilterList();

    const std::vector<TFilter>& conditions() const { return conditions_; }
    int count() const { return int(conditions_.size()); }
    const TFilter& at(int index) const { return conditions_.at(std::size_t(index)); }
    bool hasConditions() const { return !conditions_.empty(); }
    // At least one condition holds values.
    bool hasValues() const;

    // Index of the condition on this column, or -1.
    int indexOfField(int fieldPosition) const;
    // Appends an empty condition on the column (kind from the layout);
    // returns its index.
    int addField(int fieldPosition);
    void remove(int index);
    void clear() { conditions_.clear(); }
    // Sets condition `index` (see TFilter::set).
    void setCondition(int index, const QString& v1, const QString& v2, std::uint8_t type, std::uint8_t op,
                      const QStringList& list);
    // Replaces the conditions, preparing each.
    void replace(std::vector<TFilter> conditions);

    // The layout of the table the filter marks; set when a database opens.
    void setLayout(const dbase::Schema& fields) { layout_ = fields; }
    const dbase::Schema& layout() const { return layout_; }
    // The kind a condition on this column gets (0 when none fits).
    std::uint8_t fieldTypeOf(int fieldPosition) const;
    // A column a condition may test: a record field that is neither memo
    // nor picture.
    bool isFilterableColumn(int fieldPosition) const;

    // Filter date order 0 to 3; the conditions are prepared again.
    void setDateOrder(int order);
    int dateOrder() const { return dateOrder_; }
    const DateReading& dateReading() const { return dates_; }
    // Two-digit years fall in this year's century (now by default).
    void setCurrentYear(int year);

    // Whether posting a record computes its mark. Replace and the non-stop
    // search turn it off while their own marks stand; applying a filter
    // turns it on.
    bool evaluationOn() const { return evaluationOn_; }
    void setEvaluationOn(bool on) { evaluationOn_ = on; }

    // Whether the record meets every condition.
    bool passes(const dbase::Table& record) const;
    // The mark a record about to be posted gets: "2" when there are no
    // conditions (whatever the switch), none (the mark stays) while the
    // switch is off, else the verdict.
    std::optional<char> markFor(const dbase::Table& record) const;

private:
    void prepareAll();

    std::vector<TFilter> conditions_;
    dbase::Schema layout_;
    int dateOrder_ = 0;
    DateReading dates_;
    bool evaluationOn_ = true;
};

} // namespace filter
