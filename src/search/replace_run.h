#pragma once
// Replace without a window: one field of many records changed at once,
// walking the list table in its sort order from the current or the first
// record, touching only the records the filter state in force lets
// through. The changes go through a second handle on the same table.
//
// A changed record gets 5 added to its filter mark while the run lasts,
// so that a record the change moves further on in the order is not
// changed twice; every run takes 5 off every mark above 4 before it
// changes anything (mending what a killed run left) and again at its end.
// A record whose old mark cannot be taken back (another user holds it)
// is not changed and counts as failed.

#include <store/sort_index.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace dbase {
class Table;
}
namespace filter {
class TFilterList;
}

namespace search {

enum class ReplaceMode { EntireField = 0, Substring = 1, Increment = 2, Decrement = 3 };

struct ReplaceRequest {
    int column = 0; // the field changed
    ReplaceMode mode = ReplaceMode::EntireField;
    QString text;      // the new text (one-line fields) and the substring's replacement
    QStringList lines; // the new lines of a memo field
    double date = 0;   // the new date of a date field
    QString substring; // looked for without regard to ASCII case; empty: the whole field
    std::int64_t counterStart = 0;
    bool fromFirstRecord = false; // else from the list table's current record
    store::FilterState filterState = store::FilterState::Off;
};

struct ReplaceResult {
    bool opened = true; // the second handle could be opened
    std::uint64_t replaced = 0;
    std::uint64_t failed = 0;
    bool stopped = false;
    QString error; // what ended the run early; empty when none did
    // Processed marks that could not be taken back (records in use at the
    // end); the next run mends them first.
    std::uint64_t marksLeft = 0;
};

struct ReplaceHooks {
    // Called between records: lets pending events run now and then;
    // false once Stop was pressed.
    std::function<bool()> keepGoing;
    // The record counter (records walked).
    std::function<void(std::uint64_t walked)> progress;
};

// Digits of the record count: the width counters are padded to.
int numberWidth(std::uint64_t recordCount);
// A counter value in a text field: zero-padded to the width, a negative
// one as "-" and its magnitude padded ("-001" at width 3).
QString counterText(std::int64_t value, int width);
// The first occurrence of the substring (ASCII case ignored) replaced;
// nothing when there is none. An empty substring gives the replacement.
std::optional<QString> replaceFirst(const QString& text, const QString& substring, const QString& replacement);
// Whether the filter state lets a record with this mark be changed.
bool eligible(char mark, store::FilterState state);

// Takes 5 off every filter mark above 4 through the handle (records in use
// are tried once more at the end). Returns the records whose marks are
// left above 4.
std::vector<std::uint32_t> mendProcessedMarks(dbase::Table& table);

ReplaceResult runReplace(dbase::Table& list, filter::TFilterList& filter, const ReplaceRequest& request,
                         const ReplaceHooks& hooks = {});

// "n records were Replaced.\rm records failed the Replace." or "No records
// were replaced!".
QString replaceResultText(const ReplaceResult& result);

} // namespace search
