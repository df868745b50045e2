#pragma once
// The copy buffer: the first record of the copy table ("copy.dbf"). A
// record is copied into it from the page list or from the record pane and
// pasted onto a list record, into a new one or into the pane.

#include "store/date_text.h"
#include "store/record_values.h"

#include <shell/user_files.h>

#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace store {

class Database;

inline constexpr const char* EmptyRecordNotCopiedText = "Empty Record - Not Copied!";
// Captions of the copy buffer view are cut to this many bytes.
inline constexpr int BufferCaptionBytes = 50;

// Every field holds nothing: no text, no date, no memo line, no picture.
bool isEmptyRecord(const RecordValues& values);
// Writes the values into the table's fields from FirstDataField on, each
// by its kind (the table must be editing).
void writeRecordValues(dbase::Table& table, const RecordValues& values);

class CopyBuffer {
public:
    explicit CopyBuffer(Database& database);

    // Something was copied in this run. The table keeps the last buffer
    // between runs, but only a copy of this run may be pasted.
    bool filled() const { return filled_; }
    // Records came from outside: nothing may be pasted until the next copy.
    void forget() { filled_ = false; }

    // Copies the list record at the position; warns and returns false at
    // the end of the list.
    bool copyFromList(std::uint64_t position, QWidget* parent = nullptr);
    // Copies the record pane's values; warns when all are empty.
    bool copyFromValues(const RecordValues& values, QWidget* parent = nullptr);

    // The buffer's values, for pasting into the record pane.
    RecordValues values(QWidget* parent = nullptr) const;

    enum class PasteResult {
        NothingCopied,
        ShownInPane, // the record pane's own paste must run instead
        Pasted,
        InUse, // another user holds the record
        Failed,
    };
    // Pastes onto the list record at the position, or into a new record
    // (with its own record number) past the end. Letter counts follow.
    // paneRecordNumber: the record number the pane shows (none: a new record).
    PasteResult pasteIntoList(std::uint64_t position, std::optional<double> paneRecordNumber);

    // One caption per record field of the buffer, for the "View Copy
    // Buffer" menu. dateFormats holds the format of each date column in
    // field order. An unreadable memo is reported and ends the list.
    QStringList viewCaptions(const std::vector<shell::DateFormat>& dateFormats, QChar dateSeparator = u'/',
                             QWidget* parent = nullptr) const;

private:
    Database& database_;
    bool filled_ = false;
};

} // namespace store
