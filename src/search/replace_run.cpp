/*
 * Runs Replace in two passes over the list table. First the record numbers are gathered in the
 * list's order. Then each one is visited through a second handle in batches of 500: its filter
 * mark is checked, the field is changed, and the mark is turned into its processed form. Marks
 * above 4 are taken back once before the pass (stale ones are remembered) and once after it. Stop
 * ends either pass. A stopped run reports zero counts.
 */
#include "search/replace_run.h"

#include "search/field_search.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <filter/filter_model.h>
#include <filter/filter_store.h>
#include <platform/log.h>
#include <editors/text_lines.h>
#include <store/record_layout.h>

#include <optional>
#include <set>
#include <vector>

namespace search {

namespace {

// Records changed under one batch of the second handle.
constexpr std::size_t ReplaceBatchSize = 500;

// Added to a mark of '0' to '4' to make it processed ('2' becomes '7'); processed() accepts only
// '5' to '9'.
constexpr int ProcessedOffset = 5;

// An empty mark column reads as a space. A space is never processed, and eligible() lets it
// through only when the filter is Off.
char markOf(const dbase::Table& record)
{
    const std::string_view mark = record.raw(store::FilterMarkColumn);
    return mark.empty() ? ' ' : mark[0];
}

bool processed(char mark) { return mark > '4' && mark <= '9'; }

// The processed form of a mark; marks that are no digit count as "0".
char processedMark(char mark) { return char((mark >= '0' && mark <= '4' ? mark : '0') + ProcessedOffset); }

// fromRawData wraps the string's bytes without copying them; the editors' decoding then turns them
// into text.
QString storedText(const std::string& bytes)
{
    return editors::decodeText(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

enum class Change { Changed, Unchanged, Failed };

// Changes the field of the record the handle is editing; Unchanged and
// Failed leave it as it was.
class FieldChanger {
public:
    // The field definition is copied once; lines_ holds the memo lines as UTF-8 so that every
    // record reuses them.
    FieldChanger(const dbase::Table& table, const ReplaceRequest& request, int width)
        : request_(request), field_(table.field(request.column)), width_(width), counter_(request.counterStart)
    {
        for (const QString& line : request.lines)
            lines_.push_back(line.toStdString());
    }

    // Called only on records that passed eligible(), so skipped records take no counter value. In
    // Increment mode the counter moves on before the text is written: if the text is too long,
    // that value is used up. Example: start 7 gives the first changed record 7 and the next 8.
    Change apply(dbase::Table& record)
    {
        const int column = request_.column;
        // Numeric and Float columns are written with setNumber, in counter mode as well. Every
        // other type goes through setText.
        const bool numeric = field_.type == dbase::FieldType::Numeric || field_.type == dbase::FieldType::Float;
        switch (request_.mode) {
        case ReplaceMode::EntireField:
            if (field_.type == dbase::FieldType::Memo) {
                record.setMemoLines(column, lines_);
                return Change::Changed;
            }
            if (field_.type == dbase::FieldType::Date) {
                record.setDate(column, request_.date);
                return Change::Changed;
            }
            if (numeric) {
                // Text that does not parse as a number fails the record, and the caller cancels
                // its edit.
                const std::optional<double> number = searchNumber(request_.text);
                if (!number)
                    return Change::Failed;
                record.setNumber(column, *number);
                return Change::Changed;
            }
            return setText(record, request_.text);
        case ReplaceMode::Substring: {
            // The current value is decoded, and its first match is replaced. When nothing matches,
            // the result is Unchanged, which the caller counts as skipped, not failed.
            const std::optional<QString> changed =
                replaceFirst(storedText(record.asString(column)), request_.substring, request_.text);
            return changed ? setText(record, *changed) : Change::Unchanged;
        }
        case ReplaceMode::Increment:
        case ReplaceMode::Decrement: {
            const std::int64_t value = counter_;
            counter_ += request_.mode == ReplaceMode::Increment ? 1 : -1;
            if (numeric) {
                record.setNumber(column, double(value));
                return Change::Changed;
            }
            // Text columns get the zero-padded counter: value 7 at width 3 is written as "007".
            return setText(record, counterText(value, width_));
        }
        }
        // Reached only for a mode value outside the enum.
        return Change::Unchanged;
    }

private:
    // A text the column cannot hold whole is not written cut.
    Change setText(dbase::Table& record, const QString& text)
    {
        // The limit is counted in UTF-8 bytes, not characters: a 10-wide column refuses an 11-byte
        // text even if it has fewer characters.
        const QByteArray bytes = text.toUtf8();
        if (field_.type == dbase::FieldType::Character && bytes.size() > field_.length)
            return Change::Failed;
        record.setString(request_.column, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return Change::Changed;
    }

    // A reference, so the request must outlive the changer, as it does within runReplace.
    const ReplaceRequest& request_;
    const dbase::FieldDef field_;
    const int width_;
    std::int64_t counter_;
    std::vector<std::string> lines_;
};

enum class Outcome { Replaced, Skipped, Failed };

// stale: the records whose marks a killed run left and the run could not
// take back.
Outcome changeRecord(dbase::Table& second, std::uint32_t recno, FieldChanger& changer, store::FilterState state,
                     const std::set<std::uint32_t>& stale)
{
    try {
        second.gotoRecNo(recno);
    } catch (const dbase::RecordDeleted&) {
        return Outcome::Skipped; // deleted meanwhile
    }
    // A processed mark the mending could not take back cannot be told from one set in this run.
    // Its unprocessed form decides instead: '7' under Normal ('2') counts as failed, and '5' under
    // Normal ('0') as skipped. A processed mark outside stale was changed earlier in this run and
    // is skipped.
    const char mark = markOf(second);
    if (processed(mark) && stale.count(recno) != 0)
        return eligible(char(mark - ProcessedOffset), state) ? Outcome::Failed : Outcome::Skipped;
    if (!eligible(mark, state))
        return Outcome::Skipped;
    try {
        // The mark is checked again after edit(), since another user may have changed it between
        // the first read and the lock.
        second.edit(); // reads the record again under its lock
        if (!eligible(markOf(second), state)) {
            second.cancel();
            return Outcome::Skipped;
        }
        const Change change = changer.apply(second);
        if (change != Change::Changed) {
            second.cancel();
            return change == Change::Failed ? Outcome::Failed : Outcome::Skipped;
        }
        // Built from the mark re-read under the lock, not the first read.
        second.setString(store::FilterMarkColumn, std::string(1, processedMark(markOf(second))));
        second.post();
        return Outcome::Replaced;
    } catch (const dbase::RecordLocked&) {
        return Outcome::Failed;
    } catch (const dbase::Error& error) {
        // A value the column refuses, a memo that cannot be written: this
        // record fails, the run goes on.
        platform::logError(QStringLiteral("Replace failed on record %1: %2").arg(recno).arg(QString::fromUtf8(error.what())));
        // The cancel may throw in turn; that is ignored, since the record still counts as failed.
        try {
            second.cancel();
        } catch (const dbase::Error&) {
            // nothing was written
        }
        return Outcome::Failed;
    }
}

enum class MendOutcome { Mended, Locked };

// A deleted record counts as mended, and only a lock is reported. The record is posted whether or
// not its mark was processed.
MendOutcome mendMark(dbase::Table& table, std::uint32_t recno)
{
    try {
        table.gotoRecNo(recno);
        table.edit();
    } catch (const dbase::RecordLocked&) {
        return MendOutcome::Locked;
    } catch (const dbase::RecordDeleted&) {
        return MendOutcome::Mended;
    }
    const char mark = markOf(table);
    if (processed(mark))
        table.setString(store::FilterMarkColumn, std::string(1, char(mark - ProcessedOffset)));
    table.post();
    return MendOutcome::Mended;
}

} // namespace

// Example: 1234 records give width 4.
int numberWidth(std::uint64_t recordCount) { return int(QString::number(recordCount).size()); }

QString counterText(std::int64_t value, int width)
{
    // The magnitude is computed as -(value+1)+1 in unsigned arithmetic, so the lowest int64 does
    // not overflow. Example: -1 gives 1, padded to "001", and the result is "-001", one character
    // wider than the width.
    const QString digits = QString::number(value < 0 ? -(value + 1) + std::uint64_t(1) : std::uint64_t(value));
    const QString padded = digits.rightJustified(width, u'0');
    return value < 0 ? QLatin1Char('-') + padded : padded;
}

// An empty substring returns the replacement alone, so the whole field is replaced.
std::optional<QString> replaceFirst(const QString& text, const QString& substring, const QString& replacement)
{
    if (substring.isEmpty())
        return replacement;
    // The position found in the uppercased copies is used on the original text, which relies on
    // upperAscii keeping the length.
    const qsizetype at = upperAscii(text).indexOf(upperAscii(substring));
    if (at < 0)
        return std::nullopt;
    QString changed = text;
    changed.replace(at, substring.size(), replacement);
    return changed;
}

// Normal lets through '2' and '3', Reversed lets through '0' and '1', and Off lets through any
// unprocessed mark, spaces included.
bool eligible(char mark, store::FilterState state)
{
    if (processed(mark))
        return false;
    switch (state) {
    case store::FilterState::Normal: return mark == '2' || mark == '3';
    case store::FilterState::Reversed: return mark == '0' || mark == '1';
    case store::FilterState::Off: return true;
    }
    return false;
}

// Marks are gathered in one scan before any write, then mended in batches. Records that were
// locked are tried once more, outside any batch, after every batch has been committed.
std::vector<std::uint32_t> mendProcessedMarks(dbase::Table& table)
{
    std::vector<std::uint32_t> marked;
    table.scan([&](dbase::Table& record) {
        if (processed(markOf(record)))
            marked.push_back(record.recNo());
        return true;
    });
    std::vector<std::uint32_t> locked;
    for (std::size_t start = 0; start < marked.size(); start += ReplaceBatchSize) {
        const std::size_t end = std::min(marked.size(), start + ReplaceBatchSize);
        dbase::Table::Batch batch(table);
        for (std::size_t i = start; i < end; ++i)
            if (mendMark(table, marked[i]) == MendOutcome::Locked)
                locked.push_back(marked[i]);
        batch.commit();
    }
    std::vector<std::uint32_t> left;
    for (const std::uint32_t recno : locked)
        if (mendMark(table, recno) == MendOutcome::Locked)
            left.push_back(recno);
    return left;
}

ReplaceResult runReplace(dbase::Table& list, filter::TFilterList& filter, const ReplaceRequest& request,
                         const ReplaceHooks& hooks)
{
    ReplaceResult result;
    // If the second handle cannot be opened, the run returns with opened false before anything is
    // read or changed.
    dbase::Table second;
    try {
        second.open(list.path());
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Replace could not open a second handle: %1").arg(QString::fromUtf8(error.what())));
        result.opened = false;
        return result;
    }
    // Once keepGoing has said no, result.stopped stays set, and later calls return true without
    // asking again.
    const auto stopHere = [&] {
        if (hooks.keepGoing && !hooks.keepGoing())
            result.stopped = true;
        return result.stopped;
    };
    // Kept until the function returns, across both passes and the final mending.
    const filter::DetachedMarking detached(list);
    try {
        // What a killed run left is mended before anything changes.
        const std::vector<std::uint32_t> left = mendProcessedMarks(second);
        const std::set<std::uint32_t> stale(left.begin(), left.end());
        // 0 means no record was shown (the list is at bof or eof), so the walk does not move back
        // to one.
        const std::uint32_t shown = list.eof() || list.bof() ? 0 : list.recNo();
        list.cancelRange();
        // With fromFirstRecord or nothing shown, no repositioning is done here. A shown record
        // deleted meanwhile makes the walk start at the first record.
        if (!request.fromFirstRecord && shown != 0) {
            try {
                list.gotoRecNo(shown);
            } catch (const dbase::RecordDeleted&) {
                list.first();
            }
        }
        filter.setEvaluationOn(false);
        const int width = numberWidth(list.recordCount());
        // The records in the list's order from the start on: the walk
        // changes none of them twice, and the second handle writes in
        // batches while the list is left alone.
        std::vector<std::uint32_t> order;
        // Stop during gathering leaves result.stopped set, so the change pass below never starts.
        for (; !list.eof() && !stopHere(); list.next())
            order.push_back(list.recNo());
        FieldChanger changer(second, request, width);
        std::uint64_t walked = 0;
        // A batch is committed even when Stop ends it midway, so the records already changed in it
        // are written.
        for (std::size_t start = 0; start < order.size() && !result.stopped; start += ReplaceBatchSize) {
            const std::size_t end = std::min(order.size(), start + ReplaceBatchSize);
            dbase::Table::Batch batch(second);
            for (std::size_t i = start; i < end && !stopHere(); ++i) {
                switch (changeRecord(second, order[i], changer, request.filterState, stale)) {
                case Outcome::Replaced: ++result.replaced; break;
                case Outcome::Failed: ++result.failed; break;
                case Outcome::Skipped: break;
                }
                if (hooks.progress)
                    hooks.progress(++walked);
            }
            batch.commit();
        }
    } catch (const dbase::Error& error) {
        result.error = QString::fromUtf8(error.what());
    }
    try {
        // Counts the marks left processed at the end; they become the stale set of the next run.
        result.marksLeft = mendProcessedMarks(second).size();
    } catch (const dbase::Error& error) {
        platform::logError(QStringLiteral("Replace could not take back its marks: %1").arg(QString::fromUtf8(error.what())));
    }
    // A stopped run reports zero even for records it committed, so replaceResultText then gives
    // "No records were replaced!".
    if (result.stopped) {
        result.replaced = 0;
        result.failed = 0;
    }
    return result;
}

// The failed count is shown only when at least one record was replaced.
QString replaceResultText(const ReplaceResult& result)
{
    if (result.replaced == 0)
        return QStringLiteral("No records were replaced!");
    return QString::number(result.replaced) + QStringLiteral(" records were Replaced.\r")
        + QString::number(result.failed) + QStringLiteral(" records failed the Replace.");
}

} // namespace search
