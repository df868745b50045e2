/*
 * Reads and writes the small per-user settings files. Two of them are text files of lines handled
 * through readLines and writeLines, two are fixed binary records handled through ByteReader and
 * ByteWriter, and one is a one-line marker of whether the last run ended normally. Each reader
 * falls back to defaults for a missing file, and the binary readers also for a FormatError, which
 * they log through logDamagedFile. Writers return whether the write succeeded, except the run
 * markers, which ignore the result.
 */
#include "shell/user_files.h"

#include "shell/bytes.h"
#include "shell/paths.h"
#include "shell/settings_file.h"

#include "platform/services.h"

#include <algorithm>
#include <cmath>

namespace shell {

// The fallback is padded with empty strings to fieldCount, the file's lines replace it by
// position, and the result is cut to fieldCount. A three-caption fallback and a five-line file
// give the file's five labels followed by twelve empty ones.
QStringList readFieldLabels(const QString& path, const QStringList& fallback)
{
    QStringList labels = fallback;
    while (labels.size() < fieldCount)
        labels << QString();
    if (const auto lines = readLines(path)) {
        for (qsizetype i = 0; i < lines->size() && i < fieldCount; ++i)
            labels[i] = lines->at(i);
    }
    return labels.mid(0, fieldCount);
}

bool writeFieldLabels(const QString& path, const QStringList& labels) { return writeLines(path, labels); }

// A negative count gives an empty vector. Each line must hold an integer from 0 to 3 after
// trimming, so " 2 " is read as code 2, while "4" or "x" leaves MonthDayYear at that position.
std::vector<DateFormat> readDateFormats(const QString& path, int dateFieldCount)
{
    std::vector<DateFormat> formats(static_cast<size_t>(std::max(dateFieldCount, 0)), DateFormat::MonthDayYear);
    if (const auto lines = readLines(path)) {
        for (qsizetype i = 0; i < lines->size() && i < dateFieldCount; ++i) {
            bool isNumber = false;
            const int code = lines->at(i).trimmed().toInt(&isNumber);
            if (isNumber && code >= 0 && code <= 3)
                formats[static_cast<size_t>(i)] = static_cast<DateFormat>(code);
        }
    }
    return formats;
}

bool writeDateFormats(const QString& path, const std::vector<DateFormat>& formats)
{
    QStringList lines;
    for (const DateFormat format : formats)
        lines << QString::number(static_cast<int>(format));
    return writeLines(path, lines);
}

// Both files are written before either result is checked, so a failed labels.dat does not stop
// date.dat from being written.
bool saveLabelsAndDateFormats(const QString& homeDir, const QStringList& labels,
                              const std::vector<DateFormat>& formats, QWidget* parent)
{
    const bool labelsSaved = writeFieldLabels(joinPath(homeDir, QString::fromLatin1(labelsFileName)), labels);
    const bool formatsSaved = writeDateFormats(joinPath(homeDir, QString::fromLatin1(dateFormatsFileName)), formats);
    if (labelsSaved && formatsSaved)
        return true;
    platform::messages().error(QStringLiteral("Could not Save Options to a File!"), parent);
    return false;
}

// The placement is five 32-bit integers in writeWindowPlacement's order. A FormatError from the
// reader is logged and gives no placement, and any bytes after the five values are not looked at.
std::optional<WindowPlacement> readWindowPlacement(const QString& path)
{
    const auto data = readWholeFile(path);
    if (!data)
        return std::nullopt;
    try {
        ByteReader in(*data);
        WindowPlacement placement;
        placement.top = in.i32();
        placement.left = in.i32();
        placement.width = in.i32();
        placement.height = in.i32();
        placement.recordPaneWidth = in.i32();
        return placement;
    } catch (const FormatError& damage) {
        logDamagedFile(path, damage.what());
        return std::nullopt;
    }
}

bool writeWindowPlacement(const QString& path, const WindowPlacement& placement)
{
    ByteWriter out;
    out.i32(placement.top);
    out.i32(placement.left);
    out.i32(placement.width);
    out.i32(placement.height);
    out.i32(placement.recordPaneWidth);
    return writeWholeFile(path, out.data());
}

// A missing file, a FormatError, or any date that is infinite or NaN makes all four dates 0; one
// bad value discards the other three as well.
ReminderDates readReminderDates(const QString& path)
{
    const auto data = readWholeFile(path);
    if (!data)
        return {};
    try {
        ByteReader in(*data);
        ReminderDates dates;
        dates.lastBackup = in.f64();
        dates.lastBackupReminder = in.f64();
        dates.lastPack = in.f64();
        dates.lastPackReminder = in.f64();
        // A day number that is not a number would poison every date sum.
        for (const double day : {dates.lastBackup, dates.lastBackupReminder, dates.lastPack, dates.lastPackReminder}) {
            if (!std::isfinite(day)) {
                logDamagedFile(path, "a date is not a number");
                return {};
            }
        }
        return dates;
    } catch (const FormatError& damage) {
        logDamagedFile(path, damage.what());
        return {};
    }
}

bool writeReminderDates(const QString& path, const ReminderDates& dates)
{
    ByteWriter out;
    out.f64(dates.lastBackup);
    out.f64(dates.lastBackupReminder);
    out.f64(dates.lastPack);
    out.f64(dates.lastPackReminder);
    return writeWholeFile(path, out.data());
}

namespace {
const QString runningMark = QStringLiteral("#10*");
const QString endedMark = QStringLiteral("@a$)");
} // namespace

bool previousRunEndedNormally(const QString& path)
{
    const auto lines = readLines(path);
    if (!lines)
        return true;
    // An existing but empty file counts as an abnormal end; only a first line equal to endedMark
    // counts as a normal one.
    return !lines->isEmpty() && lines->constFirst() == endedMark;
}

// Overwrites the whole file, so if the program stops before markRunEnded, runningMark is left for
// the next start to find.
void markRunStarted(const QString& path) { writeLines(path, {runningMark}); }

void markRunEnded(const QString& path) { writeLines(path, {endedMark}); }

} // namespace shell
