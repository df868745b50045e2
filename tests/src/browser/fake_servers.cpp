/*
 * Fake DevTools and BiDi servers for the browser link tests. FakeDevTools reads raw HTTP from a
 * TCP server on a free local port; requests that ask for a WebSocket upgrade are handed to a
 * QWebSocketServer that never listens by itself, so page sockets share the HTTP port. FakeBiDi
 * answers JSON commands over WebSocket and marks each socket holding a session with a "session"
 * property, keeping the shared counters openSessions and sessionsEnded in step. Tests steer both
 * fakes through their public fields and read the logs they fill.
 */
#include "fake_servers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

FakeDevTools::FakeDevTools()
{
    // Port 0 lets the system choose a free port; port() reports the one chosen.
    http_.listen(QHostAddress::LocalHost, 0);
    connect(&http_, &QTcpServer::newConnection, this, [this] {
        // One signal can cover several pending connections, so the loop drains them all; parenting
        // each socket to the fake frees it along with the fake.
        while (QTcpSocket* socket = http_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    // sockets_ gets connections only through handleConnection in readRequest.
    connect(&sockets_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = sockets_.nextPendingConnection()) {
            socket->setParent(this);
            // The path is kept from the handshake, so each message is logged with the page it was
            // sent to, e.g. /devtools/page/P1.
            const QString path = socket->requestUrl().path();
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, path](const QString& message) {
                requests << QStringLiteral("ws %1 %2").arg(path, message);
                if (!answerNavigate)
                    return;
                const int id = QJsonDocument::fromJson(message.toUtf8()).object().value(QLatin1String("id")).toInt();
                // A reply to id 1 arrives as three messages: an event, a reply to id 101, and only
                // then the real reply with frameId "F". The client has to skip everything that
                // does not match its id.
                socket->sendTextMessage(QStringLiteral(R"({"method":"Page.frameStartedLoading","params":{}})"));
                socket->sendTextMessage(QString::fromUtf8(json({{"id", id + 100}, {"result", QJsonObject()}})));
                socket->sendTextMessage(
                    QString::fromUtf8(json({{"id", id}, {"result", QJsonObject{{"frameId", "F"}}}})));
            });
        }
    });
}

// Called on each readyRead until the request head is complete.
void FakeDevTools::readRequest(QTcpSocket* socket)
{
    // The data stays unread and the connection stays open, so the client only gets its time-out.
    if (silent)
        return;
    // peek leaves the bytes in place, so a WebSocket handshake can still be read by sockets_. A
    // head without its blank line within the first 64 KiB waits for the next readyRead.
    const QByteArray head = socket->peek(64 * 1024);
    if (!head.contains("\r\n\r\n"))
        return;
    if (head.toLower().contains("upgrade: websocket")) {
        // Dropping the readyRead connection stops readRequest from seeing the WebSocket frames
        // once the socket is handed over.
        socket->disconnect(this);
        sockets_.handleConnection(socket);
        return;
    }
    socket->readAll();
    // The request line splits into method and target; value() yields empty bytes when a word is
    // missing, which leads to the 404.
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = words.value(0);
    const QByteArray target = words.value(1);
    requests << QString::fromLatin1(method + ' ' + target);
    QByteArray body = "Not found";
    QByteArray status = "404 Not Found";
    if (method == "GET" && target == "/json/list") {
        body = list;
        status = "200 OK";
    } else if (method == "GET" && target.startsWith("/json/activate/")) {
        body = "Target activated";
        status = "200 OK";
    } else if (method == "PUT" && target.startsWith("/json/new?")) {
        body = R"({"id":"NEW","type":"page"})";
        status = "200 OK";
    }
    // Content-Length comes from the body, and the connection stays open after the reply.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->flush();
}

FakeBiDi::FakeBiDi()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString& message) { answer(socket, message); });
            // The property is cleared after the decrement, so a socket whose session ended by
            // session.end does not count twice.
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // As the protocol says: a closed connection ends its session.
                if (socket->property("session").toBool())
                    --openSessions;
                socket->setProperty("session", false);
            });
        }
    });
}

// The reply depends on the fields set by the test, which are checked in this order: silentMethods,
// chatter, wrongReplies, then the session rules and each method.
void FakeBiDi::answer(QWebSocket* socket, const QString& message)
{
    // Text that is not JSON gives an empty object, so id is 0 and the method is empty; it ends in
    // an error reply.
    const QJsonObject command = QJsonDocument::fromJson(message.toUtf8()).object();
    const int id = command.value(QLatin1String("id")).toInt();
    const QString method = command.value(QLatin1String("method")).toString();
    const QJsonObject params = command.value(QLatin1String("params")).toObject();
    // Logging comes before every filter, so silent and wrongly answered commands show up in
    // received too.
    received << method + QLatin1Char(' ') + QString::fromUtf8(json(params));
    if (silentMethods.contains(method))
        return;
    if (chatter) {
        socket->sendTextMessage(QStringLiteral(R"({"type":"event","method":"log.entryAdded","params":{}})"));
        socket->sendTextMessage(QString::fromUtf8(json({{"type", "success"}, {"id", id + 1000}, {"result", QJsonObject()}})));
        socket->sendTextMessage(QStringLiteral("not json at all"));
    }
    // A scripted wrong reply is sent verbatim and skips all session bookkeeping.
    if (const auto wrong = wrongReplies.find(method); wrong != wrongReplies.end()) {
        socket->sendTextMessage(QString::fromUtf8(wrong->second));
        return;
    }
    const auto success = [&](const QJsonObject& result) {
        socket->sendTextMessage(QString::fromUtf8(json({{"type", "success"}, {"id", id}, {"result", result}})));
    };
    const auto error = [&](const char* code) {
        socket->sendTextMessage(
            QString::fromUtf8(json({{"type", "error"}, {"id", id}, {"error", code}, {"message", "refused"}})));
    };
    const bool inSession = socket->property("session").toBool();
    if (method == QLatin1String("session.new")) {
        // One session at a time across all connections: any open session, or sessionTaken, refuses
        // the new one.
        if (sessionTaken || openSessions > 0)
            return error("session not created");
        ++openSessions;
        socket->setProperty("session", true);
        return success({{"sessionId", "S"}, {"capabilities", QJsonObject()}});
    }
    // Every command outside a session fails, session.end included, so an end after a refused
    // session.new is logged but not counted.
    if (!inSession)
        return error("invalid session id");
    if (method == QLatin1String("session.end")) {
        ++sessionsEnded;
        --openSessions;
        socket->setProperty("session", false);
        return success({});
    }
    // Every page is listed as a top-level context with no children.
    if (method == QLatin1String("browsingContext.getTree")) {
        QJsonArray contexts;
        for (const Page& page : pages)
            contexts.append(QJsonObject{{"context", page.context}, {"url", page.url}, {"children", QJsonArray()},
                                        {"parent", QJsonValue::Null}});
        return success({{"contexts", contexts}});
    }
    if (method == QLatin1String("script.evaluate")) {
        const QString context = params.value("target").toObject().value("context").toString();
        const QString expression = params.value("expression").toString();
        for (const Page& page : pages)
            if (page.context == context) {
                // Only the exact expression "document.title" yields the title; any other
                // expression yields the page's visibility string.
                const QString value = expression == QLatin1String("document.title") ? page.title : page.visibility;
                return success({{"type", "success"}, {"result", QJsonObject{{"type", "string"}, {"value", value}}},
                                {"realm", "R"}});
            }
        return error("no such frame");
    }
    if (method == QLatin1String("browsingContext.navigate"))
        return success({{"navigation", "N"}, {"url", params.value("url")}});
    if (method == QLatin1String("browsingContext.activate") || method == QLatin1String("browsingContext.create"))
        return success({{"context", "NEW"}});
    error("unknown command");
}
