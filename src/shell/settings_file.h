#pragma once
// Whole-file reading and writing for settings and list files. Writes go to
// a temporary file that is renamed into place, so a crash or a full disk
// never leaves a truncated file behind.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

// Settings files are small; anything larger is not one of ours.
inline constexpr qsizetype maxSettingsFileSize = 16 * 1024 * 1024;

// The file's bytes; std::nullopt when it is missing, unreadable or larger
// than maxBytes.
std::optional<QByteArray> readWholeFile(const QString& path, qsizetype maxBytes = maxSettingsFileSize);

// Replaces the file as a whole; false when it could not be written (the
// old file then stays as it was).
bool writeWholeFile(const QString& path, const QByteArray& contents);

// Notes in the program's log that a file was found damaged and what was
// used instead; the user sees no message for it.
void logDamagedFile(const QString& path, const char* why, const char* instead = "the defaults");

// Text files of lines ending in CR LF (labels.dat, date.dat), UTF-8.
// Reading accepts LF alone as well; a last line without an end counts.
std::optional<QStringList> readLines(const QString& path);
bool writeLines(const QString& path, const QStringList& lines);

} // namespace shell
