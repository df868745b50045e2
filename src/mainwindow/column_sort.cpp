/*
 * Derives the order for a caption click from the current order; a new column restarts it, the same
 * column flips its direction.
 */
#include "mainwindow/column_sort.h"

namespace mainwindow {

store::SortOrder sortForColumnClick(const store::SortOrder& current, int column, bool bothText)
{
    if (current.mainField != column)
        return {std::uint8_t(column), 0, 0, 0};
    store::SortOrder turned = current;
    turned.mainDescending = current.mainDescending ? 0 : 1;
    if (current.hasSecondary() && bothText)
        turned.secondaryDescending = turned.mainDescending;
    return turned;
}

} // namespace mainwindow
