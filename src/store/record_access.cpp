/*
 * Drives one shown record through the engine's record locks. holdRecord puts the record into edit
 * state, which takes its lock, or reports why it cannot. writeRecord fills, posts and flushes the
 * record, retrying on engine errors, and releaseRecord cancels the edit to give the lock back.
 * deleteListRecord locks a list record by editing it, deletes it and reports each outcome through
 * messages. When a sort index is passed, writes and deletes move the record's letter count from
 * its letter before the change to its letter after.
 */
#include "store/record_access.h"

#include "store/database.h"
#include "store/sort_index.h"

#include <dbase/errors.h>
#include <platform/services.h>

namespace store {

QString accessStatusText(RecordAccess access)
{
    switch (access) {
    case RecordAccess::NewRecord:
        return QStringLiteral("New Record");
    case RecordAccess::ReadOnly:
        return QStringLiteral("Read Only Access");
    case RecordAccess::ReadWrite:
        return QStringLiteral("Read/Write Access");
    case RecordAccess::ReadOnlyInUse:
        return QStringLiteral("Read Only Access - Record In Use");
    }
    // Reached only for a value outside the four enumerators; the pane then shows an empty status.
    return {};
}

RecordAccess holdRecord(dbase::Table& recordTable, bool databaseReadOnly)
{
    if (databaseReadOnly)
        return RecordAccess::ReadOnly;
    // At eof or with record number 0 there is no stored record to lock, so the pane holds a new
    // unsaved record.
    if (recordTable.eof() || recordTable.recNo() == 0)
        return RecordAccess::NewRecord;
    // edit() takes the record lock. RecordLocked means another user holds it, so the record is
    // shown read-only. Any other engine error goes on to the caller.
    try {
        recordTable.edit();
        return RecordAccess::ReadWrite;
    } catch (const dbase::RecordLocked&) {
        return RecordAccess::ReadOnlyInUse;
    }
}

void releaseRecord(dbase::Table& recordTable)
{
    // Cancel only while an edit or insert is pending; in Browse there is no lock to give back and
    // nothing to discard.
    if (recordTable.isOpen() && recordTable.state() != dbase::EditState::Browse)
        recordTable.cancel();
}

WriteOutcome writeRecord(dbase::Table& recordTable, RecordAccess access,
                         const std::function<void(dbase::Table&)>& fillColumns, TIndex* sortIndex)
{
    if (access == RecordAccess::ReadOnly || access == RecordAccess::ReadOnlyInUse)
        return {};
    // Each failure other than a full disk loops again at once, with no pause. After 100 failures
    // the default outcome comes back: written false, diskFull false.
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        try {
            // A record already in edit state, as holdRecord leaves it, keeps its lock; only a
            // record in Browse needs edit() again.
            if (recordTable.state() == dbase::EditState::Browse)
                recordTable.edit();
            // edit() re-read the record: this is the letter it is counted under.
            const Letter before = sortIndex && recordTable.state() == dbase::EditState::Edit
                                      ? sortIndex->letterOf(recordTable)
                                      : std::nullopt;
            // before stays nullopt for an inserted record, whose state is not Edit, so moveLetter
            // then only counts it under after. fillColumns runs between the two letterOf calls, so
            // their difference is this write's change.
            fillColumns(recordTable);
            const Letter after = sortIndex ? sortIndex->letterOf(recordTable) : std::nullopt;
            recordTable.post();
            // The flush after post is what lets other users' handles see the change.
            recordTable.flush();
            // The count moves only once post and flush have succeeded; an exception before that
            // leaves the counts untouched for the next attempt.
            if (sortIndex)
                sortIndex->moveLetter(before, after);
            return {true, false};
        } catch (const dbase::DiskFull&) {
            return {false, true};
        } catch (const dbase::Error&) {
            // Another user's moment on the record or the file: try again.
        }
    }
    return {};
}

DeleteResult deleteListRecord(dbase::Table& listTable, std::uint64_t position, std::optional<std::uint32_t> paneRecNo,
                              DeleteMode mode, const std::function<bool()>& confirm, QWidget* parent,
                              TIndex* sortIndex)
{
    // A false goToPosition or eof means there is no record at that position, for example in an
    // empty list.
    if (!goToPosition(listTable, position) || listTable.eof()) {
        platform::messages().information(QLatin1String(EmptyRecordText), parent);
        return DeleteResult::EndOfTable;
    }
    // Compared after the move, so recNo() is the list record's number. The pane's record must be
    // deleted through the pane.
    if (paneRecNo && *paneRecNo == listTable.recNo())
        return DeleteResult::ShownInPane;
    if (mode == DeleteMode::AskUser && !confirm()) {
        platform::messages().information(QLatin1String(NotDeletedText), parent);
        return DeleteResult::NotConfirmed;
    }
    try {
        listTable.edit(); // the record's lock: refused while another user shows it
        // The letter is read before deleteRecord, while the record is still current.
        const Letter letter = sortIndex ? sortIndex->letterOf(listTable) : std::nullopt;
        listTable.deleteRecord();
        if (sortIndex)
            sortIndex->moveLetter(letter, std::nullopt);
        return DeleteResult::Deleted;
    } catch (const dbase::Error&) {
        // edit() may have succeeded before deleteRecord threw; cancel gives that lock back.
        if (listTable.state() != dbase::EditState::Browse)
            listTable.cancel();
        platform::messages().error(QLatin1String(InUseNotDeletedText), parent);
        return DeleteResult::InUse;
    }
}

} // namespace store
