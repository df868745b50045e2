#pragma once
// The left page's behaviour: the record buttons that list the records of
// the current range, paging through them, the letter tabs that restrict
// the range to one letter, moving the record table by one record and the
// position labels. The widgets belong to the main window; this class fills
// and enables them.

#include "mainwindow/page_rules.h"

#include <store/database.h>

#include <QFont>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace mainwindow {

class TColorButton;
class TFormatedButton;

struct BookControls {
    QWidget* pageHost = nullptr; // the record buttons are its children
    QPushButton* first = nullptr;
    QPushButton* pageUp = nullptr;
    QPushButton* pageDown = nullptr;
    QPushButton* last = nullptr;
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    QLabel* position = nullptr;
    QLabel* percent = nullptr;
    std::vector<TColorButton*> letters; // "A" to "Z"
};

class TBookView : public QObject {
    Q_OBJECT
public:
    static constexpr int RowGap = 2;

    TBookView(store::Database& database, BookControls controls, QObject* parent = nullptr);
    ~TBookView() override;

    // Saves the record shown before another is shown; false when the user
    // refused and nothing may move.
    std::function<bool()> saveRecord;
    // Loads the record the record table stands on into the record pane (a
    // new, empty one with newRecord), once the position is known and before
    // the page is refilled.
    std::function<void(bool newRecord)> loadRecord;
    // Gives a field editor painted as a find match its colours back; every
    // refill of the page calls it first.
    std::function<void()> clearFoundField;
    bool readOnly = false;

    void setColumns(std::vector<PageColumn> columns);
    const std::vector<PageColumn>& columns() const { return columns_; }
    // The display format of each date field, in field order.
    void setDateFormats(std::vector<DateDisplay> formats);
    // Rebuilds every record button when the font differs.
    void setRecordFont(const QFont& font);
    // Adds or removes buttons at the bottom to fill the page's height.
    void fitRows();

    // The letter-tabs setting; the tabs are active only when the main sort
    // field is text as well.
    void setLetterTabsInUse(bool inUse);
    bool LetterTabsActive() const;
    // The rows that fit the page, at least one.
    int RecordsPerPage() const;
    const std::vector<TFormatedButton*>& recordButtons() const { return rows_; }

    std::uint64_t PageStart() const { return pageStart_; }
    std::uint64_t CurrentPosition() const { return currentPosition_; }
    double CurrentRecordNumber() const { return currentRecordNumber_; }
    char CurrentLetter() const { return currentLetter_; }
    store::Letter RecordLetter() const { return recordLetter_; }
    bool showsNewRecord() const { return newRecord_; }
    // The record count of the current range.
    std::uint64_t count() const;

    void setPageDisplayEnabled(bool enabled) { pageDisplayEnabled_ = enabled; }
    void RefreshPage();
    // The selected row's button takes the focus, or the top one when no
    // row is selected (where commands leave the user afterwards).
    void focusSelectedRow();
    void ShowRecordAt(std::uint64_t position);
    // Shows the record at the position of the current range on the page
    // that holds it, without saving (a find match: the walk saved first).
    void showFound(std::uint64_t position);
    // Forgets the record shown, so that the next ShowRecordAt saves nothing
    // (it is gone, or saved already).
    void forgetShownRecord() { currentPosition_ = 0; }
    // Shows the record with this physical number where it stands in its
    // letter's range, without saving; false when the list does not hold it.
    bool ShowRecordNumber(std::uint32_t recno);
    // Brings the page list to the shown record: its letter tab and the page
    // that holds it, with the record selected.
    void Synchronize(std::uint32_t recno);
    // The shown record was deleted: the record that followed it in its
    // range takes its place, or a new record when it was the last.
    void showAfterDeleting();
    // The list changed around the shown record (none: a new record): its
    // position and the labels are taken again and the page refilled.
    void relocateShownRecord(std::optional<std::uint32_t> recno);
    // Where the record at position `row` of the page is; false past the end.
    bool goToRow(int row);

    void First();
    void PgUp();
    void PgDn();
    void Last();
    void Previous();
    void Next();

    void JumpToLetter(char letter);
    void SelectLetterTab(char letter);
    void ResetLetterTabs();
    // After the list's order changed: the counts were taken afresh.
    void orderChanged();
    // A saved or deleted record moved a letter's count.
    void letterMoved();

    // Report generation walks the whole table: the letter range is lifted
    // until resumed.
    void suspendLetterRange();
    void resumeLetterRange();

signals:
    // A record button asked for its menu.
    void rowMenuRequested(int row, const QPoint& globalPos);

private:
    std::optional<std::uint64_t> positionOf(std::uint32_t recno);
    // The position of the record, looked for only at `position` and next to it.
    std::optional<std::uint64_t> positionNear(std::uint32_t recno, std::uint64_t position);
    void createRows(int wanted);
    void placeRow(TFormatedButton* row, int index) const;
    int rowHeight() const;
    void FillPage();
    DateDisplay dateFormatOf(int field) const;
    void updateNavigation();
    void paintLetter(char letter);
    void rowClicked(int row);
    void showPosition(std::uint64_t position, char letter);
    void loadShownRecord(std::uint64_t position);
    bool letterHasRecords(char letter) const;
    bool anyLetterBefore(char letter) const;
    bool anyLetterAfter(char letter) const;

    store::Database& database_;
    BookControls controls_;
    std::vector<PageColumn> columns_;
    std::map<int, DateDisplay> dates_; // by column; missing: month/day/year
    QFont recordFont_;
    std::vector<TFormatedButton*> rows_;
    std::uint64_t pageStart_ = 0;
    std::uint64_t currentPosition_ = 0;
    double currentRecordNumber_ = -1;
    bool newRecord_ = false;
    int selectedRow_ = -1;
    int previousSelectedRow_ = -1;
    char currentLetter_ = 'A';
    store::Letter recordLetter_;
    bool pageDisplayEnabled_ = true;
    std::optional<char> suspendedLetter_;
};

} // namespace mainwindow
