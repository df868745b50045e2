// nkdb: the command-line tool over Netkessel's dBase engine.

#include "bench.h"
#include "command_line.h"
#include "interchange_commands.h"
#include "maintenance_commands.h"
#include "record_generator.h"

#include "store/record_layout.h"
#include "store/record_numbers.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using dbase::OpenMode;
using dbase::Table;

using nkdb::Args;
using nkdb::UsageFault;
using namespace nkdb::exits;

// Accepts only a complete base-10 number. Empty text, or text with trailing characters such as
// "12x", is a UsageFault that names what was expected.
long long toNumber(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        throw UsageFault(std::string(what) + " must be a whole number: " + text);
    return value;
}

int fieldOf(const Table& table, const std::string& name)
{
    // An unknown field name is a usage error (exit kUsage), and the message reports the table's
    // path.
    const int index = table.fieldIndex(name);
    if (index < 0)
        throw UsageFault("no field " + name + " in " + table.path());
    return index;
}

// One line per value: backslash, tab and line breaks escaped.
std::string escaped(const std::string& value)
{
    std::string out;
    // unescapeValue reverses this mapping, which is how load reads back the text lines that dump
    // writes.
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes two lowercase digits per byte, high nibble first, so a byte of 0xA5 becomes "a5". Reading
// the bytes as unsigned char keeps c >> 4 within 0..15.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string displayValue(const Table& table, int field)
{
    // Binary fields print as hex, since their raw bytes could hold tabs or line breaks; all other
    // fields print as escaped text.
    return table.field(field).type == dbase::FieldType::Binary ? hex(table.blob(field))
                                                               : escaped(table.asString(field));
}

void sleepSeconds(const std::string& text)
{
    // Fractional seconds are allowed, so "1.5" sleeps 1500 ms. stod throws on text that is not a
    // number, which main reports as exit kFailed.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(std::stod(text) * 1000)));
}

void holdAnnounced(const Args& args)
{
    // endl flushes, so a script waiting for "holding" sees it before the sleep starts, while the
    // lock or the open table is held. --hold defaults to 0.
    std::cout << "holding" << std::endl;
    sleepSeconds(args.option("--hold", "0"));
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes unchanged. An unreadable file gives FileMissing, which becomes
    // exit kMissing.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw dbase::FileMissing("Cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// --- commands ---

int cmdCreateTemplates(const Args& args)
{
    // A fresh folder is the common case: made with its parents.
    std::error_code failed;
    // Uses the error_code overload, so a failure turns into a runtime_error carrying the system's
    // message.
    std::filesystem::create_directories(args.at(0), failed);
    if (failed)
        throw std::runtime_error("cannot create the directory " + args.at(0) + ": " + failed.message());
    dbase::createTemplateTables(args.at(0));
    return kOk;
}

// For example, "PRICE:N:10:2" gives a numeric field of length 10 with 2 decimals, and "NOTE:M"
// gives a memo field. Length and decimals default to 0 and are ignored by the date, memo and
// binary types. Both are range-checked before being narrowed to uint8_t.
dbase::FieldDef parseFieldSpec(const std::string& spec)
{
    // NAME:TYPE[:LENGTH[:DECIMALS]]
    std::vector<std::string> parts;
    std::stringstream in(spec);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    if (parts.size() < 2 || parts[1].size() != 1)
        throw UsageFault("field spec must be NAME:TYPE[:LENGTH[:DECIMALS]]: " + spec);
    const int length = parts.size() > 2 ? int(toNumber(parts[2], "length")) : 0;
    const int decimals = parts.size() > 3 ? int(toNumber(parts[3], "decimals")) : 0;
    if (length < 0 || length > 254 || decimals < 0 || decimals > 18)
        throw UsageFault("field width out of range: " + spec);
    switch (parts[1][0]) {
    case 'C': return dbase::characterField(parts[0], std::uint8_t(length));
    case 'N': return dbase::numericField(parts[0], std::uint8_t(length), std::uint8_t(decimals));
    case 'D': return dbase::dateField(parts[0]);
    case 'M': return dbase::memoField(parts[0]);
    case 'B': return dbase::binaryField(parts[0]);
    default: throw UsageFault("unknown field type in " + spec);
    }
}

int cmdCreate(const Args& args)
{
    dbase::Schema schema;
    // Field specs start at argument 1. With none, the table gets the record layout schema.
    for (std::size_t i = 1; i < args.count(); ++i)
        schema.push_back(parseFieldSpec(args.at(i)));
    if (schema.empty())
        schema = dbase::recordTableSchema();
    Table::create(args.at(0), schema);
    return kOk;
}

// Record numbers for records this tool appends: taken from the counter of
// the catalog beside the table (which then counts them, so the program
// never hands them out again), else above the largest in the table.
class RecordNumbers {
public:
    // The table counts as numbered only when RECNO sits at the record layout's number column;
    // RECNO at any other position counts as no number column.
    explicit RecordNumbers(const Table& table)
        : path_(table.path()), numbered_(table.fieldIndex("RECNO") == store::RecordNumberColumn)
    {
    }
    // Whether the table has the record layout's number column.
    bool numbered() const { return numbered_; }
    // The first of count numbers now reserved.
    double reserve(std::uint32_t count)
    {
        // Without a number column, nothing is reserved and 0 comes back.
        if (!numbered_)
            return 0;
        const std::string catalogPath = store::catalogBeside(path_);
        if (!catalogPath.empty()) {
            Table catalog;
            catalog.open(catalogPath);
            // The catalog's counter is used only when the catalog lists this table by file name.
            // Otherwise, or when there is no catalog, the first number is one above the largest in
            // the table.
            if (store::findCatalogEntry(catalog, std::filesystem::path(path_).filename().string()))
                return store::reserveRecordNumbers(catalog, path_, count);
        }
        return store::largestRecordNumber(path_) + 1;
    }

private:
    std::string path_;
    bool numbered_;
};

int cmdFill(const Args& args)
{
    Table table;
    table.open(args.at(0));
    const long long count = toNumber(args.at(1), "count");
    // The upper bound keeps count inside the uint32_t passed to reserve.
    if (count < 0 || count > 0xFFFFFFFFLL)
        throw UsageFault("count out of range: " + args.at(1));
    // Without --seed, the seed comes from the steady clock, so every run differs; bench instead
    // defaults to 1.
    const std::uint64_t seed = args.has("--seed")
        ? std::uint64_t(toNumber(args.option("--seed"), "seed"))
        : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    nkdb::RecordGenerator generator(seed);
    // Starts one below the first reserved number because the loop pre-increments. If reserve
    // returns 501, the records are numbered 501, 502 and so on.
    double recno = RecordNumbers(table).reserve(std::uint32_t(count)) - 1;
    // Batches of a thousand: fast, yet other writers get their turn.
    constexpr long long kBatch = 1000;
    for (long long done = 0; done < count;) {
        Table::Batch batch(table);
        // A count of 2500, for example, runs batches of 1000, 1000 and 500, each committed before
        // the next starts.
        for (long long i = 0; i < kBatch && done < count; ++i, ++done) {
            table.append();
            generator.fill(table, ++recno);
            table.post();
        }
        batch.commit();
    }
    return kOk;
}

int cmdDump(const Args& args)
{
    Table table;
    table.open(args.at(0));
    std::string line;
    // Walks the records in natural order, since no tag is set. Each line is written whole, byte
    // for byte, with fwrite.
    for (table.first(); !table.eof(); table.next()) {
        line = std::to_string(table.recNo());
        for (int i = 0; i < table.fieldCount(); ++i) {
            line += '\t';
            line += displayValue(table, i);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return kOk;
}

// Key bounds may hold any byte: "\xHH" stands for one.
std::string unescapeKey(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after "\x". For "M\xFF" this pushes 'M' and then the byte 0xFF,
        // with i jumping past the digits. A shorter tail is copied literally, and a pair that is
        // not hex makes stoi throw, which main reports as kFailed.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Opens the table on --tag (and --range) when given.
void openOrdered(Table& table, const Args& args)
{
    table.open(args.at(0));
    if (args.has("--tag"))
        table.setIndex(args.option("--tag"));
    if (args.has("--range")) {
        // A key range only has meaning in a tag's key order.
        if (!args.has("--tag"))
            throw UsageFault("--range needs --tag");
        table.setRange(unescapeKey(args.option("--range")), unescapeKey(args.option("--range-high")));
    }
}

int cmdCount(const Args& args)
{
    Table table;
    openOrdered(table, args);
    std::cout << table.recordCount() << "\n";
    return kOk;
}

int cmdList(const Args& args)
{
    Table table;
    openOrdered(table, args);
    // This check runs after opening, so a missing table is reported before a missing --tag.
    if (!args.has("--tag"))
        throw UsageFault("list needs --tag");
    table.first();
    // --from moves N positions forward from the first key in the range.
    if (args.has("--from"))
        table.moveBy(toNumber(args.option("--from"), "--from"));
    // Without --count, remaining starts at -1 and the decrement never reaches 0, so the whole
    // range is listed. --count 0 lists nothing.
    long long remaining = args.has("--count") ? toNumber(args.option("--count"), "--count") : -1;
    std::string line;
    for (; !table.eof() && remaining != 0; table.next(), --remaining) {
        line = std::to_string(table.recNo()) + '\t' + table.currentKey() + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return kOk;
}

int cmdAddTag(const Args& args)
{
    Table table;
    // Exclusive open, which the help text names as a requirement for tag changes; deltag, regen,
    // empty and pack open the same way.
    table.open(args.at(0), OpenMode::Exclusive);
    table.addIndex(args.at(1), args.at(2), args.has("--descending"));
    return kOk;
}

int cmdDelTag(const Args& args)
{
    Table table;
    table.open(args.at(0), OpenMode::Exclusive);
    table.deleteIndex(args.at(1));
    return kOk;
}

int cmdTags(const Args& args)
{
    Table table;
    table.open(args.at(0));
    for (const dbase::TagDef& tag : table.indexTags()) {
        // Selecting each tag in turn makes recordCount report the count under that tag.
        table.setIndex(tag.name);
        std::cout << tag.name << "\t" << tag.expression << "\t"
                  << (tag.descending ? "expression,descending" : "expression") << "\t" << tag.keyLength << "\t"
                  << table.recordCount() << "\n";
    }
    return kOk;
}

int cmdVerify(const Args& args)
{
    Table table;
    table.open(args.at(0));
    // verifyIndexes reports a mismatch by throwing, so "ok" is printed only when it returns.
    table.verifyIndexes();
    std::cout << "ok\n";
    return kOk;
}

int cmdRegen(const Args& args)
{
    Table table;
    table.open(args.at(0), OpenMode::Exclusive);
    table.regenerateIndexes();
    return kOk;
}

int cmdBench(const Args& args)
{
    // The default seed of 1 makes repeated runs generate the same rows.
    const std::uint64_t seed = args.has("--seed") ? std::uint64_t(toNumber(args.option("--seed"), "seed")) : 1;
    const std::string directory = args.option("--dir");
    if (args.has("--records"))
        return nkdb::runBenchmark(std::uint64_t(toNumber(args.option("--records"), "--records")), seed, directory);
    // Without --records, both sizes run one after the other, and their return values are not used.
    for (const std::uint64_t records : {100000ULL, 1000000ULL})
        nkdb::runBenchmark(records, seed, directory);
    return kOk;
}

int cmdInfo(const Args& args)
{
    Table table;
    table.open(args.at(0));
    for (const auto& field : table.fields()) {
        // The field type is printed by casting its enum value to a char. Length and decimals are
        // widened to int so they print as numbers rather than characters.
        std::cout << field.name << "\t" << static_cast<char>(field.type) << "\t" << int(field.length) << "\t"
                  << int(field.decimals) << "\n";
    }
    std::cout << "records\t" << table.recordCount() << "\n";
    return kOk;
}

void gotoPhysical(Table& table, const std::string& recno)
{
    // The argument is the physical record number, not a position in any tag order.
    table.gotoRecNo(static_cast<std::uint32_t>(toNumber(recno, "record number")));
}

int cmdGet(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    // The value is printed as it is, without the escaping that dump applies.
    const std::string value = table.asString(fieldOf(table, args.at(2)));
    std::fwrite(value.data(), 1, value.size(), stdout);
    std::fputc('\n', stdout);
    return kOk;
}

int cmdSet(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    // All assignments go into one edit and one post, followed by a flush.
    table.edit();
    for (std::size_t i = 2; i < args.count(); ++i) {
        const std::string& assignment = args.at(i);
        // Splits at the first '=', so "NAME=a=b" sets NAME to "a=b". The value is taken literally,
        // unlike in update.
        const auto equals = assignment.find('=');
        if (equals == std::string::npos)
            throw UsageFault("expected FIELD=VALUE: " + assignment);
        table.setString(fieldOf(table, assignment.substr(0, equals)), assignment.substr(equals + 1));
    }
    table.post();
    table.flush();
    return kOk;
}

// Reverses escaped: \t, \r and \n become the control characters, and any other escaped character
// stands for itself, so a doubled backslash gives one backslash. A backslash at the very end is
// kept.
std::string unescapeValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: out += value[i];
        }
    }
    return out;
}

// Always returns at least one part. "a<tab><tab>b" gives "a", "" and "b", and an empty line gives
// one empty string.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// The caller owns file so the returned reference stays valid. A missing argument or "-" reads
// standard input.
std::istream& inputOf(const Args& args, std::size_t at, std::ifstream& file)
{
    if (args.count() <= at || args.at(at) == "-")
        return std::cin;
    file.open(args.at(at), std::ios::binary);
    if (!file)
        throw dbase::FileMissing("Cannot read " + args.at(at));
    return file;
}

// Lines of tab-separated values (escaped as dump writes them) under a first
// line naming the fields.
int cmdLoad(const Args& args)
{
    Table table;
    table.open(args.at(0));
    std::ifstream file;
    std::istream& in = inputOf(args, 1, file);
    std::string line;
    // Input without even a header line appends nothing and succeeds.
    if (!std::getline(in, line))
        return kOk;
    std::vector<int> fields;
    for (const std::string& name : splitTabs(line))
        fields.push_back(fieldOf(table, name));
    // All rows are read before anything is written, so the numbers needed can be counted and
    // reserved in one call.
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line))
        rows.push_back(splitTabs(line));

    // Rows without a record number get one; rows that bring theirs keep it
    // and the catalog's counter is raised above it afterwards.
    RecordNumbers numbers(table);
    const auto numberColumn = std::find(fields.begin(), fields.end(), store::RecordNumberColumn);
    // A row brings its own number only if the header has RECNO, the row reaches that column and
    // the unescaped value is non-empty.
    const auto bringsNumber = [&](const std::vector<std::string>& row) {
        const auto at = std::size_t(numberColumn - fields.begin());
        return numberColumn != fields.end() && at < row.size() && !unescapeValue(row[at]).empty();
    };
    double next = 0;
    // For example, with five rows of which two bring a RECNO, three numbers are reserved and
    // handed out in row order.
    if (numbers.numbered())
        next = numbers.reserve(std::uint32_t(std::count_if(rows.begin(), rows.end(), [&](const auto& row) {
            return !bringsNumber(row);
        })));
    {
        Table::Batch batch(table);
        for (const std::vector<std::string>& values : rows) {
            table.append();
            if (numbers.numbered() && !bringsNumber(values))
                table.setNumber(store::RecordNumberColumn, next++);
            // Short rows leave their last fields unset, and values beyond the header's fields are
            // ignored.
            for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
                // An empty RECNO value is skipped so it does not overwrite the number just
                // assigned.
                if (!(fields[i] == store::RecordNumberColumn && values[i].empty()))
                    table.setString(fields[i], unescapeValue(values[i]));
            }
            table.post();
        }
        batch.commit();
    }
    // This reserve(0) after the write is the step that raises the catalog's counter above the
    // numbers brought by rows.
    if (numbers.numbered())
        numbers.reserve(0);
    return kOk;
}

// Lines "RECNO<tab>FIELD=VALUE<tab>...": one edit each, as `set` does.
int cmdUpdate(const Args& args)
{
    Table table;
    table.open(args.at(0));
    std::ifstream file;
    std::istream& in = inputOf(args, 1, file);
    std::string line;
    // Each line is its own edit and post, with no batch. An empty line yields an empty record
    // number and fails as a usage error.
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = splitTabs(line);
        gotoPhysical(table, parts[0]);
        table.edit();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto equals = parts[i].find('=');
            if (equals == std::string::npos)
                throw UsageFault("expected FIELD=VALUE: " + parts[i]);
            table.setString(fieldOf(table, parts[i].substr(0, equals)), unescapeValue(parts[i].substr(equals + 1)));
        }
        table.post();
    }
    return kOk;
}

int cmdDelete(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    table.deleteRecord();
    return kOk;
}

int cmdPutBlob(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    const int field = fieldOf(table, args.at(2));
    // The file is read before edit, so an unreadable file fails before the record is touched.
    const std::string bytes = readFile(args.at(3));
    table.edit();
    table.setBlob(field, bytes);
    table.post();
    table.flush();
    return kOk;
}

int cmdGetBlob(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    const std::string bytes = table.blob(fieldOf(table, args.at(2)));
    std::ofstream out(args.at(3), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed write surfaces as IoError.
    if (!out)
        throw dbase::IoError("Cannot write " + args.at(3));
    return kOk;
}

int cmdLock(const Args& args)
{
    Table table;
    table.open(args.at(0));
    gotoPhysical(table, args.at(1));
    // edit holds the record's lock for the hold time, and cancel then releases it with the record
    // unchanged.
    table.edit();
    holdAnnounced(args);
    table.cancel();
    return kOk;
}

int cmdOpen(const Args& args)
{
    Table table;
    // Opens shared unless --exclusive is given.
    table.open(args.at(0), args.has("--exclusive") ? OpenMode::Exclusive : OpenMode::Shared);
    holdAnnounced(args);
    return kOk;
}

int cmdCopy(const Args& args)
{
    Table::copy(args.at(0), args.at(1));
    return kOk;
}

int cmdRename(const Args& args)
{
    Table::rename(args.at(0), args.at(1));
    return kOk;
}

int cmdEmpty(const Args& args)
{
    Table table;
    table.open(args.at(0), OpenMode::Exclusive);
    table.empty();
    return kOk;
}

int cmdPack(const Args& args)
{
    Table table;
    table.open(args.at(0), OpenMode::Exclusive);
    table.pack();
    return kOk;
}

int cmdRemove(const Args& args)
{
    Table::remove(args.at(0));
    return kOk;
}

using nkdb::Command;

std::vector<Command> engineCommands()
{
    return {
        {"create-templates", "DIR", "write the empty template tables data.dbf, master.dbf, list.dbf (DIR is made when missing)", cmdCreateTemplates},
        {"create", "TABLE [NAME:TYPE[:LEN[:DEC]] ...]", "create an empty table (default: the record layout)", cmdCreate},
        {"fill", "TABLE N [--seed S]", "append N realistic random records, numbered above the catalog's counter and the table's records", cmdFill},
        {"dump", "TABLE", "one line per record: record number, tab, the fields (escaped; pictures in hex)", cmdDump},
        {"count", "TABLE [--tag NAME [--range LOW HIGH]]", "number of records (in the tag's range)", cmdCount},
        {"list", "TABLE --tag NAME [--range LOW HIGH] [--from N] [--count K]",
         "records in tag order: record number, tab, key (\\xHH in LOW/HIGH is one byte)", cmdList},
        {"addtag", "TABLE NAME EXPR [--descending]", "build an index tag (needs exclusive use)", cmdAddTag},
        {"deltag", "TABLE NAME", "delete an index tag (needs exclusive use)", cmdDelTag},
        {"tags", "TABLE", "the index tags: name, expression, options, key length, count", cmdTags},
        {"verify", "TABLE", "check every index tag against the records (exit 6 and the reason if not)", cmdVerify},
        {"regen", "TABLE", "rebuild every index tag (needs exclusive use)", cmdRegen},
        {"bench", "[--records N] [--seed S] [--dir DIR]",
         "time appends, tag builds, positioning, letter counts and a scan (N = 100000 and 1000000 by default)",
         cmdBench},
        {"info", "TABLE", "the fields (name, type, width, decimals) and the record count", cmdInfo},
        {"get", "TABLE RECNO FIELD", "print one field of a record (RECNO is the physical record number)", cmdGet},
        {"set", "TABLE RECNO FIELD=VALUE ...", "change fields of a record (fails while it is locked)", cmdSet},
        {"delete", "TABLE RECNO", "delete a record", cmdDelete},
        {"load", "TABLE [FILE]", "append records from tab-separated lines (first line: field names; - or none: stdin); records without RECNO are numbered as fill does", cmdLoad},
        {"update", "TABLE [FILE]", "edit records from lines RECNO<tab>FIELD=VALUE<tab>...", cmdUpdate},
        {"put-blob", "TABLE RECNO FIELD FILE", "store a file's bytes in a memo or picture field", cmdPutBlob},
        {"get-blob", "TABLE RECNO FIELD FILE", "write a memo or picture field's bytes to a file", cmdGetBlob},
        {"lock", "TABLE RECNO --hold SECONDS", "hold a record's lock (prints \"holding\" once it has it)", cmdLock},
        {"open", "TABLE [--exclusive] --hold SECONDS", "hold the table open (prints \"holding\")", cmdOpen},
        {"copy", "SOURCE DEST", "copy a table with its memo and index files, replacing DEST", cmdCopy},
        {"rename", "SOURCE DEST", "rename a table with its memo and index files", cmdRename},
        {"remove", "TABLE", "delete a table with its memo and index files", cmdRemove},
        {"empty", "TABLE", "remove every record (needs exclusive use)", cmdEmpty},
        {"pack", "TABLE", "drop deleted records and dead memo blocks (needs exclusive use)", cmdPack},
    };
}

const std::vector<Command>& commands()
{
    // Built once on first use, with the engine commands, then interchange, then maintenance. Help
    // lists them in this order, and main runs the first whose name matches.
    static const std::vector<Command> list = [] {
        std::vector<Command> all = engineCommands();
        for (Command& command : nkdb::interchangeCommands())
            all.push_back(std::move(command));
        for (Command& command : nkdb::maintenanceCommands())
            all.push_back(std::move(command));
        return all;
    }();
    return list;
}

void printHelp(std::ostream& out)
{
    out << "nkdb: work with Netkessel's dBase tables from the command line.\n\n"
           "Usage: nkdb COMMAND ARGUMENTS\n\nCommands:\n";
    for (const Command& c : commands())
        out << "  " << c.name << " " << c.usage << "\n      " << c.help << "\n";
    out << "\nExit codes: 0 done, 1 failed, 2 wrong usage, 3 record locked, 4 table in use,\n"
           "5 file missing, 6 damaged file, 7 disk full. Messages go to standard error.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) makes a write fail with "disk full",
    // which every command reports with nothing half-written, instead of
    // ending the process in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Without any arguments, help is printed with exit code kUsage; with --help or -h, the exit
    // code is kOk.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        printHelp(std::cout);
        return argc < 2 ? kUsage : kOk;
    }
    const std::string name = argv[1];
    for (const Command& command : commands()) {
        if (name != command.name)
            continue;
        try {
            return command.run(Args(argc, argv, 2));
        } catch (const UsageFault& e) {
            std::cerr << "nkdb " << name << ": " << e.what() << "\nUsage: nkdb " << name << " " << command.usage << "\n";
            return kUsage;
        } catch (const dbase::RecordLocked& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kLocked;
        } catch (const dbase::TableInUse& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kInUse;
        } catch (const dbase::FileMissing& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kMissing;
        } catch (const dbase::DamagedFile& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kDamaged;
        } catch (const dbase::ExpressionError& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kUsage;
        } catch (const dbase::DiskFull& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kDiskFull;
        } catch (const std::exception& e) {
            std::cerr << "nkdb: " << e.what() << "\n";
            return kFailed;
        }
    }
    std::cerr << "nkdb: unknown command \"" << name << "\" (see nkdb --help)\n";
    return kUsage;
}
