/*
 * Drives the main window's left page: a column of record buttons filled from the database's list
 * table, the paging and Previous/Next buttons, the letter tabs and the position labels. Positions
 * passed around are zero-based within the range the sort index currently holds, while
 * currentPosition_ is one-based and 0 means no record is shown. Showing a record runs
 * ShowRecordAt, the saveRecord callback, then showPosition, which moves the record table to the
 * same physical record, calls loadRecord and ends in RefreshPage to refill rows and re-enable
 * navigation. Code that switches the index to another letter's range to look something up puts
 * currentLetter_'s range back before refilling, because count() and FillPage read whatever range
 * the index holds.
 */
#include "mainwindow/book_view.h"

#include "mainwindow/record_buttons.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <platform/services.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace mainwindow {

namespace {

// Shown in an error box by ShowRecordAt when the list table is closed.
constexpr const char* NotOpenText = "Database is not Open! Cannot display details.";
constexpr const char* RecordButtonHint = "Left Click - Details; Right Click - Menu";

// Letter button colours: a letter with records, one without, the selected one.
const QColor LetterWithRecordsBgnd(255, 255, 224);
const QColor LetterWithRecordsText(Qt::black);
const QColor EmptyLetterBgnd(TColorButton::Silver);
const QColor EmptyLetterText(TColorButton::Grey);
const QColor SelectedLetterBgnd(0, 0, 128);
const QColor SelectedLetterText(Qt::white);
// Record buttons until the colour settings reach them.
const QColor RowBgnd(TColorButton::Silver);
const QColor RowText(Qt::black);
const QColor SelectedRowBgnd(0, 0, 128);
const QColor SelectedRowText(Qt::white);

// Maps 'A'..'Z' to indexes of controls_.letters; 'C' gives slot 2, so callers pass only upper-case
// letters.
std::size_t slotOf(char letter) { return std::size_t(letter - 'A'); }

} // namespace

// The single default column and createRows(1) give fitRows a row to measure; fitRows then sizes
// the page and refills it if more than one row fits.
TBookView::TBookView(store::Database& database, BookControls controls, QObject* parent)
    : QObject(parent)
    , database_(database)
    , controls_(std::move(controls))
    , columns_ {PageColumn {}}
    , recordFont_(QApplication::font())
{
    connect(controls_.first, &QPushButton::clicked, this, &TBookView::First);
    connect(controls_.pageUp, &QPushButton::clicked, this, &TBookView::PgUp);
    connect(controls_.pageDown, &QPushButton::clicked, this, &TBookView::PgDn);
    connect(controls_.last, &QPushButton::clicked, this, &TBookView::Last);
    connect(controls_.previous, &QPushButton::clicked, this, &TBookView::Previous);
    connect(controls_.next, &QPushButton::clicked, this, &TBookView::Next);
    createRows(1);
    fitRows();
}

TBookView::~TBookView()
{
    for (TFormatedButton* row : rows_)
        delete row;
}

// ---------------------------------------------------------------- record buttons

int TBookView::rowHeight() const
{
    // Example: record font 16 px high and system font 14 px give 4 + 16 + 14/4 = 23 px, and with
    // RowGap each row takes 25 px.
    const int fontHeight = QFontMetrics(recordFont_).height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    constexpr int BorderHeight = 1;
    return 4 * BorderHeight + fontHeight + std::min(fontHeight, systemHeight) / 4;
}

// Example: a 200 px page host with 25 px per row gives 8 rows.
int TBookView::RecordsPerPage() const
{
    // A short page or a large font still shows one row, so that paging
    // never divides by zero.
    return std::max(1, controls_.pageHost->height() / (rowHeight() + RowGap));
}

void TBookView::placeRow(TFormatedButton* row, int index) const
{
    // Rows stack from the top at a fixed pitch and span the host's full width.
    row->setGeometry(0, index * (rowHeight() + RowGap), controls_.pageHost->width(), rowHeight());
}

// Only appends; existing rows keep their cells and texts.
void TBookView::createRows(int wanted)
{
    while (int(rows_.size()) < wanted) {
        const int index = int(rows_.size());
        auto* row = new TFormatedButton(controls_.pageHost);
        row->setObjectName(QStringLiteral("RecordButton%1").arg(index + 1));
        row->setFont(recordFont_);
        row->setToolTip(QLatin1String(RecordButtonHint));
        // The zero-based row index, while the object name counts from 1.
        row->setProperty("Tag", index);
        row->setStayDown(true);
        row->setTabStop(true);
        // Selected is the pane's record, not the row with the focus.
        row->setFocusColours(false);
        row->setColumnGap(0);
        row->setBgndColor(RowBgnd);
        row->setTextColor(RowText);
        row->setSelBgndColor(SelectedRowBgnd);
        row->setSelTextColor(SelectedRowText);
        // Each row gets one empty cell per column, sized by the column's percentage.
        for (const PageColumn& column : columns_)
            row->addCell({}, column.percentage);
        // The index is captured by value, so a row always reports its own slot; rowClicked adds
        // pageStart_.
        connect(row, &TColorButton::clicked, this, [this, index] { rowClicked(index); });
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, index](const QPoint& pos) { emit rowMenuRequested(index, row->mapToGlobal(pos)); });
        placeRow(row, index);
        row->show();
        rows_.push_back(row);
    }
}

// Extra rows go from the bottom; all rows are placed again because the host's width may have
// changed.
void TBookView::fitRows()
{
    const int wanted = RecordsPerPage();
    const bool grew = int(rows_.size()) < wanted;
    while (int(rows_.size()) > wanted) {
        delete rows_.back();
        rows_.pop_back();
    }
    createRows(wanted);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        placeRow(rows_[i], int(i));
    // Only new rows are empty; after shrinking, the remaining rows keep their texts, so no refill
    // is needed.
    if (grew)
        RefreshPage();
}

void TBookView::setRecordFont(const QFont& font)
{
    if (font == recordFont_)
        return;
    recordFont_ = font;
    // Every row is rebuilt because createRows is where a row gets its font.
    for (TFormatedButton* row : rows_)
        delete row;
    rows_.clear();
    createRows(RecordsPerPage());
    RefreshPage();
}

void TBookView::setColumns(std::vector<PageColumn> columns)
{
    columns_ = std::move(columns);
    // Cells are replaced in the existing rows; their texts come back with RefreshPage.
    for (TFormatedButton* row : rows_) {
        row->removeCells();
        for (const PageColumn& column : columns_)
            row->addCell({}, column.percentage);
    }
    RefreshPage();
}

void TBookView::setDateFormats(std::vector<DateDisplay> formats)
{
    dates_.clear();
    const store::FieldKinds& kinds = database_.fieldKinds();
    std::size_t next = 0;
    // Formats are handed out in order to date fields from FirstDataField on; surplus formats are
    // ignored and unmatched date fields fall back to month/day/year. Example: date fields 5 and 9
    // with formats {X, Y} give dates_[5] = X and dates_[9] = Y.
    for (int column = store::FirstDataField; column < store::RecordColumnCount && next < formats.size(); ++column)
        if (kinds.isDate(column))
            dates_[column] = formats[next++];
    RefreshPage();
}

DateDisplay TBookView::dateFormatOf(int field) const
{
    const auto found = dates_.find(field);
    return found == dates_.end() ? DateDisplay::MonthDayYear : found->second;
}

void TBookView::rowClicked(int row)
{
    // Remembered so RefreshPage can unselect this row if the record shown ends up elsewhere.
    previousSelectedRow_ = row;
    ShowRecordAt(pageStart_ + std::uint64_t(row));
}

// ---------------------------------------------------------------- filling

std::uint64_t TBookView::count() const
{
    dbase::Table& list = database_.listTable();
    // A closed list counts as empty, so paging and labels see zero.
    return list.isOpen() ? list.recordCount() : 0;
}

void TBookView::FillPage()
{
    dbase::Table& list = database_.listTable();
    if (!list.isOpen())
        return;
    // Rows are filled from the page start until the rows or the table run out; RefreshPage has
    // already cleared the rest.
    store::goToPosition(list, pageStart_);
    // Recomputed on every fill: only a row whose record number equals the shown record's becomes
    // selected.
    selectedRow_ = -1;
    for (std::size_t r = 0; r < rows_.size() && !list.eof(); ++r) {
        TFormatedButton* row = rows_[r];
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const int field = columns_[i].field;
            // A column whose caption is no label shows nothing.
            const CellText cell = field >= store::FirstDataField && field < list.fieldCount()
                ? cellText(list, field, dateFormatOf(field), DateSeparator)
                : CellText {};
            // Columns after the first get a leading space as separator because the rows have no
            // column gap.
            row->setCellText(int(i), i > 0 ? QLatin1Char(' ') + cell.text : cell.text);
            row->setCellRightAligned(int(i), cell.rightAligned);
        }
        // The record-number field is compared after rounding, since currentRecordNumber_ is held
        // as a double.
        if (std::round(list.asNumber(store::RecordNumberColumn)) == currentRecordNumber_) {
            selectedRow_ = int(r);
            previousSelectedRow_ = int(r);
        }
        list.next();
    }
}

void TBookView::RefreshPage()
{
    if (!pageDisplayEnabled_)
        return;
    // The found-field colours are cleared before the refill, as the saveRecord/clearFoundField
    // contract in the header requires.
    if (clearFoundField)
        clearFoundField();
    for (TFormatedButton* row : rows_)
        row->clearCellTexts();
    FillPage();
    updateNavigation();
    if (LetterTabsActive()) {
        // The current letter's stored count is kept equal to the live range count, so tab colours
        // and Previous/Next see saves and deletions.
        database_.sortIndex().letterCounts().set(currentLetter_, count());
        paintLetter(currentLetter_);
    }
    if (selectedRow_ >= 0 && selectedRow_ < int(rows_.size())) {
        rows_[std::size_t(selectedRow_)]->setSelected(true);
    } else if (previousSelectedRow_ >= 0 && previousSelectedRow_ < int(rows_.size())) {
        rows_[std::size_t(previousSelectedRow_)]->setSelected(false);
        previousSelectedRow_ = -1;
    }
    for (TFormatedButton* row : rows_)
        row->update();
    focusSelectedRow();
}

void TBookView::focusSelectedRow()
{
    // Focus is not moved onto a hidden page.
    if (!controls_.pageHost->isVisible() || rows_.empty())
        return;
    const int focused = selectedRow_ >= 0 && selectedRow_ < int(rows_.size()) ? selectedRow_ : 0;
    rows_[std::size_t(focused)]->setFocus();
}

void TBookView::updateNavigation()
{
    const bool letters = LetterTabsActive();
    const std::uint64_t rangeCount = count();
    const PagingButtons paging = pagingButtons({pageStart_, RecordsPerPage(), rangeCount, letters, currentLetter_});
    controls_.first->setEnabled(paging.first);
    controls_.pageUp->setEnabled(paging.pageUp);
    controls_.pageDown->setEnabled(paging.pageDown);
    controls_.last->setEnabled(paging.last);

    const auto& counts = database_.sortIndex().letterCounts();
    // currentPosition_ is one-based, so Previous stays enabled everywhere except on the first
    // record, and always for a new record.
    bool previous = newRecord_ || currentPosition_ != 1;
    bool next = newRecord_;
    if (!letters) {
        // Without tabs, Next is off only on the last position of the range.
        next = next || currentPosition_ != rangeCount;
    } else if (recordLetter_) {
        const char letter = *recordLetter_;
        previous = previous || (letter != 'A' && anyLetterBefore(letter));
        next = next || currentPosition_ != counts[letter] || (letter != 'Z' && anyLetterAfter(letter));
    }
    // A read-only book with no records disables both.
    if (readOnly && database_.recordTable().isOpen() && database_.recordTable().recordCount() == 0)
        previous = next = false;
    controls_.previous->setEnabled(previous);
    controls_.next->setEnabled(next);
}

// ---------------------------------------------------------------- showing a record

void TBookView::ShowRecordAt(std::uint64_t position)
{
    dbase::Table& list = database_.listTable();
    if (!list.isOpen()) {
        platform::messages().error(QLatin1String(NotOpenText), controls_.pageHost->window());
        return;
    }
    // The record asked for is remembered by number: a record the save adds
    // may sort before or after it.
    const std::uint64_t before = count();
    std::optional<std::uint32_t> wanted;
    // The clicked record is noted by physical number before the save, which can shift positions.
    if (position < before && store::goToPosition(list, position) && !list.eof())
        wanted = list.recNo();
    // Nothing is saved when no record is shown (currentPosition_ 0); a refused save leaves
    // everything as it was.
    if (currentPosition_ > 0 && saveRecord && !saveRecord())
        return;
    const std::uint64_t after = count();
    if (wanted) {
        // The save added, moved or removed the pane's record: the clicked
        // one is at most one place away, unless it is the pane's record.
        std::optional<std::uint64_t> moved = positionNear(*wanted, position);
        if (!moved)
            moved = positionOf(*wanted);
        if (moved)
            position = *moved;
    } else if (after > before && position >= before) {
        // A new record was asked for: the one just added is not it.
        position = after;
    }
    if (position < after) {
        showPosition(position, currentLetter_);
        return;
    }
    // Past the end: a blank record one beyond the range's last position.
    newRecord_ = true;
    currentPosition_ = after + 1;
    currentRecordNumber_ = -1;
    recordLetter_.reset();
    if (loadRecord)
        loadRecord(true);
    pageDisplayEnabled_ = true;
    controls_.position->setText(positionLabelText(currentPosition_, true));
    controls_.percent->setText(percentLabelText(currentPosition_, after));
    RefreshPage();
}

void TBookView::showPosition(std::uint64_t position, char letter)
{
    dbase::Table& list = database_.listTable();
    store::TIndex& index = database_.sortIndex();
    // A record in another letter is reached by switching the index to that letter's range only for
    // the lookup.
    const bool otherRange = LetterTabsActive() && letter != currentLetter_;
    if (otherRange)
        index.setLetterRange(letter);
    const std::uint64_t rangeCount = count();
    store::goToPosition(list, position);
    // An empty position changes nothing, not even the labels.
    if (list.eof()) {
        if (otherRange)
            index.setLetterRange(currentLetter_);
        return;
    }
    const std::uint32_t recno = list.recNo();
    currentRecordNumber_ = std::round(list.asNumber(store::RecordNumberColumn));
    recordLetter_ = index.letterOf(list);
    if (database_.recordTable().isOpen())
        database_.recordTable().gotoRecNo(recno);
    // The range is put back before loadRecord and RefreshPage, so the page keeps showing
    // currentLetter_'s list.
    if (otherRange)
        index.setLetterRange(currentLetter_);
    newRecord_ = false;
    currentPosition_ = position + 1;
    if (loadRecord)
        loadRecord(false);
    pageDisplayEnabled_ = true;
    controls_.position->setText(positionLabelText(currentPosition_, false));
    // The percentage uses the count of the record's own letter range.
    controls_.percent->setText(percentLabelText(currentPosition_, rangeCount));
    RefreshPage();
}

std::optional<std::uint64_t> TBookView::positionNear(std::uint32_t recno, std::uint64_t position)
{
    dbase::Table& list = database_.listTable();
    // Tried in this order; at position 0, position - 1 wraps to the largest value and is skipped.
    for (const std::uint64_t candidate : {position, position + 1, position - 1}) {
        if (candidate == std::uint64_t(-1))
            continue;
        if (store::goToPosition(list, candidate) && !list.eof() && list.recNo() == recno)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> TBookView::positionOf(std::uint32_t recno)
{
    dbase::Table& list = database_.listTable();
    // Leaves the list cursor on the record or at the table end.
    if (!list.indexName().empty()) {
        // The record's rank in the counted tag: no walk from the first.
        try {
            list.gotoRecNo(recno);
        } catch (const dbase::RecordDeleted&) {
            return std::nullopt;
        }
        return list.position();
    }
    std::uint64_t position = 0;
    // Without an index the table is walked from the first record, counting; this costs one step
    // per record before the match.
    for (list.first(); !list.eof(); list.next(), ++position)
        if (list.recNo() == recno)
            return position;
    return std::nullopt;
}

bool TBookView::ShowRecordNumber(std::uint32_t recno)
{
    dbase::Table& record = database_.recordTable();
    store::TIndex& index = database_.sortIndex();
    char letter = currentLetter_;
    // When the record table stands on this record, its own letter decides the range searched;
    // otherwise the current letter's range is used.
    if (LetterTabsActive() && record.isOpen() && record.recNo() == recno)
        letter = index.letterOf(record).value_or(currentLetter_);
    const bool otherRange = LetterTabsActive() && letter != currentLetter_;
    if (otherRange)
        index.setLetterRange(letter);
    const std::optional<std::uint64_t> position = positionOf(recno);
    if (otherRange)
        index.setLetterRange(currentLetter_);
    if (!position)
        return false;
    showPosition(*position, letter);
    return true;
}

void TBookView::Synchronize(std::uint32_t recno)
{
    // The record as just saved: the save may have given it another letter.
    dbase::Table& record = database_.recordTable();
    store::Letter letter = recordLetter_;
    if (record.isOpen() && !record.eof() && record.recNo() == recno)
        letter = database_.sortIndex().letterOf(record);
    if (LetterTabsActive() && letter && *letter != currentLetter_) {
        // Switching the tab would refill the page at its first page; display is held off because
        // the right page is refilled below.
        pageDisplayEnabled_ = false;
        SelectLetterTab(*letter);
        pageDisplayEnabled_ = true;
    }
    const std::optional<std::uint64_t> position = positionOf(recno);
    if (!position)
        return;
    const auto rows = std::uint64_t(RecordsPerPage());
    // Page start is rounded down to a multiple of the page size: position 17 with 8 rows gives 16.
    pageStart_ = *position / rows * rows;
    showPosition(*position, currentLetter_);
}

void TBookView::showFound(std::uint64_t position)
{
    const auto rows = std::uint64_t(RecordsPerPage());
    pageStart_ = position / rows * rows;
    // With currentPosition_ cleared, nothing of the old record is saved later.
    forgetShownRecord();
    showPosition(position, currentLetter_);
}

void TBookView::showAfterDeleting()
{
    // The deleted record's zero-based position now holds the record that followed it.
    const std::uint64_t position = currentPosition_ > 0 ? currentPosition_ - 1 : 0;
    const char letter = LetterTabsActive() ? recordLetter_.value_or(currentLetter_) : currentLetter_;
    // Cleared so ShowRecordAt does not try to save the deleted record.
    currentPosition_ = 0;
    if (letter == currentLetter_) {
        ShowRecordAt(position);
        return;
    }
    // Next or Previous had left the list's letter: the record that followed
    // is looked for in the deleted record's own letter.
    store::TIndex& index = database_.sortIndex();
    index.setLetterRange(letter);
    // Example: the deleted record was 'D' #3 of 4 while tab 'C' is open; 'D' now has 3, so 'D'
    // position 2 is shown; had it been the last, a new record opens in 'C'.
    const bool followed = position < count();
    index.setLetterRange(currentLetter_);
    if (followed)
        showPosition(position, letter);
    else
        ShowRecordAt(count());
}

void TBookView::relocateShownRecord(std::optional<std::uint32_t> recno)
{
    store::TIndex& index = database_.sortIndex();
    // A new record (no number) always belongs to the current letter.
    const char letter = LetterTabsActive() && recno ? recordLetter_.value_or(currentLetter_) : currentLetter_;
    const bool otherRange = letter != currentLetter_;
    if (otherRange)
        index.setLetterRange(letter);
    const std::uint64_t rangeCount = count();
    if (!recno) {
        // A new record sits one past the range's end; a record that cannot be found keeps its old
        // position.
        currentPosition_ = rangeCount + 1;
    } else if (const std::optional<std::uint64_t> position = positionOf(*recno)) {
        currentPosition_ = *position + 1;
    }
    if (otherRange)
        index.setLetterRange(currentLetter_);
    controls_.position->setText(positionLabelText(currentPosition_, newRecord_));
    controls_.percent->setText(percentLabelText(currentPosition_, rangeCount));
    RefreshPage();
}

bool TBookView::goToRow(int row)
{
    dbase::Table& list = database_.listTable();
    // On true the list cursor stands on that row's record, for the caller to read.
    return store::goToPosition(list, pageStart_ + std::uint64_t(row)) && !list.eof();
}

// ---------------------------------------------------------------- paging

void TBookView::First()
{
    // Already on the first page: no refill.
    if (pageStart_ == 0)
        return;
    pageStart_ = 0;
    RefreshPage();
}

void TBookView::PgUp()
{
    const auto rows = std::uint64_t(RecordsPerPage());
    if (pageStart_ != 0) {
        // Clamped at 0: start 5 with 8 rows gives 0.
        pageStart_ = pageStart_ > rows ? pageStart_ - rows : 0;
        RefreshPage();
        return;
    }
    // At the top of a letter, PgUp goes to the previous letter's last page; at 'A' or without tabs
    // it does nothing.
    if (!LetterTabsActive() || currentLetter_ <= 'A')
        return;
    // The last page of the letter before, even when it holds nothing.
    currentLetter_ = char(currentLetter_ - 1);
    // The tab is selected and the range set here rather than through JumpToLetter, which would
    // reset the page to the letter's first.
    controls_.letters[slotOf(currentLetter_)]->setSelected(true);
    database_.sortIndex().setLetterRange(currentLetter_);
    pageStart_ = lastPageStart(count(), RecordsPerPage());
    RefreshPage();
}

void TBookView::PgDn()
{
    const auto rows = std::uint64_t(RecordsPerPage());
    // Equal values also advance: with 16 records and 8 rows, start 8 moves to 16, a page with no
    // records on it; past that the next letter is selected.
    if (pageStart_ + rows <= count()) {
        pageStart_ += rows;
        RefreshPage();
    } else if (LetterTabsActive() && currentLetter_ < 'Z') {
        SelectLetterTab(char(currentLetter_ + 1));
    }
}

void TBookView::Last()
{
    // lastPageStart decides the start; nothing is redrawn when it is already shown.
    const std::uint64_t start = lastPageStart(count(), RecordsPerPage());
    if (start == pageStart_)
        return;
    pageStart_ = start;
    RefreshPage();
}

// ---------------------------------------------------------------- previous and next record

bool TBookView::letterHasRecords(char letter) const { return database_.sortIndex().letterCounts()[letter] > 0; }

bool TBookView::anyLetterBefore(char letter) const
{
    // Example: letterHasRecords is checked for 'A' to 'C' when the letter is 'D'.
    for (char l = 'A'; l < letter; ++l)
        if (letterHasRecords(l))
            return true;
    return false;
}

bool TBookView::anyLetterAfter(char letter) const
{
    for (char l = char(letter + 1); l <= 'Z'; ++l)
        if (letterHasRecords(l))
            return true;
    return false;
}

void TBookView::Previous()
{
    // Position, new flag and letter are taken before saveRecord, which may move or renumber the
    // shown record.
    const std::uint64_t p = currentPosition_;
    const bool wasNew = newRecord_;
    const char shownLetter = recordLetter_.value_or(currentLetter_);
    if (saveRecord && !saveRecord())
        return;
    if (!LetterTabsActive()) {
        if (count() == 0)
            return;
        // p is one-based, so the previous record is p - 2; position 1 shows the first record
        // again.
        showPosition(p >= 2 ? p - 2 : 0, currentLetter_);
        return;
    }
    const auto& counts = database_.sortIndex().letterCounts();
    char target = shownLetter;
    // Stays within the shown letter unless that would go before its first record or the letter is
    // empty.
    std::int64_t t = std::int64_t(p) - 2;
    if (t < 0 || counts[target] == 0) {
        const char from = wasNew ? currentLetter_ : shownLetter;
        if (from < 'B' || !anyLetterBefore(from)) {
            // The first letter that has records; none in an empty database.
            target = 'A';
            while (target <= 'Z' && !letterHasRecords(target))
                ++target;
            if (target > 'Z')
                return;
        } else {
            target = counts.previousWithRecords(from);
        }
        // The target letter's last record. Example: a new record in 'C' with 5 records has p = 6,
        // so t = 4 shows 'C''s last one.
        t = std::int64_t(counts[target]) - 1;
    }
    showPosition(std::uint64_t(std::max<std::int64_t>(t, 0)), target);
}

void TBookView::Next()
{
    const std::uint64_t p = currentPosition_;
    const bool wasNew = newRecord_;
    const char shownLetter = recordLetter_.value_or(currentLetter_);
    if (saveRecord && !saveRecord())
        return;
    if (!LetterTabsActive()) {
        const std::uint64_t rangeCount = count();
        if (rangeCount == 0)
            return;
        // The one-based p is already the next zero-based position; a new record (p = count + 1) is
        // clamped to the last record.
        showPosition(std::min(p, rangeCount - 1), currentLetter_);
        return;
    }
    const auto& counts = database_.sortIndex().letterCounts();
    char target = shownLetter;
    std::int64_t t = std::int64_t(p);
    // Example: 'D' holds 3 records and the third is shown (p = 3); 3 - 1 < 3, so the first record
    // of the next letter with records follows.
    if (wasNew || std::int64_t(counts[target]) - 1 < t) {
        const char from = wasNew ? currentLetter_ : shownLetter;
        // With no letter after, the last letter with records is shown from its first record.
        if (from > 'Y' || !anyLetterAfter(from)) {
            // The last letter that has records; none in an empty database.
            target = 'Z';
            while (target >= 'A' && !letterHasRecords(target))
                --target;
            if (target < 'A')
                return;
        } else {
            target = counts.nextWithRecords(from);
        }
        t = 0;
    }
    showPosition(std::uint64_t(t), target);
}

// ---------------------------------------------------------------- letter tabs

void TBookView::setLetterTabsInUse(bool inUse) { database_.sortIndex().setLetterTabsInUse(inUse); }

bool TBookView::LetterTabsActive() const { return database_.sortIndex().letterRangesApply(); }

void TBookView::paintLetter(char letter)
{
    TColorButton* button = controls_.letters[slotOf(letter)];
    const bool hasRecords = letterHasRecords(letter);
    // Colours follow the letter's stored count: pale yellow when it has records, silver with grey
    // text when not.
    button->setBgndColor(hasRecords ? LetterWithRecordsBgnd : EmptyLetterBgnd);
    button->setTextColor(hasRecords ? LetterWithRecordsText : EmptyLetterText);
    button->setSelBgndColor(SelectedLetterBgnd);
    button->setSelTextColor(SelectedLetterText);
}

void TBookView::JumpToLetter(char letter)
{
    currentLetter_ = letter;
    pageStart_ = 0;
    // When the index refuses the letter range, every letter tab is disabled.
    if (!database_.sortIndex().setLetterRange(letter))
        for (TColorButton* button : controls_.letters)
            button->setEnabled(false);
    RefreshPage();
}

void TBookView::SelectLetterTab(char letter)
{
    // The tab is selected first so its look matches the range JumpToLetter sets.
    controls_.letters[slotOf(letter)]->setSelected(true);
    JumpToLetter(letter);
}

void TBookView::ResetLetterTabs()
{
    // With tabs off, all tabs are disabled and unselected while the page start stays; with tabs
    // on, the list goes back to 'A' from the top.
    const bool active = LetterTabsActive();
    if (active) {
        pageStart_ = 0;
        currentLetter_ = 'A';
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        TColorButton* button = controls_.letters[slotOf(letter)];
        button->setEnabled(active);
        if (!active) {
            button->setSelected(false);
            continue;
        }
        paintLetter(letter);
        button->update();
    }
}

void TBookView::orderChanged()
{
    // Both paths go through JumpToLetter, which starts the page at 0 and refills it.
    ResetLetterTabs();
    if (LetterTabsActive())
        SelectLetterTab('A');
    else
        JumpToLetter('A');
}

void TBookView::letterMoved()
{
    if (!LetterTabsActive())
        return;
    // Every tab is repainted because a letter's count can change whether it shows as empty.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        paintLetter(letter);
    updateNavigation();
}

void TBookView::suspendLetterRange()
{
    if (!LetterTabsActive())
        return;
    // Remembered so resumeLetterRange can bring back the same tab.
    suspendedLetter_ = currentLetter_;
    database_.sortIndex().setLetterTabsInUse(false);
    currentLetter_ = 'A';
    // With tabs off, the range set for 'A' is whatever the index applies without letter tabs.
    database_.sortIndex().setLetterRange('A');
}

void TBookView::resumeLetterRange()
{
    // Only a suspend that found tabs active is undone; other calls do nothing.
    if (!suspendedLetter_)
        return;
    currentLetter_ = *suspendedLetter_;
    suspendedLetter_.reset();
    database_.sortIndex().setLetterTabsInUse(true);
    database_.sortIndex().setLetterRange(currentLetter_);
}

} // namespace mainwindow
