#pragma once
// Stand-ins for the debugging servers of the browsers, on 127.0.0.1 and a
// port of their own: a DevTools server (HTTP and page WebSockets on one
// port) and a WebDriver BiDi server. They record what they are asked and
// answer as scripted, or wrongly, or not at all.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>
#include <map>
#include <memory>

class QTcpSocket;
class QWebSocket;

class FakeDevTools : public QObject {
    Q_OBJECT
public:
    FakeDevTools();
    quint16 port() const { return http_.serverPort(); }

    // The body of GET /json/list.
    QByteArray list = R"([{"id":"P1","type":"page","url":"https://b.example/","title":"B &amp; C"}])";
    // Accept connections and never answer.
    bool silent = false;
    // Replies to Page.navigate (else none).
    bool answerNavigate = true;
    // Every HTTP request as "GET /json/list"; every WebSocket message as
    // "ws <path> <message>".
    QStringList requests;

private:
    void readRequest(QTcpSocket* socket);
    QTcpServer http_;
    QWebSocketServer sockets_{QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
};

class FakeBiDi : public QObject {
    Q_OBJECT
public:
    struct Page {
        QString context;
        QString url;
        QString title;
        QString visibility = QStringLiteral("visible");
    };

    FakeBiDi();
    quint16 port() const { return server_.serverPort(); }

    std::vector<Page> pages;
    // Refuses session.new as a browser with a session open does.
    bool sessionTaken = false;
    // Methods never answered; methods answered with this text instead.
    QStringList silentMethods;
    std::map<QString, QByteArray> wrongReplies;
    // Events and replies to other ids before every reply.
    bool chatter = false;
    // Every message received, as "method params".
    QStringList received;
    int sessionsEnded = 0;
    int openSessions = 0;

private:
    void answer(QWebSocket* socket, const QString& message);
    QWebSocketServer server_{QStringLiteral("fake-bidi"), QWebSocketServer::NonSecureMode};
};
