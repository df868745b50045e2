#pragma once
// The chosen fields of a text export or import: which column each is, how
// its values are written and read back (by the column's kind, a date in
// that field's own date format).

#include <shell/date_format.h>
#include <store/record_layout.h>

#include <QChar>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbase {
class Table;
}

namespace interchange {

struct TextField {
    int column = 0;
    store::FieldKind kind = store::FieldKind::Text;
    bool numeric = false; // a number column (among the Other kind)
    shell::DateFormat dateFormat = shell::DateFormat::MonthDayYear;
};

// How dates are written: each date field's format (in the order of the
// date fields), and the separator standing for "/".
struct DateStyle {
    std::vector<shell::DateFormat> formats;
    QChar separator = u'/';

    shell::DateFormat formatOf(std::size_t dateIndex) const
    {
        return dateIndex < formats.size() ? formats[dateIndex] : shell::DateFormat::MonthDayYear;
    }
};

// True for the columns a user may choose: data fields that are no pictures.
bool isChoosable(const dbase::Table& table, int column);

// The chosen columns of the table described. std::invalid_argument for a
// column that may not be chosen.
std::vector<TextField> describeFields(const dbase::Table& table, const std::vector<int>& columns,
                                      const DateStyle& dates);

// A date field's value as written: "" for no date.
std::string dateText(double days, shell::DateFormat format, QChar separator);
// The day number of a date field's text (the year alone reads as January
// 1); nothing for a text that does not convert.
std::optional<double> dayOfText(std::string_view text, shell::DateFormat format, QChar separator, int currentYear);

} // namespace interchange
