#pragma once
// The small per-user files next to options.dat: field labels, date formats,
// window placement and maintenance reminder dates.

#include "shell/date_format.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class QWidget;

namespace shell {

inline constexpr int fieldCount = 17;

inline constexpr const char* labelsFileName = "labels.dat";
inline constexpr const char* dateFormatsFileName = "date.dat";
inline constexpr const char* windowFileName = "wnd.dat";
inline constexpr const char* reminderFileName = "remind.dat";
inline constexpr const char* shutdownFileName = "shut.dat";

// labels.dat: one label per line, R0 to R16. Lines the file lacks (all of
// them when it is missing or empty) come from the fallback captions.
QStringList readFieldLabels(const QString& path, const QStringList& fallback);
bool writeFieldLabels(const QString& path, const QStringList& labels);

// date.dat: one code per date field of the record, in field order. Missing
// lines and unknown codes give MonthDayYear.
std::vector<DateFormat> readDateFormats(const QString& path, int dateFieldCount);
bool writeDateFormats(const QString& path, const std::vector<DateFormat>& formats);

// Writes labels.dat and date.dat into the home directory. When either
// cannot be written it shows "Could not Save Options to a File!" and
// returns false; the caller keeps the settings in memory.
bool saveLabelsAndDateFormats(const QString& homeDir, const QStringList& labels,
                              const std::vector<DateFormat>& formats, QWidget* parent = nullptr);

// wnd.dat: the main window's placement.
struct WindowPlacement {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    int recordPaneWidth = 0;

    // A placement the window can take: all sizes above 0.
    bool usable() const { return width > 0 && height > 0 && recordPaneWidth > 0; }
    bool operator==(const WindowPlacement&) const = default;
};

std::optional<WindowPlacement> readWindowPlacement(const QString& path);
bool writeWindowPlacement(const QString& path, const WindowPlacement& placement);

// remind.dat: four day numbers with the day fraction.
struct ReminderDates {
    double lastBackup = 0;
    double lastBackupReminder = 0;
    double lastPack = 0;
    double lastPackReminder = 0;
    bool operator==(const ReminderDates&) const = default;
};

// All four 0 when the file is missing or damaged.
ReminderDates readReminderDates(const QString& path);
bool writeReminderDates(const QString& path, const ReminderDates& dates);

// shut.dat: "#10*" while the program runs, "@a$)" after a normal end. A
// missing or unreadable file counts as a normal end; failed writes are
// ignored.
bool previousRunEndedNormally(const QString& path);
void markRunStarted(const QString& path);
void markRunEnded(const QString& path);

} // namespace shell
