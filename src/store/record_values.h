#pragma once
// The fields of one record read by kind, as the record pane and the copy
// buffer show them.

#include "store/record_layout.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace dbase {
class Table;
}

namespace store {

struct FieldValue {
    FieldKind kind = FieldKind::Other;
    std::string text;               // text and other columns
    double date = 0;                // date columns (day number)
    std::vector<std::string> lines; // memo columns
    std::string picture;            // picture columns, bytes as stored
};

struct RecordValues {
    // Index = column - FirstDataField.
    std::vector<FieldValue> fields;
    // False when a memo or picture could not be read: that field is empty
    // and the later ones were not read.
    bool complete = true;
};

inline constexpr int CorruptMemoHelpTopic = 62;

// "Corrupt Memo Field!!! You should delete record: " + address + ...
QString corruptMemoText(const QString& address);

// Reads the current record's fields from FirstDataField on. A memo or
// picture that cannot be read is reported once (error, OK and Help).
RecordValues readRecordValues(const dbase::Table& table, const FieldKinds& kinds, QWidget* parent = nullptr);

} // namespace store
