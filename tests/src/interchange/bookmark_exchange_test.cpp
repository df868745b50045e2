// Bookmark files: the reader over the files browsers and managers write
// (fed whole and in small pieces), the import into a table, the writer's
// bytes, and a round trip of a large generated file.

#include "table_fixture.h"

#include "interchange/bookmark_exchange.h"
#include "interchange/bookmark_reader.h"
#include "interchange/bookmark_writer.h"
#include "interchange/html_text.h"
#include "interchange/interchange_error.h"
#include "interchange/record_numbers.h"
#include "interchange/record_sink.h"
#include "interchange/record_walk.h"

#include <dbase/date.h>

#include <QDateTime>
#include <QTimeZone>
#include <set>

namespace {

using namespace fixture;
using interchange::Bookmark;
using interchange::BookmarkReadOptions;

// Column positions of Keywords and Type. The fixture namespace provides the others.
constexpr int Keywords = 6;
constexpr int Type = 8;

// The parts of a bookmark that the reader cases compare. The defaulted == lets EXPECT_EQ compare
// whole vectors of them.
struct Read {
    std::string title;
    std::string address;
    std::string category;
    std::vector<std::string> description;
    bool operator==(const Read&) const = default;
};

// Google Test uses this to print a Read in failure messages.
void PrintTo(const Read& read, std::ostream* out)
{
    *out << "{\"" << read.title << "\", \"" << read.address << "\", \"" << read.category << "\", [";
    for (const std::string& line : read.description)
        *out << '"' << line << "\" ";
    *out << "]}";
}

// Feeds the bytes in slices of size piece, then calls finish so that an entry still open at the
// end is delivered. Empty bytes give only the finish call.
std::vector<Bookmark> readBookmarks(std::string_view bytes, const BookmarkReadOptions& options, std::size_t piece)
{
    std::vector<Bookmark> found;
    interchange::BookmarkReader reader(options, [&found](const Bookmark& bookmark) { found.push_back(bookmark); });
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.feed(bytes.substr(at, piece));
    reader.finish();
    return found;
}

// Reads the bytes whole and in pieces of 1 and 7 bytes; all must agree.
std::vector<Read> readAll(std::string_view bytes, const BookmarkReadOptions& options = {})
{
    std::vector<Read> result;
    // A piece of size + 1 is longer than the input, so the whole read happens in one feed.
    for (const Bookmark& bookmark : readBookmarks(bytes, options, bytes.size() + 1))
        result.push_back({bookmark.title, bookmark.address, bookmark.category, bookmark.description});
    for (const std::size_t piece : {std::size_t(1), std::size_t(7)}) {
        std::vector<Read> again;
        for (const Bookmark& bookmark : readBookmarks(bytes, options, piece))
            again.push_back({bookmark.title, bookmark.address, bookmark.category, bookmark.description});
        // A mismatch is reported, but it is the whole read's result that is returned and checked.
        EXPECT_EQ(again, result) << "read in pieces of " << piece;
    }
    return result;
}

BookmarkReadOptions folders(std::string start = "Start")
{
    // Going by the cases below: the first flag makes folder headings the category, the second
    // keeps descriptions, and the string is the category for entries outside any folder.
    return {true, true, std::move(start)};
}

BookmarkReadOptions flat(std::string start = "Start", bool descriptions = true)
{
    // With the first flag false, every entry takes the start category whatever folder it sits in.
    return {false, descriptions, std::move(start)};
}

// A file as the old browser wrote it: CR LF, one element per line.
const char* const PartFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                             "<TITLE>Bookmarks</TITLE>\r\n"
                             "<H1>Bookmarks</H1>\r\n"
                             "<DL><p>\r\n"
                             "    <DT><A HREF=\"http://home.example/\" ADD_DATE=\"857000000\" LAST_VISIT=\"0\">Home</A>\r\n"
                             "<DD>First line\r\n"
                             "<BR>\r\n"
                             "Second line\r\n"
                             "    <DT><H3 ADD_DATE=\"857000000\">News</H3>\r\n"
                             "    <DL><p>\r\n"
                             "        <DT><A HREF=\"http://news.example/\">Daily</A>\r\n"
                             "    </DL><p>\r\n"
                             "    <DT><A HREF=\"http://after.example/\">After</A>\r\n"
                             "</DL><p>\r\n";

// One reader case: a label for the failure message, the input bytes, the options, and the
// bookmarks expected in order.
struct ReaderCase {
    const char* what;
    std::string bytes;
    BookmarkReadOptions options;
    std::vector<Read> expected;
};

TEST(BookmarkReader, ReadsTheFilesBrowsersAndManagersWrite)
{
    // A 3000-byte attribute value, far longer than the 1- and 7-byte pieces readAll also feeds.
    const std::string icon = "data:image/png;base64," + std::string(3000, 'Q');
    const std::vector<ReaderCase> cases = {
        {"the old browser's file, ignoring folders", PartFile, flat(),
         {{"Home", "http://home.example/", "Start", {"First line", "Second line"}},
          {"Daily", "http://news.example/", "Start", {}},
          {"After", "http://after.example/", "Start", {}}}},
        {"the same with folders: after a sub-folder the outer name comes back", PartFile, folders(),
         {{"Home", "http://home.example/", "Start", {"First line", "Second line"}},
          {"Daily", "http://news.example/", "News", {}},
          {"After", "http://after.example/", "Start", {}}}},
        {"without descriptions", PartFile, flat("", false),
         {{"Home", "http://home.example/", "", {}},
          {"Daily", "http://news.example/", "", {}},
          {"After", "http://after.example/", "", {}}}},
        {"LF line ends and a 3 kB ICON before the title",
         "<DL><p>\n<DT><A HREF=\"https://a.example/\" ADD_DATE=\"1\" ICON=\"" + icon + "\">A</A>\n"
         "<DT><A HREF=\"https://b.example/\" ICON=\"" + icon + "\">B</A>\n</DL>\n",
         flat(), {{"A", "https://a.example/", "Start", {}}, {"B", "https://b.example/", "Start", {}}}},
        {"several entries on one line, CR line ends, a last line without its end, a byte order mark",
         "\xEF\xBB\xBF<DL>\r<DT><A HREF=\"1\">one</A><DT><A HREF=\"2\">two</A>\r<DT><A HREF=\"3\">three</A>", flat(),
         {{"one", "1", "Start", {}}, {"two", "2", "Start", {}}, {"three", "3", "Start", {}}}},
        {"lower-case tags, HREF after other attributes, single quotes and none",
         "<dl><dt><a add_date=\"5\" href='http://x.example/?a=1'>x</a>\n"
         "<dt><a Href=http://y.example/ icon=\"z\">y</A>\n</dl>",
         flat(), {{"x", "http://x.example/?a=1", "Start", {}}, {"y", "http://y.example/", "Start", {}}}},
        {"entities in titles, addresses, headings and descriptions",
         "<DL><DT><H3>R&amp;D &#8364;</H3><DL>"
         "<DT><A HREF=\"http://e.example/?a=1&amp;copy=2&#38;b\">A &amp; B &lt;c&gt; &eacute;&#233;&#xE9; "
         "&bogus; &amp &#0;&#xD800;&#99999999;</A>\n<DD>x &quot;y&quot; &apos;z&apos;\n</DL></DL>",
         folders(),
         {{"A & B <c> \xC3\xA9\xC3\xA9\xC3\xA9 &bogus; &amp \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
           "http://e.example/?a=1&copy=2&b", "R&D \xE2\x82\xAC", {"x \"y\" 'z'"}}}},
        {"nested folders before and after a sub-folder",
         "<DL><DT><H3>Outer</H3><DL><DT><A HREF=\"1\">before</A>"
         "<DT><H3>Inner</H3><DL><DT><H3>Deep</H3><DL><DT><A HREF=\"2\">deep</A></DL>"
         "<DT><A HREF=\"3\">inner</A></DL><DT><A HREF=\"4\">after</A></DL>"
         "<DT><A HREF=\"5\">top</A></DL></DL><DT><A HREF=\"6\">beyond</A>",
         folders(),
         {{"before", "1", "Outer", {}}, {"deep", "2", "Deep", {}}, {"inner", "3", "Inner", {}},
          {"after", "4", "Outer", {}}, {"top", "5", "Start", {}}, {"beyond", "6", "Start", {}}}},
        {"an empty heading names an empty category; HR ends a description",
         "<DL><DT><H3></H3><DL><DT><A HREF=\"1\">a</A><DD>line<HR><DT><A HREF=\"2\">b</A></DL></DL>", folders(),
         {{"a", "1", "", {"line"}}, {"b", "2", "", {}}}},
        {"a heading right after a description is no description line",
         "<DL><DT><A HREF=\"1\">a</A>\n<DD>said\n<DT><H3>Folder</H3>\n<DL><DT><A HREF=\"2\">b</A></DL></DL>",
         flat(), {{"a", "1", "Start", {"said"}}, {"b", "2", "Start", {}}}},
        {"description lines split at line ends and BR; empty ones and BR alone left out",
         "<DT><A HREF=\"1\">a</A><DD>  one<br>two\r\n\r\n<BR>\r\n   \r\nthree<br/>\n<DT><A HREF=\"2\">b</A>", flat(),
         {{"a", "1", "Start", {"  one", "two", "three"}}, {"b", "2", "Start", {}}}},
        {"a folder's own description is not taken",
         "<DL><DT><H3>F</H3>\n<DD>about F\n<DL><DT><A HREF=\"1\">a</A></DL></DL>", folders(),
         {{"a", "1", "F", {}}}},
        {"Windows-1252 bytes per value, a UTF-8 title beside them",
         "<DT><A HREF=\"http://caf\xE9.example/\">Caf\xE9 \x80</A><DT><A HREF=\"2\">Caf\xC3\xA9</A>", flat(),
         {{"Caf\xC3\xA9 \xE2\x82\xAC", "http://caf\xC3\xA9.example/", "Start", {}},
          {"Caf\xC3\xA9", "2", "Start", {}}}},
        {"anchors without HREF, comments and declarations are no bookmarks",
         "<!DOCTYPE x><!-- <A HREF=\"no\">no</A> --><A NAME=\"top\">top</A><?x <A HREF=\"q\">?>"
         "<DT><A HREF=\"yes\">a < b</A>",
         flat(), {{"a < b", "yes", "Start", {}}}},
        {"a title broken over lines reads as one line; blanks around the address go",
         "<DT><A HREF=\"  http://s.example/ \">\n  Two\n  lines </A>", flat(),
         {{"Two   lines", "http://s.example/", "Start", {}}}},
        {"an entry left open ends at the next one and at the end of the file",
         "<DT><A HREF=\"1\">open<DT><A HREF=\"2\">cut off", flat(),
         {{"open", "1", "Start", {}}, {"cut off", "2", "Start", {}}}},
        {"javascript: and data: addresses are data like any other",
         "<DT><A HREF=\"javascript:alert(1)\">js</A><DT><A HREF=\"data:text/html,<b>\">d</A>", flat(),
         {{"js", "javascript:alert(1)", "Start", {}}, {"d", "data:text/html,<b>", "Start", {}}}},
    };
    // readAll also checks that each case reads the same whole and in pieces.
    for (const ReaderCase& test : cases)
        EXPECT_EQ(readAll(test.bytes, test.options), test.expected) << test.what;
}

TEST(BookmarkReader, KeepsAddDateAndTagsAndIgnoresOtherAttributes)
{
    // Fed in 3-byte pieces. A non-numeric ADD_DATE gives no date, TAGS is entity-decoded, and the
    // other attributes are dropped.
    const auto found = readBookmarks("<DT><A LAST_MODIFIED=\"9\" HREF=\"h\" ADD_DATE=\"1700000000\" "
                                     "TAGS=\"news,r&amp;d\" SHORTCUTURL=\"k\">t</A>"
                                     "<DT><A HREF=\"h2\" ADD_DATE=\"soon\">u</A>",
                                     flat(), 3);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].addDate, 1700000000);
    EXPECT_EQ(found[0].tags, "news,r&d");
    EXPECT_EQ(found[1].addDate, std::nullopt);
    EXPECT_EQ(found[1].tags, "");
}

TEST(HtmlText, EscapesTheFourMarkupCharactersAndDecodesThemBack)
{
    std::string out;
    // Only &, <, > and " are escaped, and the single quotes stay. A lone byte that is not UTF-8
    // comes out as two UTF-8 bytes.
    interchange::appendEscapedHtml(out, "a&b<c>\"d\" 'e' \xE9");
    EXPECT_EQ(out, "a&amp;b&lt;c&gt;&quot;d&quot; 'e' \xC3\xA9");
    EXPECT_EQ(interchange::decodeHtmlText(out), "a&b<c>\"d\" 'e' \xC3\xA9");
    // Numeric references decode to UTF-8, while the malformed ones "&#x;", "&#;" and "&;" are kept
    // as written. "&amp;amp;" is decoded only once, to "&amp;".
    EXPECT_EQ(interchange::decodeHtmlText("&#128;&#x9f;&#65;&#x;&#;&;&amp;amp;"), "\xE2\x82\xAC\xC5\xB8" "A&#x;&#;&;&amp;");
}

class BookmarkExchange : public TableDir {
protected:
    // table holds the path of a new data.dbf. Each helper opens its own Table on that path.
    void SetUp() override
    {
        TableDir::SetUp();
        table = newTable("data.dbf");
    }

    // Writes the bytes to in.htm and imports them into the fixture's table, or into the path
    // given.
    interchange::SiteImportResult importBytes(const std::string& bytes, const BookmarkReadOptions& options,
                                              const std::string& into = {})
    {
        writeFile(qpath("in.htm"), bytes);
        return importFile(qpath("in.htm"), options, into.empty() ? table : into);
    }

    // The sink marks every imported record "2". ImportDay is the date stored for entries without a
    // usable ADD_DATE, as the "no date" checks show.
    interchange::SiteImportResult importFile(const QString& file, const BookmarkReadOptions& options,
                                             const std::string& into)
    {
        dbase::Table target;
        target.open(into);
        interchange::NumbersForTable numbers(into);
        interchange::RecordSink sink(target, numbers, [](const dbase::Table&) { return std::string("2"); });
        interchange::Progress quiet;
        interchange::SiteImport import(target, sink, quiet, ImportDay);
        return interchange::importBookmarks(file, options, import);
    }

    // Walks every record of the table and writes out.htm, then returns its bytes.
    std::string exportBytes(bool descriptions, const std::string& from = {})
    {
        dbase::Table source;
        source.open(from.empty() ? table : from);
        interchange::RecordWalk walk(source);
        interchange::Progress quiet;
        interchange::exportBookmarks(qpath("out.htm"), interchange::BookmarkWriter(descriptions), walk, quiet);
        return readFile(qpath("out.htm"));
    }

    // Appends one record. Description, date and keywords are set only when given, and a date of 0
    // means none.
    void add(const std::string& title, const std::string& address, std::vector<std::string> description = {},
             double date = 0, const std::string& keywords = {})
    {
        dbase::Table target;
        target.open(table);
        target.append();
        target.setString(Title, title);
        target.setString(Address, address);
        if (!description.empty())
            target.setMemoLines(Description, description);
        if (date != 0)
            target.setDate(Date, date);
        if (!keywords.empty())
            target.setString(Keywords, keywords);
        target.post();
    }

    static constexpr double ImportDay = 45000;
    std::string table;
};

// The exact bytes every export starts with; End is what it closes with. Both use CR LF.
const std::string Head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                         "<HTML>\r\n<DL>";
const std::string End = "</DL>\r\n</HTML>\r\n";

double dayOf(int year, int month, int day) { return double(dbase::daysFromCivil({year, month, day})); }

// Seconds since the epoch at local midnight. This is what a stored date becomes in ADD_DATE, so
// the expectations hold in any time zone.
std::int64_t localMidnight(int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(Qt::LocalTime).toSecsSinceEpoch();
}

TEST_F(BookmarkExchange, ExportWritesTheLayoutByteForByte)
{
    // An empty table still gets the head and the end.
    EXPECT_EQ(exportBytes(true), Head + End) << "an empty book: head and end only";

    add("Home", "http://home.example/", {"First line", "Second line"});
    // Each entry is one DT line ending in "<br>". Every description line is followed by its own
    // "<BR>" line, and without descriptions the DD part is left out.
    EXPECT_EQ(exportBytes(true), Head
                  + "<DT><A HREF=\"http://home.example/\">Home</A><br>\r\n"
                    "<DD>First line\r\n<BR>\r\nSecond line\r\n<BR>\r\n"
                  + End);
    EXPECT_EQ(exportBytes(false), Head + "<DT><A HREF=\"http://home.example/\">Home</A><br>\r\n" + End);

    add("R&D <new> \"quoted\"", "http://e.example/?a=1&copy=2", {"a<b & c"}, dayOf(2024, 3, 5), "x,\"y\"&z");
    const std::string written = exportBytes(true);
    // The address, the TAGS value from Keywords and the title are all escaped. Only the tail is
    // compared, because the first entry comes before it.
    const std::string escaped = "<DT><A HREF=\"http://e.example/?a=1&amp;copy=2\" ADD_DATE=\""
        + std::to_string(localMidnight(2024, 3, 5))
        + "\" TAGS=\"x,&quot;y&quot;&amp;z\">R&amp;D &lt;new&gt; &quot;quoted&quot;</A><br>\r\n"
          "<DD>a&lt;b &amp; c\r\n<BR>\r\n";
    EXPECT_EQ(written.substr(written.size() - escaped.size() - End.size()), escaped + End);
}

TEST_F(BookmarkExchange, ImportFillsTheFieldsAndSkipsAddressesTooLongForTheirColumn)
{
    // The 254-byte address is stored whole, while the 255-byte one is skipped.
    const std::string longest(254, 'a');
    const std::string tooLong(255, 'b');
    // The title is 98 ASCII bytes plus two 2-byte characters, 102 bytes in all. An ADD_DATE one
    // hour after local midnight still falls on 2001-02-03, and ADD_DATE "0" counts as no date.
    const interchange::SiteImportResult result = importBytes(
        "<DL><DT><H3>News</H3><DL>"
        "<DT><A HREF=\"" + longest + "\" ADD_DATE=\"" + std::to_string(localMidnight(2001, 2, 3) + 3600)
            + "\" TAGS=\"t1,t2\">" + std::string(98, 'x') + "\xC3\xA9\xC3\xA9</A><DD>one<BR>two\n"
        "<DT><A HREF=\"" + tooLong + "\">too long</A>\n"
        "<DT><A HREF=\"http://a.example/\" ADD_DATE=\"0\">no date</A>\n</DL></DL>",
        folders("Imported"));
    EXPECT_EQ(result.read, 3u);
    EXPECT_EQ(result.stored, 2u);
    ASSERT_EQ(result.skipped.size(), 1u);
    // Entries are numbered in reading order from 1, so the second entry read is number 2.
    EXPECT_EQ(result.skipped[0].number, 2u);
    EXPECT_EQ(result.skipped[0].reason, interchange::SkippedEntry::Reason::AddressTooLong);
    EXPECT_EQ(interchange::skippedEntriesText(result.skipped), "1 entry was not imported!!!\rAddress too long: 2");

    dbase::Table read;
    read.open(table);
    read.first();
    // 100 bytes are kept, so the second 2-byte character is dropped whole.
    EXPECT_EQ(read.asString(Title), std::string(98, 'x') + "\xC3\xA9") << "cut at a character boundary";
    EXPECT_EQ(read.asString(Address), longest);
    EXPECT_EQ(read.asString(Category1), "News");
    EXPECT_EQ(read.asString(Keywords), "t1,t2");
    EXPECT_EQ(read.asString(Type), "WWW");
    EXPECT_EQ(read.asDate(Date), dayOf(2001, 2, 3));
    EXPECT_EQ(read.memoLines(Description), (std::vector<std::string> {"one", "two"}));
    EXPECT_EQ(read.asString(Mark), "2");
    read.next();
    EXPECT_EQ(read.asString(Title), "no date");
    EXPECT_EQ(read.asDate(Date), ImportDay);
    // The entry after the skipped one is still inside the "News" folder.
    EXPECT_EQ(read.asString(Category1), "News");
    EXPECT_TRUE(read.memoLines(Description).empty());
}

TEST_F(BookmarkExchange, AFileThatCannotBeOpenedIsAnErrorWithItsReason)
{
    try {
        importFile(qpath("missing.htm"), flat(), table);
        FAIL() << "no error";
    } catch (const interchange::InterchangeError& error) {
        // The message starts with the fixed text and a CR, and the reason for the failure follows
        // it.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("File Could Not Be Open!!!\r"))) << error.message().toStdString();
    }
}

// A generated file as today's browsers write it: LF, nested folders, ICON
// data of 3 kB, entities in titles and addresses.
std::string generatedFile(int count, std::vector<std::pair<std::string, std::string>>& links)
{
    // Builds a head as browsers write it. links collects the unescaped address and title of every
    // entry, in file order.
    std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                       "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    const std::string icon(3000, 'I');
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        // A folder opens at each multiple of 50 while the depth is below 3, and one closes at 25
        // past. For example, i = 0 opens Folder 0 and i = 25 closes it.
        if (i % 50 == 0 && depth < 3) {
            file += "<DT><H3 ADD_DATE=\"1600000000\">Folder " + std::to_string(i) + " &amp; more</H3>\n<DL><p>\n";
            ++depth;
        } else if (i % 50 == 25 && depth > 0) {
            file += "</DL><p>\n";
            --depth;
        }
        // Titles and addresses carry non-ASCII text, <, > and &, so escaping on export and
        // decoding on import are both exercised.
        const std::string title = "Site " + std::to_string(i) + " \xC3\xA9t\xC3\xA9 <" + std::to_string(i % 7) + "> & co";
        const std::string address = "https://s" + std::to_string(i) + ".example/?a=" + std::to_string(i) + "&copy=2";
        std::string escapedTitle;
        std::string escapedAddress;
        interchange::appendEscapedHtml(escapedTitle, title);
        interchange::appendEscapedHtml(escapedAddress, address);
        file += "    <DT><A HREF=\"" + escapedAddress + "\" ADD_DATE=\"" + std::to_string(1500000000 + i)
            + "\" ICON=\"data:image/png;base64," + icon + "\">" + escapedTitle + "</A>\n";
        links.emplace_back(address, title);
    }
    // Closes every folder still open, then the outer list.
    while (depth-- > 0)
        file += "</DL><p>\n";
    return file + "</DL><p>\n";
}

// The address and title of each record in table order, for comparison with the generated links.
std::vector<std::pair<std::string, std::string>> linksOf(const std::string& path)
{
    dbase::Table table;
    table.open(path);
    std::vector<std::pair<std::string, std::string>> links;
    for (table.first(); !table.eof(); table.next())
        links.emplace_back(table.asString(Address), table.asString(Title));
    return links;
}

TEST_F(BookmarkExchange, AThousandBookmarksRoundTripWithEveryAddressAndTitle)
{
    std::vector<std::pair<std::string, std::string>> links;
    writeFile(qpath("generated.htm"), generatedFile(1000, links));
    // Imported with folders, every one of the 1000 entries is stored, and none is skipped for its
    // length.
    const auto first = importFile(qpath("generated.htm"), folders(), table);
    EXPECT_EQ(first.stored, 1000u);
    EXPECT_EQ(linksOf(table), links);

    // The exported file is imported again, flat, into a second table. It must give the same pairs
    // in the same order.
    exportBytes(true);
    const std::string again = newTable("again.dbf");
    EXPECT_EQ(importFile(qpath("out.htm"), flat(), again).stored, 1000u);
    EXPECT_EQ(linksOf(again), links);
}

} // namespace
