#pragma once
// The DevTools protocol of Chromium-family browsers, as far as the browser
// link uses it: the target list of GET /json/list, the WebSocket address
// of a page target, the Page.navigate command and its reply. Pure
// functions over bytes, so that any reply a server may give can be tried
// on them.

#include <QByteArray>
#include <QString>
#include <optional>

namespace browser::devtools {

struct Target {
    QString id;
    QString title; // as the list gives it: HTML-escaped
    QString url;
};

struct TargetList {
    // The page the user last worked with: the list's first target of type
    // "page" that is not a DevTools or extension page.
    std::optional<Target> page;
};

// The list; nullopt when the bytes are no JSON array of target objects or
// a page target lacks its id or address.
std::optional<TargetList> parseTargetList(const QByteArray& json);

// A target id the program builds an address from: letters and digits only.
bool isPlainId(const QString& id);
// "/devtools/page/<id>"; empty for an id that is not plain.
QString pageSocketPath(const QString& id);
// "/json/activate/<id>"; empty for an id that is not plain.
QByteArray activatePath(const QString& id);
// "/json/new?<address, percent-encoded>".
QByteArray newTargetPath(const QString& address);

QByteArray navigateCommand(int id, const QString& url);
// The reply (result or error) to command id; events and other replies are
// not.
bool isReplyTo(const QByteArray& message, int id);

} // namespace browser::devtools
