/*
 * String-based path helpers. tidy cleans a path but leaves "" empty, so an unset path stays unset.
 * joinPath glues pieces together, and storedPath and resolvedPath convert between a settings
 * file's relative form and a full path. Directories derives the public, user and backup
 * directories from the data root. Its home and current database directories both start at the
 * public data directory.
 */
#include "shell/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace shell {

namespace {

QString tidy(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

} // namespace

QString joinPath(const QString& directory, const QString& name)
{
    if (directory.isEmpty())
        return name;
    QString head = directory;
    // Trailing slashes are dropped but a lone "/" is kept. For example, joinPath("/srv/", "/nk")
    // gives "/srv/nk", and joinPath("/", "nk") gives "/nk".
    while (head.size() > 1 && head.endsWith(QLatin1Char('/')))
        head.chop(1);
    QString tail = name;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    if (head == QStringLiteral("/"))
        return head + tail;
    return tail.isEmpty() ? head : head + QLatin1Char('/') + tail;
}

bool isWithinDirectory(const QString& dir, const QString& root)
{
    if (dir.isEmpty() || root.isEmpty())
        return false;
    const QString cleanDir = tidy(dir);
    const QString cleanRoot = tidy(root);
    if (cleanDir == cleanRoot)
        return true;
    // The added "/" makes the match end at a component boundary. The check avoids doubling a root
    // that already ends in "/", such as "/" itself.
    const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    return cleanDir.startsWith(prefix);
}

bool isSameDirectory(const QString& a, const QString& b) { return tidy(a) == tidy(b); }

QString storedPath(const QString& path, const QString& base)
{
    if (!isWithinDirectory(path, base))
        return path;
    // Example: path "/srv/nk/DATA" with base "/srv/nk" leaves "/DATA", then "DATA". With base "/",
    // no leading slash remains to drop.
    const QString relative = tidy(path).mid(tidy(base).size());
    const QString trimmed = relative.startsWith(QLatin1Char('/')) ? relative.mid(1) : relative;
    return trimmed.isEmpty() ? QStringLiteral(".") : trimmed;
}

QString resolvedPath(const QString& stored, const QString& base)
{
    if (stored == QStringLiteral("."))
        return tidy(base);
    // Empty stays unset, and an absolute path is returned exactly as stored, without tidying.
    if (stored.isEmpty() || QDir::isAbsolutePath(stored))
        return stored;
    return tidy(joinPath(base, stored));
}

QString programDirectoryFromEnvironment()
{
    // A non-empty NETKESSEL_HOME is used alone. An empty one counts as unset.
    const QString explicitHome = qEnvironmentVariable("NETKESSEL_HOME");
    if (!explicitHome.isEmpty())
        return tidy(explicitHome);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = joinPath(QDir::homePath(), QStringLiteral(".local/share"));
    return joinPath(tidy(dataHome), QStringLiteral("netkessel"));
}

bool isAccessibleDirectory(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QFileInfo info(dir);
    // Listing a directory needs read permission and entering it needs execute permission.
    return info.isDir() && info.isExecutable() && info.isReadable();
}

QString userDataDirectoryName(int userNumber)
{
    // Zero-padded to a width of four: 7 gives "data0007". Longer numbers are written in full, not
    // cut.
    return QStringLiteral("data%1").arg(userNumber, 4, 10, QLatin1Char('0'));
}

// Home and current database start at the public data directory until the setters change them.
Directories::Directories(QString programDir, QString dataRoot)
    : programDir_(tidy(programDir))
    , dataRoot_(tidy(dataRoot))
    , homeDir_(publicDataDir())
    , currentDatabaseDir_(publicDataDir())
{
}

QString Directories::publicDataDir() const { return joinPath(dataRoot_, QString::fromLatin1(publicDataName)); }

QString Directories::userDataDir(int userNumber) const
{
    return joinPath(dataRoot_, userDataDirectoryName(userNumber));
}

bool Directories::isPublicDataDir(const QString& dir) const { return isSameDirectory(dir, publicDataDir()); }

// Follows the current database directory, so it moves with setCurrentDatabaseDir.
QString Directories::backupDir() const { return joinPath(currentDatabaseDir_, QString::fromLatin1(backupName)); }

bool Directories::ensurePublicDataDirectories() const
{
    // mkpath also creates missing parents, so making BACKUP makes the public data directory too.
    // It returns true when both already exist.
    return QDir().mkpath(joinPath(publicDataDir(), QString::fromLatin1(backupName)));
}

} // namespace shell
