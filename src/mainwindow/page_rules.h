#pragma once
// The arithmetic of the page list, kept apart from its widgets: which page
// Last shows, which navigation buttons may be used, what the position
// labels say and how a field's value is written into a record button.

#include <shell/user_files.h>
#include <store/record_layout.h>

#include <QString>
#include <cstdint>

namespace dbase {
class Table;
}

namespace mainwindow {

// A column of the page list: the record column it shows and its share of
// the row's width in percent.
struct PageColumn {
    int field = store::FirstDataField;
    int percentage = 100;
};

// How dates are written in the page list.
using DateDisplay = shell::DateFormat;

// The date separator, the same program-wide whatever the locale says.
inline constexpr char16_t DateSeparator = u'/';

// Where Last starts: the last full multiple of the page size, one page less
// when that is exactly the end of the range.
std::uint64_t lastPageStart(std::uint64_t count, int rowsPerPage);

struct PagingInput {
    std::uint64_t pageStart = 0;
    int rowsPerPage = 1;
    std::uint64_t count = 0;
    bool letterTabs = false;
    char currentLetter = 'A';
};

struct PagingButtons {
    bool first = false;
    bool pageUp = false;
    bool pageDown = false;
    bool last = false;
};
PagingButtons pagingButtons(const PagingInput& in);

// The position label: the position, at most six digits, nothing for a new
// record. The percent label: the position's share of the range, "100%"
// for an empty range.
QString positionLabelText(std::uint64_t currentPosition, bool newRecord);
QString percentLabelText(std::uint64_t currentPosition, std::uint64_t count);

struct CellText {
    QString text;
    bool rightAligned = false;
};
// The text of the table's current record's field in a record button.
CellText cellText(const dbase::Table& table, int field, DateDisplay dates, QChar separator = u'/');

} // namespace mainwindow
