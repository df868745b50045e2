// Find and Replace from the main window: opening their windows beside
// this one and the callbacks through which they show what they find and
// rebuild the view after a pass. The searching itself is the search
// module's.

#include "main_window.h"

#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"
#include "mainwindow/record_pane.h"

#include <editors/date_edit.h>
#include <search/find_dialog.h>
#include <search/found_field.h>
#include <search/placement.h>
#include <search/replace_dialog.h>

// While findDlg_ is set, a click only brings that window forward. A new window gets the database,
// the filter, the column captions and a provider that reads the date patterns each time it is
// called, so date formats set later are still seen.
void TForm3::B_SearchClick()
{
    if (!bookView_)
        return;
    if (findDlg_) {
        findDlg_->raise();
        findDlg_->activateWindow();
        return;
    }
    findDlg_ = new search::TFindDlg(
        {database_.get(), filter_, KavrelHeader1->layout().labels(), [this] { return datePatternsByColumn(); }}, this);
    search::placeBesideMainWindow(*findDlg_, *this);
    search::FindCallbacks callbacks;
    callbacks.OnBeforeFind = [this](bool forward) { return findBeforeFind(forward); };
    callbacks.OnRangeEnd = [this](bool forward) { return findRangeEnd(forward); };
    callbacks.OnFound = [this] { findFound(); };
    callbacks.OnNotFound = [this] { findNotFound(); };
    callbacks.OnBeforeFindNext = [this] { return findBeforeFindNext(); };
    callbacks.OnBeforeFindAll = [this] { return findBeforeFindAll(); };
    callbacks.OnAfterFindAll = [this] { findAfterFindAll(); };
    findDlg_->setCallbacks(std::move(callbacks));
    // sortApplied is emitted only when applySort's change was Applied, so after a refused sort the
    // dialog keeps its last match.
    connect(this, &TForm3::sortApplied, findDlg_, &search::TFindDlg::forgetLastMatch);
    findDlg_->show();
}

// Replace does nothing on a read-only database. Unlike Find, placement and callbacks are set again
// on every click, not only when the window is first built.
void TForm3::Replace1Click()
{
    if (!bookView_ || databaseReadOnly())
        return;
    if (!replaceDlg_)
        replaceDlg_ = new search::TReplaceDlg(
            {database_.get(), filter_, KavrelHeader1->layout().labels(), [this] { return datePatternsByColumn(); }},
            this);
    search::placeBesideMainWindow(*replaceDlg_, *this);
    replaceDlg_->setCallbacks({[this] { return replaceBefore(); }, [this] { replaceAfter(); }});
    replaceDlg_->show();
    replaceDlg_->raise();
    replaceDlg_->activateWindow();
}

// Either pointer may be null, and deleting null does nothing.
void TForm3::closeSearchWindows()
{
    delete findDlg_;
    delete replaceDlg_;
}

// Keys are list columns, not pane fields: a date editor on field 3 gives the key FirstDataField +
// 3, which is the numbering matchedColumn uses.
std::map<int, QString> TForm3::datePatternsByColumn() const
{
    std::map<int, QString> patterns;
    const auto& editors = recordPane_->dateEditors();
    for (std::size_t i = 0; i < editors.size(); ++i)
        patterns[store::FirstDataField + recordPane_->fieldOfDateEditor(int(i))] = editors[i]->DateFormat();
    return patterns;
}

// ---------------------------------------------------------------- Find's callbacks

bool TForm3::findBeforeFind(bool forward)
{
    // Returning false stops the search before it starts, either because there is no book or
    // because leaving the current record was refused.
    if (!bookView_ || !LeaveRecord())
        return false;
    // This letter is where findNotFound goes back to if nothing is found.
    findLetter_ = bookView_->CurrentLetter();
    // With letter tabs the search starts at the first tab going forward and at the last going
    // back, so a backward search starts on 'Z'. Without tabs the dialog gets no letter.
    if (bookView_->LetterTabsActive()) {
        const char start = forward ? 'A' : 'Z';
        bookView_->SelectLetterTab(start);
        findDlg_->setCurrentLetter(start);
    } else {
        findDlg_->setCurrentLetter(std::nullopt);
    }
    // The window stays disabled while the search runs; findFound and findNotFound enable it again.
    setEnabled(false);
    return true;
}

// Returning true ends the search. Returning false means the next letter with records is now
// selected, so the search goes on there. For example, a forward search from 'C' tries 'D', then
// 'E', and so on, skipping letters whose range has no records. Once it goes past 'Z', or before
// 'A', it returns true.
bool TForm3::findRangeEnd(bool forward)
{
    if (!bookView_->LetterTabsActive())
        return true;
    store::TIndex& index = database_->sortIndex();
    const int step = forward ? 1 : -1;
    for (char letter = char(bookView_->CurrentLetter() + step); letter >= 'A' && letter <= 'Z';
         letter = char(letter + step)) {
        index.setLetterRange(letter);
        if (database_->listTable().recordCount() == 0)
            continue;
        bookView_->SelectLetterTab(letter);
        findDlg_->setCurrentLetter(letter);
        return false;
    }
    return true;
}

// Moves to the letter the dialog ended in and shows the record at the match position. Only a
// column that maps to a pane field (0 to FieldCount-1) gets selected and painted, and a memo match
// also gets its text selected. Focus moves only when the record is not in use and the database is
// writable.
void TForm3::findFound()
{
    setEnabled(true);
    if (bookView_->LetterTabsActive() && findDlg_->currentLetter())
        bookView_->SelectLetterTab(*findDlg_->currentLetter());
    bookView_->showFound(std::uint64_t(findDlg_->recordPosition()));
    const int field = findDlg_->matchedColumn() - store::FirstDataField;
    if (field >= 0 && field < mainwindow::TRecordPane::FieldCount) {
        QWidget* editor = recordPane_->selectField(field);
        if (!inUse_ && !databaseReadOnly())
            editor->setFocus();
        foundField_->paint(editor);
        if (const std::optional<search::MemoMatch> memo = findDlg_->memoMatch())
            search::selectMemoMatch(editor, *memo);
    }
    // The match's letter becomes the one a later failed search goes back to.
    findLetter_ = bookView_->CurrentLetter();
}

void TForm3::findNotFound()
{
    setEnabled(true);
    // In non-stop mode the view stays where the search ended.
    if (bookView_->LetterTabsActive() && !findDlg_->nonStop())
        bookView_->SelectLetterTab(findLetter_);
}

bool TForm3::findBeforeFindNext()
{
    // The match shown may have been edited since: saved like any record
    // the user leaves (a refusal keeps the user on it).
    if (!LeaveRecord())
        return false;
    // Reuses findNotFound to enable the window and go back to the remembered letter, then disables
    // it again for the next pass.
    findNotFound();
    setEnabled(false);
    return true;
}

bool TForm3::findBeforeFindAll()
{
    if (!bookView_ || !LeaveRecord())
        return false;
    // searchRunning_ tells findAfterFindAll that a pass really ran. The record table stays closed,
    // and page display off, for the whole pass.
    searchRunning_ = true;
    setEnabled(false);
    bookView_->setPageDisplayEnabled(false);
    database_->recordTable().close();
    return true;
}

// If a pass ran, filter state 1 is applied when anything was found and 0 otherwise;
// applyFilterState then reopens the record table.
void TForm3::findAfterFindAll()
{
    // After a refused save nothing ran: the record stays as the user left it.
    if (searchRunning_)
        applyFilterState(findDlg_ && findDlg_->foundCount() > 0 ? 1 : 0);
    searchRunning_ = false;
    setEnabled(true);
}

// ---------------------------------------------------------------- Replace's callbacks

std::optional<store::FilterState> TForm3::replaceBefore()
{
    // nullopt tells Replace not to run. Otherwise it returns the filter state now in force.
    if (!bookView_ || !LeaveRecord())
        return std::nullopt;
    searchRunning_ = true;
    setEnabled(false);
    dbase::Table& record = database_->recordTable();
    dbase::Table& list = database_->listTable();
    // The list is placed on the record being shown. If no table is open, it is at eof, the record
    // number is 0, or a new record is shown, the list starts at its first record.
    if (record.isOpen() && !record.eof() && record.recNo() != 0 && !bookView_->showsNewRecord())
        list.gotoRecNo(record.recNo());
    else
        list.first();
    record.close();
    bookView_->setPageDisplayEnabled(false);
    return database_->sortIndex().filterState();
}

void TForm3::replaceAfter()
{
    // Reapplies the filter state the index reports now; this reopens the record table closed in
    // replaceBefore.
    if (searchRunning_)
        applyFilterState(int(database_->sortIndex().filterState()));
    searchRunning_ = false;
    setEnabled(true);
}
