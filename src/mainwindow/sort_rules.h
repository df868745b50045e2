#pragma once
// The rules of the sort button's menus and of the sort dialog, kept apart
// from their widgets: which order a choice asks for, and how the dialog's
// two lists and directions hold each other in check. A secondary field
// below FirstDataField is none ("NONE"); a primary one is Entry Order.
// When both fields are text the secondary direction follows the primary.

#include <store/sort_index.h>

#include <QStringList>
#include <vector>

namespace mainwindow::sort_rules {

// The record fields as the menus and the dialog offer them, by field
// number (column - FirstDataField).
struct SortFields {
    QStringList labels;
    std::vector<bool> offered; // neither memo nor picture
    std::vector<bool> text;

    bool isText(int column) const;
    bool isOffered(int column) const;
    // The column of the first field with this label; -1 when none.
    int columnOfLabel(const QString& label) const;
    // Both sort fields of the order are text fields.
    bool bothText(const store::SortOrder& sort) const;
};

// Menu items carry tags: 0 for Entry Order / NONE, field number + 1 for a
// field.
store::SortOrder primaryFieldChosen(store::SortOrder sort, int tag, const SortFields& fields);
store::SortOrder secondaryFieldChosen(store::SortOrder sort, int tag, const SortFields& fields);
store::SortOrder primaryDirectionTurned(store::SortOrder sort, const SortFields& fields);
store::SortOrder secondaryDirectionTurned(store::SortOrder sort);

// The sort dialog's state: positions in its two lists (0 is "Entry
// Order" / "NONE", then the offered labels in field order, the same in
// both lists) and the two directions.
struct SortDialogState {
    int primary = 0;
    int secondary = 0;
    bool primaryDown = false;
    bool secondaryDown = false;
    // Whether the secondary direction may be chosen.
    bool secondaryOrderEnabled = false;
    bool operator==(const SortDialogState&) const = default;
};

// The columns behind the dialog's list positions (position 0: column 0).
std::vector<int> dialogColumns(const SortFields& fields);
// Settles the state after any change: the secondary list falls back to
// "NONE" under Entry Order or on the primary field; "NONE" and two text
// fields leave the secondary direction fixed (ascending, or the primary's).
SortDialogState settleSortDialog(SortDialogState state, const std::vector<int>& columns, const SortFields& fields);
// The state the dialog opens with for a sort.
SortDialogState sortDialogStateFor(const store::SortOrder& sort, const std::vector<int>& columns,
                                   const SortFields& fields);
// The order the dialog's state asks for.
store::SortOrder sortOfDialogState(const SortDialogState& state, const std::vector<int>& columns);

} // namespace mainwindow::sort_rules
