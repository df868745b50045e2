#pragma once
// The names of the program's tables and of the tags it relies on. Knows no
// Qt, so the command-line tool shares them.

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

// Catalog columns: the data file's name (its tag's key), the database's
// name, its description and the counter of record numbers handed out.
inline constexpr int CatalogFileColumn = 0;
inline constexpr int CatalogNameColumn = 1;
inline constexpr int CatalogCounterColumn = 3;

} // namespace store
