#pragma once
// The record pane's rules, kept apart from its widgets: its status text,
// which commands it allows in each state, the captions of the Quick View
// and View Copy Buffer menus, and where Tab goes across the notebook pages.

#include <shell/user_files.h>
#include <store/record_access.h>
#include <store/record_values.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mainwindow::pane {

inline constexpr int FieldHelpTopic = 36;
inline constexpr int PaneMenuHelpTopic = 31;
inline constexpr int RecordMenuHelpTopic = 105;
inline constexpr int TemplateMenuHelpTopic = 99;

inline constexpr const char* CouldNotUpdateText =
    "Could not Update the record!\rDo you want to continue anyway?\r(If you answer Yes changes to the current "
    "record will be discarded.)";
inline constexpr const char* InvalidDateText = "Invalid Date!";
inline constexpr const char* TemplatesHeading = "Templates For Adding New Records:";

// What the pane shows.
struct PaneState {
    bool newRecord = false;
    bool databaseReadOnly = false;
    bool inUse = false; // another user holds the record's lock
    bool copyBufferFilled = false;
};

store::RecordAccess accessOf(const PaneState& state);
QString statusText(const PaneState& state);

// The commands and fields the state allows.
struct PaneCommands {
    bool fields = false;         // the 17 field controls
    bool undo = false;           // B_RUndo
    bool paste = false;          // B_RPaste
    bool deleteRecord = false;   // B_RDelete
    bool copy = false;           // B_RCopy, and the other commands that write (New, ...)
    bool loadTemplate = false;   // replacing the record with a template
    bool intoCurrentRecord = false;
};
PaneCommands paneCommands(const PaneState& state);

// A field's caption in Quick View and View Copy Buffer: a memo's first
// line, a date in its display format, "<PICTURE> - Empty" or
// "<PICTURE> - Not Empty", otherwise the text; at most 50 bytes.
QString fieldCaption(const store::FieldValue& field, shell::DateFormat dateFormat, QChar separator = u'/');
// One caption per field; dateFormats holds the date fields' formats in
// field order.
QStringList fieldCaptions(const store::RecordValues& values, const std::vector<shell::DateFormat>& dateFormats,
                          QChar separator = u'/');

// What the log keeps where the program was made to end and nobody could be
// asked: a date typed only in part that was dropped from the record saved,
// and the whole of a record that could not be written (nothing typed is
// lost without a trace). labels: the field labels in field order.
QString droppedDateLogText(const QString& label, const QString& typed, const store::RecordValues& saved);
QString unsavedRecordLogText(const QStringList& labels, const store::RecordValues& values);

// Where Tab (or Shift+Tab with backward) goes from field `from` among
// fields whose tab stops are given in field order: the next tab stop,
// wrapping from the last field to the first and back. None when no other
// field is a tab stop.
std::optional<int> nextTabField(const std::vector<bool>& tabStops, int from, bool backward);

// The date editor's pattern for a display format code ("0" to "3").
QString datePatternOf(shell::DateFormat format);

} // namespace mainwindow::pane
