/*
 * Appends time-stamped one-line entries to a log file, opening and closing it on each entry, and
 * cuts it to its newest half once it passes the limit; InstalledFileLog puts its log in as the
 * platform's sink and restores the previous sink.
 */
#include "shell/file_log.h"

#include "shell/paths.h"
#include "shell/settings_file.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

namespace shell {

FileLog::FileLog(QString path, qint64 maxBytes)
    : path_(std::move(path))
    , maxBytes_(maxBytes)
{
}

void FileLog::append(const QString& line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray entry =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') + flat)
            .toUtf8()
        + '\n';
    QFile file(path_);
    // A log that cannot be written must never disturb the program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(entry);
    const qint64 size = file.size();
    file.close();
    if (size > maxBytes_)
        shrink();
}

void FileLog::shrink()
{
    const auto contents = readWholeFile(path_);
    if (!contents)
        return;
    // Keep the newest half, starting at a line.
    qsizetype start = contents->size() - maxBytes_ / 2;
    start = contents->indexOf('\n', std::max<qsizetype>(start - 1, 0));
    writeWholeFile(path_, start < 0 ? QByteArray() : contents->mid(start + 1));
}

InstalledFileLog::InstalledFileLog(const QString& programDir)
    : log_(joinPath(programDir, QString::fromLatin1(logFileName)))
    , previous_(platform::logSink())
{
    platform::setLogSink(&log_);
}

InstalledFileLog::~InstalledFileLog() { platform::setLogSink(previous_); }

} // namespace shell
