/*
 * Provides nkdb's export and import commands over the interchange library, compiled only with
 * NK_WITH_INTERCHANGE; otherwise interchangeCommands returns an empty list. Each command opens the
 * table named by the first argument, turns options into the library's settings (throwing
 * UsageFault on bad values), calls one export or import routine with a silent Progress and prints
 * the record count. An InterchangeError becomes kFailed through failed(). Imports also return
 * kFailed when records were refused or skipped, and other exceptions reach main's handlers.
 */
#include "interchange_commands.h"

#ifdef NK_WITH_INTERCHANGE

#include <dbase/errors.h>
#include <dbase/table.h>
#include <interchange/bookmark_exchange.h>
#include <interchange/bookmark_writer.h>
#include <interchange/dbase_exchange.h>
#include <interchange/favorites_exchange.h>
#include <interchange/interchange_error.h>
#include <interchange/record_numbers.h>
#include <interchange/record_walk.h>
#include <interchange/site_record.h>
#include <interchange/text_exchange.h>
#include <interchange/text_writer.h>
#include <store/record_layout.h>

#include <QDate>
#include <filesystem>
#include <iostream>

namespace nkdb {
namespace {

using namespace exits;

// The interchange's own failures on one line.
int failed(const QString& message)
{
    QString line = message;
    // Replaces each carriage return with ": ", so a message of several parts stays on one line.
    line.replace(u'\r', QStringLiteral(": "));
    std::cerr << "nkdb: " << line.toStdString() << "\n";
    return kFailed;
}

// Names are tried first, so "comma" gives ','. Otherwise a single printable ASCII character (space
// to '~') stands for itself, so ";" gives ';'. Anything else is a UsageFault.
char byteOption(const Args& args, const char* name, const std::string& fallback,
                std::initializer_list<std::pair<const char*, char>> words)
{
    const std::string value = args.option(name, fallback);
    for (const auto& [word, byte] : words) {
        if (value == word)
            return byte;
    }
    if (value.size() == 1 && value[0] >= ' ' && value[0] <= '~')
        return value[0];
    throw UsageFault(std::string(name) + " must be one printable ASCII character or a name: " + value);
}

interchange::TextFormat formatOf(const Args& args)
{
    // The defaults are a tab separator and no delimiter, where "none" maps to byte 0.
    const interchange::TextFormat format {byteOption(args, "--separator", "tab", {{"tab", '\t'}, {"comma", ','}}),
                                          byteOption(args, "--delimiter", "none", {{"none", '\0'}, {"quote", '"'}})};
    if (!format.usable())
        throw UsageFault("the separator and the delimiter must differ");
    return format;
}

interchange::DateStyle datesOf(const Args& args)
{
    const std::string name = args.option("--date-format", "mdy");
    shell::DateFormat format;
    if (name == "mdy")
        format = shell::DateFormat::MonthDayYear;
    else if (name == "dmy")
        format = shell::DateFormat::DayMonthYear;
    else if (name == "ymd")
        format = shell::DateFormat::YearMonthDay;
    else if (name == "y")
        format = shell::DateFormat::YearOnly;
    else
        throw UsageFault("--date-format must be mdy, dmy, ymd or y: " + name);
    // Uses the same date format for every column up to MaxColumns, with '/' between the date
    // parts.
    return {std::vector<shell::DateFormat>(store::FieldKinds::MaxColumns, format), u'/'};
}

std::vector<int> fieldsOf(const Args& args, const dbase::Table& table)
{
    const std::string list = args.option("--fields");
    if (list.empty())
        throw UsageFault("--fields names the fields, e.g. --fields TITLE,ADDRESS");
    std::vector<int> columns;
    std::size_t at = 0;
    // Splits the list on commas, keeping the order and allowing repeats. For "TITLE,ADDRESS" (13
    // characters), the first comma at 5 gives TITLE and at becomes 6. find then returns npos,
    // clamped to 13, which gives ADDRESS, and at becomes 14, ending the loop.
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        const int column = table.fieldIndex(name);
        // A name that is not in the table, or that the interchange does not allow to be chosen, is
        // a UsageFault.
        if (column < 0 || !interchange::isChoosable(table, column))
            throw UsageFault("no data field " + name + " to export or import (pictures cannot be)");
        columns.push_back(column);
        at = comma + 1;
    }
    return columns;
}

// Unlike the engine commands' openOrdered, this version takes no --range.
void openOrdered(dbase::Table& table, const Args& args)
{
    table.open(args.at(0));
    if (args.has("--tag"))
        table.setIndex(args.option("--tag"));
}

void requireFile(const std::string& path)
{
    // FileMissing makes main exit with kMissing before any table is opened.
    if (!std::filesystem::exists(path))
        throw dbase::FileMissing("No such file: " + path);
}

void reportRefused(std::uint64_t refused)
{
    if (refused > 0)
        std::cerr << "nkdb: " << refused << (refused == 1 ? " record" : " records") << " could not be stored\n";
}

int cmdExportText(const Args& args)
{
    dbase::Table table;
    openOrdered(table, args);
    const interchange::DateStyle dates = datesOf(args);
    // All options are parsed and checked here, so usage errors surface before exportText is
    // called.
    const interchange::TextWriter writer(formatOf(args), interchange::describeFields(table, fieldsOf(args, table), dates));
    interchange::RecordWalk walk(table);
    interchange::Progress quiet;
    try {
        const std::uint64_t written =
            interchange::exportText(QString::fromStdString(args.at(1)), writer, walk, quiet);
        std::cout << "exported " << written << " records\n";
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
    return kOk;
}

int cmdImportText(const Args& args)
{
    requireFile(args.at(1));
    dbase::Table table;
    table.open(args.at(0));
    interchange::TextImportSettings settings;
    settings.format = formatOf(args);
    const interchange::DateStyle dates = datesOf(args);
    settings.fields = interchange::describeFields(table, fieldsOf(args, table), dates);
    settings.currentYear = QDate::currentDate().year();
    // Appended records take their numbers from NumbersForTable on the table's path. The sink marks
    // each record with store::PassingMark through the callback.
    interchange::NumbersForTable numbers(args.at(0));
    interchange::RecordSink sink(table, numbers, [](const dbase::Table&) { return std::string(store::PassingMark); });
    interchange::Progress quiet;
    try {
        const interchange::TextImportResult result =
            interchange::importText(QString::fromStdString(args.at(1)), settings, sink, quiet);
        std::cout << "imported " << result.stored << " records\n";
        reportRefused(sink.failed());
        // A stop reason means the import ended early; the number stored up to that point has
        // already been printed.
        if (!result.stopReason.isEmpty())
            return failed(result.stopReason);
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
    // Returns kFailed when the sink refused any record, even though the others were stored.
    return sink.failed() > 0 ? kFailed : kOk;
}

int cmdExportDbf(const Args& args)
{
    dbase::Table table;
    openOrdered(table, args);
    interchange::RecordWalk walk(table);
    interchange::Progress quiet;
    // There is no InterchangeError handler here, so whatever this throws goes to main's handlers.
    const std::uint64_t written = interchange::exportDbase(args.at(1), "", walk, quiet);
    std::cout << "exported " << written << " records\n";
    return kOk;
}

int cmdImportDbf(const Args& args)
{
    requireFile(args.at(1));
    dbase::Table table;
    table.open(args.at(0));
    interchange::NumbersForTable numbers(args.at(0));
    interchange::RecordSink sink(table, numbers, [](const dbase::Table&) { return std::string(store::PassingMark); });
    interchange::Progress quiet;
    try {
        const interchange::DbaseImportResult result = interchange::importDbase(args.at(1), table, sink, quiet);
        std::cout << "imported " << result.stored << " records\n";
        // Source fields that importDbase did not take are listed on stderr, but they do not change
        // the exit code.
        if (!result.notTaken.empty()) {
            std::cerr << "nkdb: fields not imported:";
            for (const std::string& name : result.notTaken)
                std::cerr << " " << name;
            std::cerr << "\n";
        }
        reportRefused(sink.failed());
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
    return sink.failed() > 0 ? kFailed : kOk;
}

// Lists what an import left out, one entry a line.
void reportSkipped(const std::vector<interchange::SkippedEntry>& skipped)
{
    for (const interchange::SkippedEntry& entry : skipped) {
        // AddressTooLong is named explicitly; every other reason prints as "could not be stored".
        const char* why = entry.reason == interchange::SkippedEntry::Reason::AddressTooLong ? "address too long"
                                                                                           : "could not be stored";
        std::cerr << "nkdb: entry " << entry.number << " not imported (" << why << "): " << entry.address << "\n";
    }
}

// Reads sites into the table as the program's Import does; the day of
// the import stands for dates a site does not bring.
int importSites(const Args& args, const std::function<interchange::SiteImportResult(interchange::SiteImport&)>& read)
{
    // read performs the format-specific import into the SiteImport built here. The table,
    // numbering, sink and import date are shared by bookmarks and favorites. Returns kFailed on a
    // stop reason or on any skipped entry.
    dbase::Table table;
    table.open(args.at(0));
    interchange::NumbersForTable numbers(args.at(0));
    interchange::RecordSink sink(table, numbers, [](const dbase::Table&) { return std::string(store::PassingMark); });
    interchange::Progress quiet;
    interchange::SiteImport import(table, sink, quiet, interchange::today());
    try {
        const interchange::SiteImportResult result = read(import);
        std::cout << "imported " << result.stored << " records\n";
        reportSkipped(result.skipped);
        if (!result.stopReason.isEmpty())
            return failed(result.stopReason);
        return result.skipped.empty() ? kOk : kFailed;
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
}

int cmdImportBookmarks(const Args& args)
{
    requireFile(args.at(1));
    interchange::BookmarkReadOptions options;
    options.foldersAsCategories = args.has("--folders");
    options.descriptions = !args.has("--no-descriptions");
    options.startCategory = args.option("--category");
    const QString file = QString::fromStdString(args.at(1));
    return importSites(args, [&](interchange::SiteImport& import) {
        return interchange::importBookmarks(file, options, import);
    });
}

int cmdExportBookmarks(const Args& args)
{
    dbase::Table table;
    openOrdered(table, args);
    interchange::RecordWalk walk(table);
    interchange::Progress quiet;
    try {
        const std::uint64_t written = interchange::exportBookmarks(
            QString::fromStdString(args.at(1)), interchange::BookmarkWriter(!args.has("--no-descriptions")), walk, quiet);
        std::cout << "exported " << written << " records\n";
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
    return kOk;
}

int cmdImportFavorites(const Args& args)
{
    interchange::FavoritesReadOptions options;
    options.foldersAsCategories = args.has("--folders");
    options.startCategory = args.option("--category");
    const QString folder = QString::fromStdString(args.at(1));
    return importSites(args, [&](interchange::SiteImport& import) {
        return interchange::importFavorites(folder, options, import);
    });
}

int cmdExportFavorites(const Args& args)
{
    dbase::Table table;
    openOrdered(table, args);
    interchange::RecordWalk walk(table);
    interchange::Progress quiet;
    try {
        const interchange::FavoritesExportResult result =
            interchange::exportFavorites(QString::fromStdString(args.at(1)), args.has("--folders"), walk, quiet);
        std::cout << "exported " << result.written << " records\n";
        // When some shortcuts failed, the written count is still printed, then
        // favoritesFailureText's summary, and the exit code is kFailed.
        if (result.failed > 0)
            return failed(interchange::favoritesFailureText(result));
    } catch (const interchange::InterchangeError& error) {
        return failed(error.message());
    }
    return kOk;
}

} // namespace

std::vector<Command> interchangeCommands()
{
    const char* textOptions =
        "TABLE FILE --fields NAME,NAME,... [--separator tab|comma|C] [--delimiter none|quote|C] "
        "[--date-format mdy|dmy|ymd|y]";
    // These strings are static so the c_str pointers stored in the returned Commands stay valid
    // after this function returns.
    static const std::string exportUsage = std::string(textOptions) + " [--tag NAME]";
    static const std::string importUsage = textOptions;
    return {
        {"export-text", exportUsage.c_str(),
         "write the records (natural or tag order) as delimited text, as the program's Export does", cmdExportText},
        {"import-text", importUsage.c_str(),
         "append the records of a delimited text file, numbered and marked as the program's Import does",
         cmdImportText},
        {"export-dbf", "TABLE FILE.DBF [--tag NAME]",
         "write the records (natural or tag order) into a new table in the record layout", cmdExportDbf},
        {"import-dbf", "TABLE FILE.DBF", "append the records of another dBase table, its fields taken by name",
         cmdImportDbf},
        {"import-bookmarks", "TABLE FILE [--category TEXT] [--folders] [--no-descriptions]",
         "append a record per link of a bookmark file (browsers' HTML export), as the program's Import does",
         cmdImportBookmarks},
        {"export-bookmarks", "TABLE FILE [--no-descriptions] [--tag NAME]",
         "write the records (natural or tag order) as a bookmark file browsers import", cmdExportBookmarks},
        {"import-favorites", "TABLE DIR [--category TEXT] [--folders]",
         "append a record per Internet shortcut (.URL) in the folder tree", cmdImportFavorites},
        {"export-favorites", "TABLE DIR [--folders] [--tag NAME]",
         "write an Internet shortcut per record into the folder (with --folders, one sub-folder per category)",
         cmdExportFavorites},
    };
}

} // namespace nkdb

#else

namespace nkdb {

// In this build none of the interchange commands exist, and commands() gets nothing from here.
std::vector<Command> interchangeCommands() { return {}; }

} // namespace nkdb

#endif
