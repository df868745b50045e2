#pragma once
// Column descriptions of a dBase table.

#include <cstdint>
#include <string>
#include <vector>

namespace dbase {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Date = 'D',
    Memo = 'M',   // text kept in the memo file
    Binary = 'B', // bytes kept in the memo file (pictures)
    // Read from other programs' tables; this program never creates them.
    Logical = 'L',
    Float = 'F',
};

struct FieldDef {
    std::string name;      // at most 10 ASCII characters, upper case
    FieldType type = FieldType::Character;
    std::uint8_t length = 0;   // bytes in the record; D is 8, M and B are 10
    std::uint8_t decimals = 0; // N only

    bool isMemoLike() const { return type == FieldType::Memo || type == FieldType::Binary; }
};

using Schema = std::vector<FieldDef>;

// Builders that fill in the fixed widths.
FieldDef characterField(std::string name, std::uint8_t length);
FieldDef numericField(std::string name, std::uint8_t length, std::uint8_t decimals);
FieldDef dateField(std::string name);
FieldDef memoField(std::string name);
FieldDef binaryField(std::string name);

// Index of the field with this name (case-insensitive), or -1.
int findField(const Schema& schema, std::string_view name);

} // namespace dbase
