/*
 * Reads the tips file line by line, reading it again on each call, and copies built-in program
 * files into the program directory.
 */
#include "shell/hints_file.h"

#include "shell/paths.h"
#include "shell/settings_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace shell {

std::optional<int> HintsFile::tipCount(const QString& path)
{
    const auto lines = readLines(path);
    if (!lines)
        return std::nullopt;
    if (lines->isEmpty())
        return 0;
    bool isNumber = false;
    const int count = lines->constFirst().trimmed().toInt(&isNumber);
    // A zero, negative or non-numeric count becomes 0, so the dialog treats the file as holding no
    // tips.
    return isNumber && count > 0 ? count : 0;
}

HintsFile::Tip HintsFile::tip(const QString& path, int number)
{
    Tip result;
    const auto lines = readLines(path);
    if (!lines)
        return result;
    result.status = Status::NotFound;
    const QString marker = QLatin1Char('[') + QString::number(number) + QLatin1Char(']');
    // The first line is the count; markers start after it.
    qsizetype i = 1;
    while (i < lines->size() && lines->at(i) != marker)
        ++i;
    if (i >= lines->size())
        return result;
    result.status = Status::Found;
    // Stops at the next line that starts with "[", marker or not, so a tip's own lines cannot
    // begin with one.
    for (++i; i < lines->size() && !lines->at(i).startsWith(QLatin1Char('[')); ++i)
        result.lines << lines->at(i);
    return result;
}

bool installProgramFiles(const QString& programDir)
{
    if (!QDir().mkpath(programDir))
        return false;
    bool allWritten = true;
    QDirIterator it(QStringLiteral(":/program"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString target = joinPath(programDir, it.fileName());
        // A file already present is never overwritten.
        if (QFile::exists(target))
            continue;
        const auto builtIn = readWholeFile(it.filePath());
        // One failed copy makes the result false, but the loop still tries the remaining files.
        allWritten = builtIn && writeWholeFile(target, *builtIn) && allWritten;
    }
    return allWritten;
}

} // namespace shell
