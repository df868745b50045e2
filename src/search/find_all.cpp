/*
 * Runs Find's non-stop pass through filter::markRecords. A judge built on FieldSearch returns the
 * passing mark for each matching record and the failing mark otherwise. The result reports counts
 * only for a pass that ran to its end.
 */
#include "search/find_all.h"

#include <dbase/table.h>
#include <filter/filter_model.h>
#include <filter/filter_store.h>
#include <store/record_layout.h>

namespace search {

FindAllResult findAll(dbase::Table& list, filter::TFilterList& filter, const FieldSearch& search, int field,
                      const filter::MarkProgress& progress, const filter::MarkKeepGoing& keepGoing)
{
    // This guard is held until the function returns, across the whole marking pass.
    const filter::DetachedMarking detached(list);
    list.cancelRange();
    // Evaluation goes off before any mark is written.
    filter.setEvaluationOn(false);
    const auto judge = [&search, field](const dbase::Table& record) -> std::optional<char> {
        const bool match = field == AllFields ? search.recordMatches(record) : search.matches(record, field);
        return match ? filter::PassingMark : filter::FailingMark;
    };
    const filter::MarkResult marked = filter::markRecords(list, judge, progress, keepGoing);
    FindAllResult result;
    result.stopped = marked.stopped;
    result.error = marked.error;
    // A stopped or failed pass leaves found and inUse at 0, even if marks were written.
    if (marked.completed() && !marked.stopped) {
        result.found = marked.passing;
        result.inUse = marked.inUse;
    }
    return result;
}

QString findAllResultText(std::uint64_t found)
{
    if (found == 0)
        return QStringLiteral("No Records Found!");
    return QString::number(found)
        + QStringLiteral(" Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records.");
}

QString notSearchedText(std::uint64_t inUse)
{
    return QString::number(inUse) + QStringLiteral(" record(s) are in use by someone else and were not searched.");
}

} // namespace search
