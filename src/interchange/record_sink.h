#pragma once
// Where every import puts its records: appended to a table in batches of a
// thousand (the engine's Batch), each with a record number of its own and
// its filter mark. A record whose post is refused is cancelled and counted;
// an error that leaves nothing writable (a full disk, a damaged file, the
// table taken by someone else) ends the import as an exception, the
// records stored before it kept.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <dbase/table.h>

namespace interchange {

// Hands out record numbers for new records.
class RecordNumbers {
public:
    virtual ~RecordNumbers() = default;
    // Makes count numbers ready; called before each batch, while the
    // table's index is free (taking numbers may read it).
    virtual void prepare(std::uint32_t count) { (void)count; }
    virtual double next() = 0;
    // The import is over: numbers made ready but not used may be given back.
    virtual void finish() {}
};

class RecordSink {
public:
    static constexpr int BatchRecords = 1000;
    // The filter mark of a record about to be posted.
    using Mark = std::function<std::string(const dbase::Table&)>;

    // Without a mark the table's own before-post handler marks the records.
    // The table's after-insert handler rests while the sink lives: the
    // numbers come from `numbers`.
    RecordSink(dbase::Table& target, RecordNumbers& numbers, Mark mark = {});
    // Ends the last batch if finish() was not reached (after an error);
    // restores the table's handlers.
    ~RecordSink();
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    // Appends a record, gives it a number, lets fill write its fields and
    // posts it. False when the record could not be stored (counted).
    bool add(const std::function<void(dbase::Table&)>& fill);
    // Commits the last batch and gives unused numbers back.
    void finish();

    std::uint64_t added() const { return added_; }
    std::uint64_t failed() const { return failed_; }

private:
    dbase::Table& target_;
    RecordNumbers& numbers_;
    dbase::Table::Handler afterInsert_;
    dbase::Table::Handler beforePost_;
    std::optional<dbase::Table::Batch> batch_;
    int inBatch_ = 0;
    std::uint64_t added_ = 0;
    std::uint64_t failed_ = 0;
    bool finished_ = false;
};

} // namespace interchange
