/*
 * Hands out record numbers for imported records. CatalogNumbers reserves blocks of numbers from
 * the catalog table and gives the unused tail back in finish. NumbersAfterLargest counts on from
 * the largest number in the data file. NumbersForTable uses the catalog when one lies beside the
 * data file, and otherwise the largest-number rule.
 */
#include "interchange/record_numbers.h"

#include <store/record_numbers.h>

#include <algorithm>
#include <filesystem>

namespace interchange {

CatalogNumbers::CatalogNumbers(dbase::Table& catalog, std::string dataPath, std::uint32_t block)
    : catalog_(catalog), dataPath_(std::move(dataPath)), block_(std::max<std::uint32_t>(block, 1))
{
}

void CatalogNumbers::prepare(std::uint32_t count)
{
    // last_ - next_ + 1 numbers remain. For example, with next_ 10 and last_ 14, prepare(3)
    // returns at once, while prepare(8) reserves max(block_, 8) new numbers.
    if (last_ - next_ + 1 >= count)
        return;
    // What is left of a block is too little: it stays unused.
    const std::uint32_t wanted = std::max(block_, count);
    // The data file's catalog entry must exist before numbers are reserved from it.
    store::ensureCatalogEntry(catalog_, std::filesystem::path(dataPath_).filename().string());
    next_ = store::reserveRecordNumbers(catalog_, dataPath_, wanted);
    last_ = next_ + wanted - 1;
}

double CatalogNumbers::next()
{
    prepare(1);
    // Returns the current number, then advances to the next.
    return next_++;
}

void CatalogNumbers::finish()
{
    // Unused numbers go back only when some remain and the catalog still holds the entry.
    if (next_ <= last_ && store::findCatalogEntry(catalog_, std::filesystem::path(dataPath_).filename().string()))
        store::returnRecordNumbers(catalog_, next_, last_);
    // After this reset, the next prepare reserves a fresh block.
    next_ = 0;
    last_ = -1;
}

NumbersAfterLargest::NumbersAfterLargest(const std::string& dataPath)
    : last_(store::largestRecordNumber(dataPath))
{
}

NumbersForTable::NumbersForTable(const std::string& dataPath)
{
    const std::string catalogPath = store::catalogBeside(dataPath);
    if (catalogPath.empty()) {
        numbers_ = std::make_unique<NumbersAfterLargest>(dataPath);
        return;
    }
    // The catalog is opened and its entry ensured before CatalogNumbers draws numbers from it.
    catalog_.open(catalogPath);
    store::ensureCatalogEntry(catalog_, std::filesystem::path(dataPath).filename().string());
    numbers_ = std::make_unique<CatalogNumbers>(catalog_, dataPath);
}

} // namespace interchange
