#pragma once
// Applying the filter: every record of the loaded database is marked with
// the filter's verdict while the progress window "Applying Filter - Please
// Wait..." shows how far the pass is and the hourglass is up. The window
// that started it is disabled for the pass, so nothing can close the
// table under it; the progress window stays live.

#include "filter/mark_pass.h"

class QWidget;

namespace store {
class Database;
}

namespace filter {

inline constexpr const char* ApplyingFilterCaption = "Applying Filter - Please Wait...";
inline constexpr const char* ReadOnlyDatabaseText =
    "This database can only be read: the filter cannot mark its records.";

// Marks the list table's records and tells the user about records in use
// or the error that ended the pass. The list table is left without its
// range: the caller applies the sort afterwards (the filter on when the
// pass completed, off when it did not).
MarkResult applyFilter(store::Database& database, TFilterList& filter, QWidget* window);

} // namespace filter
