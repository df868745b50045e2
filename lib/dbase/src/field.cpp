/*
 * Builds field definitions for a table schema and finds a field by name. Date fields get length 8
 * and memo and binary fields get length 10, all with no decimals. findField compares names letter
 * by letter, ignoring case, and returns the position of the first match or -1.
 */
#include "dbase/field.h"

#include <algorithm>
#include <cctype>

namespace dbase {

FieldDef characterField(std::string name, std::uint8_t length)
{
    return {std::move(name), FieldType::Character, length, 0};
}

FieldDef numericField(std::string name, std::uint8_t length, std::uint8_t decimals)
{
    return {std::move(name), FieldType::Numeric, length, decimals};
}

FieldDef dateField(std::string name) { return {std::move(name), FieldType::Date, 8, 0}; }
FieldDef memoField(std::string name) { return {std::move(name), FieldType::Memo, 10, 0}; }
FieldDef binaryField(std::string name) { return {std::move(name), FieldType::Binary, 10, 0}; }

int findField(const Schema& schema, std::string_view name)
{
    const auto sameName = [name](const FieldDef& field) {
        // The four-iterator form of std::equal also requires equal lengths, so "NAME" matches
        // "name" but never "NAMES" or "NAM".
        return std::equal(field.name.begin(), field.name.end(), name.begin(), name.end(),
                          [](char a, char b) {
                              return std::toupper(static_cast<unsigned char>(a))
                                  == std::toupper(static_cast<unsigned char>(b));
                          });
    };
    const auto it = std::find_if(schema.begin(), schema.end(), sameName);
    return it == schema.end() ? -1 : static_cast<int>(it - schema.begin());
}

} // namespace dbase
