/*
 * Converts DevTools replies and commands between bytes and values, with no I/O. parseTargetList
 * picks one page target from the /json/list array. The path builders accept only plain ids.
 * navigateCommand and isReplyTo form the one command-and-reply pair the Chromium attempt uses.
 */
#include "browser/devtools_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace browser::devtools {

namespace {

bool isToolPage(const QString& url)
{
    return url.startsWith(QLatin1String("devtools://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("chrome-extension://"), Qt::CaseInsensitive);
}

} // namespace

std::optional<TargetList> parseTargetList(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    TargetList list;
    // A non-object entry anywhere fails the whole list. Once a page is taken, later page targets
    // are skipped unchecked. A missing title becomes empty, while a title of another type fails
    // the list.
    for (const QJsonValue& entry : document.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject target = entry.toObject();
        if (target.value(QLatin1String("type")).toString() != QLatin1String("page") || list.page)
            continue;
        const QJsonValue id = target.value(QLatin1String("id"));
        const QJsonValue url = target.value(QLatin1String("url"));
        const QJsonValue title = target.value(QLatin1String("title"));
        if (!id.isString() || !url.isString() || !(title.isString() || title.isUndefined()))
            return std::nullopt;
        // DevTools and extension pages are passed over, so the next page target is taken instead.
        if (isToolPage(url.toString()))
            continue;
        list.page = Target{id.toString(), title.toString(), url.toString()};
    }
    return list;
}

bool isPlainId(const QString& id)
{
    // Only ASCII letters and digits, 1 to 128 of them, so a server-given id cannot add a slash,
    // query or percent sign to the path built from it.
    if (id.isEmpty() || id.size() > 128)
        return false;
    for (const QChar c : id)
        if (!(c >= u'0' && c <= u'9') && !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z'))
            return false;
    return true;
}

QString pageSocketPath(const QString& id)
{
    return isPlainId(id) ? QStringLiteral("/devtools/page/") + id : QString();
}

QByteArray activatePath(const QString& id)
{
    return isPlainId(id) ? "/json/activate/" + id.toLatin1() : QByteArray();
}

QByteArray newTargetPath(const QString& address) { return "/json/new?" + QUrl::toPercentEncoding(address); }

QByteArray navigateCommand(int id, const QString& url)
{
    const QJsonObject command{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), QStringLiteral("Page.navigate")},
                              {QStringLiteral("params"), QJsonObject{{QStringLiteral("url"), url}}}};
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

bool isReplyTo(const QByteArray& message, int id)
{
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isObject())
        return false;
    const QJsonObject reply = document.object();
    const QJsonValue replyId = reply.value(QLatin1String("id"));
    // JSON numbers arrive as doubles. A matching id without a result or error object is not taken
    // as the reply.
    return replyId.isDouble() && replyId.toDouble() == id
        && (reply.value(QLatin1String("result")).isObject() || reply.value(QLatin1String("error")).isObject());
}

} // namespace browser::devtools
