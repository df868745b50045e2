/*
 * Keeps a one-record copy buffer in the database's copy table and moves record data between it,
 * the page list and the record pane. Every method reaches the buffer at position 0 through
 * goToPosition. Data columns from FirstDataField on are copied by column number between the copy
 * table and the list table. filled_ records whether this run copied anything, and pasteIntoList
 * refuses until copyFromList or copyFromValues has succeeded. viewCaptions turns each buffer field
 * into a short text by its field kind.
 */
#include "store/copy_buffer.h"

#include "store/database.h"
#include "store/record_access.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <platform/services.h>
#include <shell/bytes.h>

#include <algorithm>

namespace store {
namespace {

// This column's text is added to the corrupt-memo message so the user can tell which record it is.
constexpr int AddressColumn = FirstDataField + 1;
// The first record, which Database::openCopyTable appends whenever the copy table is empty.
constexpr std::uint64_t BufferPosition = 0;

void cancelEdit(dbase::Table& table)
{
    // Only an edit in progress on an open table is cancelled, so every catch block can call this
    // whatever state the failure left.
    if (table.isOpen() && table.state() != dbase::EditState::Browse)
        table.cancel();
}

} // namespace

// A record with no fields counts as empty, since all_of over nothing is true.
bool isEmptyRecord(const RecordValues& values)
{
    return std::all_of(values.fields.begin(), values.fields.end(), [](const FieldValue& field) {
        switch (field.kind) {
        case FieldKind::Date:
            return field.date == 0.0;
        case FieldKind::Memo:
            // A memo made only of blank lines counts as empty.
            return std::all_of(field.lines.begin(), field.lines.end(),
                               [](const std::string& line) { return line.empty(); });
        case FieldKind::Picture:
            return field.picture.empty();
        case FieldKind::Text:
        case FieldKind::Other:
            // Text and Other fall through the break to the text test below.
            break;
        }
        return field.text.empty();
    });
}

void writeRecordValues(dbase::Table& table, const RecordValues& values)
{
    // Field i goes to column FirstDataField + i. Values beyond the table's last column are
    // dropped, and columns without a value keep what they held.
    for (std::size_t i = 0; i < values.fields.size(); ++i) {
        const int column = FirstDataField + int(i);
        if (column >= table.fieldCount())
            break;
        const FieldValue& field = values.fields[i];
        switch (field.kind) {
        case FieldKind::Date:
            // A date of 0.0 clears the column instead of writing a zero date, which matches what
            // isEmptyRecord treats as empty.
            if (field.date == 0.0)
                table.clear(column);
            else
                table.setDate(column, field.date);
            break;
        case FieldKind::Memo:
            table.setMemoLines(column, field.lines);
            break;
        case FieldKind::Picture:
            table.setBlob(column, field.picture);
            break;
        case FieldKind::Text:
        case FieldKind::Other:
            table.setString(column, field.text);
            break;
        }
    }
}

CopyBuffer::CopyBuffer(Database& database) : database_(database) {}

bool CopyBuffer::copyFromList(std::uint64_t position, QWidget* parent)
{
    dbase::Table& list = database_.listTable();
    // Fails when the list is closed or the position lies past the last record, and both cases get
    // the empty-record warning.
    if (!goToPosition(list, position) || list.eof()) {
        platform::messages().warning(QLatin1String(EmptyRecordNotCopiedText), parent);
        return false;
    }
    dbase::Table& copy = database_.copyTable();
    try {
        goToPosition(copy, BufferPosition);
        copy.edit();
        // The loop is bounded by the copy table's column count, and each column is taken from the
        // list column with the same number.
        for (int column = FirstDataField; column < copy.fieldCount(); ++column)
            copy.assign(column, list, column);
        copy.post();
        copy.flush();
    } catch (const dbase::Error&) {
        cancelEdit(copy);
        return false;
    }
    // Reached only after post and flush, so a failed copy leaves filled_ as it was.
    filled_ = true;
    return true;
}

bool CopyBuffer::copyFromValues(const RecordValues& values, QWidget* parent)
{
    if (isEmptyRecord(values)) {
        platform::messages().warning(QLatin1String(EmptyRecordNotCopiedText), parent);
        return false;
    }
    dbase::Table& copy = database_.copyTable();
    goToPosition(copy, BufferPosition);
    if (!writeRecord(copy, RecordAccess::ReadWrite, [&values](dbase::Table& t) { writeRecordValues(t, values); }))
        return false;
    filled_ = true;
    return true;
}

RecordValues CopyBuffer::values(QWidget* parent) const
{
    dbase::Table& copy = database_.copyTable();
    goToPosition(copy, BufferPosition);
    return readRecordValues(copy, database_.fieldKinds(), parent);
}

CopyBuffer::PasteResult CopyBuffer::pasteIntoList(std::uint64_t position, std::optional<double> paneRecordNumber)
{
    // A buffer left in the copy table by an earlier run is never pasted.
    if (!filled_)
        return PasteResult::NothingCopied;
    dbase::Table& list = database_.listTable();
    dbase::Table& copy = database_.copyTable();
    TIndex& index = database_.sortIndex();
    if (!goToPosition(list, position))
        return PasteResult::Failed;
    // A position past the end never matches, because pasting there makes a new record.
    if (!list.eof() && paneRecordNumber && list.asNumber(RecordNumberColumn) == *paneRecordNumber)
        return PasteResult::ShownInPane;
    Letter before;
    Letter after;
    try {
        if (list.eof()) {
            list.append(); // takes the next record number
        } else {
            list.edit();
            // The letter is read before the fields are overwritten. On the append path, before
            // stays default-constructed.
            before = index.letterOf(list);
        }
        goToPosition(copy, BufferPosition);
        for (int column = FirstDataField; column < list.fieldCount(); ++column)
            list.assign(column, copy, column);
        // Read before post, while the edited record holds the pasted values.
        after = index.letterOf(list);
        list.post();
        list.flush();
    } catch (const dbase::RecordLocked&) {
        cancelEdit(list);
        return PasteResult::InUse;
    } catch (const dbase::Error&) {
        cancelEdit(list);
        return PasteResult::Failed;
    }
    // Runs only after a successful post, so a failed paste leaves the letter counts unchanged.
    index.moveLetter(before, after);
    return PasteResult::Pasted;
}

QStringList CopyBuffer::viewCaptions(const std::vector<shell::DateFormat>& dateFormats, QChar dateSeparator,
                                     QWidget* parent) const
{
    dbase::Table& copy = database_.copyTable();
    const FieldKinds& kinds = database_.fieldKinds();
    QStringList captions;
    goToPosition(copy, BufferPosition);
    if (copy.eof())
        return captions;
    // Counts date columns only, so the n-th date column uses dateFormats[n]. For example, with
    // formats {DayMonthYear} and two date columns, the second one falls back to MonthDayYear.
    std::size_t dateIndex = 0;
    for (int column = FirstDataField; column < copy.fieldCount(); ++column) {
        QString caption;
        try {
            switch (kinds.kind(column)) {
            case FieldKind::Memo: {
                const std::vector<std::string> lines = copy.memoLines(column);
                // A memo shows only its first line.
                caption = lines.empty() ? QString() : QString::fromStdString(lines.front());
                break;
            }
            case FieldKind::Date: {
                const shell::DateFormat format =
                    dateIndex < dateFormats.size() ? dateFormats[dateIndex] : shell::DateFormat::MonthDayYear;
                ++dateIndex;
                caption = formatDate(copy.asDate(column), format, dateSeparator);
                break;
            }
            case FieldKind::Picture:
                // A picture shows only whether it holds data.
                caption = QStringLiteral("<PICTURE>")
                        + (copy.blob(column).empty() ? QStringLiteral(" - Empty") : QStringLiteral(" - Not Empty"));
                break;
            case FieldKind::Text:
            case FieldKind::Other:
                caption = QString::fromStdString(copy.asString(column));
                break;
            }
        } catch (const dbase::Error&) {
            platform::messages().error(QStringLiteral("Corrupt Memo Field!!! You should delete record: \r")
                                           + QString::fromStdString(copy.asString(AddressColumn)),
                                       parent);
            // This break leaves the for loop, so the captions read before the bad memo are
            // returned.
            break;
        }
        // Each caption is cut to BufferCaptionBytes, 50 bytes, rather than 50 characters.
        captions << shell::cutToBytes(caption, BufferCaptionBytes);
    }
    return captions;
}

} // namespace store
