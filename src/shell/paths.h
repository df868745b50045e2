#pragma once
// The directories of the program and the rules that relate them. Paths use
// "/" and carry no trailing "/".

#include <QString>

namespace shell {

// Joins two path pieces with exactly one "/".
QString joinPath(const QString& directory, const QString& name);

// True when dir is root or lies below it, comparing whole path components
// (so "/srv/nk2" is not inside "/srv/nk").
bool isWithinDirectory(const QString& dir, const QString& root);

// Same directory after tidying "//", "/./" and a trailing "/".
bool isSameDirectory(const QString& a, const QString& b);

// A directory as settings files store it: relative to base when it lies
// within base ("." for base itself), absolute otherwise, so a copied or
// moved folder keeps pointing into itself.
QString storedPath(const QString& path, const QString& base);
// Reads a stored directory: an absolute one as it stands (older files hold
// only these), "." as base, a relative one below base; "" stays unset.
QString resolvedPath(const QString& stored, const QString& base);

// "$NETKESSEL_HOME", else "$XDG_DATA_HOME/netkessel", else
// "~/.local/share/netkessel".
QString programDirectoryFromEnvironment();

// True when the path names a directory that can be listed and entered.
bool isAccessibleDirectory(const QString& dir);

// "data" + the user number as four digits ("data0007").
QString userDataDirectoryName(int userNumber);

inline constexpr const char* publicDataName = "DATA";
inline constexpr const char* backupName = "BACKUP";

// The directory model of one run.
class Directories {
public:
    Directories(QString programDir, QString dataRoot);

    const QString& programDir() const { return programDir_; }
    const QString& dataRoot() const { return dataRoot_; }
    // data root + "/DATA"
    QString publicDataDir() const;
    // data root + "/data" + four digits
    QString userDataDir(int userNumber) const;
    bool isPublicDataDir(const QString& dir) const;

    // The logged-in user's settings directory.
    const QString& homeDir() const { return homeDir_; }
    void setHomeDir(const QString& dir) { homeDir_ = dir; }

    // The directory of the loaded database, and its backups below it.
    const QString& currentDatabaseDir() const { return currentDatabaseDir_; }
    void setCurrentDatabaseDir(const QString& dir) { currentDatabaseDir_ = dir; }
    QString backupDir() const;

    // Makes sure the public data directory and its BACKUP folder exist;
    // false when they could not be created.
    bool ensurePublicDataDirectories() const;

private:
    QString programDir_;
    QString dataRoot_;
    QString homeDir_;
    QString currentDatabaseDir_;
};

} // namespace shell
