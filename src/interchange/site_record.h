#pragma once
// A site brought in from a browser (a bookmark, a shortcut) as a record,
// and a record as a browser's bookmark: the fields both sides use, dates
// as browsers keep them, and what an import could not store.

#include "interchange/progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace dbase {
class Table;
}

namespace interchange {

class RecordSink;

// The record fields a site fills, by position from the first data field.
namespace site {
inline constexpr int Title = 2;       // R0
inline constexpr int Address = 3;     // R1
inline constexpr int Category1 = 4;   // R2
inline constexpr int Keywords = 6;    // R4
inline constexpr int Type = 8;        // R6
inline constexpr int Date = 9;        // R7
inline constexpr int Description = 16; // R14
inline constexpr const char* WebType = "WWW";
} // namespace site

// The local day of a moment in seconds since 1970; nothing for 0 or a
// moment outside the years 1900 to 9999.
std::optional<double> localDayOfSeconds(std::int64_t seconds);
// The seconds since 1970 of a day's local midnight; nothing for a blank
// date.
std::optional<std::int64_t> secondsOfLocalDay(double day);
// Today as a day number.
double today();

struct SiteEntry {
    std::string title;
    std::string address;
    std::string category;
    std::string keywords;
    // The day it was added, when known (else the import's day).
    std::optional<double> day;
    std::vector<std::string> description;
};

struct SkippedEntry {
    enum class Reason { AddressTooLong, NotStored };
    std::uint64_t number = 0; // the entry's place in the import, from 1
    Reason reason = Reason::NotStored;
    std::string address;
};

struct SiteImportResult {
    std::uint64_t read = 0;   // entries found
    std::uint64_t stored = 0; // of them stored
    std::vector<SkippedEntry> skipped;
    // Why the import ended early ("" when it did not).
    QString stopReason;
};

// Stores sites through the sink: an address longer than its column is not
// cut but skipped, and so is a record whose post is refused; both are
// listed. Every entry counts in the progress.
class SiteImport {
public:
    SiteImport(dbase::Table& target, RecordSink& sink, Progress& progress, double importDay);

    void add(const SiteEntry& entry);
    // Finishes the sink and tells what happened.
    SiteImportResult finish();

private:
    RecordSink& sink_;
    Progress& progress_;
    double importDay_;
    std::size_t addressWidth_;
    SiteImportResult result_;
};

// What was skipped, for the closing warning ("" when nothing was). Lists
// the first numbers of each reason.
QString skippedEntriesText(const std::vector<SkippedEntry>& skipped);

} // namespace interchange
