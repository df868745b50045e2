/*
 * Builds a name-based field map between two dBase schemas and applies it record by record.
 * mapFields pairs each source field with the first free target field of the same name, ignoring
 * case, and marks the pairs that must go through text. copyFields uses the engine's assign for
 * same-kind pairs and converts the rest from stored text, splitting memos into lines and parsing
 * dates. readFields touches memo-like data early so damage shows before anything is written.
 */
#include "interchange/dbase_fields.h"

#include <dbase/date.h>
#include <dbase/errors.h>
#include <dbase/table.h>
#include <editors/date_mask.h>
#include <shell/stored_text.h>

#include <QString>

namespace interchange {
namespace {

bool isPicture(const dbase::FieldDef& field) { return field.type == dbase::FieldType::Binary; }

bool isNumber(const dbase::FieldDef& field)
{
    return field.type == dbase::FieldType::Numeric || field.type == dbase::FieldType::Float;
}

// Kinds whose values the engine copies without a detour through text.
bool copiesAsIs(const dbase::FieldDef& from, const dbase::FieldDef& to)
{
    // Dates to dates, either numeric kind to either numeric kind, binary to binary; every other
    // pair, two text fields included, goes through text.
    return (from.type == dbase::FieldType::Date && to.type == dbase::FieldType::Date)
        || (isNumber(from) && isNumber(to)) || (isPicture(from) && isPicture(to));
}

bool equalNames(const std::string& a, const std::string& b)
{
    // Comparing as QString ignores case beyond ASCII letters too.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool named(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& candidate : names)
        if (equalNames(candidate, name))
            return true;
    return false;
}

void storeText(dbase::Table& target, int column, const std::string& text)
{
    const dbase::FieldDef& field = target.field(column);
    if (field.type == dbase::FieldType::Date) {
        // A DTOS result of 0 counts as no date, so the trimmed text is then tried against the
        // default date mask; when both fail the field keeps its value.
        std::optional<double> day = dbase::dateFromDtos(text);
        if (!day || *day == 0)
            day = editors::date_mask::toDay(QString::fromStdString(text).trimmed(),
                                            editors::date_mask::defaultPattern(), 2000);
        if (day)
            target.setDate(column, *day);
        return;
    }
    // A UsageError from setString, such as text that is no number going into a number field,
    // empties the field instead of stopping the copy.
    try {
        target.setString(column, text);
    } catch (const dbase::UsageError&) {
        target.clear(column); // not a number
    }
}

} // namespace

FieldMap mapFields(const dbase::Schema& source, const dbase::Schema& target, int firstTarget,
                   const std::vector<std::string>& skip)
{
    FieldMap map;
    // Each target field is taken at most once, so a second source field of the same name looks for
    // another target field of that name and otherwise is listed as not taken.
    std::vector<bool> targetTaken(target.size(), false);
    for (int s = 0; s < int(source.size()); ++s) {
        const dbase::FieldDef& from = source[std::size_t(s)];
        if (named(skip, from.name))
            continue;
        bool taken = false;
        for (int t = firstTarget; t < int(target.size()) && !taken; ++t) {
            const dbase::FieldDef& to = target[std::size_t(t)];
            if (targetTaken[std::size_t(t)] || !equalNames(from.name, to.name))
                continue;
            // A picture/non-picture name match ends the search for this source field, so it is
            // listed as not taken even if a later target field of that name would fit.
            if (isPicture(from) != isPicture(to))
                break; // pictures and text do not mix
            targetTaken[std::size_t(t)] = true;
            // e.g. Numeric to Float copies as is, while Numeric to a character field goes through
            // text.
            map.pairs.push_back({s, t, !copiesAsIs(from, to)});
            taken = true;
        }
        if (!taken)
            map.notTaken.push_back(from.name);
    }
    return map;
}

void copyFields(const FieldMap& map, const dbase::Table& source, dbase::Table& target)
{
    for (const FieldPair& pair : map.pairs) {
        if (!pair.asText) {
            target.assign(pair.target, source, pair.source);
            continue;
        }
        // Stored text is converted to UTF-8 before it is split or stored.
        const std::string text = shell::utf8FromStored(source.asString(pair.source));
        if (target.field(pair.target).type == dbase::FieldType::Memo)
            target.setMemoLines(pair.target, dbase::splitMemoLines(text));
        else
            storeText(target, pair.target, text);
    }
}

void readFields(const FieldMap& map, const dbase::Table& source)
{
    for (const FieldPair& pair : map.pairs) {
        // Only memo-like fields are read here, and the blob's value is thrown away; the read
        // itself is what matters.
        if (source.field(pair.source).isMemoLike())
            (void)source.blob(pair.source);
    }
}

} // namespace interchange
