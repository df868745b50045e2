#pragma once
// The order of the page list. TIndex holds the requested sort (main and
// secondary field with their directions), composes the index expression
// for it, finds the index tag with that expression or creates one, and
// switches the list table to it. The same tag serves the filter (its key
// then starts with the filter mark) and the letter ranges "A" to "Z".

#include "store/record_layout.h"

#include <dbase/field.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace dbase {
class Table;
struct BuildProgress;
}

namespace store {

// The four sort bytes, as the sort file holds them.
struct SortOrder {
    std::uint8_t mainField = 0; // below FirstDataField: Entry Order
    std::uint8_t mainDescending = 0;
    std::uint8_t secondaryField = 0; // below FirstDataField or == mainField: none
    std::uint8_t secondaryDescending = 0;

    bool isEntryOrder() const { return mainField < FirstDataField; }
    bool hasSecondary() const { return secondaryField >= FirstDataField && secondaryField != mainField; }
    bool operator==(const SortOrder&) const = default;
};

struct IndexOptions {
    bool expression = false; // the tag is keyed by an expression
    bool descending = false;
    bool operator==(const IndexOptions&) const = default;
};

struct IndexExpression {
    std::string text; // empty: the column cannot be sorted on
    IndexOptions options;
    bool operator==(const IndexExpression&) const = default;
};

// Expressions longer than this are cut.
inline constexpr std::size_t MaxExpressionLength = 100;
// A text column this long or longer is keyed by its first 99 characters.
inline constexpr int LongTextSize = 100;
// Key budgets of the two-field rule.
inline constexpr int MainFieldBudget = 59;
inline constexpr int TwoFieldBudget = 99;

// The expression for the sort on a table of these columns.
IndexExpression composeSortExpression(const dbase::Schema& fields, const SortOrder& sort);
// The filter mark column's name + "+" + expression, same options.
IndexExpression composeFilteredExpression(const dbase::Schema& fields, const IndexExpression& sortExpression);

// The sort file of a data file: its extension replaced by "idx".
std::string sortFilePath(const std::string& dataPath);
// Entry Order when the file is missing, unreadable or shorter than 4 bytes.
SortOrder readSortFile(const std::string& path);
bool writeSortFile(const std::string& path, const SortOrder& sort);

// A letter tab "A" to "Z"; none when the main sort field is not text.
using Letter = std::optional<char>;

// The letter a main sort key text belongs to: its first character
// upper-cased; empty and anything below "A" is "A", anything above "Z" "Z".
char letterOfText(std::string_view text);

// How many records each letter range holds.
class LetterCounts {
public:
    std::uint64_t operator[](char letter) const;
    void set(char letter, std::uint64_t count);
    void clear();
    // One record left `from` for `to` (either may be none).
    void move(Letter from, Letter to);
    // The nearest letter below (above) with records, or the letter itself.
    char previousWithRecords(char letter) const;
    char nextWithRecords(char letter) const;

private:
    static std::size_t slot(char letter);
    std::array<std::uint64_t, 26> counts_ {};
};

enum class FilterState { Off = 0, Normal = 1, Reversed = 2 };

inline constexpr const char* UnableToCreateIndexText =
    "Unable to create Index!\rDatabase may be used by someone else - this function requires Exclusive "
    "Database Use.";

class TIndex {
public:
    // The list table whose order this is; it must outlive the object.
    explicit TIndex(dbase::Table& listTable);

    // Called after every change of the list table's order: the letter
    // counts have been recounted; the view goes back to letter "A".
    std::function<void()> OnOrderChanged;
    // Called when a saved, pasted or deleted record moved the counts.
    std::function<void(Letter from, Letter to)> OnLetterMoved;
    // Called while a sort builds its tag (the first sort by a column): the
    // records read, then the index pages written. OnBuildEnded follows every
    // build, also a failed one.
    std::function<void(const dbase::BuildProgress&)> OnBuildProgress;
    std::function<void()> OnBuildEnded;

    const SortOrder& sort() const { return sort_; }
    // Sets the requested sort without applying it.
    void setSort(const SortOrder& sort) { sort_ = sort; }
    const SortOrder& previousSort() const { return previous_; }
    // Copies the requested sort into the snapshot a failed apply returns to.
    void rememberSort() { previous_ = sort_; }

    bool filtered() const { return filterState_ != FilterState::Off; }
    FilterState filterState() const { return filterState_; }

    // The user's letter-tabs setting.
    void setLetterTabsInUse(bool inUse) { letterTabsInUse_ = inUse; }
    bool letterTabsInUse() const { return letterTabsInUse_; }

    // While starting up, a sort that cannot be applied is not reported.
    void setStartingUp(bool startingUp) { startingUp_ = startingUp; }
    bool startingUp() const { return startingUp_; }
    void setMessageParent(QWidget* parent) { messageParent_ = parent; }

    // Reads the database's sort file (the data file is the list table's);
    // the filter starts off. resetSort() is Entry Order for a new database.
    void loadSort(const std::string& dataPath);
    void resetSort(const std::string& dataPath);
    // Writes the sort file of the database loaded last.
    bool saveSort() const;

    // The expressions for the requested sort on the list table (open).
    IndexExpression expression() const;
    IndexExpression filteredExpression() const;

    // Finds or creates the tag for the requested sort and returns its name
    // ("" when the sort has no expression). Tag creation opens the table
    // exclusively: the list table and every other handle on it must be
    // closed. Throws dbase::Error (TableInUse when someone has it open).
    std::string makeIndex(const dbase::Schema& fields);

    // Switches the closed-and-reopened list table to the requested sort's
    // tag, counts the letters and leaves the list on letter "A". On failure the previous tag and the remembered sort come back
    // and the user is told (not while starting up).
    bool applySort();

    enum class SortChange { Unchanged, Applied, Refused };
    // A new sort from the user: the filter goes off and the sort is
    // applied. The record table must be closed first.
    SortChange changeSort(const SortOrder& sort);
    // Turning the filter on, reversing or off; on failure the filter state
    // stays as it was.
    bool setFilterState(FilterState state);

    // The letter tabs restrict the list: an index is set, the main sort
    // field is a text column and letter tabs are in use.
    bool letterRangesApply() const;
    // Restricts the list table to the letter's records (and the filter)
    // and goes to the first. False when letter ranges do not apply; the
    // table then holds the whole (filtered) order.
    bool setLetterRange(char letter);
    // The letter of the table's current record (of the list table's layout).
    Letter letterOf(const dbase::Table& record) const;

    const LetterCounts& letterCounts() const { return counts_; }
    // The page list keeps its current letter's count up to date.
    LetterCounts& letterCounts() { return counts_; }
    // Counts every letter range ("Z" down to "A"); all zero when letter
    // ranges do not apply. The table is left on the "A" range.
    void recountLetters();
    // A record changed letter: one count moves, no recount.
    void moveLetter(Letter from, Letter to);

private:
    bool mainIsText() const;
    std::string rangeKey(const std::string& key) const;

    dbase::Table& table_;
    SortOrder sort_;
    SortOrder previous_;
    FilterState filterState_ = FilterState::Off;
    bool letterTabsInUse_ = true;
    bool startingUp_ = true;
    QWidget* messageParent_ = nullptr;
    std::string dataPath_;
    LetterCounts counts_;
};

} // namespace store
