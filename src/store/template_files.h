#pragma once
// The empty tables next to the program that every new database, catalog,
// copy buffer and lookup list is copied from.

#include "store/table_names.h"

#include <QString>

namespace store {

// Writes "data.dbf" with "DATA.MDX", "master.dbf" with its index and
// "list.dbf" with its tag "IDX" into the program directory where they are
// missing (and the tag into a "list.dbf" that lacks it). False when
// one could not be written.
bool installTemplateTables(const QString& programDir);
// The same, throwing what stopped it (dbase::Error, filesystem_error).
void writeMissingTemplateTables(const QString& programDir);

} // namespace store
