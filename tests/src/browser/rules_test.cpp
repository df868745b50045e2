// The browser link's rules as tables: schemes, refused addresses, column
// texts, window captions, DDE replies, HTML titles, the ports file, the
// DevTools target list and the BiDi replies.
#include <browser/address_rules.h>
#include <browser/bidi_protocol.h>
#include <browser/debugging_browsers.h>
#include <browser/devtools_protocol.h>
#include <browser/title_rules.h>

#include <QJsonDocument>
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace browser;

TEST(SchemePrefix, FollowsTheTypeUnlessTheAddressHasAScheme)
{
    const struct {
        const char* address;
        const char* type;
        const char* sent;
    } cases[] = {
        {"abc/page", "WWW", "http://abc/page"},
        {"abc/page", "www", "http://abc/page"},
        {"abc/page", "ftp", "ftp://abc/page"},
        {"abc/page", "FTP", "ftp://abc/page"},
        {"abc/page", "Gopher", "gopher://abc/page"},
        {"comp.lang", "NewsGroup", "news:comp.lang"},
        {"news:comp.lang", "news", "news:comp.lang"},
        {"News:comp.lang", "news", "news:News:comp.lang"}, // "news:" compares in its case
        {"abc/page", "", "abc/page"},
        {"abc/page", "Local", "abc/page"},
        {"https://abc/page", "Ftp", "https://abc/page"},
        {"x://y", "WWW", "x://y"},
        {"", "WWW", "http://"},
    };
    // A failing case prints both the address and the type, since the same address appears with
    // many types.
    for (const auto& c : cases)
        EXPECT_EQ(AddSchemePrefix(QString::fromUtf8(c.address), QString::fromUtf8(c.type)), QString::fromUtf8(c.sent))
            << c.address << " / " << c.type;
}

// The check ignores case and skips leading whitespace and control characters. Tabs and line breaks
// inside the scheme are ignored too, so "java\tscript:" is still caught. Only the scheme position
// counts: a host or query that contains "javascript:" is allowed, as are "javascript" with no
// colon and "datas:".
TEST(RefusedAddresses, ScriptAndDataSchemesInAnyDisguise)
{
    const struct {
        const char* address;
        bool refused;
    } cases[] = {
        {"javascript:alert(1)", true},
        {"JavaScript:alert(1)", true},
        {"  \t javascript:alert(1)", true},
        {"\x01javascript:x", true},
        {"java\tscript:x", true},
        {"java\nscript:x", true},
        {"javascript://%0Aalert(1)", true},
        {"vbscript:msgbox", true},
        {"data:text/html,<script>", true},
        {"DATA:,x", true},
        {"http://javascript.example/", false},
        {"http://x/?q=javascript:1", false},
        {"javascript", false},
        {"datas:x", false},
        {"file:///tmp/a.html", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRefusedAddress(QString::fromUtf8(c.address)), c.refused) << c.address;
    // Only the scheme a type would add comes first: a script typed as a
    // web address is no script any more.
    EXPECT_FALSE(isRefusedAddress(AddSchemePrefix(QStringLiteral("javascript:alert(1)"), QStringLiteral("WWW"))));
    // An empty type adds no prefix, so the script address reaches the check as it was typed and is
    // refused.
    EXPECT_TRUE(isRefusedAddress(AddSchemePrefix(QStringLiteral("javascript:alert(1)"), QString())));
}

TEST(ColumnText, LineBreaksBecomeSpacesAndTheCutKeepsCharactersWhole)
{
    // CR, LF, tab and DEL each become one space, so "\r\n" gives two spaces. A limit of 0 cuts
    // nothing.
    EXPECT_EQ(columnText(QStringLiteral("a\r\nb\tc\x7f"), 0).text, QStringLiteral("a  b c "));
    // The limit counts UTF-8 bytes. "ab" plus é is 4 bytes, so a limit of 3 would split é; the cut
    // drops the whole character, leaving "ab", and marks the text as shortened.
    const ColumnText cut = columnText(QStringLiteral("ab\u00e9"), 3); // é is two bytes
    EXPECT_EQ(cut.text, QStringLiteral("ab"));
    EXPECT_TRUE(cut.shortened);
    const ColumnText whole = columnText(QStringLiteral("ab\u00e9"), 4);
    EXPECT_EQ(whole.text, QStringLiteral("ab\u00e9"));
    EXPECT_FALSE(whole.shortened);
}

// generalTitle takes the text after " - [" even when the closing bracket is missing, drops an
// empty second quoted field, and cuts the Internet Explorer suffix while keeping the space before
// it. The NCSA and SPRY rules strip their own prefix or suffix. ncsaTitle gives back a caption
// without a page part unchanged, while spryTitle gives an empty string for it.
TEST(TitleRules, CaptionsOfTheOldBrowsers)
{
    const struct {
        const char* caption;
        const char* title;
    } general[] = {
        {"Browser - [Page Name]", "Page Name"},
        {"Browser - [Page Name", "Page Name"},
        {"Plain caption", "Plain caption"},
        {"\"Title\",\"\"", "\"Title\""},
        {"\"Ti\",\"tle\"", "\"Ti\",\"tle\""}, // the quotes are not at the end
        {"Page name - Microsoft Internet Explorer", "Page name "},
        {"[Page - Microsoft Internet Explorer]", "Page "},
        {"", ""},
    };
    for (const auto& c : general)
        EXPECT_EQ(generalTitle(QString::fromUtf8(c.caption)), QString::fromUtf8(c.title)) << c.caption;
    EXPECT_EQ(ncsaTitle(QStringLiteral("Home - NCSA Mosaic for Windows")), QStringLiteral("Home"));
    EXPECT_EQ(ncsaTitle(QStringLiteral("NCSA Mosaic")), QStringLiteral("NCSA Mosaic"));
    EXPECT_EQ(spryTitle(QStringLiteral("SPRY Mosaic - Home Page")), QStringLiteral("Home Page"));
    EXPECT_EQ(spryTitle(QStringLiteral("Air Mosaic - Home")), QStringLiteral("Home"));
    EXPECT_EQ(spryTitle(QStringLiteral("SPRY Mosaic")), QString());
}

TEST(TitleRules, DdeWindowInformation)
{
    // A reply holds quoted fields separated by commas: the address first, then the title. The
    // title goes through the same Internet Explorer suffix rule, and a reply without a comma gives
    // no address.
    const PageInfo page = windowInfoFromReply(QStringLiteral("\"http://a.example/\",\"A Page\",\"\""));
    EXPECT_EQ(page.address, QStringLiteral("http://a.example/"));
    EXPECT_EQ(page.title, QStringLiteral("A Page"));
    const PageInfo ie = windowInfoFromReply(QStringLiteral("\"http://b/\",\"B - Microsoft Internet Explorer\""));
    EXPECT_EQ(ie.title, QStringLiteral("B "));
    EXPECT_EQ(windowInfoFromReply(QStringLiteral("no comma")).address, QString());
}

TEST(TitleRules, HtmlEscapesAndUntitledPages)
{
    // Named entities, decimal (&#39;) and hex (&#x263A;) references are decoded. Unknown names,
    // &#0;, a lone surrogate such as &#xD800; and a bare "&" stay exactly as written.
    EXPECT_EQ(unescapeHtml(QStringLiteral("Tom &amp; Jerry &lt;3 &quot;Q&quot; &#39;s &#x263A; &gt;")),
              QStringLiteral("Tom & Jerry <3 \"Q\" 's \u263A >"));
    EXPECT_EQ(unescapeHtml(QStringLiteral("a & b &unknown; &#0; &#xD800; &")),
              QStringLiteral("a & b &unknown; &#0; &#xD800; &"));
    // A title counts as repeating the address when they match after ignoring the scheme and a
    // trailing slash, or for a file URL when it is the percent-decoded file name. A mere last path
    // segment of a web address such as "a" does not count.
    EXPECT_TRUE(titleRepeatsAddress(QStringLiteral("example.com/a"), QStringLiteral("http://example.com/a")));
    EXPECT_TRUE(titleRepeatsAddress(QStringLiteral("http://example.com/a"), QStringLiteral("http://example.com/a")));
    EXPECT_TRUE(titleRepeatsAddress(QStringLiteral("127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080/")));
    EXPECT_TRUE(titleRepeatsAddress(QStringLiteral("my page.html"), QStringLiteral("file:///tmp/my%20page.html")));
    EXPECT_FALSE(titleRepeatsAddress(QStringLiteral("Example"), QStringLiteral("http://example.com/a")));
    EXPECT_FALSE(titleRepeatsAddress(QStringLiteral("a"), QStringLiteral("http://x/a")));
}

// Keys ignore case and spaces around "=". A value of 0, anything above 65535, a negative number or
// a non-number falls back to 9222, and so does a missing key or garbage bytes.
TEST(PortsFile, ReadsBothPortsAndFallsBackForBadValues)
{
    const struct {
        const char* contents;
        quint16 chromium;
        quint16 firefox;
    } cases[] = {
        {"ChromiumPort=9333\r\nFirefoxPort=9444\r\n", 9333, 9444},
        {"firefoxport = 1\n", 9222, 1},
        {"ChromiumPort=0\nFirefoxPort=65536\n", 9222, 9222},
        {"ChromiumPort=abc\nFirefoxPort=-5\n", 9222, 9222},
        {"", 9222, 9222},
        {"\x00\xff=\n==\n", 9222, 9222},
    };
    for (const auto& c : cases) {
        const DebuggingPorts ports = parsePorts(QByteArray(c.contents));
        EXPECT_EQ(ports.chromium, c.chromium) << c.contents;
        EXPECT_EQ(ports.firefox, c.firefox) << c.contents;
    }
}

TEST(DevToolsList, TheFrontPageTargetIsTheOneTaken)
{
    const auto list = devtools::parseTargetList(R"([
        {"id":"W1","type":"service_worker","url":"https://a/sw.js","title":"sw"},
        {"id":"D1","type":"page","url":"devtools://devtools/x","title":"DevTools"},
        {"id":"E1","type":"page","url":"chrome-extension://abc/p.html","title":"Ext"},
        {"id":"P1","type":"page","url":"https://b/","title":"B &amp; C"},
        {"id":"P2","type":"page","url":"https://c/","title":"C"},
        {"id":"U1","type":"something_new","url":"x","title":"y"}])");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->page);
    EXPECT_EQ(list->page->id, QStringLiteral("P1"));
    EXPECT_EQ(list->page->title, QStringLiteral("B &amp; C"));

    // A list with no usable page still parses; only its page is empty, which callers treat
    // differently from a broken reply.
    const auto noPage = devtools::parseTargetList(R"([{"id":"I","type":"iframe","url":"x","title":""}])");
    ASSERT_TRUE(noPage);
    EXPECT_FALSE(noPage->page);

    // Each of these makes the whole list fail: empty or non-JSON text, an object instead of an
    // array, a non-object entry, a non-string id or title, or a page without a url.
    for (const char* bad : {"", "{}", "not json", "[1]", R"([{"id":5,"type":"page","url":"x"}])",
                            R"([{"id":"a","type":"page"}])", R"([{"id":"a","type":"page","url":"x","title":7}])"})
        EXPECT_FALSE(devtools::parseTargetList(bad)) << bad;
}

TEST(DevToolsList, AddressesAreBuiltOnlyFromPlainIds)
{
    // Only plain ids like "AB12cd" make a socket path. Empty ids, slashes, dots-and-slash paths,
    // spaces, "?", "%" and non-ASCII characters give an empty path, so an id cannot steer the
    // request to another endpoint.
    EXPECT_EQ(devtools::pageSocketPath(QStringLiteral("AB12cd")), QStringLiteral("/devtools/page/AB12cd"));
    for (const char* id : {"", "../browser", "a/b", "a b", "a?x", "%41", "\u00e9"})
        EXPECT_TRUE(devtools::pageSocketPath(QString::fromUtf8(id)).isEmpty()) << id;
    EXPECT_EQ(devtools::activatePath(QStringLiteral("X9")), QByteArray("/json/activate/X9"));
    // The whole address is percent-encoded into the query, including ":", "/", "?", "=" and "&",
    // so its own query cannot split the request path.
    EXPECT_EQ(devtools::newTargetPath(QStringLiteral("http://a/?q=1&b=2")),
              QByteArray("/json/new?http%3A%2F%2Fa%2F%3Fq%3D1%26b%3D2"));
    // A message is a reply when its id matches, whether it carries a result or an error. Events
    // without an id never match.
    EXPECT_TRUE(devtools::isReplyTo(R"({"id":3,"result":{"frameId":"F"}})", 3));
    EXPECT_TRUE(devtools::isReplyTo(R"({"id":3,"error":{"code":-32000}})", 3));
    EXPECT_FALSE(devtools::isReplyTo(R"({"id":4,"result":{}})", 3));
    EXPECT_FALSE(devtools::isReplyTo(R"({"method":"Page.frameNavigated","params":{}})", 3));
}

TEST(BiDi, RepliesContextsAndEvaluations)
{
    // The exact bytes are compared: compact JSON holding id, method and params.
    EXPECT_EQ(bidi::command(1, QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}}),
              QByteArray(R"({"id":1,"method":"session.new","params":{"capabilities":{}}})"));
    // Both success and error replies with the matching id are returned, told apart by success.
    // Events, other ids and text that does not parse give nothing.
    const auto ok = bidi::replyTo(R"({"type":"success","id":2,"result":{"contexts":[]}})", 2);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->success);
    const auto error = bidi::replyTo(R"({"type":"error","id":2,"error":"session not created","message":"x"})", 2);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->success);
    EXPECT_FALSE(bidi::replyTo(R"({"type":"event","method":"log.entryAdded","params":{}})", 2));
    EXPECT_FALSE(bidi::replyTo(R"({"type":"success","id":3,"result":{}})", 2));
    EXPECT_FALSE(bidi::replyTo("garbage", 2));

    // The children field may be an empty array or null. One context whose id is not a string, or a
    // missing contexts field, rejects the whole result.
    const auto contexts = bidi::contextsOf(QJsonDocument::fromJson(R"({"contexts":[
        {"context":"A","url":"about:blank","children":[],"parent":null},
        {"context":"B","url":"https://b/","children":null}]})").object());
    ASSERT_TRUE(contexts);
    ASSERT_EQ(contexts->size(), 2u);
    EXPECT_EQ((*contexts)[1].url, QStringLiteral("https://b/"));
    EXPECT_FALSE(bidi::contextsOf(QJsonDocument::fromJson(R"({"contexts":[{"context":1}]})").object()));
    EXPECT_FALSE(bidi::contextsOf(QJsonObject()));

    // Only a successful evaluation whose result is of type string gives a value. Exceptions and
    // other result types such as numbers give nothing.
    EXPECT_EQ(bidi::evaluatedString(QJsonDocument::fromJson(
                  R"({"type":"success","result":{"type":"string","value":"T"},"realm":"r"})").object()),
              QStringLiteral("T"));
    EXPECT_FALSE(bidi::evaluatedString(
        QJsonDocument::fromJson(R"({"type":"exception","exceptionDetails":{}})").object()));
    EXPECT_FALSE(bidi::evaluatedString(
        QJsonDocument::fromJson(R"({"type":"success","result":{"type":"number","value":1}})").object()));
}

TEST(BiDi, ThePageTheUserSees)
{
    // Builds a page from one title text and a visibility flag, leaving the address empty.
    const auto page = [](const char* title, bool visible) {
        return bidi::Page{{QString::fromUtf8(title), QString()}, QString::fromUtf8(title), visible};
    };
    // No pages give no choice. A single visible page wins; with none visible the first page is
    // taken.
    EXPECT_FALSE(bidi::choosePage({}, {}));
    EXPECT_EQ(bidi::choosePage({page("a", false), page("b", true)}, {}), 1u);
    EXPECT_EQ(bidi::choosePage({page("a", false), page("b", false)}, {}), 0u);
    // Two windows show pages: the topmost window's caption decides.
    EXPECT_EQ(bidi::choosePage({page("News", true), page("News today", true)}, QStringLiteral("News today \u2014 Firefox")),
              1u);
    EXPECT_EQ(bidi::choosePage({page("a", true), page("b", true)}, QStringLiteral("b - Firefox")), 1u);
    EXPECT_EQ(bidi::choosePage({page("a", true), page("b", true)}, QString()), 0u);
}
