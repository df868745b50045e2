// The directory model: joining, containment by whole components, the
// program directory from the environment.

#include "shell/paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

// joinPath leaves exactly one slash at the seam whatever slashes the parts bring, and an empty
// base yields the second part alone, still relative.
TEST(Paths, JoinPutsExactlyOneSlash)
{
    EXPECT_EQ(joinPath(QStringLiteral("/srv/nk"), QStringLiteral("DATA")), QStringLiteral("/srv/nk/DATA"));
    EXPECT_EQ(joinPath(QStringLiteral("/srv/nk/"), QStringLiteral("/DATA")), QStringLiteral("/srv/nk/DATA"));
    EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("DATA")), QStringLiteral("/DATA"));
    EXPECT_EQ(joinPath(QString(), QStringLiteral("DATA")), QStringLiteral("DATA"));
}

// Containment is by whole path components after normalising: a trailing slash does not matter, a
// sibling sharing a prefix such as nk2 is outside, a .. that climbs out is outside, everything is
// within /, and an empty path is within nothing.
TEST(Paths, WithinComparesWholeComponents)
{
    struct Case {
        const char* dir;
        const char* root;
        bool within;
    };
    const Case cases[] = {
        {"/srv/nk", "/srv/nk", true},          {"/srv/nk/DATA", "/srv/nk", true},
        {"/srv/nk/DATA/", "/srv/nk/", true},   {"/srv/nk2", "/srv/nk", false},
        {"/srv/nk2/DATA", "/srv/nk", false},   {"/srv", "/srv/nk", false},
        {"/srv/nk/../other", "/srv/nk", false}, {"/anything", "/", true},
        {"", "/srv/nk", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWithinDirectory(QString::fromUtf8(c.dir), QString::fromUtf8(c.root)), c.within)
            << c.dir << " in " << c.root;
}

// storedPath keeps a directory inside the base as a path relative to it, . for the base itself,
// and leaves any other path absolute; resolvedPath turns it back.
TEST(Paths, DirectoriesWithinTheBaseAreStoredRelativeToIt)
{
    struct Case {
        const char* path;
        const char* stored;
    };
    const Case cases[] = {
        {"/srv/nk", "."},          {"/srv/nk/", "."},        {"/srv/nk/shared", "shared"},
        {"/srv/nk/a/b/", "a/b"},   {"/srv/nk2", "/srv/nk2"}, {"/other/DATA", "/other/DATA"},
    };
    const QString base = QStringLiteral("/srv/nk");
    for (const Case& c : cases) {
        const QString stored = storedPath(QString::fromUtf8(c.path), base);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.path;
        EXPECT_TRUE(isSameDirectory(resolvedPath(stored, base), QString::fromUtf8(c.path))) << c.path;
        // The same stored value read in a copy points into the copy.
        if (stored[0] != u'/') {
            EXPECT_TRUE(isWithinDirectory(resolvedPath(stored, QStringLiteral("/copy")), QStringLiteral("/copy")));
        }
    }
    EXPECT_EQ(resolvedPath(QString(), base), QString()) << "unset stays unset";
}

TEST(Paths, TheDirectoryModelHangsOffTheDataRoot)
{
    // The program directory loses its trailing slash; user folders carry the number in four
    // digits, e.g. 7 gives data0007; backupDir follows the current database folder.
    Directories dirs(QStringLiteral("/opt/nk/"), QStringLiteral("/srv/nk"));
    EXPECT_EQ(dirs.programDir(), QStringLiteral("/opt/nk"));
    EXPECT_EQ(dirs.publicDataDir(), QStringLiteral("/srv/nk/DATA"));
    EXPECT_EQ(dirs.userDataDir(7), QStringLiteral("/srv/nk/data0007"));
    EXPECT_EQ(dirs.userDataDir(9999), QStringLiteral("/srv/nk/data9999"));
    EXPECT_TRUE(dirs.isPublicDataDir(QStringLiteral("/srv/nk/DATA/")));
    EXPECT_FALSE(dirs.isPublicDataDir(QStringLiteral("/srv/nk/data0007")));
    dirs.setCurrentDatabaseDir(dirs.userDataDir(7));
    EXPECT_EQ(dirs.backupDir(), QStringLiteral("/srv/nk/data0007/BACKUP"));
}

TEST(Paths, EnsuringTheDataDirectoriesCreatesDataAndBackup)
{
    QTemporaryDir root;
    const Directories dirs(root.path(), root.path());
    EXPECT_TRUE(dirs.ensurePublicDataDirectories());
    EXPECT_TRUE(QDir(root.path() + QStringLiteral("/DATA/BACKUP")).exists());
    // A file in the way cannot become a directory.
    const Directories blocked(root.path(), root.path() + QStringLiteral("/DATA/BACKUP/x/y"));
    QFile file(root.path() + QStringLiteral("/DATA/BACKUP/x"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(blocked.ensurePublicDataDirectories());
}

TEST(Paths, ProgramDirectoryComesFromTheEnvironment)
{
    // The program directory comes first from the program's home variable, trimmed of its trailing
    // slash, then from an application folder under XDG_DATA_HOME, then from one under
    // ~/.local/share.
    const QByteArray savedHome = qgetenv("NETKESSEL_HOME");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("NETKESSEL_HOME", "/opt/nk/");
    EXPECT_EQ(programDirectoryFromEnvironment(), QStringLiteral("/opt/nk"));
    qunsetenv("NETKESSEL_HOME");
    qputenv("XDG_DATA_HOME", "/x/share");
    EXPECT_EQ(programDirectoryFromEnvironment(), QStringLiteral("/x/share/netkessel"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(programDirectoryFromEnvironment(), QDir::homePath() + QStringLiteral("/.local/share/netkessel"));
    // qgetenv gives an empty value for unset and empty alike, so a variable saved empty is unset
    // again afterwards.
    qputenv("NETKESSEL_HOME", savedHome);
    qputenv("XDG_DATA_HOME", savedXdg);
    if (savedHome.isEmpty())
        qunsetenv("NETKESSEL_HOME");
    if (savedXdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
}
