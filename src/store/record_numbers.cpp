/*
 * Hands out record numbers through the catalog table, whose entry for each data file holds in its
 * counter column the last number given. reserveRecordNumbers and returnRecordNumbers lock that
 * entry with takeEntryLock, which retries edit() for up to ten seconds. They compute the new
 * counter from the old counter and largestRecordNumber, then post and flush. Both act on the
 * catalog's current entry, so findCatalogEntry or ensureCatalogEntry must place it first.
 * largestRecordNumber opens its own handle and finds the maximum through the entry-order tag when
 * one exists, otherwise by a scan.
 */
#include "store/record_numbers.h"

#include "store/record_layout.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace store {
namespace {

// Another user holds the catalog entry only for the moment of one
// increment; waiting this long for it means something is wrong.
constexpr auto CounterLockPatience = std::chrono::seconds(10);
constexpr auto CounterLockPause = std::chrono::milliseconds(1);

// Each byte goes through unsigned char, since std::toupper needs a non-negative value.
std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

std::string upperNoSpaces(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c != ' ')
            out.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

// The tag that orders the records by their number, as the record template
// and Entry Order build it.
std::optional<dbase::TagDef> entryOrderTag(const dbase::Table& table)
{
    const dbase::FieldDef& number = table.field(RecordNumberColumn);
    // Only a numeric number column can match a STR expression; any other type means no tag is
    // looked for, and the caller scans.
    if (number.type != dbase::FieldType::Numeric)
        return std::nullopt;
    // Spaces are dropped and case folded on both sides. A field named N gives STR(N,20,4), which
    // also matches "str( n, 20, 4 )".
    const std::string wanted = "STR(" + upperNoSpaces(number.name) + ",20,4)";
    for (const dbase::TagDef& tag : table.indexTags()) {
        if (upperNoSpaces(tag.expression) == wanted)
            return tag;
    }
    return std::nullopt;
}

// 0 at eof stands for no record, so an empty table's largest is 0.
double numberHere(const dbase::Table& table) { return table.eof() ? 0 : table.asNumber(RecordNumberColumn); }


} // namespace

void takeEntryLock(dbase::Table& catalog)
{
    // The deadline is on the steady clock, so wall-clock changes neither stretch nor cut the wait.
    // Each refused edit sleeps 1 ms and tries again.
    const auto giveUp = std::chrono::steady_clock::now() + CounterLockPatience;
    for (;;) {
        try {
            catalog.edit(); // takes the entry's lock and re-reads it
            return;
        } catch (const dbase::RecordLocked&) {
            // Past the deadline the RecordLocked is rethrown unchanged. Other engine errors are
            // not caught and leave on the first try.
            if (std::chrono::steady_clock::now() > giveUp)
                throw;
            std::this_thread::sleep_for(CounterLockPause);
        }
    }
}

double largestRecordNumber(const std::string& dataPath)
{
    dbase::Table table;
    table.open(dataPath);
    // A table without column 0 has no record numbers.
    if (table.fieldCount() <= RecordNumberColumn)
        return 0;
    // The physical last record is read first: records a tool appended without updating the index
    // sit at the end of the file but may be missing from the tag.
    table.last();
    double largest = numberHere(table);
    if (const std::optional<dbase::TagDef> tag = entryOrderTag(table)) {
        table.setIndex(tag->name);
        // A descending tag holds its largest key first.
        if (tag->descending)
            table.first();
        else
            table.last();
        return std::max(largest, numberHere(table));
    }
    // Without a tag every record is read; the callback returns true to keep scanning.
    table.scan([&](dbase::Table& record) {
        largest = std::max(largest, record.asNumber(RecordNumberColumn));
        return true;
    });
    return largest;
}

bool findCatalogEntry(dbase::Table& catalog, const std::string& fileName)
{
    // With an active index the lookup is a key search on the file column. Without one it is a
    // case-insensitive linear scan that leaves the catalog at eof when nothing matches.
    if (!catalog.indexName().empty())
        return catalog.findKey(catalog.keyFor({{CatalogFileColumn, fileName}}));
    const std::string wanted = upper(fileName);
    for (catalog.first(); !catalog.eof(); catalog.next()) {
        if (upper(catalog.asString(CatalogFileColumn)) == wanted)
            return true;
    }
    return false;
}

double reserveRecordNumbers(dbase::Table& catalog, const std::string& dataPath, std::uint32_t count)
{
    // Nothing to raise: the entry is neither locked nor written. For example, counter 40 and
    // largest 35 give 41.
    if (count == 0 && catalog.asNumber(CatalogCounterColumn) >= largestRecordNumber(dataPath))
        return catalog.asNumber(CatalogCounterColumn) + 1; // nothing to raise: no write, no lock
    takeEntryLock(catalog);
    try {
        // Read again after the lock, because edit() re-reads the entry and another user may have
        // moved the counter. Counter 40, largest 52 and count 3 give first 53 and counter 55, so
        // 53 to 55 are the caller's.
        const double first = std::max(catalog.asNumber(CatalogCounterColumn), largestRecordNumber(dataPath)) + 1;
        catalog.setNumber(CatalogCounterColumn, first + count - 1);
        catalog.post();
        catalog.flush();
        return first;
    } catch (...) {
        catalog.cancel();
        throw;
    }
}

void ensureCatalogEntry(dbase::Table& catalog, const std::string& fileName)
{
    if (findCatalogEntry(catalog, fileName))
        return;
    // The Batch holds the catalog's append lock. The second look under it keeps two programs from
    // both appending the entry.
    dbase::Table::Batch appending(catalog);
    if (!findCatalogEntry(catalog, fileName)) {
        catalog.append();
        catalog.setString(CatalogFileColumn, fileName);
        catalog.setString(CatalogNameColumn, fileName);
        catalog.setNumber(CatalogCounterColumn, 1);
        catalog.post();
    }
    appending.commit();
    catalog.flush();
    // This last look checks that the entry exists and leaves the catalog on it for the calls that
    // follow.
    if (!findCatalogEntry(catalog, fileName))
        throw dbase::Error("The catalog " + catalog.path() + " lost the entry of " + fileName);
}

bool returnRecordNumbers(dbase::Table& catalog, double first, double last)
{
    // An empty range has nothing to return and succeeds without taking the lock.
    if (first > last)
        return true;
    takeEntryLock(catalog);
    try {
        // Only a counter still at last may go back, since a later reservation would have raised
        // it. Returning 54 to 55 sets a counter still at 55 back to 53.
        if (catalog.asNumber(CatalogCounterColumn) != last) {
            catalog.cancel();
            return false;
        }
        catalog.setNumber(CatalogCounterColumn, first - 1);
        catalog.post();
        catalog.flush();
        return true;
    } catch (...) {
        catalog.cancel();
        throw;
    }
}

std::string catalogBeside(const std::string& dataPath)
{
    const std::filesystem::path directory = std::filesystem::path(dataPath).parent_path();
    const std::string wanted = upper(CatalogFileName);
    std::error_code error;
    // An unreadable directory gives no entries, so the result is "". A bare file name searches the
    // current directory.
    for (const auto& entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error)) {
        if (upper(entry.path().filename().string()) == wanted)
            return entry.path().string();
    }
    return {};
}

} // namespace store
