#include "filter/mark_pass.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <store/record_layout.h>

#include <optional>
#include <vector>

namespace filter {

namespace {

enum class WriteOutcome { Written, Gone, Locked };

// Locks the record, judges it as it is on disk now and writes its mark
// (the tables' before-post handler, the filter's, judges it the same way).
WriteOutcome writeMark(dbase::Table& table, const TFilterList& filter, std::uint32_t recno)
{
    try {
        table.gotoRecNo(recno);
        table.edit();
    } catch (const dbase::RecordLocked&) {
        return WriteOutcome::Locked;
    } catch (const dbase::RecordDeleted&) {
        return WriteOutcome::Gone; // deleted meanwhile: nothing to mark
    }
    if (const std::optional<char> mark = filter.markFor(table))
        table.setString(store::FilterMarkColumn, std::string(1, *mark));
    table.post();
    return WriteOutcome::Written;
}

} // namespace

MarkResult markAllRecords(dbase::Table& table, TFilterList& filter, const MarkProgress& progress)
{
    MarkResult result;
    filter.setEvaluationOn(true);
    const std::string tag = table.indexName();
    try {
        table.setIndex({});
        const std::uint64_t total = table.recordCount();
        std::vector<std::uint32_t> toWrite;
        table.scan([&](dbase::Table& record) {
            const std::string_view current = record.raw(store::FilterMarkColumn);
            const std::optional<char> mark = filter.markFor(record);
            if (mark && (current.size() != 1 || current[0] != *mark))
                toWrite.push_back(record.recNo());
            ++result.records;
            if (progress && result.records % 256 == 0)
                progress(result.records, total + toWrite.size());
            return true;
        });
        const std::uint64_t steps = result.records + toWrite.size();
        std::uint64_t done = result.records;
        std::vector<std::uint32_t> locked;
        for (std::size_t start = 0; start < toWrite.size(); start += MarkBatchSize) {
            const std::size_t end = std::min(toWrite.size(), start + MarkBatchSize);
            dbase::Table::Batch batch(table);
            for (std::size_t i = start; i < end; ++i) {
                switch (writeMark(table, filter, toWrite[i])) {
                case WriteOutcome::Written: ++result.written; break;
                case WriteOutcome::Locked: locked.push_back(toWrite[i]); break;
                case WriteOutcome::Gone: break;
                }
            }
            batch.commit();
            done += end - start;
            if (progress)
                progress(done, steps);
        }
        // One more try for the records that were in use, then they keep
        // their marks.
        for (const std::uint32_t recno : locked) {
            switch (writeMark(table, filter, recno)) {
            case WriteOutcome::Written: ++result.written; break;
            case WriteOutcome::Locked: ++result.inUse; break;
            case WriteOutcome::Gone: break;
            }
        }
    } catch (const dbase::Error& error) {
        result.error = QString::fromStdString(error.what());
        try {
            table.cancel();
        } catch (const dbase::Error&) {
            // the pass already failed; the caller reports that
        }
    }
    try {
        table.setIndex(tag);
    } catch (const dbase::Error&) {
        // the tag is gone: the caller's next sort makes one
    }
    return result;
}

QString recordsInUseText(std::uint64_t count)
{
    return QString::number(count) + QStringLiteral(" record(s) are in use by someone else and were not filtered.");
}

} // namespace filter
