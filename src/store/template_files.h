#pragma once
// The empty tables next to the program that every new database, catalog,
// copy buffer and lookup list is copied from.

#include <QString>

namespace store {

inline constexpr const char* DataTemplateName = "data.dbf";
inline constexpr const char* DataIndexTemplateName = "DATA.MDX";
inline constexpr const char* CatalogFileName = "master.dbf";
inline constexpr const char* ListTemplateName = "list.dbf";
inline constexpr const char* CopyFileName = "copy.dbf";

// The catalog's tag, ordered by file name; the record template's two tags.
inline constexpr const char* CatalogTag = "IDX0";
inline constexpr const char* CatalogTagExpression = "UPPER(FILENAME)";
inline constexpr const char* EntryOrderTag = "IDX0";
inline constexpr const char* EntryOrderTagExpression = "STR(RECNO, 20, 4)";
inline constexpr const char* TitleTag = "IDX1";
inline constexpr const char* TitleTagExpression = "UPPER(TITLE)";

// Writes "data.dbf" with "DATA.MDX", "master.dbf" with its index and
// "list.dbf" into the program directory where they are missing. False when
// one could not be written.
bool installTemplateTables(const QString& programDir);

} // namespace store
