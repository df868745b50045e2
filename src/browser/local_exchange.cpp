#include "browser/local_exchange.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace browser {

namespace {

// Runs the event loop until done() holds or the deadline passes; the
// signals that may change done() wake it through `wake`.
bool waitUntil(QEventLoop& loop, const std::function<bool()>& done, QDeadlineTimer deadline)
{
    if (done())
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!done() && !deadline.hasExpired()) {
        // The timer is restarted each round for the time still left, so a wake that leaves done()
        // false keeps waiting only until the original deadline. The 1 ms floor gives an almost
        // expired deadline one more pass.
        timer.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return done();
}

// What is known of an HTTP reply so far.
struct HttpReply {
    QByteArray bytes;
    qsizetype bodyStart = -1;
    qsizetype contentLength = -1;
    int status = 0;
    bool broken = false;

    void parseHead()
    {
        // For "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]" the blank line starts at 34, so
        // bodyStart becomes 38 and the reply is complete at 40 bytes. Until the blank line
        // arrives, bodyStart stays -1 and the head is parsed again on the next read.
        bodyStart = bytes.indexOf("\r\n\r\n");
        if (bodyStart < 0)
            return;
        const QList<QByteArray> lines = bytes.left(bodyStart).split('\n');
        bodyStart += 4;
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        // Any HTTP/1.x status line passes. A status line without a version and code marks the
        // reply broken, which ends the wait.
        if (statusLine.size() < 2 || !statusLine.at(0).startsWith("HTTP/1.")) {
            broken = true;
            return;
        }
        status = statusLine.at(1).toInt();
        // Lines were split on line feeds only; trimming removes the carriage return left at each
        // end.
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            bool ok = false;
            if (name == "content-length") {
                contentLength = value.toLongLong(&ok);
                if (!ok || contentLength < 0)
                    broken = true;
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                // A chunked body is not what a debugging server sends.
                broken = true;
            }
        }
    }

    bool complete() const
    {
        return bodyStart >= 0 && contentLength >= 0 && bytes.size() - bodyStart >= contentLength;
    }
};

} // namespace

std::optional<QByteArray> httpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                                      const ExchangeLimits& limits)
{
    QTcpSocket socket;
    // NoProxy keeps a system proxy setting from routing this local request elsewhere.
    socket.setProxy(QNetworkProxy::NoProxy);
    QEventLoop loop;
    bool closed = false;
    HttpReply reply;
    const auto wake = [&loop] { loop.quit(); };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, wake);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError) {
        closed = true;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        closed = true;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        reply.bytes += socket.readAll();
        if (reply.bodyStart < 0)
            reply.parseHead();
        // Passing maxReplyBytes marks the reply broken and ends the wait early. The final check
        // repeats the size test for bytes read after the wait.
        if (reply.bytes.size() > limits.maxReplyBytes)
            reply.broken = true;
        loop.quit();
    });

    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    const auto connected = [&] { return closed || socket.state() == QAbstractSocket::ConnectedState; };
    // closed also covers a refused connection, which arrives as errorOccurred.
    if (!waitUntil(loop, connected, QDeadlineTimer(limits.connectMs)) || closed)
        return std::nullopt;

    const QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                             + "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
    socket.write(request);
    const auto finished = [&] { return closed || reply.broken || reply.complete(); };
    waitUntil(loop, finished, QDeadlineTimer(limits.exchangeMs));
    reply.bytes += socket.readAll();
    if (reply.bodyStart < 0)
        reply.parseHead();
    // A reply without a length ends where the server closed the connection.
    if (reply.bodyStart >= 0 && reply.contentLength < 0 && closed && !reply.broken)
        reply.contentLength = reply.bytes.size() - reply.bodyStart;
    socket.abort();
    // Only a complete status-200 reply within the size limit is taken. The body is cut to
    // Content-Length, so bytes past it are dropped.
    if (reply.broken || !reply.complete() || reply.status != 200 || reply.bytes.size() > limits.maxReplyBytes)
        return std::nullopt;
    return reply.bytes.mid(reply.bodyStart, reply.contentLength);
}

LocalWebSocket::LocalWebSocket(ExchangeLimits limits)
    : limits_(limits)
{
}

LocalWebSocket::~LocalWebSocket() { close(); }

bool LocalWebSocket::open(quint16 port, const QString& path)
{
    close();
    // An empty origin: no Origin header is sent.
    socket_ = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest);
    socket_->setProxy(QNetworkProxy::NoProxy);
    // Caps each incoming message and frame at maxReplyBytes.
    socket_->setMaxAllowedIncomingMessageSize(quint64(limits_.maxReplyBytes));
    socket_->setMaxAllowedIncomingFrameSize(quint64(limits_.maxReplyBytes));
    failed_ = false;
    received_.clear();
    // These connections live as long as the socket. Every message is queued in received_, even
    // between exchanges, and a disconnect or error sets failed_ until the next open.
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, socket_.get(),
                     [this](const QString& message) { received_.push_back(message.toUtf8()); });
    QObject::connect(socket_.get(), &QWebSocket::binaryMessageReceived, socket_.get(),
                     [this](const QByteArray& message) { received_.push_back(message); });
    QObject::connect(socket_.get(), &QWebSocket::disconnected, socket_.get(), [this] { failed_ = true; });
    QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket_.get(),
                     [this](QAbstractSocket::SocketError) { failed_ = true; });

    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    QEventLoop loop;
    QObject::connect(socket_.get(), &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, &QEventLoop::quit);
    socket_->open(url);
    // Both limits are added because the WebSocket handshake is an HTTP exchange that follows the
    // TCP connect.
    const bool opened = waitUntil(
        loop, [this] { return failed_ || socket_->state() == QAbstractSocket::ConnectedState; },
        QDeadlineTimer(limits_.connectMs + limits_.exchangeMs));
    if (!opened || failed_) {
        close();
        return false;
    }
    return true;
}

bool LocalWebSocket::isOpen() const
{
    return socket_ && !failed_ && socket_->state() == QAbstractSocket::ConnectedState;
}

std::optional<QByteArray> LocalWebSocket::exchange(const QByteArray& message,
                                                   const std::function<bool(const QByteArray&)>& isReply,
                                                   int timeoutMs)
{
    if (!isOpen())
        return std::nullopt;
    // Earlier messages, such as events, are dropped, so only what follows this command is
    // searched.
    received_.clear();
    socket_->sendTextMessage(QString::fromUtf8(message));
    QEventLoop loop;
    const auto wake = [&loop] { loop.quit(); };
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, &loop, wake);
    QObject::connect(socket_.get(), &QWebSocket::binaryMessageReceived, &loop, wake);
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &loop, wake);
    QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, wake);
    std::optional<QByteArray> reply;
    const auto answered = [&] {
        // Each queued message is tested once, and those isReply rejects are discarded. A failed
        // socket also ends the wait.
        while (!reply && !received_.empty()) {
            QByteArray next = std::move(received_.front());
            received_.pop_front();
            if (isReply(next))
                reply = std::move(next);
        }
        return reply.has_value() || failed_;
    };
    // A negative timeout means the full exchangeMs; a given one can only shorten it.
    const int wait = timeoutMs >= 0 ? std::min(timeoutMs, limits_.exchangeMs) : limits_.exchangeMs;
    waitUntil(loop, answered, QDeadlineTimer(wait));
    return reply;
}

void LocalWebSocket::close()
{
    if (!socket_)
        return;
    // Dropping the socket's connections first keeps the lambdas that capture this, and any loop
    // still connected, from running while the socket is aborted and destroyed.
    socket_->disconnect();
    socket_->abort();
    socket_.reset();
}

} // namespace browser
