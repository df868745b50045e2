/*
 * Appends one line per record with the chosen fields in order and a separator between them. When a
 * delimiter is set, one stands on each side of each value. Dates go through dateText; memos are
 * joined, stripped of memo markers and wrapped in them; other kinds are written as their stored
 * strings in UTF-8. writeValue() doubles delimiters so the parser reads each pair back as one.
 */
#include "interchange/text_writer.h"

#include <dbase/table.h>
#include <shell/stored_text.h>

namespace interchange {

TextWriter::TextWriter(TextFormat format, std::vector<TextField> fields, QChar dateSeparator)
    : format_(format), fields_(std::move(fields)), dateSeparator_(dateSeparator)
{
}

void TextWriter::writeValue(std::string_view value, std::string& out) const
{
    if (format_.delimiter == 0) {
        out.append(value);
        return;
    }
    for (const char c : value) {
        // Example with a double quote: a"b is written as a""b.
        out.push_back(c);
        if (c == format_.delimiter)
            out.push_back(c);
    }
}

void TextWriter::write(const dbase::Table& record, std::string& out) const
{
    bool first = true;
    for (const TextField& field : fields_) {
        if (!first)
            out.push_back(format_.separator);
        first = false;
        if (format_.delimiter)
            out.push_back(format_.delimiter);
        switch (field.kind) {
        case store::FieldKind::Date:
            out.append(dateText(record.asDate(field.column), field.dateFormat, dateSeparator_));
            break;
        case store::FieldKind::Memo: {
            std::string text = shell::utf8FromStored(dbase::joinMemoLines(record.memoLines(field.column)));
            // The parser ends a memo at the first marker it meets, so a marker left in the text
            // would cut the memo short.
            std::erase(text, MemoMarker);
            // The markers sit inside the delimiters, as the parser's BetweenFields, Value and
            // MemoClosed states expect.
            out.push_back(MemoMarker);
            writeValue(text, out);
            out.push_back(MemoMarker);
            break;
        }
        case store::FieldKind::Text:
        case store::FieldKind::Other:
        case store::FieldKind::Picture:
            writeValue(shell::utf8FromStored(record.asString(field.column)), out);
            break;
        }
        if (format_.delimiter)
            out.push_back(format_.delimiter);
    }
    out.append(LineEnd);
}

} // namespace interchange
