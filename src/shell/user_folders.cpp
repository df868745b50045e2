/*
 * Works on the account folders below the data root. realFolders and regularFiles restrict every
 * check and every deletion to a real folder, its BACKUP, and their regular files, skipping
 * symbolic links. userFolderInUse is meant to be asked before deleteUserFolder. It refuses while
 * the folder's run lock is held, or while any .dbf file in the folders cannot be opened
 * exclusively because it is in use.
 */
#include "shell/user_folders.h"

#include "shell/file_lock.h"
#include "shell/paths.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <QDir>
#include <QFileInfo>

namespace shell {

namespace {

QString folderOf(const QString& dataRoot, const QString& dataDir) { return joinPath(dataRoot, dataDir); }

// The folder and its BACKUP, each only when it is a real folder, not a
// link to one.
QStringList realFolders(const QString& folder)
{
    // BACKUP is looked at only when the folder itself is real: the loop stops at the first entry
    // that is missing, not a folder, or a link. A linked account folder therefore yields an empty
    // list, and nothing in it is touched.
    QStringList folders;
    for (const QString& dir : {folder, joinPath(folder, QLatin1String(backupName))}) {
        const QFileInfo info(dir);
        if (!info.isDir() || info.isSymLink())
            break;
        folders << dir;
    }
    return folders;
}

QFileInfoList regularFiles(const QString& dir)
{
    QFileInfoList files;
    // Hidden and system files are listed too, so deleting leaves no such file behind to keep rmdir
    // from removing the folder; subfolders are not listed.
    for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isFile() && !entry.isSymLink())
            files << entry;
    }
    return files;
}

// A table counts as open elsewhere only when an exclusive open fails with TableInUse; a file that
// fails with any other dbase::Error does not block the deletion.
bool tableOpenElsewhere(const QString& path)
{
    try {
        dbase::Table table;
        table.open(path.toStdString(), dbase::OpenMode::Exclusive);
        return false;
    } catch (const dbase::TableInUse&) {
        return true;
    } catch (const dbase::Error&) {
        return false; // not a table we could open at all: nobody has it open
    }
}

} // namespace

bool createUserFolders(const QString& dataRoot, const QString& dataDir)
{
    return QDir().mkpath(joinPath(folderOf(dataRoot, dataDir), QLatin1String(backupName)));
}

QString userFolderInUse(const QString& dataRoot, const QString& dataDir)
{
    const QString folder = folderOf(dataRoot, dataDir);
    const QStringList folders = realFolders(folder);
    // The run lock is looked for only when the folder is real, so a missing folder is never
    // reported as in use.
    if (!folders.isEmpty() && FileLock::isHeld(joinPath(folder, QLatin1String(runLockFileName))))
        return QStringLiteral("The user is running the program now. The account can be deleted when the user "
                              "has ended it.");
    for (const QString& dir : folders) {
        for (const QFileInfo& file : regularFiles(dir)) {
            if (file.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0
                && tableOpenElsewhere(file.filePath()))
                return QStringLiteral("The database \"%1\" of this user is in use. The account can be deleted when "
                                      "nobody uses it.")
                    .arg(file.filePath());
        }
    }
    return {};
}

void deleteUserFolder(const QString& dataRoot, const QString& dataDir)
{
    const QStringList folders = realFolders(folderOf(dataRoot, dataDir));
    for (const QString& dir : folders) {
        for (const QFileInfo& file : regularFiles(dir))
            QFile::remove(file.filePath());
    }
    // The BACKUP first: the folder can only go once it is empty.
    for (auto dir = folders.crbegin(); dir != folders.crend(); ++dir)
        QDir().rmdir(*dir);
}

} // namespace shell
