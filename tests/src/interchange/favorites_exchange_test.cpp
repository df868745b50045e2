// The Favorites folder: shortcut files read and named, the walk over a
// tree with the awkward things trees hold, the export's names and folders,
// the remembered folder.

#include "table_fixture.h"

#include "interchange/favorites_exchange.h"
#include "interchange/interchange_error.h"
#include "interchange/record_numbers.h"
#include "interchange/record_sink.h"
#include "interchange/record_walk.h"
#include "interchange/shortcut_file.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace fixture;

TEST(ShortcutFile, AddressFromTheSecondLineOrTheInternetShortcutSection)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"[InternetShortcut]\r\nURL=http://news.example/\r\n", "http://news.example/"},
        {"[DEFAULT]\nBASEurl=http://a.example/  \r\n", "http://a.example/"}, // anywhere in line 2, any case
        {"x\r\ny\r\nURL=http://third.example/\r\n", std::nullopt},
        {"URL=http://one-line.example/", std::nullopt},
        {"", std::nullopt},
        // As Windows writes them today: the address below line 2.
        {"[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nIDList=\r\n"
         "url=https://today.example/a b\t\r\nIconIndex=13\r\n",
         "https://today.example/a b"},
        {"[Other]\r\nx=1\r\nURL=http://other-section.example/\r\n[InternetShortcut]\r\nIconIndex=1\r\n", std::nullopt},
        {"[InternetShortcut]\rURL=http://cr.example/\r", "http://cr.example/"},
        {"[InternetShortcut]\r\nURL=http://caf\xE9.example/\r\n", "http://caf\xC3\xA9.example/"},
    };
    // Streaming the bytes names the failing case in the report.
    for (const auto& [bytes, address] : cases)
        EXPECT_EQ(interchange::shortcutAddress(bytes), address) << bytes;
}

TEST(ShortcutFile, NamesAndContents)
{
    // Only the final .URL is cut, so "news.example.com.URL" keeps its inner dots, and a name
    // without that ending comes back whole.
    EXPECT_EQ(interchange::shortcutTitle("news.example.com.URL"), "news.example.com");
    EXPECT_EQ(interchange::shortcutTitle("News.URL"), "News");
    EXPECT_EQ(interchange::shortcutTitle("plain"), "plain");
    // Each forbidden character becomes one space rather than being dropped, so "a/b: c?" keeps its
    // length and gives "a b  c ", with two spaces where ": " stood.
    EXPECT_EQ(interchange::shortcutBaseName("a/b: c?"), "a b  c ");
    // The nine characters before the last two bytes all turn to spaces, the dot and the control
    // characters among them, while the two-byte letter is kept.
    EXPECT_EQ(interchange::shortcutBaseName("\"*.<>\\|\x01\t\xC3\xA9"), "         \xC3\xA9");
    // Empty, all-blank and ".." names fall back to "untitled", the name the export gives a record
    // without a usable title.
    EXPECT_EQ(interchange::shortcutBaseName(""), "untitled");
    EXPECT_EQ(interchange::shortcutBaseName("   "), "untitled");
    EXPECT_EQ(interchange::shortcutBaseName(".."), "untitled");
    // favoritesName maps ".." to an empty name, and the export test shows such a category lands at
    // the top of the folder rather than in its parent.
    EXPECT_EQ(interchange::favoritesName(".."), "");
    EXPECT_EQ(interchange::favoritesName("a/b"), "a b");
    // Everything from the line break on is dropped, so an address cannot add its own key line to
    // the written file.
    EXPECT_EQ(interchange::shortcutContents("http://x.example/\r\nEvil=1"), "[InternetShortcut]\r\nURL=http://x.example/\r\n");
}

// Each test gets a fresh data.dbf in the fixture's temporary directory. The Fav folder is only
// named here, and tests that need it on disk make it themselves.
class Favorites : public TableDir {
protected:
    void SetUp() override
    {
        TableDir::SetUp();
        table = newTable("data.dbf");
        favorites = dir.path() + "/Fav";
    }

    // Parent folders are made first, so one call can place a file several levels deep.
    void writeAt(const QString& relative, const std::string& bytes)
    {
        const QString path = favorites + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
    }

    static std::string shortcut(const std::string& address) { return "[InternetShortcut]\r\nURL=" + address + "\r\n"; }

    // Opens the target table and runs importFavorites through a RecordSink whose callback gives
    // every stored record "2". The options pair says whether folder names become categories, with
    // "Start" as the category used when they do not. An empty from means the fixture's Fav folder.
    interchange::SiteImportResult importInto(const std::string& into, bool foldersAsCategories,
                                             const QString& from = {})
    {
        dbase::Table target;
        target.open(into);
        interchange::NumbersForTable numbers(into);
        interchange::RecordSink sink(target, numbers, [](const dbase::Table&) { return std::string("2"); });
        interchange::Progress quiet;
        interchange::SiteImport import(target, sink, quiet, 45000);
        return interchange::importFavorites(from.isEmpty() ? favorites : from, {foldersAsCategories, "Start"}, import);
    }

    // Title, address and category of every record, in order.
    std::vector<std::array<std::string, 3>> records(const std::string& of)
    {
        dbase::Table read;
        read.open(of);
        std::vector<std::array<std::string, 3>> found;
        for (read.first(); !read.eof(); read.next()) {
            // Every imported record is expected to hold "WWW" in field 8.
            EXPECT_EQ(read.asString(8), "WWW");
            found.push_back({read.asString(Title), read.asString(Address), read.asString(Category1)});
        }
        return found;
    }

    // Walks every record of the table and writes the shortcuts into the fixture's Fav folder.
    interchange::FavoritesExportResult exportFrom(const std::string& from, bool foldersAsCategories)
    {
        dbase::Table source;
        source.open(from);
        interchange::RecordWalk walk(source);
        interchange::Progress quiet;
        return interchange::exportFavorites(favorites, foldersAsCategories, walk, quiet);
    }

    // Each call opens its own Table, appends one record and posts it, so records follow one
    // another in the order of the calls.
    void add(const std::string& title, const std::string& address, const std::string& category = {})
    {
        dbase::Table target;
        target.open(table);
        target.append();
        target.setString(Title, title);
        target.setString(Address, address);
        target.setString(Category1, category);
        target.post();
    }

    std::string table;
    QString favorites;
};

// Seven entries can be read. The .txt file counts because its second line holds URL=, and the link
// to a file is followed, taking its title from the link's own name. The third-line and one-line
// files are passed over, and so are the link back to the top, the FIFO and the file whose name is
// not UTF-8. Following the loop would never end, and opening the FIFO for reading would wait for a
// writer.
TEST_F(Favorites, ImportWalksFilesThenFoldersByNameAndPassesOverWhatIsNoShortcut)
{
    writeAt("News.URL", shortcut("http://news.example/"));
    writeAt("news.example.com.URL", shortcut("http://dotted.example/"));
    writeAt("any extension.txt", "x\r\nURL=http://txt.example/\r\n");
    writeAt("third line.URL", "x\r\ny\r\nURL=http://third.example/\r\n");
    writeAt("one line.URL", "URL=http://one.example/");
    writeAt("Tools/Hammer.URL", shortcut("http://hammer.example/"));
    writeAt("Tools/Deeper/Nail.url", shortcut("http://nail.example/"));
    writeAt("Apps/Zip.URL", shortcut("http://zip.example/"));
    // A link back to the top, a link to a file, a FIFO and a name that is
    // not UTF-8.
    ASSERT_EQ(::symlink("..", QFile::encodeName(favorites + "/Tools/loop").constData()), 0);
    ASSERT_EQ(::symlink("../News.URL", QFile::encodeName(favorites + "/Apps/Linked.URL").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(favorites + "/fifo.URL").constData(), 0600), 0);
    const std::string bad = QFile::encodeName(favorites).toStdString() + "/bad\xFFname.URL";
    std::ofstream(bad, std::ios::binary) << shortcut("http://bad.example/");
    const QString before = QDir::currentPath();

    const auto result = importInto(table, true);
    // The walk must leave the process's working directory as it found it.
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(result.read, 7u);
    using Row = std::array<std::string, 3>;
    // The files of a folder come before its subfolders, each group in name order with capitals
    // first, so "News" precedes "any extension". Top-level records take the category "Favorites",
    // and a nested one takes only its own folder's name, "Deeper", not the path.
    EXPECT_EQ(records(table), (std::vector<Row> {
                                  {"News", "http://news.example/", "Favorites"},
                                  {"any extension", "http://txt.example/", "Favorites"},
                                  {"news.example.com", "http://dotted.example/", "Favorites"},
                                  {"Linked", "http://news.example/", "Apps"},
                                  {"Zip", "http://zip.example/", "Apps"},
                                  {"Hammer", "http://hammer.example/", "Tools"},
                                  {"Nail", "http://nail.example/", "Deeper"},
                              }));

    // With folders not made categories, every record gets the "Start" category from importInto's
    // options.
    const std::string flat = newTable("flat.dbf");
    importInto(flat, false);
    for (const auto& row : records(flat))
        EXPECT_EQ(row[2], "Start") << row[0];
    ::unlink(bad.c_str()); // Qt cannot name it to remove it with the folder
}

// A missing folder throws InterchangeError naming the full path; FAIL is reached only when nothing
// is thrown.
TEST_F(Favorites, ImportFromAFolderThatDoesNotExistSaysSo)
{
    try {
        importInto(table, false, favorites + "/nowhere");
        FAIL() << "no error";
    } catch (const interchange::InterchangeError& error) {
        EXPECT_EQ(error.message(), "Favorites folder not found: " + favorites + "/nowhere");
    }
}

TEST_F(Favorites, ExportNamesFilesSafelyAndKeepsEveryRecord)
{
    add("a/b: c?", "http://abc.example/", "..");
    add("", "http://untitled.example/", "Tools");
    add("   ", "http://blank.example/", "Tools");
    add("Same", "http://one.example/", "");
    add("same", "http://two.example/", "");
    add("Same", "http://three.example/", "   ");
    add("Linked", "http://linked.example/", "");
    add("Elsewhere", "http://elsewhere.example/", "a/b");
    QDir().mkpath(favorites);
    writeFile(favorites + "/outside.txt", "keep");
    ASSERT_EQ(::symlink("outside.txt", QFile::encodeName(favorites + "/Linked.URL").constData()), 0);
    writeFile(favorites + "/Same.URL", "from an earlier run");
    const QString before = QDir::currentPath();

    const auto result = exportFrom(table, true);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(result.written, 8u);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(readFile(favorites + "/a b  c .URL"), "[InternetShortcut]\r\nURL=http://abc.example/\r\n");
    EXPECT_EQ(readFile(favorites + "/Tools/untitled.URL"), shortcut("http://untitled.example/"));
    EXPECT_EQ(readFile(favorites + "/Tools/untitled (2).URL"), shortcut("http://blank.example/"));
    EXPECT_EQ(readFile(favorites + "/Same.URL"), shortcut("http://one.example/"));
    EXPECT_EQ(readFile(favorites + "/same (2).URL"), shortcut("http://two.example/"));
    EXPECT_EQ(readFile(favorites + "/Same (3).URL"), shortcut("http://three.example/"));
    EXPECT_EQ(readFile(favorites + "/a b/Elsewhere.URL"), shortcut("http://elsewhere.example/"));
    EXPECT_EQ(readFile(favorites + "/Linked.URL"), shortcut("http://linked.example/"));
    EXPECT_FALSE(QFileInfo(favorites + "/Linked.URL").isSymLink());
    EXPECT_EQ(readFile(favorites + "/outside.txt"), "keep");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/a b  c .URL"));
    // No file with ".tmp" in its name may be left in the folder after the export.
    const QStringList left = QDir(favorites).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(left.join(u' ').contains(QStringLiteral(".tmp"))) << left.join(u' ').toStdString();
}

// Blocked exists as a plain file, so its folder cannot be made. Both of its records fail, the
// failure text names that folder once and gives the count, and the Open record is still written.
TEST_F(Favorites, AFolderThatCannotBeMadeIsReportedOnceAndTheRestExported)
{
    add("First", "http://1.example/", "Blocked");
    add("Second", "http://2.example/", "Blocked");
    add("Third", "http://3.example/", "Open");
    QDir().mkpath(favorites);
    writeFile(favorites + "/Blocked", "a file where the folder would be");

    const auto result = exportFrom(table, true);
    EXPECT_EQ(result.written, 1u);
    EXPECT_EQ(result.failed, 2u);
    // The three parts of the failure text are joined by a bare CR.
    EXPECT_EQ(interchange::favoritesFailureText(result),
              "Error Exporting To Favorites!\r" + favorites + "/Blocked\r2 records were not exported.");
    EXPECT_TRUE(QFileInfo::exists(favorites + "/Open/Third.URL"));

    // When Fav itself cannot be made, because it would sit beneath a plain file, the export throws
    // instead of counting failures.
    writeFile(dir.path() + "/file", "");
    favorites = dir.path() + "/file/Favorites";
    try {
        exportFrom(table, false);
        FAIL() << "no error";
    } catch (const interchange::InterchangeError& error) {
        EXPECT_EQ(error.message(), "Error creating Favorites!");
    }
}

// On the way back the top-level "Top" comes first with the category "Favorites", followed by the
// folders in name order. The two-byte title and address come back unchanged.
TEST_F(Favorites, ExportThenImportGivesTheSameSites)
{
    add("Home", "http://home.example/", "Daily");
    add("Caf\xC3\xA9", "http://caf\xC3\xA9.example/", "Food");
    add("Top", "http://top.example/", "");
    exportFrom(table, true);
    const std::string back = newTable("back.dbf");
    importInto(back, true);
    using Row = std::array<std::string, 3>;
    EXPECT_EQ(records(back), (std::vector<Row> {{"Top", "http://top.example/", "Favorites"},
                                                {"Home", "http://home.example/", "Daily"},
                                                {"Caf\xC3\xA9", "http://caf\xC3\xA9.example/", "Food"}}));
}

// Without a usable favorites.dat, the folder falls back to Favorites under the real home
// directory, not the one passed in. A relative path and a blank line are both refused. Saving
// drops the trailing slash and writes the path as UTF-8 ending in CR LF, and it is read back as
// saved.
TEST_F(Favorites, TheFolderIsRememberedInTheHomeDirectory)
{
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    const QString fallback = QDir::homePath() + "/Favorites";
    EXPECT_EQ(interchange::favoritesFolder(home), fallback);
    writeFile(home + "/favorites.dat", "relative/path\r\n");
    EXPECT_EQ(interchange::favoritesFolder(home), fallback);
    writeFile(home + "/favorites.dat", "\r\n");
    EXPECT_EQ(interchange::favoritesFolder(home), fallback);
    ASSERT_TRUE(interchange::saveFavoritesFolder(home, QStringLiteral("/srv/Caf\u00e9 Favorites/")));
    EXPECT_EQ(readFile(home + "/favorites.dat"), "/srv/Caf\xC3\xA9 Favorites\r\n");
    EXPECT_EQ(interchange::favoritesFolder(home), QStringLiteral("/srv/Caf\u00e9 Favorites"));
}

} // namespace
