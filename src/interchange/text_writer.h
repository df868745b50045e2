#pragma once
// Writes records in the delimited text layout (text_format.h). Output is
// UTF-8: stored bytes that are not UTF-8 are read as Windows-1252, as the
// record pane reads them. With a delimiter set, a delimiter inside a value
// (a memo's too) is doubled, so the value reads back whole; a memo loses
// only memo markers, which it cannot carry.

#include "interchange/text_fields.h"
#include "interchange/text_format.h"

#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace interchange {

class TextWriter {
public:
    TextWriter(TextFormat format, std::vector<TextField> fields, QChar dateSeparator = u'/');

    // Appends the record's line, CR LF included, to out.
    void write(const dbase::Table& record, std::string& out) const;

private:
    void writeValue(std::string_view value, std::string& out) const;

    TextFormat format_;
    std::vector<TextField> fields_;
    QChar dateSeparator_;
};

} // namespace interchange
