/*
 * Keeps the program's lookup lists: small tables whose column 0 holds a text item. Every ListFile
 * call that reads or writes a list opens it afresh through openList. openList checks the layout
 * and, when it can open the file exclusively, rebuilds a missing or wrong case-insensitive tag.
 * Items are stored trimmed and cut to ListItemBytes. An item's key is the item with trailing
 * spaces trimmed and ASCII letters upper-cased, so "apple " and "APPLE" are one entry. Writes
 * refuse files of another layout, and additions skip keys already present. A damaged list can
 * still be read through a raw salvage of its records.
 */
#include "store/list_files.h"

#include "store/template_files.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/text.h>
#include <shell/stored_text.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <unordered_set>

namespace store {

namespace {

using dbase::OpenMode;
using dbase::Table;

// Appends per batch: other copies wait for the append lock meanwhile.
constexpr std::size_t AppendsPerBatch = 1000;
// A list file larger than this is no list: the salvage read stops there.
constexpr qint64 SalvageLimit = 64 * 1024 * 1024;

QString decoded(std::string_view bytes)
{
    return shell::decodeStoredText(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// Only a to z are raised; other letters and the bytes of multibyte UTF-8 stay as they are, so keys
// ignore case only for ASCII.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Lets a tag expression written with extra spaces still match ListTagExpression.
QString withoutSpaces(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.remove(u' ');
    return s;
}

// A list must start with a Character column named ITEM, in any case, exactly ListItemBytes wide.
// Any other file is treated as not the program's.
bool isListLayout(const Table& table)
{
    if (table.fieldCount() < 1)
        return false;
    const dbase::FieldDef& item = table.field(0);
    return item.type == dbase::FieldType::Character && item.length == ListItemBytes
        && QString::fromStdString(item.name).compare(QLatin1String("ITEM"), Qt::CaseInsensitive) == 0;
}

bool isListTag(const dbase::TagDef& tag)
{
    return QString::fromStdString(tag.name).compare(QLatin1String(ListTag), Qt::CaseInsensitive) == 0;
}

// Only the first tag named ListTag decides the result: it must ascend and hold ListTagExpression,
// ignoring spaces and case. A descending tag, or one with another expression, gives false, and
// openList then rebuilds it.
bool hasListTag(const Table& table)
{
    for (const dbase::TagDef& tag : table.indexTags())
        if (isListTag(tag))
            return !tag.descending
                && withoutSpaces(tag.expression).compare(QLatin1String(ListTagExpression), Qt::CaseInsensitive) == 0;
    return false;
}

// On an exclusive open: "IDX" on UPPER(ITEM), replacing a tag of that name
// with another expression.
void rebuildListTag(Table& table)
{
    for (const dbase::TagDef& tag : table.indexTags())
        if (isListTag(tag))
            table.deleteIndex(tag.name);
    table.addIndex(ListTag, ListTagExpression);
}

// An open list: whether it has the program's layout and a sound "IDX".
struct OpenList {
    Table table;
    bool ours = false;
    bool tagged = false;
};

void openList(OpenList& list, const std::string& path)
{
    // For a list of ours without a sound tag on a writable file, the file is reopened exclusively
    // to rebuild the tag, then shared again. If the exclusive open or the rebuild fails, the list
    // stays untagged. tagged is checked after the reopen, so it reports what the file now holds.
    list.table.open(path, OpenMode::Shared);
    list.ours = isListLayout(list.table);
    if (list.ours && !hasListTag(list.table) && !list.table.isReadOnly()) {
        list.table.close();
        try {
            list.table.open(path, OpenMode::Exclusive);
            rebuildListTag(list.table);
        } catch (const dbase::Error&) {
            // Others use the list (or the index cannot be written): keys
            // are looked up by a scan.
        }
        list.table.close();
        list.table.open(path, OpenMode::Shared);
    }
    list.tagged = list.ours && hasListTag(list.table);
    if (list.tagged)
        list.table.setIndex(ListTag);
}

void requireOurs(const OpenList& list)
{
    // Every writing method calls this first, so a file of another layout is never changed; the
    // error names the file's path.
    if (!list.ours)
        throw dbase::UsageError("The file " + list.table.path() + " is not a list of this program: it is left as it is");
}

bool isCharacterFirst(const Table& table)
{
    // entries and rows read only a list whose column 0 is Character; any other file gives an empty
    // result rather than an error.
    return table.fieldCount() > 0 && table.field(0).type == dbase::FieldType::Character;
}

// Every key in the list, read in one scan.
std::unordered_set<std::string> keysOf(Table& table)
{
    std::unordered_set<std::string> keys;
    table.scan([&keys](Table& t) {
        keys.insert(listKey(t.asString(0)));
        return true;
    });
    return keys;
}

bool containsKey(OpenList& list, const std::string& key)
{
    // With the tag, findKey looks the key up. Without it, a scan is used, and its callback returns
    // false once a record's key matches.
    if (list.tagged)
        return list.table.findKey(key);
    bool found = false;
    list.table.scan([&](Table& t) {
        found = listKey(t.asString(0)) == key;
        return !found;
    });
    return found;
}

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    // Little-endian reads from the raw header; salvageEntries requires at least 64 bytes first,
    // which covers every offset it reads.
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

std::uint32_t le32(const QByteArray& b, qsizetype at) { return le16(b, at) | (std::uint32_t(le16(b, at + 2)) << 16); }

// The entries of a file the engine refuses as a whole (cut short, its
// index beyond repair): the first column of each complete record that is
// not deleted, when that column holds text. Nothing is written.
QStringList salvageEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most SalvageLimit bytes are read, so records beyond that point are never seen.
    const QByteArray bytes = file.read(SalvageLimit);
    if (bytes.size() < 64)
        return {};
    const std::uint32_t claimed = le32(bytes, 4);
    const std::uint16_t headerLength = le16(bytes, 8);
    const std::uint16_t recordLength = le16(bytes, 10);
    const char type = bytes[32 + 11];
    const int width = std::uint8_t(bytes[32 + 16]);
    // The first column must be Character, with a nonzero width that fits in the record after its
    // leading byte. The header must be at least 65 bytes and lie within the bytes read.
    if (type != 'C' || width == 0 || recordLength < width + 1 || headerLength < 65 || headerLength > bytes.size())
        return {};
    // Only complete records count, capped by the claimed count. With 1000 bytes read, a 97-byte
    // header and 41-byte records: (1000 - 97) / 41 = 22. A claim of 30 then yields 22 records, and
    // the partial last record is dropped.
    const qsizetype present = (bytes.size() - headerLength) / recordLength;
    const qsizetype count = std::min<qsizetype>(present, qsizetype(claimed));
    QStringList entries;
    for (qsizetype i = 0; i < count; ++i) {
        const char* record = bytes.constData() + headerLength + i * recordLength;
        // The loop stops at the first record that begins with 0x1A, and skips records marked '*'.
        if (record[0] == 0x1A)
            break;
        if (record[0] == '*')
            continue;
        // record + 1 skips the marker byte; the column is trimmed on the right and decoded.
        entries.append(decoded(dbase::trimRight(std::string_view(record + 1, std::size_t(width)))));
    }
    return entries;
}

} // namespace

const LookupList* lookupListOfField(int field)
{
    // Gives the first entry of LookupLists for the field, or null when no list is bound to it.
    for (const LookupList& list : LookupLists)
        if (list.field == field)
            return &list;
    return nullptr;
}

std::string listItemBytes(const QString& text)
{
    QString line = text;
    // A CRLF pair becomes one space, and then each lone CR or LF becomes a space, so pasted
    // multi-line text turns into one line. The UTF-8 is cut to ListItemBytes and trimmed. An empty
    // result makes add and change return false without opening the file.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    const std::string utf8 = line.toStdString();
    return std::string(dbase::trimRight(dbase::cutUtf8(utf8, ListItemBytes)));
}

// For example, "abc  " gives the key "ABC".
std::string listKey(std::string_view item) { return upperAscii(std::string(dbase::trimRight(item))); }

ListFile::ListFile(const QString& directory, const QString& fileName)
    : path_(QDir(directory).filePath(fileName))
{
    // The exact name is tried first; otherwise the first directory entry matching it
    // case-insensitively is used. When nothing matches, path_ keeps the requested name, so
    // createIfMissing creates the file under it.
    if (QFile::exists(path_))
        return;
    // A list copied from another system may be spelt in capitals.
    const QStringList names = QDir(directory).entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0) {
            path_ = QDir(directory).filePath(name);
            break;
        }
}

bool ListFile::exists() const { return Table::exists(path_.toStdString()); }

void ListFile::createIfMissing(const QString& programDir) const
{
    if (exists())
        return;
    // The list is created as a copy of the program's template. If the copy fails but the file
    // exists afterwards, the failure is ignored; otherwise it is rethrown.
    try {
        Table::copy(QDir(programDir).filePath(QLatin1String(ListTemplateName)).toStdString(), path_.toStdString());
    } catch (const std::exception&) {
        if (!exists())
            throw;
    }
}

QStringList ListFile::entries() const
{
    OpenList list;
    try {
        openList(list, path_.toStdString());
    } catch (const dbase::DamagedFile&) {
        QStringList salvaged = salvageEntries(path_);
        if (salvaged.isEmpty())
            throw;
        return salvaged;
    }
    QStringList entries;
    if (!isCharacterFirst(list.table))
        return entries;
    list.table.scan([&entries](Table& t) {
        entries.append(decoded(t.asString(0)));
        return true;
    });
    return entries;
}

std::vector<ListRow> ListFile::rows() const
{
    OpenList list;
    openList(list, path_.toStdString());
    std::vector<ListRow> rows;
    if (!isCharacterFirst(list.table))
        return rows;
    // The order of the tag (by key, then by position), sorted in memory
    // from one scan: walking the tag takes far longer.
    std::vector<std::pair<std::string, ListRow>> keyed;
    list.table.scan([&keyed](Table& t) {
        const std::string text = t.asString(0);
        keyed.push_back({listKey(text), {t.recNo(), decoded(text)}});
        return true;
    });
    // A stable sort keeps the scan order among equal keys, so entries differing only in ASCII case
    // stay in their relative order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.reserve(keyed.size());
    for (auto& [key, row] : keyed)
        rows.push_back(std::move(row));
    return rows;
}

bool ListFile::add(const QString& text) const
{
    const std::string item = listItemBytes(text);
    // The result is true only when a record was appended. Empty text, or a key already present,
    // gives false.
    if (item.empty())
        return false;
    OpenList list;
    openList(list, path_.toStdString());
    requireOurs(list);
    // The batch holds the append lock from the look-up to the append, so
    // another copy cannot add the same entry in between.
    Table::Batch batch(list.table);
    const bool present = containsKey(list, listKey(item));
    if (!present) {
        list.table.append();
        list.table.setString(0, item);
        list.table.post();
    }
    batch.commit();
    return !present;
}

std::size_t ListFile::addAll(const std::vector<std::string>& values) const
{
    OpenList list;
    openList(list, path_.toStdString());
    requireOurs(list);
    // The keys are read once, up front. Unlike add, the values get no line-break replacement: they
    // are only cut and trimmed.
    std::unordered_set<std::string> keys = keysOf(list.table);
    std::size_t added = 0;
    std::size_t next = 0;
    while (next < values.size()) {
        Table::Batch batch(list.table);
        // inBatch counts appends only, so a batch may pass many skipped values before it reaches
        // AppendsPerBatch and commits.
        for (std::size_t inBatch = 0; next < values.size() && inBatch < AppendsPerBatch; ++next) {
            const std::string item(dbase::trimRight(dbase::cutUtf8(values[next], ListItemBytes)));
            if (item.empty())
                continue;
            std::string key = listKey(item);
            if (keys.count(key))
                continue;
            // Another copy may have added it since the keys were read.
            if (!containsKey(list, key)) {
                list.table.append();
                list.table.setString(0, item);
                list.table.post();
                ++added;
                ++inBatch;
            }
            // The key is recorded even when containsKey found it in the file, so a repeat later in
            // values skips the look-up. The return counts only the records actually appended.
            keys.insert(std::move(key));
        }
        batch.commit();
    }
    return added;
}

bool ListFile::change(std::uint32_t recno, const QString& text) const
{
    const std::string item = listItemBytes(text);
    if (item.empty())
        return false;
    OpenList list;
    openList(list, path_.toStdString());
    requireOurs(list);
    // The record number comes from rows(). No duplicate check is made, so a changed item may equal
    // another entry's key.
    list.table.gotoRecNo(recno);
    list.table.edit();
    list.table.setString(0, item);
    list.table.post();
    return true;
}

void ListFile::remove(std::uint32_t recno) const
{
    OpenList list;
    openList(list, path_.toStdString());
    requireOurs(list);
    list.table.gotoRecNo(recno);
    list.table.deleteRecord();
}

bool addListTemplateTag(const QString& programDir)
{
    // Gives true when the template's tag was already sound or has been rebuilt; any failure,
    // including an exclusive open that others prevent, gives false.
    try {
        Table table;
        const std::string path = QDir(programDir).filePath(QLatin1String(ListTemplateName)).toStdString();
        table.open(path, OpenMode::Shared);
        if (hasListTag(table))
            return true;
        table.close();
        table.open(path, OpenMode::Exclusive);
        rebuildListTag(table);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::vector<std::string>> distinctColumnValues(const QString& tablePath, const std::vector<int>& columns)
{
    Table table;
    table.open(tablePath.toStdString(), OpenMode::Shared);
    // Each requested column gets its own distinct non-empty values, in the order first seen. A
    // column past the table's field count yields an empty vector.
    std::vector<std::vector<std::string>> values(columns.size());
    std::vector<std::unordered_set<std::string>> seen(columns.size());
    table.scan([&](Table& t) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c] >= t.fieldCount())
                continue;
            std::string text = t.asString(columns[c]);
            if (!text.empty() && seen[c].insert(text).second)
                values[c].push_back(std::move(text));
        }
        return true;
    });
    return values;
}

} // namespace store
