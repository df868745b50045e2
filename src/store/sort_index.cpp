/*
 * Turns a sort choice into an index key expression, keeps the choice as four bytes in a file
 * beside the data file, and switches the list table to a tag with that expression. TIndex ties
 * these together: changeSort or setFilterState store the new state, applySort closes the list
 * table, makeIndex finds a matching tag or builds one on an exclusive handle, and the table is
 * reopened shared on that tag. Letter ranges then restrict the tag by the first character of its
 * upper-cased key, and LetterCounts keeps each range's record count, filled by recountLetters and
 * adjusted one record at a time by moveLetter.
 */
#include "store/sort_index.h"

#include "store/table_access.h"

#include <dbase/errors.h>
#include <dbase/index_file.h>
#include <dbase/table.h>
#include <platform/services.h>

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace store {
namespace {

enum class ColumnKind { Text, Memo, Numeric, Date, Other };

// A column outside the schema counts as Other, so callers get an empty expression instead of
// reading past the schema.
ColumnKind kindOf(const dbase::Schema& fields, int column)
{
    if (column < 0 || std::size_t(column) >= fields.size())
        return ColumnKind::Other;
    switch (fields[std::size_t(column)].type) {
    case dbase::FieldType::Character:
        return ColumnKind::Text;
    case dbase::FieldType::Memo:
        return ColumnKind::Memo;
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float:
        return ColumnKind::Numeric;
    case dbase::FieldType::Date:
        return ColumnKind::Date;
    default:
        return ColumnKind::Other;
    }
}

bool isTextLike(ColumnKind kind) { return kind == ColumnKind::Text || kind == ColumnKind::Memo; }

// Descending numbers and dates count down from these.
const std::string NumberCeiling = "999999999999999999";
const std::string DateCeiling = "{12/31/3099}";

// Descending numbers are keyed as the ceiling minus the value in a fixed width, so larger values
// give smaller key strings; the descending width is always 20, while the ascending one is the
// caller's.
std::string numberPart(const std::string& name, bool descending, int width)
{
    if (descending)
        return "STR(" + NumberCeiling + "-" + name + ", 20, 4)";
    return "STR(" + name + ", " + std::to_string(width) + ", 4)";
}

// Ascending dates use DTOS; descending ones subtract the date from the ceiling date and write the
// difference as a 10-wide number, so later dates come first.
std::string datePart(const std::string& name, bool descending)
{
    if (descending)
        return "STR(" + DateCeiling + "-" + name + ", 10, 0)";
    return "DTOS(" + name + ")";
}

// A cut expression is stored and compared in its cut form, so the same sort always yields the same
// text and matchingTag still finds its tag.
void cut(std::string& expression)
{
    if (expression.size() > MaxExpressionLength)
        expression.resize(MaxExpressionLength);
}

// Text and memo keys are upper-cased and reversed through the tag's descending flag, while numbers
// and dates carry their direction in the key itself and leave the flag false.
IndexExpression oneField(const dbase::Schema& fields, int column, bool descending)
{
    IndexExpression result;
    const ColumnKind kind = kindOf(fields, column);
    if (kind == ColumnKind::Other)
        return result;
    const dbase::FieldDef& field = fields[std::size_t(column)];
    result.options.expression = true;
    switch (kind) {
    case ColumnKind::Text:
        // Example: a 40-character column gives UPPER(name); a 150-character one is keyed by its
        // first 99 characters.
        result.text = field.length < LongTextSize ? "UPPER(" + field.name + ")"
                                                  : "UPPER(SUBSTR(" + field.name + ", 1, 99))";
        result.options.descending = descending;
        break;
    case ColumnKind::Memo:
        result.text = "UPPER(MLINE(" + field.name + ", 1))";
        result.options.descending = descending;
        break;
    case ColumnKind::Numeric:
        result.text = numberPart(field.name, descending, 20);
        break;
    case ColumnKind::Date:
        result.text = datePart(field.name, descending);
        break;
    case ColumnKind::Other:
        break;
    }
    return result;
}

struct FieldPart {
    std::string text;
    int keyLength = 0;
};

// Builds one part of a two-column key within a budget of key characters and returns how many it
// uses, so the secondary part gets what the main part leaves; dates return 0 and leave the whole
// remainder.
FieldPart fieldPart(const dbase::Schema& fields, int column, bool descending, int budget)
{
    const ColumnKind kind = kindOf(fields, column);
    if (kind == ColumnKind::Other)
        return {};
    const dbase::FieldDef& field = fields[std::size_t(column)];
    const std::string budgetText = std::to_string(budget);
    switch (kind) {
    case ColumnKind::Text: {
        const int size = field.length;
        // Upper-cased like every other text key, so that the letter ranges
        // (upper-case bounds) hold the records of their letter.
        if (size > budget)
            return {"UPPER(SUBSTR(" + field.name + ", 1, " + budgetText + "))", budget};
        return {"UPPER(" + field.name + ")", size};
    }
    case ColumnKind::Numeric: {
        // Example: with the main budget of 59, a number takes min(59, 20) = 20 characters, leaving
        // 99 - 20 = 79 for the secondary part.
        const int width = std::min(budget, 20);
        return {numberPart(field.name, descending, width), width};
    }
    case ColumnKind::Date:
        return {datePart(field.name, descending), 0};
    case ColumnKind::Memo:
        return {"UPPER(SUBSTR(MLINE(" + field.name + ", 1), 1, " + budgetText + "))", budget};
    case ColumnKind::Other:
        break;
    }
    return {};
}

IndexExpression twoFields(const dbase::Schema& fields, const SortOrder& sort)
{
    IndexExpression result;
    result.options.expression = true;
    bool a = sort.mainDescending != 0;
    bool b = sort.secondaryDescending != 0;
    const bool mainText = isTextLike(kindOf(fields, sort.mainField));
    const bool secondaryText = isTextLike(kindOf(fields, sort.secondaryField));
    // Text keys can only be reversed by the tag as a whole; the other part
    // then sorts against its own wish so that the reversal restores it.
    if (mainText && secondaryText) {
        // Both parts are text: the secondary cannot differ from the main, so it takes the main's
        // direction and the tag carries it.
        b = a;
        result.options.descending = a;
    } else if (mainText) {
        // Example: main text descending with a number ascending makes the tag descending and
        // composes the number descending, so after the reversal the numbers ascend within each
        // main key.
        if (a) {
            result.options.descending = true;
            b = !b;
        }
    } else if (secondaryText) {
        if (b) {
            result.options.descending = true;
            a = !a;
        }
    }
    // An unsortable main column leaves no expression at all, while an unsortable secondary part is
    // dropped below.
    const FieldPart main = fieldPart(fields, sort.mainField, a, MainFieldBudget);
    if (main.text.empty())
        return {};
    // Example: a 30-character main text column leaves a budget of 99 - 30 = 69 for the secondary
    // part.
    const FieldPart secondary = fieldPart(fields, sort.secondaryField, b, TwoFieldBudget - main.keyLength);
    // A secondary column without an order (a picture) adds nothing.
    result.text = secondary.text.empty() ? main.text : main.text + "+" + secondary.text;
    cut(result.text);
    return result;
}

bool sameName(const std::string& a, const std::string& b)
{
    // Case-insensitive comparison; names of different lengths are never equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper((unsigned char)x) == std::toupper((unsigned char)y); });
}

// "IDX" + the number of tags, or the next number that no tag uses yet (tags
// deleted in between leave their numbers taken by later ones).
std::string freeTagName(const std::vector<dbase::TagDef>& tags, bool filtered)
{
    const std::string prefix = filtered ? "IDXF" : "IDX";
    // The search starts at the tag count and ends at the first free number. Example: with IDX0 and
    // IDX2 left, the count 2 is taken, so IDX3 is used.
    for (std::size_t n = tags.size();; ++n) {
        const std::string name = prefix + std::to_string(n);
        if (std::none_of(tags.begin(), tags.end(), [&](const dbase::TagDef& tag) { return sameName(tag.name, name); }))
            return name;
    }
}

std::optional<std::string> matchingTag(const std::vector<dbase::TagDef>& tags, const IndexExpression& wanted)
{
    for (const dbase::TagDef& tag : tags) {
        // Only the text and the descending flag are compared, not the expression flag; the first
        // match is used.
        if (tag.expression == wanted.text && tag.descending == wanted.options.descending)
            return tag.name;
    }
    return std::nullopt;
}

constexpr char FirstLetter = 'A';
constexpr char LastLetter = 'Z';
// Letter range bounds: everything below "A" belongs to "A", everything
// above "Z" to "Z".
constexpr char LowestKey = '\x01';
constexpr char HighestKey = '\xFF';

} // namespace

// --- expressions ---

IndexExpression composeSortExpression(const dbase::Schema& fields, const SortOrder& sort)
{
    // Entry Order sorts on the record number column, still applying the main direction.
    const int main = sort.isEntryOrder() ? RecordNumberColumn : sort.mainField;
    // The SortOrder is rebuilt so that twoFields sees the record number column as the main field
    // under Entry Order.
    IndexExpression result = sort.hasSecondary() ? twoFields(fields, SortOrder {std::uint8_t(main), sort.mainDescending,
                                                                                 sort.secondaryField,
                                                                                 sort.secondaryDescending})
                                                 : oneField(fields, main, sort.mainDescending != 0);
    cut(result.text);
    return result;
}

IndexExpression composeFilteredExpression(const dbase::Schema& fields, const IndexExpression& sortExpression)
{
    // There is no filtered expression without a sort expression or when the schema lacks the
    // filter mark column.
    if (sortExpression.text.empty() || fields.size() <= std::size_t(FilterMarkColumn))
        return {};
    // The filter mark column leads the key, so a range on the key's first character selects the
    // filtered records; the options stay those of the sort.
    IndexExpression result {fields[FilterMarkColumn].name + "+" + sortExpression.text, sortExpression.options};
    cut(result.text);
    return result;
}

// --- sort file ---

std::string sortFilePath(const std::string& dataPath)
{
    // Example: "db/data.dbf" gives "db/data.idx".
    std::filesystem::path path(dataPath);
    path.replace_extension(".idx");
    return path.string();
}

SortOrder readSortFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char bytes[4] = {};
    // A missing file or one shorter than four bytes makes the read fail and gives the default
    // order.
    if (!file.read(bytes, sizeof bytes))
        return {};
    return {std::uint8_t(bytes[0]), std::uint8_t(bytes[1]), std::uint8_t(bytes[2]), std::uint8_t(bytes[3])};
}

bool writeSortFile(const std::string& path, const SortOrder& sort)
{
    const char bytes[4] = {char(sort.mainField), char(sort.mainDescending), char(sort.secondaryField),
                           char(sort.secondaryDescending)};
    // The file is truncated so that it always holds exactly these four bytes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes, sizeof bytes);
    file.close();
    // The stream state after close shows whether the open, the write and the close all succeeded.
    return bool(file);
}

// --- letters ---

char letterOfText(std::string_view text)
{
    if (text.empty())
        return FirstLetter;
    const unsigned char first = static_cast<unsigned char>(text.front());
    // Only ASCII a to z are upper-cased; other bytes are compared unsigned. Example: "m" gives
    // "M", "3" gives "A", "~" gives "Z".
    const char upper = (first >= 'a' && first <= 'z') ? char(first - 'a' + 'A') : char(first);
    if (static_cast<unsigned char>(upper) < static_cast<unsigned char>(FirstLetter))
        return FirstLetter;
    if (static_cast<unsigned char>(upper) > static_cast<unsigned char>(LastLetter))
        return LastLetter;
    return upper;
}

// The letter is clamped first, so any char maps into one of the 26 slots.
std::size_t LetterCounts::slot(char letter) { return std::size_t(std::clamp(letter, FirstLetter, LastLetter) - FirstLetter); }

std::uint64_t LetterCounts::operator[](char letter) const { return counts_[slot(letter)]; }

void LetterCounts::set(char letter, std::uint64_t count) { counts_[slot(letter)] = count; }

void LetterCounts::clear() { counts_.fill(0); }

void LetterCounts::move(Letter from, Letter to)
{
    if (from == to)
        return;
    // A count never drops below zero, even if the counts are stale.
    if (from && counts_[slot(*from)] > 0)
        --counts_[slot(*from)];
    if (to)
        ++counts_[slot(*to)];
}

char LetterCounts::previousWithRecords(char letter) const
{
    // Example: with only "C" and "F" holding records, starting from "F" gives "C", while starting
    // from "C" gives "C" itself.
    for (char l = char(letter - 1); l >= FirstLetter; --l) {
        if ((*this)[l] > 0)
            return l;
    }
    return letter;
}

char LetterCounts::nextWithRecords(char letter) const
{
    for (char l = char(letter + 1); l <= LastLetter; ++l) {
        if ((*this)[l] > 0)
            return l;
    }
    return letter;
}

// --- TIndex ---

TIndex::TIndex(dbase::Table& listTable) : table_(listTable) {}

// The filter and the remembered sort are reset too, so nothing carries over from the previous
// database.
void TIndex::loadSort(const std::string& dataPath)
{
    dataPath_ = dataPath;
    sort_ = readSortFile(sortFilePath(dataPath));
    previous_ = {};
    filterState_ = FilterState::Off;
}

void TIndex::resetSort(const std::string& dataPath)
{
    dataPath_ = dataPath;
    sort_ = {};
    previous_ = {};
    filterState_ = FilterState::Off;
}

// False when no database has been loaded or reset yet.
bool TIndex::saveSort() const { return !dataPath_.empty() && writeSortFile(sortFilePath(dataPath_), sort_); }

IndexExpression TIndex::expression() const { return composeSortExpression(table_.fields(), sort_); }

IndexExpression TIndex::filteredExpression() const { return composeFilteredExpression(table_.fields(), expression()); }

// The index file is searched before any exclusive open, so a sort whose tag exists needs no
// exclusive use; only a missing tag does.
std::string TIndex::makeIndex(const dbase::Schema& fields)
{
    const IndexExpression plain = composeSortExpression(fields, sort_);
    const IndexExpression wanted = filtered() ? composeFilteredExpression(fields, plain) : plain;
    if (wanted.text.empty())
        return {};
    const std::string path = table_.path();
    if (auto found = matchingTag(dbase::IndexFile::readTagDefinitions(dbase::Table::indexPathFor(path)), wanted))
        return *found;

    dbase::Table exclusive;
    exclusive.open(path, dbase::OpenMode::Exclusive);
    // Someone may have added it between the look and the exclusive open.
    const std::vector<dbase::TagDef> tags = exclusive.indexTags();
    if (auto found = matchingTag(tags, wanted))
        return *found;
    const std::string name = freeTagName(tags, filtered());
    // The destructor calls OnBuildEnded however the function is left, including when addIndex
    // throws. It refers to the member callback rather than holding a copy of it.
    struct BuildEnd {
        const std::function<void()>& ended;
        ~BuildEnd()
        {
            if (ended)
                ended();
        }
    } buildEnd {OnBuildEnded};
    exclusive.setBuildProgress(OnBuildProgress);
    exclusive.addIndex(name, wanted.text, wanted.options.descending);
    // The exclusive handle is closed before returning so that the list table can be reopened
    // shared on the new tag.
    exclusive.close();
    return name;
}

bool TIndex::applySort()
{
    const platform::HourglassCursor hourglass;
    const std::string path = table_.path();
    const QFileInfo file(QString::fromStdString(path));
    // The old tag and the schema are captured before the close, because a closed table can report
    // neither; a table that was not open gives no fields and therefore no tag.
    const std::string previousTag = table_.isOpen() ? table_.indexName() : std::string();
    const dbase::Schema fields = table_.isOpen() ? table_.fields() : dbase::Schema();
    try {
        // The list table must be closed first because makeIndex may need to open the table
        // exclusively.
        table_.close();
        const std::string tag = fields.empty() ? std::string() : makeIndex(fields);
        if (!tag.empty()
            && openTable(table_, file.absolutePath(), file.fileName(), dbase::OpenMode::Shared, messageParent_)
                   == OpenOutcome::Opened) {
            table_.setIndex(tag);
            recountLetters();
            setLetterRange(FirstLetter);
            if (OnOrderChanged)
                OnOrderChanged();
            return true;
        }
    } catch (const dbase::Error&) {
        // reported below, like a sort without a tag
    }
    try {
        // The restore reopens shared when needed and sets the old tag; its errors are swallowed
        // and leave the table open or closed as they stand.
        if (!table_.isOpen())
            openTable(table_, file.absolutePath(), file.fileName(), dbase::OpenMode::Shared, messageParent_);
        if (table_.isOpen())
            table_.setIndex(previousTag);
    } catch (const dbase::Error&) {
        // the previous tag is gone: natural order
    }
    // The sort returns to the snapshot made by rememberSort, which the caller must take before
    // changing sort_.
    sort_ = previous_;
    if (!startingUp_)
        platform::messages().error(QLatin1String(UnableToCreateIndexText), messageParent_);
    return false;
}

TIndex::SortChange TIndex::changeSort(const SortOrder& sort)
{
    // The snapshot is taken before the new sort is set, so that an identical request is seen as
    // Unchanged and a failed apply can restore it.
    rememberSort();
    sort_ = sort;
    if (sort_ == previous_)
        return SortChange::Unchanged;
    const FilterState filterBefore = filterState_;
    // The filter goes off before the apply because the tag is composed from the filter state;
    // after a refusal the old filter state is restored.
    filterState_ = FilterState::Off;
    if (applySort())
        return SortChange::Applied;
    filterState_ = filterBefore;
    return SortChange::Refused;
}

bool TIndex::setFilterState(FilterState state)
{
    const FilterState before = filterState_;
    filterState_ = state;
    // The sort itself does not change here, so the snapshot equals the current sort and a failed
    // apply keeps it.
    rememberSort();
    if (applySort())
        return true;
    filterState_ = before;
    return false;
}

bool TIndex::mainIsText() const
{
    // Only Character columns count; memo columns get no letter ranges.
    return !sort_.isEntryOrder() && table_.isOpen() && sort_.mainField < table_.fieldCount()
        && table_.field(sort_.mainField).type == dbase::FieldType::Character;
}

bool TIndex::letterRangesApply() const
{
    return letterTabsInUse_ && table_.isOpen() && !table_.indexName().empty() && mainIsText();
}

std::string TIndex::rangeKey(const std::string& key) const
{
    // With the filter on, a range key is prefixed with "2" for Normal or "0" for Reversed,
    // matching the filtered tag's leading filter mark column.
    if (filterState_ == FilterState::Off)
        return key;
    return (filterState_ == FilterState::Normal ? "2" : "0") + key;
}

bool TIndex::setLetterRange(char letter)
{
    if (!table_.isOpen())
        return false;
    if (!letterRangesApply()) {
        // Without letter ranges a filtered tag is still limited: Normal keeps the keys from "2" to
        // "3", Reversed those from "0" to "1".
        if (filtered() && !table_.indexName().empty()) {
            if (filterState_ == FilterState::Normal)
                table_.setRange("2", "3");
            else
                table_.setRange("0", "1");
        } else {
            table_.cancelRange();
        }
        table_.first();
        return false;
    }
    letter = std::clamp(letter, FirstLetter, LastLetter);
    // Example: "C" gives "C" up to "C" followed by 0xFF; with the filter Normal that becomes "2C"
    // up to "2C" and 0xFF.
    const std::string low = letter == FirstLetter ? std::string(1, LowestKey) : std::string(1, letter);
    const std::string high = letter == LastLetter ? std::string(1, HighestKey) : std::string {letter, HighestKey};
    // The engine takes the bounds in either order, so a descending main
    // field (range start = high) needs no swap of its own.
    if (sort_.mainDescending)
        table_.setRange(rangeKey(high), rangeKey(low));
    else
        table_.setRange(rangeKey(low), rangeKey(high));
    table_.first();
    return true;
}

Letter TIndex::letterOf(const dbase::Table& record) const
{
    if (!mainIsText())
        return std::nullopt;
    // The main field's column is read from the given table, so the record must share the list
    // table's layout.
    return letterOfText(record.asString(sort_.mainField));
}

void TIndex::recountLetters()
{
    counts_.clear();
    if (!letterRangesApply())
        return;
    const platform::HourglassCursor hourglass;
    // The count is read from the table with each range set; going from "Z" down means the loop
    // ends with the "A" range set.
    for (char letter = LastLetter; letter >= FirstLetter; --letter) {
        if (setLetterRange(letter))
            counts_.set(letter, table_.recordCount());
    }
}

void TIndex::moveLetter(Letter from, Letter to)
{
    if (from == to)
        return;
    // The callback fires only when the letter actually changed.
    counts_.move(from, to);
    if (OnLetterMoved)
        OnLetterMoved(from, to);
}

} // namespace store
