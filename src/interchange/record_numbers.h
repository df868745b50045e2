#pragma once
// Where an import's record numbers come from: the catalog's counter, taken
// in blocks (one counter update per block; what the last block did not use
// goes back when nobody took numbers meanwhile), or, for a table without a
// catalog beside it, on from the largest number in the table.

#include "interchange/record_sink.h"

#include <dbase/table.h>

#include <memory>
#include <string>

namespace interchange {

class CatalogNumbers : public RecordNumbers {
public:
    // catalog: open; the data file's entry is added when it is missing.
    CatalogNumbers(dbase::Table& catalog, std::string dataPath, std::uint32_t block = RecordSink::BatchRecords);
    void prepare(std::uint32_t count) override;
    double next() override;
    void finish() override;

private:
    dbase::Table& catalog_;
    std::string dataPath_;
    std::uint32_t block_;
    double next_ = 0; // the next number to hand out
    double last_ = -1; // the last number reserved
};

class NumbersAfterLargest : public RecordNumbers {
public:
    // Reads the largest number of the table at dataPath.
    explicit NumbersAfterLargest(const std::string& dataPath);
    double next() override { return ++last_; }

private:
    double last_ = 0;
};

// For a tool working on the table at dataPath: the numbers of the catalog
// "master.dbf" beside it (its entry for the table added when missing), else
// on from the largest number in the table.
class NumbersForTable : public RecordNumbers {
public:
    explicit NumbersForTable(const std::string& dataPath);
    void prepare(std::uint32_t count) override { numbers_->prepare(count); }
    double next() override { return numbers_->next(); }
    void finish() override { numbers_->finish(); }

private:
    dbase::Table catalog_;
    std::unique_ptr<RecordNumbers> numbers_;
};

} // namespace interchange
