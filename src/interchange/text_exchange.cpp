/*
 * Exports records as delimited text and imports such text into a sink. exportText hands
 * writeExportFile a per-record callback that runs the TextWriter. importText reads the file in
 * chunks from TextSource and feeds them to a TextParser, which calls RecordCollector with each
 * value and each record end. The collector keeps the current record's values and stores them
 * through the sink when the record ends. A read failure or an unclosed memo stops the import with
 * a reason, and the sink is finished whenever nothing throws.
 */
#include "interchange/text_exchange.h"

#include "interchange/export_file.h"
#include "interchange/interchange_error.h"
#include "interchange/record_sink.h"
#include "interchange/record_walk.h"
#include "interchange/text_parser.h"
#include "interchange/text_source.h"
#include "interchange/text_writer.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <optional>

namespace interchange {
namespace {

// Stores one value in the new record's field by the field's kind; a value
// that does not convert leaves the field empty.
void storeValue(dbase::Table& record, const TextField& field, const std::string& text,
                const TextImportSettings& settings)
{
    // Memo and date values take their own conversion and return early; text, other and picture
    // kinds fall through to setString.
    switch (field.kind) {
    case store::FieldKind::Memo:
        // An empty memo leaves the field unset.
        if (!text.empty())
            record.setMemoLines(field.column, dbase::splitMemoLines(text));
        return;
    case store::FieldKind::Date:
        // A date that dayOfText cannot read leaves the field empty.
        if (const auto day = dayOfText(text, field.dateFormat, settings.dateSeparator, settings.currentYear))
            record.setDate(field.column, *day);
        return;
    case store::FieldKind::Text:
    case store::FieldKind::Other:
    case store::FieldKind::Picture:
        break;
    }
    // A UsageError from setString is taken as a value the column cannot hold, such as letters in a
    // number column; the field is cleared so the import goes on.
    try {
        record.setString(field.column, text);
    } catch (const dbase::UsageError&) {
        record.clear(field.column); // a number that does not convert
    }
}

// Gathers one record's values from the parser and stores it in the sink.
class RecordCollector : public TextParser::Listener {
public:
    // There is one slot per chosen field, in the settings' field order, and the parser's slot
    // index follows that order.
    RecordCollector(const TextImportSettings& settings, RecordSink& sink, Progress& progress)
        : settings_(settings), sink_(sink), progress_(progress), values_(settings.fields.size())
    {
    }

    void value(std::size_t slot, std::string_view bytes) override
    {
        // A later value for the same slot replaces the earlier one; the memo flag tells valueText
        // how to read the bytes.
        values_[slot] = valueText(bytes, settings_.fields[slot].kind == store::FieldKind::Memo);
    }

    void recordEnd() override
    {
        // Only slots that received a value are stored; a field missing from the line leaves its
        // column as the sink's new record has it.
        sink_.add([this](dbase::Table& record) {
            for (std::size_t slot = 0; slot < values_.size(); ++slot) {
                if (values_[slot])
                    storeValue(record, settings_.fields[slot], *values_[slot], settings_);
            }
        });
        // Cleared after each record so no value carries into the next one.
        for (auto& value : values_)
            value.reset();
        // read_ counts every record ended, stored or not.
        progress_.advanced(++read_);
    }

    std::uint64_t read() const { return read_; }

private:
    const TextImportSettings& settings_;
    RecordSink& sink_;
    Progress& progress_;
    std::vector<std::optional<std::string>> values_;
    std::uint64_t read_ = 0;
};

// Marks which slots are memo fields, in the same order as the fields, for the parser.
std::vector<bool> memoSlots(const std::vector<TextField>& fields)
{
    std::vector<bool> memo;
    memo.reserve(fields.size());
    for (const TextField& field : fields)
        memo.push_back(field.kind == store::FieldKind::Memo);
    return memo;
}

} // namespace

std::uint64_t exportText(const QString& path, const TextWriter& writer, RecordWalk& walk, Progress& progress)
{
    ExportPieces pieces;
    pieces.record = [&writer](const dbase::Table& record, std::string& out) { writer.write(record, out); };
    return writeExportFile(path, pieces, walk, progress);
}

TextImportResult importText(const QString& path, const TextImportSettings& settings, RecordSink& sink,
                            Progress& progress)
{
    TextSource source(path);
    // Failing to open is the only case that throws; later failures become the stopReason.
    if (!source.open())
        throw InterchangeError(withReason(FileCouldNotBeOpenText, source.errorString()));
    RecordCollector collector(settings, sink, progress);
    TextParser parser(settings.format, memoSlots(settings.fields), collector);
    TextImportResult result;
    for (;;) {
        const std::optional<std::string_view> chunk = source.next();
        // No chunk means a read error; the records parsed before it stay stored.
        if (!chunk) {
            result.stopReason = withReason(FileCouldNotBeReadText, source.errorString());
            break;
        }
        // An empty chunk marks the end of the file; finish lets the parser close what it still
        // holds.
        if (chunk->empty()) {
            parser.finish();
            break;
        }
        // feed returns false for a memo left open; the message names the line where that memo
        // began.
        if (!parser.feed(*chunk)) {
            result.stopReason = QStringLiteral("The memo that begins on line %1 has no end!!!\r"
                                               "The records before it were imported.")
                                    .arg(parser.openMemoLine());
            break;
        }
    }
    // Reached on every path out of the loop, so the sink is finished before read and stored are
    // taken.
    sink.finish();
    result.read = collector.read();
    result.stored = sink.added();
    return result;
}

} // namespace interchange
