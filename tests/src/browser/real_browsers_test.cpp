// The browser link against real headless browsers: Chromium through its
// DevTools port and Firefox through WebDriver BiDi, each started with a
// profile and a port of its own and killed by its process id. A browser
// that is not installed is skipped, saying so; every wait has a hard
// time-out.
#include <browser/browser.h>
#include <browser/debugging_browsers.h>
#include <browser/local_exchange.h>
#include <browser/devtools_protocol.h>
#include <browser/bidi_protocol.h>
#include <browser/title_rules.h>
#include <platform/fakes.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include "qt_print.h"

#include <gtest/gtest.h>
#include <signal.h>

using namespace browser;

namespace {

// One limit shared by each starting step: process start, port discovery and page load each get up
// to 30 seconds.
constexpr int StartTimeoutMs = 30000;

// The page title is written with HTML entities. The captures must give back "Tom & Jerry <3 "Q"",
// so they have to unescape it.
const char* const PageTitle = "Tom &amp; Jerry &lt;3 \"Q\"";

// A headless browser of its own: temporary profile, a port it chose.
class HeadlessBrowser {
public:
    // Killing the browser in the destructor covers every way out of a test, including a failed
    // ASSERT and GTEST_SKIP.
    ~HeadlessBrowser() { stop(); }

    // Returns false when no chromium is found on the search path, when it does not start, or when
    // no port or loaded page shows up before the limit. The caller turns false into a skip.
    bool startChromium(const QString& url)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (program.isEmpty())
            return false;
        process_.setProgram(program);
        // Port 0 lets Chromium pick a free port, which it then records in the profile directory.
        // Each instance has its own temporary profile, so parallel runs do not share state.
        process_.setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                               QStringLiteral("--user-data-dir=") + profile_.path(),
                               QStringLiteral("--remote-debugging-port=0"),
                               QStringLiteral("--disable-background-networking"),
                               QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                               QStringLiteral("--no-first-run"), QStringLiteral("--disable-gpu"), url});
        // The two output channels are merged so that a single readAll drains everything the
        // browser prints.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(StartTimeoutMs))
            return false;
        // The port goes into DevToolsActivePort once the server listens.
        const QDeadlineTimer deadline(StartTimeoutMs);
        // The loop also stops when the browser exits early, so a crash ends the wait at once
        // instead of after 30 seconds.
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            QFile file(profile_.filePath(QStringLiteral("DevToolsActivePort")));
            if (file.open(QIODevice::ReadOnly)) {
                // The port is on the first line. A file read before the number is written gives 0,
                // because toUInt returns 0 for an empty or bad value, and the loop tries again.
                port_ = quint16(file.readLine().trimmed().toUInt());
                if (port_ != 0)
                    return waitForPage(url);
            }
            // The output is read and thrown away while waiting, so it does not pile up in the
            // process buffer.
            process_.readAll();
            QTest::qWait(100);
        }
        return false;
    }

    bool startFirefox(const QString& url)
    {
        // The ESR build is looked up by its own program name, and a plain firefox on the path is
        // not used.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        if (program.isEmpty())
            return false;
        // No first-run pages: they would open tabs of their own beside the
        // page under test (and try the closed network).
        QFile prefs(profile_.filePath(QStringLiteral("user.js")));
        if (!prefs.open(QIODevice::WriteOnly))
            return false;
        prefs.write("user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                    "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                    "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"app.update.enabled\", false);\n");
        // The file is closed before the browser starts, so the preferences are fully written when
        // the browser reads the profile.
        prefs.close();
        process_.setProgram(program);
        process_.setArguments({QStringLiteral("--headless"), QStringLiteral("--profile"), profile_.path(),
                               QStringLiteral("--no-remote"), QStringLiteral("--remote-debugging-port"),
                               QStringLiteral("0"), url});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(StartTimeoutMs))
            return false;
        // Firefox prints the port it picked for port 0 in this line. The first number after the
        // loopback address is taken.
        const QRegularExpression listening(QStringLiteral("WebDriver BiDi listening on ws://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray output;
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            // Each pass waits at most 100 ms for new output, so the deadline and the running-state
            // check are looked at often.
            process_.waitForReadyRead(100);
            output += process_.readAll();
            // The text collected so far is kept, so output() can still show it when the start
            // times out.
            output_ = output;
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                port_ = quint16(match.captured(1).toUInt());
                // This returns as soon as the server listens, without waiting for the page, which
                // is why the Firefox test polls for the page itself.
                return true;
            }
        }
        return false;
    }

    quint16 port() const { return port_; }
    // What the browser printed so far, to tell why a test failed.
    QByteArray output()
    {
        output_ += process_.readAll();
        return output_.right(4000);
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // By its own id only: other programs' browsers run on this machine.
        ::kill(pid_t(process_.processId()), SIGKILL);
        // Waiting for the process to finish reaps it. Giving up after 10 seconds keeps a stuck
        // process from hanging the test run.
        process_.waitForFinished(10000);
    }

private:
    // The page has loaded once the list names it with its title.
    bool waitForPage(const QString& url)
    {
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!deadline.hasExpired()) {
            // The target list is polled every 100 ms. A missing reply or a list that does not
            // parse is treated like a page that has not loaded yet.
            const auto body = httpRequest(port_, "GET", "/json/list");
            const auto list = body ? devtools::parseTargetList(*body) : std::nullopt;
            // A page whose title only repeats its address is treated as not yet loaded. PageTitle
            // does not repeat the address, so this only passes once the real title is there.
            if (list && list->page && list->page->url == url
                && !titleRepeatsAddress(unescapeHtml(list->page->title), url))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // The temporary profile is removed with the object, after stop() has already killed the
    // browser using it.
    QTemporaryDir profile_;
    QProcess process_;
    QByteArray output_;
    quint16 port_ = 0;
};

// Each test writes two local pages and points TBrowser at its own temporary home, where usePorts
// puts the ports file.
class RealBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pages.isValid());
        QFile page(pages.filePath(QStringLiteral("page.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QByteArray("<html><head><title>") + PageTitle + "</title></head><body>page</body></html>");
        page.close();
        QFile other(pages.filePath(QStringLiteral("other.html")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("<html><head><title>Other</title></head><body>other</body></html>");
        other.close();
        // The file URLs are built the same way the browsers report them, so the address checks can
        // compare the strings directly.
        pageUrl = QUrl::fromLocalFile(pages.filePath(QStringLiteral("page.html"))).toString();
        otherUrl = QUrl::fromLocalFile(pages.filePath(QStringLiteral("other.html"))).toString();
        ASSERT_TRUE(home.isValid());
        // TBrowser looks for browser.ini in this directory. TearDown resets it to empty so no
        // later test reads this temporary one.
        TBrowser::setHomeDirectory(home.path());
    }
    void TearDown() override { TBrowser::setHomeDirectory({}); }

    // The browser the search finds: the old ones are not there (fakes), the
    // other debugging port refuses.
    void usePorts(quint16 chromium, quint16 firefox)
    {
        QFile ini(home.filePath(QStringLiteral("browser.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file uses the ChromiumPort/FirefoxPort key form with CRLF line ends.
        ini.write(QStringLiteral("ChromiumPort=%1\r\nFirefoxPort=%2\r\n").arg(chromium).arg(firefox).toUtf8());
    }

    // Prints timings on stdout in a gtest-like form. They are only reported and never checked.
    static void report(const char* what, qint64 ms) { std::printf("[ figure ] %s: %lld ms\n", what, qint64(ms)); }

    QTemporaryDir pages;
    QTemporaryDir home;
    QString pageUrl;
    QString otherUrl;
    platform::FakeServices fake;
};

} // namespace

TEST_F(RealBrowserTest, Chromium)
{
    HeadlessBrowser chromium;
    if (!chromium.startChromium(pageUrl))
        GTEST_SKIP() << "chromium is not installed or did not start headless; the Chromium link is not tried";
    // Port 1 is given to Firefox so the search cannot find a Firefox and has to use the Chromium
    // started here.
    usePorts(chromium.port(), 1);

    QElapsedTimer clock;
    clock.start();
    TBrowser capture;
    capture.CapturePage();
    report("Chromium capture", clock.elapsed());
    ASSERT_TRUE(capture.found());
    // The title comes back unescaped: the entities in PageTitle are decoded by the capture path.
    EXPECT_EQ(capture.slot(TBrowser::TitleSlot), QStringLiteral("Tom & Jerry <3 \"Q\""));
    EXPECT_EQ(capture.slot(TBrowser::AddressSlot), pageUrl);

    clock.restart();
    TBrowser send;
    send.setSlot(TBrowser::AddressSlot, otherUrl);
    send.SendAddress();
    report("Chromium send", clock.elapsed());
    EXPECT_TRUE(send.found());
    // The front tab shows the address sent.
    const QDeadlineTimer deadline(10000);
    QString front;
    while (!deadline.hasExpired()) {
        const auto body = httpRequest(chromium.port(), "GET", "/json/list");
        const auto list = body ? devtools::parseTargetList(*body) : std::nullopt;
        front = list && list->page ? list->page->url : QString();
        if (front == otherUrl)
            break;
        QTest::qWait(100);
    }
    EXPECT_EQ(front, otherUrl);
    // A working capture and send must show no message to the user.
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST_F(RealBrowserTest, Firefox)
{
    HeadlessBrowser firefox;
    if (!firefox.startFirefox(pageUrl))
        GTEST_SKIP() << "firefox-esr is not installed or did not start headless; the Firefox link is not tried";
    // Port 1 is given to Chromium so only the Firefox started here can answer.
    usePorts(1, firefox.port());

    // The page loads after the server listens.
    QString title;
    const QDeadlineTimer loaded(StartTimeoutMs);
    while (!loaded.hasExpired() && title.isEmpty()) {
        // A new FirefoxBrowser is made on each pass and captures once. The loop ends when the
        // captured address is the test page and its title is filled in.
        const auto page = FirefoxBrowser(firefox.port(), fake.windows).capture();
        if (page && page->address == pageUrl)
            title = page->title;
        else
            QTest::qWait(200);
    }
    ASSERT_FALSE(title.isEmpty()) << firefox.output().constData();

    // The capture is run twice, because the second one only succeeds if the first capture left the
    // browser able to take a new session.
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        TBrowser capture;
        capture.CapturePage();
        report("Firefox capture", clock.elapsed());
        ASSERT_TRUE(capture.found()) << round;
        EXPECT_EQ(capture.slot(TBrowser::TitleSlot), QStringLiteral("Tom & Jerry <3 \"Q\""));
        EXPECT_EQ(capture.slot(TBrowser::AddressSlot), pageUrl);
    }

    QElapsedTimer clock;
    clock.start();
    TBrowser send;
    send.setSlot(TBrowser::AddressSlot, otherUrl);
    send.SendAddress();
    report("Firefox send", clock.elapsed());
    EXPECT_TRUE(send.found());
    QString shown;
    const QDeadlineTimer navigated(10000);
    while (!navigated.hasExpired() && shown != otherUrl) {
        const auto page = FirefoxBrowser(firefox.port(), fake.windows).capture();
        shown = page ? page->address : QString();
        if (shown != otherUrl)
            QTest::qWait(200);
    }
    EXPECT_EQ(shown, otherUrl);

    // Every session was ended: another client gets one.
    LocalWebSocket other;
    ASSERT_TRUE(other.open(firefox.port(), QStringLiteral("/session")));
    // The exchange waits until a message that replies to id 1 arrives, so events sent before it
    // are passed over.
    const auto reply = other.exchange(
        bidi::command(1, QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}}),
        [](const QByteArray& message) { return bidi::replyTo(message, 1).has_value(); });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(bidi::replyTo(*reply, 1)->success);
    EXPECT_TRUE(fake.messages.shown.empty());
}

// Binding port 0 and closing the server again gives a port that was free a moment ago and is
// expected to refuse. Both browser ports point at it.
TEST_F(RealBrowserTest, NothingListening)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    usePorts(closed, closed);
    QElapsedTimer clock;
    clock.start();
    TBrowser capture;
    capture.CapturePage();
    report("\"Browser Not Found!\" with nothing listening", clock.elapsed());
    EXPECT_FALSE(capture.found());
    // Failing to find a browser shows exactly one message, not one for each browser tried.
    EXPECT_EQ(fake.messages.shown.size(), 1u);
}
