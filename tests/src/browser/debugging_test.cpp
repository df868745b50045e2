// Attempts 14 and 15 against stand-in debugging servers: what they ask,
// what they take from good replies, and that bad, huge or missing replies
// count the browser absent within the time-outs, with the BiDi session
// ended on every path.
#include "fake_servers.h"

#include <browser/debugging_browsers.h>
#include <platform/fakes.h>

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// Short time-outs, so that silent servers cost little.
const ExchangeLimits Quick{300, 600, 4 * 1024 * 1024};

} // namespace

// Front page from one GET /json/list: the first entry of type page gives the address, and its
// title "B &amp; C" comes back with the entity decoded.
TEST(ChromiumLink, CapturesTheFrontPageWithItsTitleUnescaped)
{
    FakeDevTools server;
    ChromiumBrowser chromium(server.port());
    const auto page = chromium.capture();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address, QStringLiteral("https://b.example/"));
    EXPECT_EQ(page->title, QStringLiteral("B & C"));
    EXPECT_EQ(server.requests, QStringList{"GET /json/list"});

    // A title that only repeats the address without its scheme is expected to come back empty.
    server.list = R"([{"id":"P","type":"page","url":"http://u.example/x","title":"u.example/x"}])";
    EXPECT_EQ(chromium.capture()->title, QString());
    // The server answered but lists no page: capture still succeeds, which keeps "no page" apart
    // from "browser absent", and gives an empty address.
    server.list = R"([{"id":"I","type":"iframe","url":"x","title":"y"}])";
    const auto none = chromium.capture();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->address.isEmpty());
}

// Send takes three steps in this order: the list, then Page.navigate with id 1 over the page's own
// WebSocket path, then activation of that same page.
TEST(ChromiumLink, SendNavigatesThePageAndActivatesIt)
{
    FakeDevTools server;
    ChromiumBrowser chromium(server.port());
    ASSERT_TRUE(chromium.send(QStringLiteral("http://x.example/?a=1&b=2")));
    EXPECT_EQ(server.requests,
              QStringList({"GET /json/list",
                           R"(ws /devtools/page/P1 {"id":1,"method":"Page.navigate","params":{"url":"http://x.example/?a=1&b=2"}})",
                           "GET /json/activate/P1"}));

    // With no page listed, send asks for a new one and passes the address percent-encoded as the
    // query, so the space becomes %20 and ':' and '/' are encoded too.
    server.requests.clear();
    server.list = "[]";
    ASSERT_TRUE(chromium.send(QStringLiteral("http://x.example/ a")));
    EXPECT_EQ(server.requests, QStringList({"GET /json/list", "PUT /json/new?http%3A%2F%2Fx.example%2F%20a"}));
}

// Each damaged list must fail both capture and send: not JSON, an object instead of an array, a
// url that is a number, and a list of 5 MiB, which is more than the 4 MiB figure in Quick.
TEST(ChromiumLink, BadRepliesCountTheBrowserAbsent)
{
    FakeDevTools server;
    ChromiumBrowser chromium(server.port(), Quick);
    for (const QByteArray& list : {QByteArray("not json"), QByteArray(R"({"id":"P"})"),
                                   QByteArray(R"([{"id":"P","type":"page","url":7}])"),
                                   "[" + QByteArray(5 * 1024 * 1024, ' ') + "]"}) {
        server.list = list;
        EXPECT_FALSE(chromium.capture()) << list.left(40).constData();
        EXPECT_FALSE(chromium.send(QStringLiteral("http://x/"))) << list.left(40).constData();
    }
    // An id that is no plain name builds no address.
    server.list = R"([{"id":"../browser/X","type":"page","url":"http://a/","title":"A"}])";
    server.requests.clear();
    // The request log shows that send stops right after the list, with neither a WebSocket message
    // nor an activation.
    EXPECT_FALSE(chromium.send(QStringLiteral("http://x/")));
    EXPECT_EQ(server.requests, QStringList{"GET /json/list"});
    // A page that never answers its navigation.
    server.list = R"([{"id":"P1","type":"page","url":"http://a/","title":"A"}])";
    // The fake still logs the Page.navigate message but sends nothing back, so send must give up
    // within Quick's time-outs.
    server.answerNavigate = false;
    EXPECT_FALSE(chromium.send(QStringLiteral("http://x/")));
    // A server that takes the connection and says nothing.
    server.silent = true;
    EXPECT_FALSE(chromium.capture());
    // Nobody there.
    ChromiumBrowser nobody(1, Quick);
    EXPECT_FALSE(nobody.capture());
}

// The fixture has one hidden page and one visible page, so capture has exactly one visible page to
// pick.
class FirefoxLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.pages = {{"A", "about:blank", "Blank", "hidden"}, {"B", "https://b.example/", "B Page", "visible"}};
    }
    // FakeBiDi logs each message as "method params", so the first word of each line is its method
    // name.
    QStringList methods() const
    {
        QStringList names;
        for (const QString& line : server.received)
            names << line.section(QLatin1Char(' '), 0, 0);
        return names;
    }

    platform::FakeServices fake;
    FakeBiDi server;
};

// Both captures must agree. The first eight methods show that one capture is a whole session: new,
// one tree, four script.evaluate calls (two per context), end. The second capture opens a fresh
// session.
TEST_F(FirefoxLinkTest, CapturesTheVisiblePageInOneSession)
{
    FirefoxBrowser firefox(server.port(), fake.windows);
    for (int round = 0; round < 2; ++round) {
        const auto page = firefox.capture();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->address, QStringLiteral("https://b.example/"));
        EXPECT_EQ(page->title, QStringLiteral("B Page"));
    }
    EXPECT_EQ(methods().mid(0, 8), QStringList({"session.new", "browsingContext.getTree", "script.evaluate",
                                                 "script.evaluate", "script.evaluate", "script.evaluate",
                                                 "session.end", "session.new"}));
    // Two ends and no open session mean each round closed its session instead of leaving it to the
    // connection.
    EXPECT_EQ(server.sessionsEnded, 2);
    EXPECT_EQ(server.openSessions, 0);
    // Titles are read in a sandbox of the page.
    EXPECT_TRUE(server.received[2].contains(R"("sandbox":"netkessel")"));
}

// Send runs the same six lookup messages as capture and then three more; message 6 is the
// navigation, sent with "wait":"none".
TEST_F(FirefoxLinkTest, SendNavigatesWithoutWaitingAndActivates)
{
    FirefoxBrowser firefox(server.port(), fake.windows);
    ASSERT_TRUE(firefox.send(QStringLiteral("http://x.example/")));
    const QStringList names = methods();
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(names.mid(6), QStringList({"browsingContext.navigate", "browsingContext.activate", "session.end"}));
    EXPECT_EQ(server.received[6],
              QStringLiteral(R"(browsingContext.navigate {"context":"B","url":"http://x.example/","wait":"none"})"));
}

// Both pages are visible, so only the window captions can decide; the expected page B matches the
// caption that was added first.
TEST_F(FirefoxLinkTest, SeveralVisibleWindowsAreToldApartByTheTopWindowsCaption)
{
    server.pages = {{"A", "https://a/", "A Page", "visible"}, {"B", "https://b/", "B Page", "visible"}};
    fake.windows.addWindow(QStringLiteral("firefox-esr"), QStringLiteral("B Page \u2014 Mozilla Firefox"));
    fake.windows.addWindow(QStringLiteral("firefox-esr"), QStringLiteral("A Page \u2014 Mozilla Firefox"));
    const auto page = FirefoxBrowser(server.port(), fake.windows).capture();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address, QStringLiteral("https://b/"));
}

TEST_F(FirefoxLinkTest, EveryFailureEndsTheSession)
{
    FirefoxBrowser firefox(server.port(), fake.windows, Quick);
    // The log is cleared before each call, so the last method recorded belongs to that call;
    // value() yields an empty string on an empty log, so the check fails instead of crashing.
    const auto expectAbsentAndEnded = [&](const char* why) {
        server.received.clear();
        EXPECT_FALSE(firefox.capture()) << why;
        EXPECT_EQ(methods().value(methods().size() - 1), QStringLiteral("session.end")) << why;
        server.received.clear();
        EXPECT_FALSE(firefox.send(QStringLiteral("http://x/"))) << why;
        EXPECT_EQ(methods().value(methods().size() - 1), QStringLiteral("session.end")) << why;
        EXPECT_EQ(server.openSessions, 0) << why;
    };
    // session.new is refused here, yet session.end is still expected last.
    server.sessionTaken = true;
    expectAbsentAndEnded("another client holds the session");
    server.sessionTaken = false;

    // contexts arrives as a string instead of an array.
    server.wrongReplies["browsingContext.getTree"] = R"({"type":"success","id":2,"result":{"contexts":"x"}})";
    expectAbsentAndEnded("mistyped tree");
    server.wrongReplies.clear();

    server.silentMethods = {QStringLiteral("browsingContext.getTree")};
    expectAbsentAndEnded("no answer");
    server.silentMethods.clear();

    // Events, replies to other ids and noise between the replies change
    // nothing.
    server.chatter = true;
    const auto page = firefox.capture();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, QStringLiteral("B Page"));
    EXPECT_EQ(server.openSessions, 0);

    FirefoxBrowser nobody(1, fake.windows, Quick);
    EXPECT_FALSE(nobody.capture());
}
