#pragma once
// What an expression reads from a record: the raw bytes of a field as stored
// in the record buffer, and the contents of a memo field.

#include <cstddef>
#include <string>
#include <string_view>

namespace dbase {

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The field's bytes exactly as in the .dbf record (fixed width, padded).
    virtual std::string_view rawField(std::size_t field) const = 0;
    // The text of a memo field (lines separated by CR LF); empty when none.
    virtual std::string memoText(std::size_t field) const = 0;
};

} // namespace dbase
