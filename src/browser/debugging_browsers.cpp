/*
 * Implements the two debugging-server attempts and the reading of their ports. readPorts finds the
 * ports file and parsePorts turns its lines into two port numbers. ChromiumBrowser fetches the
 * DevTools page list on each call, then either reads that page or sends by navigating it over a
 * WebSocket or opening a new one. FirefoxBrowser opens a fresh BiDi Session for each call, lists
 * the top-level pages and picks one, using the Firefox window caption when there are several. It
 * then reads or navigates that page, and the Session destructor ends the session on every return
 * path.
 */
#include "browser/debugging_browsers.h"

#include "browser/bidi_protocol.h"
#include "browser/devtools_protocol.h"

#include <shell/settings_file.h>

#include <QDir>
#include <QJsonArray>

namespace browser {

// ---------------------------------------------------------------- ports

DebuggingPorts parsePorts(const QByteArray& contents)
{
    // Each line is one key=value pair, and trimming also drops the \r of CRLF files. "FirefoxPort
    // = 9223" gives key "firefoxport" and value 9223. "ChromiumPort=0" or "=70000" is skipped, so
    // the default 9222 stays. A key given twice keeps its last valid value.
    DebuggingPorts ports;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed().toLower();
        bool ok = false;
        const uint value = line.mid(equals + 1).trimmed().toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            continue;
        if (key == "chromiumport")
            ports.chromium = quint16(value);
        else if (key == "firefoxport")
            ports.firefox = quint16(value);
    }
    return ports;
}

DebuggingPorts readPorts(const QString& homeDir)
{
    if (homeDir.isEmpty())
        return {};
    // The path is built from the name the directory listing returns, taking the first of several
    // matches. A missing or unreadable file, or one the size-limited read refuses, leaves both
    // ports at the default.
    const QStringList found = QDir(homeDir).entryList({QLatin1String(PortsFileName)}, QDir::Files);
    if (found.isEmpty())
        return {};
    // A settings file of a few lines; anything large is not one.
    const std::optional<QByteArray> contents = shell::readWholeFile(QDir(homeDir).filePath(found.front()), 64 * 1024);
    return contents ? parsePorts(*contents) : DebuggingPorts{};
}

// ---------------------------------------------------------------- Chromium

ChromiumBrowser::ChromiumBrowser(quint16 port, ExchangeLimits limits)
    : port_(port), limits_(limits)
{
}

std::optional<PageInfo> ChromiumBrowser::capture()
{
    const std::optional<QByteArray> body = httpRequest(port_, "GET", "/json/list", limits_);
    const std::optional<devtools::TargetList> list = body ? devtools::parseTargetList(*body) : std::nullopt;
    // No reply or an unparseable one means this attempt is not there and the next is tried. A list
    // without a usable page still counts as found and gives an empty PageInfo.
    if (!list)
        return std::nullopt;
    if (!list->page)
        return PageInfo{};
    // The list gives the title HTML-escaped. A title that only repeats the address is dropped,
    // leaving the Title slot empty.
    PageInfo page{list->page->url, unescapeHtml(list->page->title)};
    if (titleRepeatsAddress(page.title, page.address))
        page.title.clear();
    return page;
}

bool ChromiumBrowser::send(const QString& address)
{
    const std::optional<QByteArray> body = httpRequest(port_, "GET", "/json/list", limits_);
    const std::optional<devtools::TargetList> list = body ? devtools::parseTargetList(*body) : std::nullopt;
    if (!list)
        return false;
    // With no page to navigate, PUT /json/new opens the address in a new target; any 200 reply
    // counts as sent.
    if (!list->page)
        return httpRequest(port_, "PUT", devtools::newTargetPath(address), limits_).has_value();
    const QString socketPath = devtools::pageSocketPath(list->page->id);
    if (socketPath.isEmpty())
        return false;
    LocalWebSocket socket(limits_);
    if (!socket.open(port_, socketPath))
        return false;
    constexpr int NavigateId = 1;
    // Succeeds once a message with id 1 carrying a result or an error arrives; events in between
    // are passed over until the exchange limit.
    const bool answered = socket
                              .exchange(devtools::navigateCommand(NavigateId, address),
                                        [](const QByteArray& message) { return devtools::isReplyTo(message, NavigateId); })
                              .has_value();
    socket.close();
    // Activation is a separate HTTP request made after the socket is closed, and its outcome does
    // not change the result.
    if (answered)
        httpRequest(port_, "GET", devtools::activatePath(list->page->id), limits_);
    return answered;
}

// ---------------------------------------------------------------- Firefox

// One BiDi session: session.new at the start, session.end when it goes,
// whatever happened in between.
class FirefoxBrowser::Session {
public:
    explicit Session(quint16 port, const ExchangeLimits& limits)
        : limits_(limits), socket_(limits)
    {
        if (!socket_.open(port, QStringLiteral("/session")))
            return;
        // started_ lets the destructor send session.end even when session.new failed. open_ is set
        // only for a successful session.new.
        started_ = true;
        const std::optional<bidi::Reply> reply =
            call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}});
        open_ = reply && reply->success;
    }

    ~Session()
    {
        // -1 waits the full exchangeMs. After a time-out, connectMs is passed, and exchange takes
        // the smaller of the two.
        if (started_ && socket_.isOpen()) {
            // After a time-out the browser may be gone: a short wait only.
            call(QStringLiteral("session.end"), {}, timedOut_ ? limits_.connectMs : -1);
        }
        socket_.close();
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isOpen() const { return open_; }

    std::optional<bidi::Reply> call(const QString& method, const QJsonObject& params, int timeoutMs = -1)
    {
        // Ids grow per call, so a late reply to an earlier command does not match this one. An
        // exchange that gives nothing, by time-out or a closed socket, sets timedOut_.
        const int id = nextId_++;
        const std::optional<QByteArray> message = socket_.exchange(
            bidi::command(id, method, params),
            [id](const QByteArray& candidate) { return bidi::replyTo(candidate, id).has_value(); }, timeoutMs);
        if (!message) {
            timedOut_ = true;
            return std::nullopt;
        }
        return bidi::replyTo(*message, id);
    }

    std::optional<QJsonObject> result(const QString& method, const QJsonObject& params)
    {
        const std::optional<bidi::Reply> reply = call(method, params);
        if (!reply || !reply->success)
            return std::nullopt;
        return reply->result;
    }

    // The top-level pages with their titles and visibility; nullopt when
    // the browser did not answer as BiDi does.
    std::optional<std::vector<bidi::Page>> pages()
    {
        const std::optional<QJsonObject> tree =
            result(QStringLiteral("browsingContext.getTree"), {{QStringLiteral("maxDepth"), 0}});
        const std::optional<std::vector<bidi::Context>> contexts = tree ? bidi::contextsOf(*tree) : std::nullopt;
        if (!contexts)
            return std::nullopt;
        // Each top-level context costs two script.evaluate calls. A failed evaluate gives an empty
        // title or a hidden page, but after any time-out the whole list is dropped, so a browser
        // that stopped answering is not reported as found.
        std::vector<bidi::Page> pages;
        for (const bidi::Context& context : *contexts) {
            bidi::Page page{context};
            page.title = evaluate(context.id, QStringLiteral("document.title")).value_or(QString());
            page.visible = evaluate(context.id, QStringLiteral("document.visibilityState")) == QLatin1String("visible");
            if (timedOut_)
                return std::nullopt;
            pages.push_back(std::move(page));
        }
        return pages;
    }

private:
    std::optional<QString> evaluate(const QString& context, const QString& expression)
    {
        const std::optional<QJsonObject> evaluated =
            result(QStringLiteral("script.evaluate"), bidi::evaluateParams(context, expression));
        return evaluated ? bidi::evaluatedString(*evaluated) : std::nullopt;
    }

    const ExchangeLimits limits_;
    LocalWebSocket socket_;
    int nextId_ = 1;
    bool started_ = false;
    bool open_ = false;
    bool timedOut_ = false;
};

FirefoxBrowser::FirefoxBrowser(quint16 port, platform::WindowSystem& windows, ExchangeLimits limits)
    : port_(port), windows_(windows), limits_(limits)
{
}

// Returns the caption of the first window, in the window system's order, whose class name contains
// "firefox" in any case; empty when there is none.
QString FirefoxBrowser::topWindowCaption()
{
    for (const platform::WindowId window : windows_.topLevelWindows())
        if (windows_.className(window).contains(QLatin1String("firefox"), Qt::CaseInsensitive))
            return windows_.caption(window);
    return {};
}

std::optional<PageInfo> FirefoxBrowser::capture()
{
    Session session(port_, limits_);
    if (!session.isOpen())
        return std::nullopt;
    const std::optional<std::vector<bidi::Page>> pages = session.pages();
    if (!pages)
        return std::nullopt;
    // The caption is fetched only when there are several pages to choose between. No chosen page
    // means the browser answered but shows none, giving an empty PageInfo rather than nullopt.
    const std::optional<std::size_t> chosen =
        bidi::choosePage(*pages, pages->size() > 1 ? topWindowCaption() : QString());
    if (!chosen)
        return PageInfo{};
    const bidi::Page& page = (*pages)[*chosen];
    return PageInfo{page.context.url, page.title};
}

bool FirefoxBrowser::send(const QString& address)
{
    Session session(port_, limits_);
    if (!session.isOpen())
        return false;
    const std::optional<std::vector<bidi::Page>> pages = session.pages();
    if (!pages)
        return false;
    const std::optional<std::size_t> chosen =
        bidi::choosePage(*pages, pages->size() > 1 ? topWindowCaption() : QString());
    // A new tab is created and then navigated. With wait none, the reply comes without waiting for
    // the page to load.
    if (!chosen) {
        // No page at all: a new tab shows the address.
        const std::optional<QJsonObject> created = session.result(
            QStringLiteral("browsingContext.create"), {{QStringLiteral("type"), QStringLiteral("tab")}});
        const QString context = created ? created->value(QLatin1String("context")).toString() : QString();
        if (context.isEmpty())
            return false;
        return session
            .result(QStringLiteral("browsingContext.navigate"),
                    {{QStringLiteral("context"), context}, {QStringLiteral("url"), address}, {QStringLiteral("wait"), QStringLiteral("none")}})
            .has_value();
    }
    const QString context = (*pages)[*chosen].context.id;
    // Only a missing reply to navigate fails the send. The reply to activate, which brings the
    // context forward, is not checked.
    const std::optional<bidi::Reply> navigated = session.call(
        QStringLiteral("browsingContext.navigate"),
        {{QStringLiteral("context"), context}, {QStringLiteral("url"), address}, {QStringLiteral("wait"), QStringLiteral("none")}});
    if (!navigated)
        return false;
    session.call(QStringLiteral("browsingContext.activate"), {{QStringLiteral("context"), context}});
    return true;
}

} // namespace browser
