#pragma once
// The filter's file: filter.dat in the home directory holds the current
// filter, a filter template ("tml" + n + ".flt") the same format. A tagged
// value stream: 0x01; per condition four raw bytes (field position, field
// type, empty, operator), value 1 and value 2 as tagged strings, the list
// of "One Of" values as 0x01, tagged strings, 0x00; after the last
// condition 0x00. Nothing may follow.

#include "filter/filter_model.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace filter {

// Larger files are damaged, not filters.
inline constexpr qsizetype MaxFilterFileSize = 1024 * 1024;

inline constexpr const char* FilterFileName = "filter.dat";

QByteArray encodeFilter(const std::vector<TFilter>& conditions);
// The conditions of a stream whose every field position is a column a
// condition may test in this layout (see TFilterList::isFilterableColumn);
// nothing when the data are damaged in any way. The conditions are not
// prepared yet.
std::optional<std::vector<TFilter>> decodeFilter(const QByteArray& data, const TFilterList& layout);

// Writes the list's conditions to the file (through a temporary file and
// a rename); false when it could not be written.
bool writeFilterFile(const QString& path, const TFilterList& filter);
// Replaces the list's conditions with the file's when the file is
// complete and fits the list's layout; false (the list unchanged)
// otherwise.
bool readFilterFile(const QString& path, TFilterList& filter);

} // namespace filter
