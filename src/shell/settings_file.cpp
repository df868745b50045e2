#include "shell/settings_file.h"

#include "platform/log.h"

#include <QFile>
#include <QSaveFile>

namespace shell {

std::optional<QByteArray> readWholeFile(const QString& path, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only regular files: a device or pipe has no size to check against.
    if (file.isSequential() || file.size() > maxBytes)
        return std::nullopt;
    // Read what the size says, not maxBytes: read() reserves what it is
    // allowed to return.
    QByteArray contents = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return contents;
}

bool writeWholeFile(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void logDamagedFile(const QString& path, const char* why, const char* instead)
{
    platform::logError(QStringLiteral("%1 is damaged (%2); using %3")
                           .arg(path, QString::fromUtf8(why), QString::fromUtf8(instead)));
}

std::optional<QStringList> readLines(const QString& path)
{
    const auto contents = readWholeFile(path);
    if (!contents)
        return std::nullopt;
    QStringList lines = QString::fromUtf8(*contents).split(QLatin1Char('\n'));
    // The line end after the last line leaves one empty piece.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QByteArray contents;
    for (const QString& line : lines)
        contents += line.toUtf8() + "\r\n";
    return writeWholeFile(path, contents);
}

} // namespace shell
