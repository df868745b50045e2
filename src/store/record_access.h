#pragma once
// The record shown for editing: its lock, writing it, deleting records.
// Several users coordinate only through the engine's record locks: the
// record shown is put into edit state at once, which takes its lock, and a
// record another user holds is shown read-only.

#include <dbase/table.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace store {

class TIndex;

enum class RecordAccess {
    NewRecord,     // an unsaved record
    ReadOnly,      // the whole database is read-only for the user
    ReadWrite,     // this user holds the record's lock
    ReadOnlyInUse, // another user holds the record's lock
};

// The status text the record pane shows for the state.
QString accessStatusText(RecordAccess access);

// Takes the lock of the record table's current record for as long as it is
// shown. ReadOnlyInUse when another user holds it.
RecordAccess holdRecord(dbase::Table& recordTable, bool databaseReadOnly);
// Ends the edit state without writing and gives the lock back.
void releaseRecord(dbase::Table& recordTable);

inline constexpr int WriteAttempts = 100;

// Writes the record: up to WriteAttempts times edit (unless editing
// already), fill the columns, post and flush so other users see it. Nothing
// is written for a record shown read-only. False when nothing was written.
// With the sort index given, a record that changed letter (or a new one)
// moves its letter count.
// A full disk ends the attempts at once: trying again cannot make room.
struct WriteOutcome {
    bool written = false;
    bool diskFull = false;
    operator bool() const { return written; }
};
WriteOutcome writeRecord(dbase::Table& recordTable, RecordAccess access,
                         const std::function<void(dbase::Table&)>& fillColumns, TIndex* sortIndex = nullptr);

// The user options' delete mode.
enum class DeleteMode { AskUser = 0, Immediate = 1 };

enum class DeleteResult {
    Deleted,
    NotConfirmed,
    EndOfTable,
    InUse,
    // The record is the one in the record pane: the pane's own delete must
    // run instead.
    ShownInPane,
};

inline constexpr const char* EmptyRecordText = "Empty Record cannot be Deleted.";
inline constexpr const char* NotDeletedText = "Record not Deleted.";
inline constexpr const char* InUseNotDeletedText = "Record in use - not Deleted!";

// Deletes the list table's record at position. paneRecNo is the record the
// pane shows (none while it shows a new record). confirm is asked in
// AskUser mode (TDeleteDlg1::ask in the program). Shows the messages. With
// the sort index given, the deleted record's letter count goes down.
DeleteResult deleteListRecord(dbase::Table& listTable, std::uint64_t position, std::optional<std::uint32_t> paneRecNo,
                              DeleteMode mode, const std::function<bool()>& confirm, QWidget* parent = nullptr,
                              TIndex* sortIndex = nullptr);

} // namespace store
