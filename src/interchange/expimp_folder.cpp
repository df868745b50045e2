/*
 * Path helpers for the EXPIMP folder: building and creating it, reducing a typed name to an
 * upper-cased base, and finding the matching .DBF file whatever its case.
 */
#include "interchange/expimp_folder.h"

#include <QDir>

namespace interchange {

QString expImpFolder(const QString& homeDir) { return homeDir + u'/' + QLatin1String(ExpImpFolderName); }

bool ensureExpImpFolder(const QString& homeDir) { return QDir().mkpath(expImpFolder(homeDir)); }

std::optional<QString> dbaseBaseName(const QString& typed)
{
    // Everything from the first "." on is dropped, so "my.data.dbf" gives "MY".
    const QString base = typed.trimmed().section(u'.', 0, 0).toUpper();
    if (base.isEmpty())
        return std::nullopt;
    for (const QChar c : base) {
        if (c == u'/' || c == u'\\' || c == u'*' || c == u'?' || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return base;
}

QString findDbaseFile(const QString& folder, const QString& baseName)
{
    const QString wanted = baseName + QLatin1String(DbaseExtension);
    const QDir dir(folder);
    // Hidden files are listed too, and the folder's own spelling is returned, e.g. "Sites.dbf" for
    // base "SITES".
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

} // namespace interchange
