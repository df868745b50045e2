#pragma once
// A new table in the record layout, as the record template is made.

#include <string>

namespace store {

// Creates an empty table in the record layout at path with the record
// template's two tags (its index named as the engine names it), replacing
// one there.
void createRecordTable(const std::string& path);

} // namespace store
