// The browsers of the search order against a scripted desktop: for every
// window layout the page it captures and the exact messages of a send, the
// DDE exchanges, the order of the search, the NCSA Mosaic notice and the
// "Browser Not Found!" box.
#include <browser/address_rules.h>
#include <browser/browser.h>
#include <browser/window_browsers.h>

#include <platform/fakes.h>

#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace browser;
using platform::WindowId;

namespace {

// Checks the browser lookup against scripted fakes: each window layout WindowBrowser knows by
// attempt number, the DDE exchanges of DdeBrowser, and TBrowser's search over all attempts, which
// fills or reads record fields and reports failures in message boxes. buildLayout adds to a
// FakeWindowSystem the window tree attempt n expects, with this address in its edit window.
// expectedSend lists the actions the fake records when WindowBrowser::send delivers an address.
// NoDebuggingBrowsers points TBrowser at a browser.ini naming two closed ports, so a search ends
// with the window and DDE attempts.
const QString Address = QStringLiteral("http://page.example/a");

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port; the server is destroyed on return, so the port is
    // closed again.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Ports no browser answers on, so that the search ends after the old
// browsers.
class NoDebuggingBrowsers {
public:
    NoDebuggingBrowsers()
    {
        QFile file(dir_.filePath(QStringLiteral("browser.ini")));
        file.open(QIODevice::WriteOnly);
        // Each port comes from its own closedPort() call, written with CRLF line ends.
        file.write(QStringLiteral("ChromiumPort=%1\r\nFirefoxPort=%2\r\n").arg(closedPort()).arg(closedPort()).toUtf8());
        file.close();
        // TBrowser objects read browser.ini from this directory while the object lives; the
        // destructor resets it to an empty path.
        TBrowser::setHomeDirectory(dir_.path());
    }
    ~NoDebuggingBrowsers() { TBrowser::setHomeDirectory({}); }

private:
    QTemporaryDir dir_;
};

// The windows of one browser layout.
struct Layout {
    // An id of 0 means the layout has no such window; attempts 3 and 6 set no combo.
    WindowId main = 0;
    WindowId combo = 0;
    WindowId edit = 0;
};

// The layout that attempt n finds; the main window shows `caption`.
Layout buildLayout(platform::FakeWindowSystem& w, int attempt, const QString& caption)
{
    Layout l;
    // Windows are added in call order, which places the decoy siblings of cases 4, 7 and 12 before
    // the real ones.
    const auto add = [&w](const char* cls, WindowId parent, const QString& text = {}) {
        return w.addWindow(QLatin1String(cls), text, parent);
    };
    // Attempts 5 and 8 have no layout here and leave every id at 0.
    switch (attempt) {
    case 1: {
        l.main = add("IExplorer_Frame", 0, caption);
        add("Status", l.main);
        const WindowId rebar = add("SizableRebarWindow", l.main);
        const WindowId bar = add("ie_ReBarWindow32", rebar);
        l.combo = add("ComboBox", bar);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 2: {
        l.main = add("IExplorer_Frame", 0, caption);
        const WindowId tbar = add("IExplorer_TBar", l.main);
        const WindowId gwc = add("IExplorer_GWC", tbar);
        l.combo = add("ComboBox", gwc);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 3: {
        l.main = add("IExplorer_Frame", 0, caption);
        add("First", l.main);
        const WindowId second = add("Second", l.main);
        const WindowId a = add("A", second);
        const WindowId b = add("B", a);
        l.edit = add("Edit", b, Address);
        break;
    }
    case 4: {
        l.main = add("Internet Explorer_Frame", 0, caption);
        add("First", l.main);
        const WindowId bar = add("Bar", l.main);
        // A decoy: the first ComboBox under Bar holds an edit with other text; the attempt must
        // take the second ComboBox, whose edit child can be of any class.
        const WindowId skipped = add("ComboBox", bar);
        add("Edit", skipped, QStringLiteral("not this one"));
        add("Other", bar);
        l.combo = add("ComboBox", bar);
        l.edit = add("AnyClass", l.combo, Address);
        break;
    }
    case 6: {
        l.main = add("IEFrame", 0, caption);
        const WindowId c1 = add("C1", l.main);
        (void)c1;
        // c1 and c3 only shape the tree; the edit sits at S1, C2, S2, C5 below the main window.
        const WindowId s1 = add("S1", l.main);
        const WindowId c2 = add("C2", s1);
        const WindowId c3 = add("C3", c2);
        add("C4", c3);
        const WindowId s2 = add("S2", c2);
        (void)c3;
        const WindowId c5 = add("C5", s2);
        l.edit = add("Edit", c5, Address);
        break;
    }
    case 7: {
        l.main = add("Afx:b:400000", 0, caption);
        add("#32770", l.main); // the first child is passed over
        add("Toolbar", l.main);
        // A second #32770 sibling, after the passed-over first child.
        add("#32770", l.main);
        const WindowId after = add("Panel", l.main);
        l.combo = add("ComboBox", after);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 9: {
        l.main = add("CIM3MainClass", 0, caption);
        const WindowId first = add("Tool", l.main);
        (void)first;
        const WindowId frame = add("Afx:400000:0:1234", l.main);
        add("Label", frame);
        l.combo = add("ComboBox", frame);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 10: {
        l.main = add("Afx:b:400000:8", 0, caption);
        add("Menu", l.main);
        const WindowId dialog = add("#32770", l.main);
        add("Label", dialog);
        l.combo = add("ComboBox", dialog);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 11: {
        l.main = add("SPRYMosaicCls", 0, caption);
        add("Menu", l.main);
        const WindowId dialog = add("#32770", l.main);
        add("Label", dialog);
        l.combo = add("ComboBox", dialog);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 12: {
        l.main = add("AfxFrameOrView", 0, caption);
        add("Menu", l.main);
        const WindowId first = add("#32770", l.main);
        add("Label", first);
        // The first dialog's ComboBox carries the page title, since the caption gives none; the
        // second dialog holds the address.
        add("ComboBox", first, QStringLiteral("The Page Title"));
        const WindowId second = add("#32770", l.main);
        add("Label", second);
        l.combo = add("ComboBox", second);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    case 13: {
        l.main = add("AOL Frame25", 0, caption);
        const WindowId client = add("MDIClient", l.main);
        const WindowId r1 = add("AOL Child", client);
        add("_AOL_Static", r1);
        // Two children of the same class: only the second has the combo box the attempt must
        // reach.
        const WindowId r2 = add("AOL Child", client);
        add("_AOL_Icon", r2);
        l.combo = add("_AOL_Combobox", r2);
        l.edit = add("Edit", l.combo, Address);
        break;
    }
    default: break;
    }
    return l;
}

QStringList expectedSend(int attempt, const Layout& l, const QString& address)
{
    const QString main = QString::number(l.main);
    const QString edit = QString::number(l.edit);
    const QString combo = QString::number(l.combo);
    switch (attempt) {
    case 1:
    case 2:
        return {"activate " + main, "send " + edit + " SetText " + address, "send " + edit + " Char 32",
                "post " + edit + " KeyDown 13 0x0"};
    case 9:
        return {"activate " + main, "send " + edit + " SetText " + address, "post " + combo + " SetFocus",
                "post " + edit + " Select 65535 -1", "post " + edit + " KeyDown 36 0x1",
                "post " + edit + " KeyDown 13 0x1c0001"};
    case 11:
        // Attempt 11 posts a selection and a key to the edit before the new text, all posted
        // rather than sent.
        return {"post " + edit + " Select 0 -1", "post " + edit + " KeyDown 46 0x0", "post " + edit + " SetText " + address,
                "post " + edit + " KeyDown 13 0x0", "activate " + main};
    case 12:
        return {"post " + edit + " SetText " + address, "post " + edit + " KeyDown 13 0x0", "activate " + main};
    case 13:
        return {"send " + edit + " SetText " + address, "post " + edit + " KeyDown 13 0x0", "activate " + main};
    default:
        // Attempts 3, 4, 6, 7 and 10 share this three-step send.
        return {"activate " + main, "send " + edit + " SetText " + address, "post " + edit + " KeyDown 13 0x0"};
    }
}

} // namespace

TEST(WindowBrowsers, EveryLayoutCapturesItsPageAndSendsItsMessages)
{
    // The title comes from the caption in a way that differs per attempt: attempt 1 keeps the text
    // before the dash with its trailing space, attempt 2 the text in brackets, attempt 10 the
    // trimmed text before the dash.
    const struct {
        int attempt;
        const char* caption;
        const char* title;
    } cases[] = {
        {1, "Page One - Microsoft Internet Explorer", "Page One "},
        {2, "Microsoft Internet Explorer - [Page Two]", "Page Two"},
        {3, "Page Three", "Page Three"},
        {4, "Page Four - Microsoft Internet Explorer", "Page Four "},
        {6, "Page Six", "Page Six"},
        {7, "Browser - [Seven]", "Seven"},
        {9, "CompuServe - [Nine]", "Nine"},
        {10, "Ten - NCSA Mosaic", "Ten"},
        {11, "SPRY Mosaic - Eleven", "Eleven"},
        {12, "SPRY Mosaic", "The Page Title"},
        {13, "America Online - [Thirteen]", "Thirteen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempt);
        platform::FakeServices fake;
        const Layout layout = buildLayout(fake.windows, c.attempt, QString::fromUtf8(c.caption));
        WindowBrowser browser(c.attempt, fake.windows);
        const std::optional<PageInfo> page = browser.capture();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->address, Address);
        EXPECT_EQ(page->title, QString::fromUtf8(c.title));
        // capture() only reads; the fake records no action until send().
        EXPECT_TRUE(fake.windows.actions.isEmpty());

        const QString sent = QStringLiteral("http://other.example/");
        ASSERT_TRUE(browser.send(sent));
        // The send targets exactly the ids that buildLayout returned.
        EXPECT_EQ(fake.windows.actions, expectedSend(c.attempt, layout, sent));
        EXPECT_TRUE(fake.messages.shown.empty());
    }
}

TEST(WindowBrowsers, BrokenLayoutsAreNotThere)
{
    platform::FakeServices fake;
    // Attempt 1's path with the wrong class at its end.
    const WindowId frame = fake.windows.addWindow(QStringLiteral("IExplorer_Frame"));
    const WindowId rebar = fake.windows.addWindow(QStringLiteral("SizableRebar"), {}, frame);
    const WindowId bar = fake.windows.addWindow(QStringLiteral("ie_ReBarWindow32"), {}, rebar);
    const WindowId combo = fake.windows.addWindow(QStringLiteral("ComboBox"), {}, bar);
    fake.windows.addWindow(QStringLiteral("Static"), Address, combo);
    for (int attempt : {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13}) {
        WindowBrowser browser(attempt, fake.windows);
        EXPECT_FALSE(browser.capture()) << attempt;
        EXPECT_FALSE(browser.send(Address)) << attempt;
    }
    // A failed capture or send posts nothing.
    EXPECT_TRUE(fake.windows.actions.isEmpty());
    // The NCSA window must be the first visible one of its family and name
    // itself.
    platform::FakeServices other;
    buildLayout(other.windows, 10, QStringLiteral("Some other program"));
    EXPECT_FALSE(WindowBrowser(10, other.windows).capture());
}

TEST(WindowBrowsers, TheSecondInternetExplorerPathOfLayoutE)
{
    platform::FakeServices fake;
    const WindowId main = fake.windows.addWindow(QStringLiteral("IEFrame"), QStringLiteral("E"));
    const WindowId rebar = fake.windows.addWindow(QStringLiteral("SizableRebar"), {}, main);
    const WindowId bar = fake.windows.addWindow(QStringLiteral("ReBarWindow32"), {}, rebar);
    // A ComboBoxEx32 wrapper and a lower-case edit class are still accepted by attempt 6.
    const WindowId comboEx = fake.windows.addWindow(QStringLiteral("ComboBoxEx32"), {}, bar);
    const WindowId combo = fake.windows.addWindow(QStringLiteral("ComboBox"), {}, comboEx);
    fake.windows.addWindow(QStringLiteral("edit"), Address, combo);
    const auto page = WindowBrowser(6, fake.windows).capture();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address, Address);
}

TEST(WindowBrowsers, AnOldNcsaMosaicIsNamedAndPassedOver)
{
    platform::FakeServices fake;
    // This visible top-level window of the old version comes first, so attempt 10 shows the
    // not-supported notice and captures nothing.
    fake.windows.addWindow(QStringLiteral("AfxFrameOrView"), QStringLiteral("ncsa mosaic 1.0"));
    buildLayout(fake.windows, 10, QStringLiteral("Ten - NCSA Mosaic"));
    EXPECT_FALSE(WindowBrowser(10, fake.windows).capture());
    EXPECT_EQ(fake.messages.texts(), QStringList{QLatin1String(MosaicNotSupportedText)});
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Information);
}

TEST(DdeBrowsers, CaptureAndSendExchanges)
{
    platform::FakeServices fake;
    // The reply is three quoted, comma-separated values: address, title and an empty third one.
    fake.dde.addServer(QStringLiteral("NETSCAPE"), QStringLiteral("WWW_GetWindowInfo"),
                       QStringLiteral("\"http://n.example/\",\"Netscape Page\",\"\""));
    fake.dde.addServer(QStringLiteral("NETSCAPE"), QStringLiteral("WWW_OpenURL"), QStringLiteral("0x1"));
    DdeBrowser netscape(QStringLiteral("NETSCAPE"), fake.dde);
    const auto page = netscape.capture();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->address, QStringLiteral("http://n.example/"));
    EXPECT_EQ(page->title, QStringLiteral("Netscape Page"));
    // One conversation: connect to service and topic, one request with item and number as the fake
    // formats them, then close.
    EXPECT_EQ(fake.dde.calls, QStringList({"connect NETSCAPE WWW_GetWindowInfo", "request 0xFFFFFFFF 10000", "close"}));

    fake.dde.calls.clear();
    EXPECT_TRUE(netscape.send(Address));
    // Send first tries WWW_Activate, which no server here accepts; the refusal does not stop the
    // WWW_OpenURL request carrying the address.
    EXPECT_EQ(fake.dde.calls, QStringList({"refused NETSCAPE WWW_Activate", "connect NETSCAPE WWW_OpenURL",
                                           "request " + Address + ",,0xFFFFFFFF,0x1 10000", "close"}));

    DdeBrowser explorer(QStringLiteral("IEXPLORE"), fake.dde);
    EXPECT_FALSE(explorer.capture());
    EXPECT_FALSE(explorer.send(Address));
    // A browser that takes the request but gives no reply is there, with
    // no page.
    fake.dde.addServer(QStringLiteral("IEXPLORE"), QStringLiteral("WWW_GetWindowInfo"), std::nullopt);
    const auto empty = explorer.capture();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->address.isEmpty());
}

TEST(BrowserSearch, InternetExplorerComesBeforeNetscape)
{
    platform::FakeServices fake;
    // Keeps the search from ending at a port-based browser.
    const NoDebuggingBrowsers none;
    fake.dde.addServer(QStringLiteral("NETSCAPE"), QStringLiteral("WWW_GetWindowInfo"),
                       QStringLiteral("\"http://n/\",\"N\",\"\""));
    buildLayout(fake.windows, 1, QStringLiteral("IE Page - Microsoft Internet Explorer"));
    TBrowser browser;
    browser.CapturePage();
    EXPECT_TRUE(browser.found());
    EXPECT_EQ(browser.slot(TBrowser::AddressSlot), Address);
    EXPECT_EQ(browser.slot(TBrowser::TitleSlot), QStringLiteral("IE Page "));
    // The search stops at the first attempt that answers, so the DDE server checked later is never
    // contacted.
    EXPECT_TRUE(fake.dde.calls.filter(QStringLiteral("NETSCAPE")).isEmpty());

    // Internet Explorer's own DDE service (attempt 5) also comes first.
    platform::FakeServices dde;
    fake.dde.calls.clear();
    // These services hold no windows, so only the two DDE servers can answer; the one checked
    // first supplies the address.
    dde.dde.addServer(QStringLiteral("IEXPLORE"), QStringLiteral("WWW_GetWindowInfo"),
                      QStringLiteral("\"http://ie/\",\"IE\",\"\""));
    dde.dde.addServer(QStringLiteral("NETSCAPE"), QStringLiteral("WWW_GetWindowInfo"),
                      QStringLiteral("\"http://n/\",\"N\",\"\""));
    TBrowser second;
    second.CapturePage();
    EXPECT_EQ(second.slot(TBrowser::AddressSlot), QStringLiteral("http://ie/"));
    EXPECT_TRUE(dde.dde.calls.filter(QStringLiteral("NETSCAPE")).isEmpty());
}

TEST(BrowserSearch, NoBrowserGivesTheBoxWithHelp)
{
    platform::FakeServices fake;
    const NoDebuggingBrowsers none;
    // The queued answer presses Help first and then Ok, so the help topic is recorded once.
    fake.messages.queueHelpThen(platform::MessageAnswer::Ok);
    TBrowser browser;
    browser.setSlot(TBrowser::AddressSlot, Address);
    browser.CapturePage();
    EXPECT_FALSE(browser.found());
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    const platform::Message& box = fake.messages.shown[0];
    EXPECT_EQ(box.text, QStringLiteral("Browser Not Found!\rYou have to start your Web Browser before using this "
                                       "function.\rSee Help for a list of currently supported browsers."));
    EXPECT_EQ(box.kind, platform::MessageKind::Error);
    EXPECT_EQ(box.buttons, platform::MessageButtons::OkHelp);
    EXPECT_EQ(fake.help.topics, std::vector<int>{113});
    // A busy cursor was pushed during the search and every push was popped again.
    EXPECT_GT(fake.cursor.maxDepth, 0);
    EXPECT_EQ(fake.cursor.depth, 0);

    TBrowser send;
    send.setSlot(TBrowser::AddressSlot, Address);
    send.SendAddress();
    EXPECT_FALSE(send.found());
    // SendAddress with no browser shows the same box again: two in total.
    EXPECT_EQ(fake.messages.shown.size(), 2u);
}

TEST(BrowserSearch, ScriptAddressesAreNeverSent)
{
    platform::FakeServices fake;
    const Layout layout = buildLayout(fake.windows, 1, QStringLiteral("IE"));
    // Script and data addresses, upper case and leading space included, are refused before any
    // browser is searched.
    for (const char* address : {"javascript:alert(document.cookie)", " JAVASCRIPT://%0Aalert(1)", "data:text/html,x"}) {
        TBrowser browser;
        browser.setSlot(TBrowser::AddressSlot, QString::fromUtf8(address));
        browser.setSlot(TBrowser::TypeSlot, QString());
        browser.SendAddress();
        EXPECT_FALSE(browser.found());
    }
    EXPECT_TRUE(fake.windows.actions.isEmpty());
    // One refusal box per address and no window actions.
    EXPECT_EQ(fake.messages.texts(), QStringList(3, QLatin1String(RefusedAddressText)));
    (void)layout;
}

TEST(BrowserSearch, SendTakesTheFieldsAddressAndType)
{
    platform::FakeServices fake;
    const Layout layout = buildLayout(fake.windows, 3, QStringLiteral("IE"));
    std::vector<std::unique_ptr<QLineEdit>> owned;
    TBrowser::FieldList fields;
    // The field list takes seventeen entries; index 1 holds the address and index 6 the type.
    for (int i = 0; i < 17; ++i) {
        owned.push_back(std::make_unique<QLineEdit>());
        fields.push_back(owned.back().get());
    }
    owned[1]->setText(QStringLiteral("ftp.example/pub"));
    owned[6]->setText(QStringLiteral("Ftp"));
    TBrowser browser;
    browser.SendAddress(&fields);
    EXPECT_TRUE(browser.found());
    EXPECT_EQ(fake.windows.actions, expectedSend(3, layout, QStringLiteral("ftp://ftp.example/pub")));
}

TEST(BrowserCapture, FillsTheFieldsAndKeepsWhatTheUserTyped)
{
    platform::FakeServices fake;
    buildLayout(fake.windows, 1, QStringLiteral("Captured - Microsoft Internet Explorer"));
    std::vector<std::unique_ptr<QLineEdit>> owned;
    TBrowser::FieldList fields;
    for (int i = 0; i < 17; ++i) {
        owned.push_back(std::make_unique<QLineEdit>());
        fields.push_back(owned.back().get());
    }
    owned[0]->setText(QStringLiteral("old title"));
    owned[2]->setText(QStringLiteral("Mine"));
    TBrowser browser;
    browser.CapturePage(&fields);
    EXPECT_EQ(owned[0]->text(), QStringLiteral("Captured "));
    EXPECT_EQ(owned[1]->text(), Address);
    EXPECT_EQ(owned[2]->text(), QStringLiteral("Mine"));
    EXPECT_EQ(owned[3]->text(), QString());
    EXPECT_EQ(owned[6]->text(), QStringLiteral("WWW"));
}

TEST(BrowserCapture, LongAddressesAreCutAndTheUserWarned)
{
    platform::FakeServices fake;
    // The caption's CR LF becomes two spaces in the title.
    const Layout layout = buildLayout(fake.windows, 1, QStringLiteral("Line\r\nbreak"));
    // 17 ASCII characters plus 250 two-byte ones: 267 characters, 517 UTF-8 bytes.
    const QString longAddress = QStringLiteral("http://x.example/") + QString(250, u'\u00e9');
    fake.windows.send(layout.edit, platform::WindowMessage::setText(longAddress));
    TBrowser browser;
    browser.CapturePage();
    EXPECT_TRUE(browser.found());
    EXPECT_EQ(browser.slot(TBrowser::TitleSlot), QStringLiteral("Line  break"));
    // 255 characters read, cut to 254 bytes at a character boundary.
    EXPECT_EQ(browser.slot(TBrowser::AddressSlot).toUtf8().size(), 253);
    // The user is warned once about the shortened address.
    EXPECT_EQ(fake.messages.texts(), QStringList{QLatin1String(AddressShortenedText)});
}

TEST(BrowserCapture, ACommandWhileAnotherWaitsIsIgnored)
{
    // A scripted browser that starts another command while it answers,
    // as a click during the wait would.
    class Reentering : public BrowserAttempt {
    public:
        std::optional<PageInfo> capture() override
        {
            TBrowser inner;
            // The nested CapturePage runs while the outer one is still busy and must be ignored.
            inner.CapturePage();
            innerIgnored = inner.ignored();
            return PageInfo{Address, QStringLiteral("T")};
        }
        bool send(const QString&) override { return true; }
        bool innerIgnored = false;
    };
    platform::FakeServices fake;
    auto attempt = std::make_unique<Reentering>();
    Reentering* reentering = attempt.get();
    TBrowser::Attempts attempts;
    attempts.push_back(std::move(attempt));
    TBrowser browser;
    browser.setAttempts(std::move(attempts));
    browser.CapturePage();
    EXPECT_TRUE(browser.found());
    EXPECT_TRUE(reentering->innerIgnored);
    // The busy flag is cleared once the outer capture returns.
    EXPECT_FALSE(TBrowser::busy());
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST(BrowserCapture, AWindowClosedDuringTheWaitIsLeftAlone)
{
    class ClosesOwner : public BrowserAttempt {
    public:
        explicit ClosesOwner(std::unique_ptr<QWidget>& owner) : owner_(owner) {}
        std::optional<PageInfo> capture() override
        {
            // Destroys the owner, and the field with it, while the attempt is still running.
            owner_.reset();
            return PageInfo{Address, QStringLiteral("T")};
        }
        bool send(const QString&) override
        {
            owner_.reset();
            // A failed send would normally lead to the not-found box.
            return false;
        }

    private:
        std::unique_ptr<QWidget>& owner_;
    };
    platform::FakeServices fake;
    auto owner = std::make_unique<QWidget>();
    auto* field = new QLineEdit(owner.get());
    // All seventeen entries point to the one field, a child of owner, so it is deleted together
    // with owner.
    TBrowser::FieldList fields(17, field);
    TBrowser browser(TBrowser::RecordPanePositions, owner.get());
    TBrowser::Attempts attempts;
    attempts.push_back(std::make_unique<ClosesOwner>(owner));
    browser.setAttempts(std::move(attempts));
    browser.CapturePage(&fields);
    // The captured page is dropped: found() stays false and no field is written once the owner is
    // gone.
    EXPECT_FALSE(browser.found());

    owner = std::make_unique<QWidget>();
    TBrowser send(TBrowser::RecordPanePositions, owner.get());
    TBrowser::Attempts sendAttempts;
    sendAttempts.push_back(std::make_unique<ClosesOwner>(owner));
    send.setAttempts(std::move(sendAttempts));
    send.setSlot(TBrowser::AddressSlot, Address);
    send.SendAddress();
    // No "Browser Not Found!" over a window that is gone.
    EXPECT_TRUE(fake.messages.shown.empty());
}
