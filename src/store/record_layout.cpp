/*
 * Reads a table's field layout into four bit sets, one per field kind, indexed by column position,
 * and answers per-column kind queries from them; it also tells whether a date value counts as
 * empty.
 */
#include "store/record_layout.h"

#include <dbase/table.h>

#include <algorithm>

namespace store {

// Both the template marker 1.0 and a blank field's 0 count as empty.
bool isEmptyDate(double days) { return days == EmptyDate || days == 0.0; }

FieldKinds FieldKinds::classify(const dbase::Table& table)
{
    FieldKinds kinds;
    // Columns at or past 256 are never recorded, so kind() reports them as Other.
    const int columns = std::min(table.fieldCount(), MaxColumns);
    // Columns 0 and 1 are skipped, so they also read as Other.
    for (int column = FirstDataField; column < columns; ++column) {
        const auto bit = std::size_t(column);
        switch (table.field(column).type) {
        case dbase::FieldType::Character:
            kinds.text_.set(bit);
            break;
        case dbase::FieldType::Memo:
            kinds.memo_.set(bit);
            break;
        case dbase::FieldType::Binary:
            kinds.picture_.set(bit);
            break;
        case dbase::FieldType::Date:
            kinds.date_.set(bit);
            break;
        default:
            break;
        }
    }
    return kinds;
}

// classify sets at most one bit per column. Out-of-range columns fail every test and end as Other.
FieldKind FieldKinds::kind(int column) const
{
    if (isText(column))
        return FieldKind::Text;
    if (isDate(column))
        return FieldKind::Date;
    if (isMemo(column))
        return FieldKind::Memo;
    if (isPicture(column))
        return FieldKind::Picture;
    return FieldKind::Other;
}

} // namespace store
