#pragma once
// The program's empty template tables. Their column names are frozen: index
// expressions and other programs name them.

#include "dbase/field.h"

#include <string>

namespace dbase {

// A database of web sites: RECNO, FMARK (filter mark), then the 17 record
// fields TITLE .. PICTURE.
Schema recordTableSchema();
// "master.dbf": the catalog of a data directory's databases.
Schema catalogTableSchema();
// "list.dbf": one lookup list.
Schema listTableSchema();

// Writes "data.dbf", "master.dbf" and "list.dbf" into directory, replacing
// any that exist.
void createTemplateTables(const std::string& directory);

} // namespace dbase
