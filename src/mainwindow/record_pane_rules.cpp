/*
 * Widget-free rules for the record pane: the record's access state and which commands it allows,
 * one-line field captions cut to the copy buffer's caption size, the texts logged when the program
 * is made to end, the search for the next tab stop and the date pattern. The caption and log
 * functions read each FieldValue by its kind and decode stored bytes through decodeText().
 */
#include "mainwindow/record_pane_rules.h"

#include <editors/text_lines.h>
#include <shell/bytes.h>
#include <store/copy_buffer.h>

#include <algorithm>

namespace mainwindow::pane {

store::RecordAccess accessOf(const PaneState& state)
{
    // A new record wins over a read-only database, which wins over a record in use, so a new
    // record in a read-only database reports NewRecord.
    if (state.newRecord)
        return store::RecordAccess::NewRecord;
    if (state.databaseReadOnly)
        return store::RecordAccess::ReadOnly;
    return state.inUse ? store::RecordAccess::ReadOnlyInUse : store::RecordAccess::ReadWrite;
}

QString statusText(const PaneState& state) { return store::accessStatusText(accessOf(state)); }

PaneCommands paneCommands(const PaneState& state)
{
    PaneCommands commands;
    // newRecord plays no part here; copy needs only a database that is not read-only, so a record
    // in use can still be copied.
    const bool writable = !state.databaseReadOnly && !state.inUse;
    commands.fields = writable;
    commands.undo = writable;
    commands.deleteRecord = writable;
    commands.loadTemplate = writable;
    commands.intoCurrentRecord = writable;
    commands.paste = writable && state.copyBufferFilled;
    commands.copy = !state.databaseReadOnly;
    return commands;
}

QString fieldCaption(const store::FieldValue& field, shell::DateFormat dateFormat, QChar separator)
{
    QString caption;
    switch (field.kind) {
    case store::FieldKind::Memo:
        // A memo's caption shows only its first line.
        caption = field.lines.empty() ? QString() : editors::decodeText(QByteArray::fromStdString(field.lines.front()));
        break;
    case store::FieldKind::Date:
        caption = store::formatDate(field.date, dateFormat, separator);
        break;
    case store::FieldKind::Picture:
        caption = QStringLiteral("<PICTURE>")
                + (field.picture.empty() ? QStringLiteral(" - Empty") : QStringLiteral(" - Not Empty"));
        break;
    case store::FieldKind::Text:
    case store::FieldKind::Other:
        caption = editors::decodeText(QByteArray::fromStdString(field.text));
        break;
    }
    return shell::cutToBytes(caption, store::BufferCaptionBytes);
}

QStringList fieldCaptions(const store::RecordValues& values, const std::vector<shell::DateFormat>& dateFormats,
                          QChar separator)
{
    QStringList captions;
    // Counts date fields, so the i-th date field takes dateFormats[i]: with one format given, the
    // first date field takes it and a second falls back to MonthDayYear.
    std::size_t date = 0;
    for (const store::FieldValue& field : values.fields) {
        shell::DateFormat format = shell::DateFormat::MonthDayYear;
        if (field.kind == store::FieldKind::Date) {
            if (date < dateFormats.size())
                format = dateFormats[date];
            ++date;
        }
        captions << fieldCaption(field, format, separator);
    }
    return captions;
}

namespace {

// A field in full on one line: memo lines joined by " / ".
QString fullText(const store::FieldValue& field)
{
    const auto decoded = [](const std::string& bytes) { return editors::decodeText(QByteArray::fromStdString(bytes)); };
    switch (field.kind) {
    case store::FieldKind::Memo: {
        QStringList lines;
        for (const std::string& line : field.lines)
            lines << decoded(line);
        return lines.join(QStringLiteral(" / "));
    }
    case store::FieldKind::Date: return store::formatDate(field.date, shell::DateFormat::MonthDayYear, u'/');
    // An empty picture gives empty text, so the log leaves it out and recordName() passes over it.
    case store::FieldKind::Picture: return field.picture.empty() ? QString() : QStringLiteral("<PICTURE>");
    case store::FieldKind::Text:
    // Trimmed, so text of spaces alone counts as empty.
    case store::FieldKind::Other: return decoded(field.text).trimmed();
    }
    return {};
}

// The record as its user knows it: its title, else its address.
QString recordName(const store::RecordValues& values)
{
    // The title, field 0, comes first and the address, field 1, second; either is quoted.
    for (std::size_t n : {std::size_t(0), std::size_t(1)})
        if (n < values.fields.size() && !fullText(values.fields[n]).isEmpty())
            return QLatin1Char('"') + fullText(values.fields[n]) + QLatin1Char('"');
    return QStringLiteral("without a title");
}

} // namespace

QString droppedDateLogText(const QString& label, const QString& typed, const store::RecordValues& saved)
{
    return QStringLiteral("The program was made to end with a date typed only in part: the record %1 was saved "
                          "without the text \"%2\" typed into %3")
        .arg(recordName(saved), typed, label);
}

QString unsavedRecordLogText(const QStringList& labels, const store::RecordValues& values)
{
    QStringList fields;
    for (std::size_t n = 0; n < values.fields.size(); ++n) {
        const QString text = fullText(values.fields[n]);
        // Empty fields are left out; a field past the labels is named by its number.
        if (!text.isEmpty())
            fields << (n < std::size_t(labels.size()) ? labels[qsizetype(n)] : QString::number(n)) + QLatin1Char(' ')
                          + text;
    }
    return QStringLiteral("The program was made to end and the record could not be written; what it held: ")
         + fields.join(QStringLiteral("; "));
}

std::optional<int> nextTabField(const std::vector<bool>& tabStops, int from, bool backward)
{
    const int count = int(tabStops.size());
    for (int step = 1; step < count; ++step) {
        // Adding count before the second % keeps the index non-negative: count 17, from 0,
        // backward, step 1 gives (−1 % 17 + 17) % 17 = 16. Steps run 1 to count − 1, so from
        // itself is never returned and a count of 0 or 1 gives nullopt.
        const int candidate = ((backward ? from - step : from + step) % count + count) % count;
        if (tabStops[std::size_t(candidate)])
            return candidate;
    }
    return std::nullopt;
}

QString datePatternOf(shell::DateFormat format) { return shell::datePattern(format, u'/'); }

} // namespace mainwindow::pane
