#pragma once
// The lookup lists: "list1.dbf" to "list5.dbf" in a database directory,
// one entry per row in the character column ITEM (40 bytes), indexed by
// the tag "IDX" on UPPER(ITEM). Each starts as a copy of the template
// "list.dbf" next to the program, so its "list" + n + ".mdx" lies beside
// it. Several copies of the program may use a list at once: an entry is
// appended only when its key is not in the file yet.
//
// A list of another layout (no 40-byte character column ITEM first), or
// one the engine cannot open as a whole (cut short), is read as far as it
// can be and never written. A missing or wrong "IDX" is rebuilt when an
// exclusive open is granted; until then keys are looked up by a scan.
// Every operation opens the file and closes it again; failures throw
// dbase::Error (or std::exception) with the reason in what().

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace store {

inline constexpr const char* ListTag = "IDX";
inline constexpr const char* ListTagExpression = "UPPER(ITEM)";
inline constexpr int ListItemBytes = 40;

// A record field with a lookup list: Rn, the list's number and its file.
struct LookupList {
    int field;
    int number;
    const char* fileName;
};
inline constexpr std::array<LookupList, 5> LookupLists = {{
    {2, 1, "list1.dbf"},
    {3, 2, "list2.dbf"},
    {6, 3, "list3.dbf"},
    {12, 4, "list4.dbf"},
    {13, 5, "list5.dbf"},
}};
// The list of record field n; nullptr when the field has none.
const LookupList* lookupListOfField(int field);

// What the list's column keeps of a text, as UTF-8: line breaks become
// spaces, trailing spaces go, at most 40 bytes cut at a character
// boundary. Empty: nothing to store.
std::string listItemBytes(const QString& text);
// The entry's "IDX" key as the engine computes it, without the padding:
// the stored bytes with a to z in upper case.
std::string listKey(std::string_view item);

// A row of a list: its physical record number and its text.
struct ListRow {
    std::uint32_t recno = 0;
    QString text;
};

class ListFile {
public:
    // The file name is looked up in the directory ignoring case.
    ListFile(const QString& directory, const QString& fileName);

    const QString& path() const { return path_; }
    bool exists() const;
    // When the file is missing: copies the template "list.dbf" of the
    // program directory with the engine's table copy. Throws on failure
    // (unless another copy of the program made the file meanwhile).
    void createIfMissing(const QString& programDir) const;

    // Every entry in the file's order.
    QStringList entries() const;
    // Every row in the order of "IDX" (ties in file order).
    std::vector<ListRow> rows() const;

    // Appends the text unless its key is in the file; false when it was
    // there already or the text stores nothing.
    bool add(const QString& text) const;
    // Appends each value whose key is not in the file yet (one read of the
    // keys, short batches of appends); returns how many were appended.
    std::size_t addAll(const std::vector<std::string>& values) const;
    // Stores the text in the row; an empty text changes nothing (false).
    bool change(std::uint32_t recno, const QString& text) const;
    void remove(std::uint32_t recno) const;

private:
    QString path_;
};

// Makes sure the template "list.dbf" in the program directory carries its
// "IDX" tag. False when it could not be added.
bool addListTemplateTag(const QString& programDir);

// The distinct values that are not empty of each given column of a table,
// in record order, read in one scan: the fill of "Update Lists". Throws
// when the table cannot be opened.
std::vector<std::vector<std::string>> distinctColumnValues(const QString& tablePath, const std::vector<int>& columns);

} // namespace store
