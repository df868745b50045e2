#pragma once
// The record of a database table: 19 columns addressed by position. Column 0
// is the record number, column 1 the filter mark, columns 2 to 18 the
// record fields R0 to R16.

#include <bitset>

namespace dbase {
class Table;
}

namespace store {

inline constexpr int RecordNumberColumn = 0;
inline constexpr int FilterMarkColumn = 1;
// The position of R0: every loop over the record's fields starts here.
inline constexpr int FirstDataField = 2;
inline constexpr int RecordColumnCount = 19;

// The date the record templates use for "today". A blank date field reads
// as 0 and is empty too.
inline constexpr double EmptyDate = 1.0;
bool isEmptyDate(double days);

// The filter mark of a record that passes the current filter.
inline constexpr const char* PassingMark = "2";

enum class FieldKind { Text, Date, Memo, Picture, Other };

// What each column from FirstDataField on holds, read from the table's
// layout when it is opened. Code that handles fields generically asks this,
// never the position.
class FieldKinds {
public:
    static constexpr int MaxColumns = 256;

    FieldKinds() = default;
    static FieldKinds classify(const dbase::Table& table);

    FieldKind kind(int column) const;
    bool isText(int column) const { return inRange(column) && text_.test(std::size_t(column)); }
    bool isMemo(int column) const { return inRange(column) && memo_.test(std::size_t(column)); }
    bool isPicture(int column) const { return inRange(column) && picture_.test(std::size_t(column)); }
    bool isDate(int column) const { return inRange(column) && date_.test(std::size_t(column)); }

private:
    static bool inRange(int column) { return column >= 0 && column < MaxColumns; }

    std::bitset<MaxColumns> text_;
    std::bitset<MaxColumns> memo_;
    std::bitset<MaxColumns> picture_;
    std::bitset<MaxColumns> date_;
};

} // namespace store
