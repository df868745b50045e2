/*
 * Describes the columns chosen for a text export or import and converts dates to and from their
 * text. describeFields checks each column and takes its kind from the table's classification. For
 * a date column it picks the format by the column's position among the table's date fields.
 * dateText and dayOfText are the two directions of one date field's value.
 */
#include "interchange/text_fields.h"

#include <dbase/table.h>
#include <editors/date_mask.h>
#include <store/date_text.h>

#include <stdexcept>

namespace interchange {

bool isChoosable(const dbase::Table& table, int column)
{
    // Columns below the first data field, past the last field, or of binary type cannot be chosen.
    return column >= store::FirstDataField && column < table.fieldCount()
        && table.field(column).type != dbase::FieldType::Binary;
}

std::vector<TextField> describeFields(const dbase::Table& table, const std::vector<int>& columns,
                                      const DateStyle& dates)
{
    const store::FieldKinds kinds = store::FieldKinds::classify(table);
    std::vector<TextField> fields;
    fields.reserve(columns.size());
    for (const int column : columns) {
        if (!isChoosable(table, column))
            throw std::invalid_argument("column " + std::to_string(column) + " cannot be exported or imported");
        TextField field;
        field.column = column;
        field.kind = kinds.kind(column);
        const dbase::FieldType type = table.field(column).type;
        field.numeric = type == dbase::FieldType::Numeric || type == dbase::FieldType::Float;
        if (field.kind == store::FieldKind::Date) {
            // Counts the date fields before this column in the table, not among the chosen ones;
            // e.g. the table's second date field has index 1 and takes the second format.
            std::size_t dateIndex = 0;
            for (int before = store::FirstDataField; before < column; ++before)
                dateIndex += kinds.isDate(before) ? 1 : 0;
            field.dateFormat = dates.formatOf(dateIndex);
        }
        fields.push_back(field);
    }
    return fields;
}

std::string dateText(double days, shell::DateFormat format, QChar separator)
{
    // The blank date is written as an empty value.
    if (store::isEmptyDate(days))
        return {};
    return store::formatDate(days, format, separator).toStdString();
}

std::optional<double> dayOfText(std::string_view text, shell::DateFormat format, QChar separator, int currentYear)
{
    // Surrounding spaces are trimmed, and an all-space text is no date.
    QString typed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    // The date texts take "/" between their numbers.
    typed.replace(separator, editors::date_mask::Separator);
    return editors::date_mask::toDay(typed, shell::datePattern(format, editors::date_mask::Separator), currentYear);
}

} // namespace interchange
