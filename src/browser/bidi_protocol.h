#pragma once
// WebDriver BiDi as the browser link speaks it to Firefox: the commands it
// sends, the replies it takes, the browsing contexts of the tree and the
// choice of the page the user sees. Pure functions over bytes and JSON.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace browser::bidi {

// The sandbox the page's title and visibility are read in: the page's own
// scripts cannot change what the program reads there.
inline constexpr const char* Sandbox = "netkessel";

QByteArray command(int id, const QString& method, const QJsonObject& params = {});
// script.evaluate of a constant expression in the sandbox of a context.
QJsonObject evaluateParams(const QString& context, const QString& expression);

struct Reply {
    bool success = false;
    QJsonObject result;
};
// The reply to command id; nullopt for events, other replies and anything
// that is not a BiDi message.
std::optional<Reply> replyTo(const QByteArray& message, int id);

struct Context {
    QString id;
    QString url;
};
// The top-level contexts of a browsingContext.getTree result; nullopt when
// it is mistyped.
std::optional<std::vector<Context>> contextsOf(const QJsonObject& result);
// The text a script.evaluate result holds; nullopt for an exception or a
// value of another type.
std::optional<QString> evaluatedString(const QJsonObject& result);

struct Page {
    Context context;
    QString title;
    bool visible = false;
};
// The page the user sees: the first whose document is visible, else the
// first. When several are visible the caption of the browser's topmost
// window settles it: the page whose title it begins with (the longest such
// title).
std::optional<std::size_t> choosePage(const std::vector<Page>& pages, const QString& topWindowCaption);

} // namespace browser::bidi
