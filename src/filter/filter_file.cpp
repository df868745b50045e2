/*
 * Turns a list of filter conditions into the tagged byte stream of a filter file and back, and
 * reads and writes such files whole. encodeFilter opens a list, writes four raw bytes and three
 * string fields for each condition, then closes the list. decodeFilter reads the same fields in
 * the same order and checks each field position against the layout through readCondition. It gives
 * nothing on any format error or on trailing bytes. readFilterFile changes the list only after the
 * whole stream has decoded.
 */
#include "filter/filter_file.h"

#include <editors/text_lines.h>
#include <shell/settings_file.h>
#include <shell/tagged_stream.h>

namespace filter {

namespace {

// Stored text that is not UTF-8 is read as Windows-1252.
QString readString(shell::TaggedReader& in) { return editors::decodeText(in.bytesString()); }

// The caller's loop has already read the position, and the other fields follow in the order
// encodeFilter writes them. A position the layout cannot filter (below the first data field, past
// the last column, or memo-like) fails the whole decode. fieldType is kept as stored; only empty
// and op are range-checked.
TFilter readCondition(shell::TaggedReader& in, std::uint8_t position, const TFilterList& layout)
{
    if (!layout.isFilterableColumn(position))
        throw shell::FormatError("not a field a filter can test");
    TFilter condition;
    condition.fieldPosition = position;
    condition.fieldType = in.rawU8();
    const std::uint8_t empty = in.rawU8();
    if (empty > 1)
        throw shell::FormatError("empty is neither 0 nor 1");
    condition.empty = empty == 1;
    condition.op = in.rawU8();
    if (condition.op > LastOperator)
        throw shell::FormatError("unknown operator");
    condition.value1 = readString(in);
    condition.value2 = readString(in);
    // The One Of list is read up to its end marker, and an empty list is allowed.
    in.listBegin();
    while (!in.atListEnd())
        condition.values.append(readString(in));
    return condition;
}

} // namespace

QByteArray encodeFilter(const std::vector<TFilter>& conditions)
{
    shell::TaggedWriter out;
    out.listBegin();
    for (const TFilter& condition : conditions) {
        out.rawU8(condition.fieldPosition);
        out.rawU8(condition.fieldType);
        out.rawU8(condition.empty ? 1 : 0);
        out.rawU8(condition.op);
        out.string(condition.value1);
        out.string(condition.value2);
        out.listBegin();
        for (const QString& value : condition.values)
            out.string(value);
        out.listEnd();
    }
    out.listEnd();
    return out.data();
}

std::optional<std::vector<TFilter>> decodeFilter(const QByteArray& data, const TFilterList& layout)
{
    try {
        shell::TaggedReader in(data);
        in.listBegin();
        std::vector<TFilter> conditions;
        // A condition begins with its field position, never 0: a 0 ends
        // the list.
        for (std::uint8_t position = in.rawU8(); position != 0; position = in.rawU8())
            conditions.push_back(readCondition(in, position, layout));
        // Bytes left after the closing 0 mean the data is not a filter, so the conditions read so
        // far are discarded as well.
        if (!in.atEnd())
            return std::nullopt;
        return conditions;
    } catch (const shell::FormatError&) {
        return std::nullopt;
    }
}

bool writeFilterFile(const QString& path, const TFilterList& filter)
{
    return shell::writeWholeFile(path, encodeFilter(filter.conditions()));
}

bool readFilterFile(const QString& path, TFilterList& filter)
{
    const std::optional<QByteArray> data = shell::readWholeFile(path, MaxFilterFileSize);
    if (!data)
        return false;
    // Positions are checked against the filter's current layout, so the layout has to be set
    // before reading, as loadFilterFor does.
    std::optional<std::vector<TFilter>> conditions = decodeFilter(*data, filter);
    if (!conditions) {
        shell::logDamagedFile(path, "it is not a filter", "the filter as it was");
        return false;
    }
    // Decoded conditions are not yet prepared; replace prepares each one with the list's date
    // reading before any can be judged.
    filter.replace(std::move(*conditions));
    return true;
}

} // namespace filter
