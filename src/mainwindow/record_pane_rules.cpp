#include "mainwindow/record_pane_rules.h"

#include <editors/text_lines.h>
#include <shell/bytes.h>
#include <store/copy_buffer.h>

#include <algorithm>

namespace mainwindow::pane {

store::RecordAccess accessOf(const PaneState& state)
{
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

std::optional<int> nextTabField(const std::vector<bool>& tabStops, int from, bool backward)
{
    const int count = int(tabStops.size());
    for (int step = 1; step < count; ++step) {
        const int candidate = ((backward ? from - step : from + step) % count + count) % count;
        if (tabStops[std::size_t(candidate)])
            return candidate;
    }
    return std::nullopt;
}

QString datePatternOf(shell::DateFormat format) { return shell::datePattern(format, u'/'); }

} // namespace mainwindow::pane
