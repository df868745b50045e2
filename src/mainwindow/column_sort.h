#pragma once
// The order a click on a column's caption asks for: the first click on a
// column sorts by it ascending with no second field, another click on the
// column the list is sorted by turns its direction round (a second field
// keeps its own unless both are text, which always go the same way).

#include <store/sort_index.h>

namespace mainwindow {

// column: the table column of the clicked field.
store::SortOrder sortForColumnClick(const store::SortOrder& current, int column, bool bothText);

} // namespace mainwindow
