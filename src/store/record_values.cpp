/*
 * Reads the current record's data columns into typed values and builds the message for a field
 * that cannot be read. readRecordValues walks the columns from FirstDataField to the table's last
 * field and appends one FieldValue per column, filled according to the kind that FieldKinds gives
 * it. A dbase::Error on any column empties that value, marks the result incomplete, reports the
 * record by its address column and stops the walk.
 */
#include "store/record_values.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <platform/services.h>

namespace store {
namespace {
// R1, the Internet address: what the user recognises the record by.
constexpr int AddressColumn = FirstDataField + 1;
} // namespace

QString corruptMemoText(const QString& address)
{
    return QStringLiteral("Corrupt Memo Field!!! You should delete record: ") + address
         + QStringLiteral("\rYou may have to use Advanced/Maintenance/Repair Data File function.");
}

RecordValues readRecordValues(const dbase::Table& table, const FieldKinds& kinds, QWidget* parent)
{
    RecordValues values;
    for (int column = FirstDataField; column < table.fieldCount(); ++column) {
        FieldValue& value = values.fields.emplace_back();
        value.kind = kinds.kind(column);
        try {
            switch (value.kind) {
            case FieldKind::Date:
                value.date = table.asDate(column);
                break;
            case FieldKind::Memo:
                value.lines = table.memoLines(column);
                break;
            case FieldKind::Picture:
                value.picture = table.blob(column);
                break;
            case FieldKind::Text:
            case FieldKind::Other:
                value.text = table.asString(column);
                break;
            }
        } catch (const dbase::Error&) {
            // The value becomes empty but keeps its kind, so the failed column still has its entry
            // in fields.
            value = FieldValue{value.kind};
            values.complete = false;
            // The address is read only when the table has that column; otherwise the message names
            // an empty address.
            const QString address =
                table.fieldCount() > AddressColumn ? QString::fromStdString(table.asString(AddressColumn)) : QString();
            platform::messages().show({platform::MessageKind::Error, corruptMemoText(address),
                                       platform::MessageButtons::OkHelp, CorruptMemoHelpTopic},
                                      parent);
            // This break leaves the for loop, not the switch, so later columns get no entry and
            // fields can be shorter than the table's data columns.
            break;
        }
    }
    return values;
}

} // namespace store
