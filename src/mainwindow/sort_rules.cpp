/*
 * Applies the sort rules to a store::SortOrder for the sort button's menus, and to list positions
 * for the sort dialog. Each menu handler takes an order and a tag and returns the changed order.
 * The dialog maps between positions and columns through the vector that dialogColumns builds.
 * Every field or primary-direction change ends in followTextDirection, and every dialog state
 * passes through settleSortDialog, so both paths keep the two-text-fields rule. Fields are handled
 * as columns, which are field number plus store::FirstDataField.
 */
#include "mainwindow/sort_rules.h"

#include <algorithm>

namespace mainwindow::sort_rules {

namespace {

// The column written for Entry Order in the primary field and for NONE in the secondary field.
constexpr std::uint8_t None = 0;

// Tags are field number + 1, so tag 1, the first field, maps to FirstDataField itself, and tag 3
// to FirstDataField + 2.
std::uint8_t columnOfTag(int tag) { return std::uint8_t(tag + store::FirstDataField - 1); }

bool flag(const std::vector<bool>& flags, int column)
{
    // Columns past the vector or below FirstDataField, such as column 0, read as false instead of
    // indexing out of range.
    const int index = column - store::FirstDataField;
    return index >= 0 && index < int(flags.size()) && flags[std::size_t(index)];
}

store::SortOrder followTextDirection(store::SortOrder sort, const SortFields& fields)
{
    // Only when both fields are text is the secondary direction overwritten with the primary's;
    // other orders pass through unchanged.
    if (fields.bothText(sort))
        sort.secondaryDescending = sort.mainDescending;
    return sort;
}

} // namespace

bool SortFields::isText(int column) const { return flag(text, column); }
bool SortFields::isOffered(int column) const { return flag(offered, column); }

int SortFields::columnOfLabel(const QString& label) const
{
    // indexOf returns the first equal label, so duplicate labels resolve to the earliest field.
    const int index = int(labels.indexOf(label));
    return index < 0 ? -1 : index + store::FirstDataField;
}

bool SortFields::bothText(const store::SortOrder& sort) const
{
    // Entry Order or a missing secondary field never counts as both text, whatever the text flags
    // hold.
    return !sort.isEntryOrder() && sort.hasSecondary() && isText(sort.mainField) && isText(sort.secondaryField);
}

store::SortOrder primaryFieldChosen(store::SortOrder sort, int tag, const SortFields& fields)
{
    // Tag 0 or below chooses Entry Order, which also clears the secondary field, because no
    // secondary field is kept under Entry Order.
    if (tag <= 0) {
        sort.mainField = None;
        sort.secondaryField = None;
        return sort;
    }
    sort.mainField = columnOfTag(tag);
    // Picking the field the secondary already holds drops the secondary, since a field cannot sort
    // under itself.
    if (sort.secondaryField == sort.mainField)
        sort.secondaryField = None;
    return followTextDirection(sort, fields);
}

store::SortOrder secondaryFieldChosen(store::SortOrder sort, int tag, const SortFields& fields)
{
    sort.secondaryField = tag <= 0 ? None : columnOfTag(tag);
    return followTextDirection(sort, fields);
}

store::SortOrder primaryDirectionTurned(store::SortOrder sort, const SortFields& fields)
{
    // Flips the stored flag between 0 and 1; followTextDirection then carries a text secondary
    // along with it.
    sort.mainDescending = sort.mainDescending ? 0 : 1;
    return followTextDirection(sort, fields);
}

// Unlike the other changes, this one does not pass through followTextDirection.
store::SortOrder secondaryDirectionTurned(store::SortOrder sort)
{
    sort.secondaryDescending = sort.secondaryDescending ? 0 : 1;
    return sort;
}

std::vector<int> dialogColumns(const SortFields& fields)
{
    std::vector<int> columns {0};
    // Labels A, B and C, with B a memo, give {0, FirstDataField, FirstDataField + 2}.
    for (int field = 0; field < fields.labels.size(); ++field)
        if (fields.isOffered(field + store::FirstDataField))
            columns.push_back(field + store::FirstDataField);
    return columns;
}

SortDialogState settleSortDialog(SortDialogState state, const std::vector<int>& columns, const SortFields& fields)
{
    const int last = int(columns.size()) - 1;
    // Out-of-range positions are pulled into the list, e.g. 7 becomes 3 when the list holds four
    // entries.
    state.primary = std::clamp(state.primary, 0, last);
    state.secondary = std::clamp(state.secondary, 0, last);
    // Entry Order, or the same entry in both lists, resets the secondary list to NONE.
    if (state.primary == 0 || state.secondary == state.primary)
        state.secondary = 0;
    const int primary = columns[std::size_t(state.primary)];
    const int secondary = columns[std::size_t(state.secondary)];
    // NONE fixes the direction ascending. Two text fields copy the primary's direction and lock
    // it. Otherwise the last secondary direction stays as it was and may be chosen.
    if (state.secondary == 0) {
        state.secondaryOrderEnabled = false;
        state.secondaryDown = false;
    } else if (fields.isText(primary) && fields.isText(secondary)) {
        state.secondaryOrderEnabled = false;
        state.secondaryDown = state.primaryDown;
    } else {
        state.secondaryOrderEnabled = true;
    }
    return state;
}

SortDialogState sortDialogStateFor(const store::SortOrder& sort, const std::vector<int>& columns,
                                   const SortFields& fields)
{
    const auto positionOf = [&columns](int column) {
        // The search starts at position 1, so column 0 never matches. A column the list does not
        // offer, such as a memo, maps to position 0.
        const auto found = std::find(columns.begin() + 1, columns.end(), column);
        return found == columns.end() ? 0 : int(found - columns.begin());
    };
    SortDialogState state;
    // A main field missing from the list therefore opens as Entry Order.
    state.primary = sort.isEntryOrder() ? 0 : positionOf(sort.mainField);
    state.secondary = sort.hasSecondary() ? positionOf(sort.secondaryField) : 0;
    state.primaryDown = sort.mainDescending != 0;
    state.secondaryDown = sort.secondaryDescending != 0;
    // Settling here shows a stored order that breaks the rules in its corrected form.
    return settleSortDialog(state, columns, fields);
}

store::SortOrder sortOfDialogState(const SortDialogState& state, const std::vector<int>& columns)
{
    store::SortOrder sort;
    // Position 0 writes column 0, so Entry Order and NONE come back as column 0. at() throws for a
    // position outside the list.
    sort.mainField = std::uint8_t(columns.at(std::size_t(state.primary)));
    sort.secondaryField = std::uint8_t(columns.at(std::size_t(state.secondary)));
    sort.mainDescending = state.primaryDown ? 1 : 0;
    sort.secondaryDescending = state.secondaryDown ? 1 : 0;
    return sort;
}

} // namespace mainwindow::sort_rules
