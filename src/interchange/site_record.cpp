/*
 * Turns browser sites into records and reports what was skipped. SiteImport::add numbers each
 * entry and skips one whose address is wider than the target's Address column. Any other entry is
 * filled into a record through the sink, and a post the sink refuses is listed. finish closes the
 * sink and takes its stored count. The day functions convert between seconds since 1970 and the
 * table's day numbers through the local calendar date, and skippedEntriesText groups the skipped
 * list by reason for a closing warning.
 */
#include "interchange/site_record.h"

#include "interchange/record_sink.h"

#include <dbase/date.h>
#include <dbase/table.h>
#include <store/record_layout.h>

#include <QDateTime>
#include <QStringList>

namespace interchange {
namespace {

// At most this many numbers are listed per reason; e.g. 25 entries skipped for one reason give 20
// numbers and then "and 5 more".
constexpr int ListedNumbers = 20;

// The entries skipped for the given reason, as comma-joined numbers in list order; "" when none
// has that reason, which tells the caller to leave that reason's line out.
QString numbersOf(const std::vector<SkippedEntry>& skipped, SkippedEntry::Reason reason)
{
    QStringList numbers;
    int more = 0;
    for (const SkippedEntry& entry : skipped) {
        if (entry.reason != reason)
            continue;
        if (numbers.size() < ListedNumbers)
            numbers << QString::number(entry.number);
        else
            ++more;
    }
    if (more > 0)
        numbers << QStringLiteral("and %1 more").arg(more);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

std::optional<double> localDayOfSeconds(std::int64_t seconds)
{
    // Zero and negative moments count as unknown, as does a year outside 1900 to 9999 below.
    if (seconds <= 0)
        return std::nullopt;
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
        return std::nullopt;
    return double(dbase::daysFromCivil({date.year(), date.month(), date.day()}));
}

std::optional<std::int64_t> secondsOfLocalDay(double day)
{
    // A day at or below 0, or the store's blank date, has no moment.
    if (day <= 0 || store::isEmptyDate(day))
        return std::nullopt;
    // The cast drops any fraction of the day; a calendar date QDate cannot hold gives nothing
    // below.
    const dbase::CivilDate civil = dbase::civilFromDays(std::int64_t(day));
    const QDate date(civil.year, civil.month, civil.day);
    if (!date.isValid())
        return std::nullopt;
    // Local midnight, as startOfDay finds it, taking the first valid time where a clock change
    // skips midnight.
    return date.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
}

double today()
{
    const QDate date = QDate::currentDate();
    return double(dbase::daysFromCivil({date.year(), date.month(), date.day()}));
}

SiteImport::SiteImport(dbase::Table& target, RecordSink& sink, Progress& progress, double importDay)
    : sink_(sink), progress_(progress), importDay_(importDay), addressWidth_(target.field(site::Address).length)
{
}

void SiteImport::add(const SiteEntry& entry)
{
    // Numbers start at 1 and every entry takes one, skipped or not, so a number in the warning is
    // the entry's place in the import.
    const std::uint64_t number = ++result_.read;
    // Measured in bytes of the std::string; a longer address is skipped, never cut.
    if (entry.address.size() > addressWidth_) {
        result_.skipped.push_back({number, SkippedEntry::Reason::AddressTooLong, entry.address});
    } else {
        const bool stored = sink_.add([&](dbase::Table& record) {
            record.setString(site::Title, entry.title);
            record.setString(site::Address, entry.address);
            record.setString(site::Category1, entry.category);
            if (!entry.keywords.empty())
                record.setString(site::Keywords, entry.keywords);
            record.setString(site::Type, site::WebType);
            // An entry with no known day takes the import's day.
            record.setDate(site::Date, entry.day.value_or(importDay_));
            if (!entry.description.empty())
                record.setMemoLines(site::Description, entry.description);
        });
        // The sink returns false for a refused post; that entry is listed as NotStored.
        if (!stored)
            result_.skipped.push_back({number, SkippedEntry::Reason::NotStored, entry.address});
    }
    // Progress advances once for each entry read, whatever became of it.
    progress_.advanced(number);
}

SiteImportResult SiteImport::finish()
{
    // The sink is finished before its count is read.
    sink_.finish();
    result_.stored = sink_.added();
    return result_;
}

QString skippedEntriesText(const std::vector<SkippedEntry>& skipped)
{
    if (skipped.empty())
        return {};
    // The count covers both reasons; a single entry gets the singular wording.
    QStringList lines {skipped.size() == 1 ? QStringLiteral("1 entry was not imported!!!")
                                           : QStringLiteral("%1 entries were not imported!!!").arg(skipped.size())};
    if (const QString numbers = numbersOf(skipped, SkippedEntry::Reason::AddressTooLong); !numbers.isEmpty())
        lines << QStringLiteral("Address too long: ") + numbers;
    if (const QString numbers = numbersOf(skipped, SkippedEntry::Reason::NotStored); !numbers.isEmpty())
        lines << QStringLiteral("Could not be stored: ") + numbers;
    // Lines are joined with CR alone.
    return lines.join(u'\r');
}

} // namespace interchange
