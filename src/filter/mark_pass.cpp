/*
 * Sets each record's filter mark to a judge's verdict in two phases. A read-only scan in natural
 * order counts the marks that stay and collects the record numbers whose mark would change; those
 * records are then written in batches, each relocked and judged again as it stands. Records found
 * locked are retried once after all batches, keepGoing is asked after every scanned record and
 * before each write, a dbase::Error ends the pass with its message, and the starting tag is set
 * again in every case.
 */
#include "filter/mark_pass.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <store/record_layout.h>

#include <optional>
#include <vector>

namespace filter {

namespace {

bool isPassing(std::string_view mark) { return mark.size() == 1 && mark[0] == PassingMark; }

enum class WriteOutcome { Written, Gone, Locked };

// Locks the record, judges it as it is on disk now and writes its mark
// (the tables' before-post handler, the filter's, judges it the same way).
WriteOutcome writeMark(dbase::Table& table, const MarkJudge& judge, std::uint32_t recno, bool& passing)
{
    try {
        table.gotoRecNo(recno);
        table.edit();
    } catch (const dbase::RecordLocked&) {
        return WriteOutcome::Locked;
    } catch (const dbase::RecordDeleted&) {
        return WriteOutcome::Gone; // deleted meanwhile: nothing to mark
    }
    if (const std::optional<char> mark = judge(table))
        table.setString(store::FilterMarkColumn, std::string(1, *mark));
    // Read back after any write, so passing reflects the new mark, or the unchanged one when the
    // judge gave none.
    passing = isPassing(table.raw(store::FilterMarkColumn));
    table.post();
    return WriteOutcome::Written;
}

} // namespace

MarkResult markAllRecords(dbase::Table& table, TFilterList& filter, const MarkProgress& progress)
{
    filter.setEvaluationOn(true);
    return markRecords(table, [&filter](const dbase::Table& record) { return filter.markFor(record); }, progress);
}

MarkResult markRecords(dbase::Table& table, const MarkJudge& judge, const MarkProgress& progress,
                       const MarkKeepGoing& keepGoing)
{
    MarkResult result;
    const std::string tag = table.indexName();
    // Once stopped, keepGoing is not asked again and every later check returns true.
    const auto stopHere = [&] {
        if (keepGoing && !keepGoing())
            result.stopped = true;
        return result.stopped;
    };
    try {
        // No tag: the scan runs in natural order, so record numbers are collected in that order.
        table.setIndex({});
        const std::uint64_t total = table.recordCount();
        std::vector<std::uint32_t> toWrite;
        table.scan([&](dbase::Table& record) {
            const std::string_view current = record.raw(store::FilterMarkColumn);
            const std::optional<char> mark = judge(record);
            // A record whose mark changes is counted as passing only when it is written (see
            // write).
            if (mark && (current.size() != 1 || current[0] != *mark))
                toWrite.push_back(record.recNo());
            else if (isPassing(current))
                ++result.passing; // a mark that stays as it is
            ++result.records;
            if (progress && result.records % 256 == 0)
                progress(result.records, total + toWrite.size());
            return !stopHere();
        });
        // Total steps are each record read plus each write: 1000 records with 30 to change give
        // 1030.
        const std::uint64_t steps = result.records + toWrite.size();
        std::uint64_t done = result.records;
        std::vector<std::uint32_t> locked;
        const auto write = [&](std::uint32_t recno, bool lastTry) {
            bool passing = false;
            switch (writeMark(table, judge, recno, passing)) {
            case WriteOutcome::Written:
                ++result.written;
                result.passing += passing ? 1 : 0;
                break;
            case WriteOutcome::Locked:
                // A first lock defers the record; a lock on the retry counts it in inUse.
                if (lastTry)
                    ++result.inUse;
                else
                    locked.push_back(recno);
                break;
            case WriteOutcome::Gone: break;
            }
        };
        // Batches of MarkBatchSize: 1200 writes run as 0-499, 500-999 and 1000-1199. A stop ends
        // the current batch early, which is still committed.
        for (std::size_t start = 0; start < toWrite.size() && !result.stopped; start += MarkBatchSize) {
            const std::size_t end = std::min(toWrite.size(), start + MarkBatchSize);
            dbase::Table::Batch batch(table);
            for (std::size_t i = start; i < end && !stopHere(); ++i)
                write(toWrite[i], false);
            batch.commit();
            // Advances by the batch's size even when it stopped early or some records were gone or
            // locked.
            done += end - start;
            if (progress)
                progress(done, steps);
        }
        // One more try for the records that were in use, then they keep
        // their marks.
        for (const std::uint32_t recno : locked)
            if (!stopHere())
                write(recno, true);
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
