#pragma once
// Talking to a browser's debugging server on this machine: one HTTP
// request, or a WebSocket of text messages. Only 127.0.0.1 is ever
// reached, never through a proxy, no redirect is followed, every step has
// a time-out and replies past a size limit are dropped, so that a server
// that is not the browser, or a browser that hangs, costs seconds and
// nothing else. The waits run a local event loop: the windows stay live.

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace browser {

struct ExchangeLimits {
    int connectMs = 1000;
    // One request and its reply.
    int exchangeMs = 5000;
    qsizetype maxReplyBytes = 4 * 1024 * 1024;
};

// One HTTP/1.1 request to 127.0.0.1:port ("GET", "/json/list"). The body
// of a "200" reply; nullopt for any other status, a refused or silent
// server, a reply that breaks off or is too large.
std::optional<QByteArray> httpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                                      const ExchangeLimits& limits = {});

// A WebSocket to ws://127.0.0.1:port + path, without an Origin header
// (browsers refuse pages' origins on their debugging sockets).
class LocalWebSocket {
public:
    explicit LocalWebSocket(ExchangeLimits limits = {});
    ~LocalWebSocket();
    LocalWebSocket(const LocalWebSocket&) = delete;
    LocalWebSocket& operator=(const LocalWebSocket&) = delete;

    // False when it could not be opened within the connect time plus one
    // exchange time (the handshake).
    bool open(quint16 port, const QString& path);
    bool isOpen() const;
    // Sends the message and waits for the first message that isReply
    // takes; the others (events) pass by. nullopt when none came in time,
    // the socket closed or a message was too large. A smaller timeout
    // than the exchange time may be given.
    std::optional<QByteArray> exchange(const QByteArray& message, const std::function<bool(const QByteArray&)>& isReply,
                                       int timeoutMs = -1);
    void close();

private:
    ExchangeLimits limits_;
    std::unique_ptr<QWebSocket> socket_;
    std::deque<QByteArray> received_;
    bool failed_ = false;
};

} // namespace browser
