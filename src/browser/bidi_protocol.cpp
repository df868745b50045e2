/*
 * Builds and reads WebDriver BiDi messages as JSON. command wraps a method and its parameters with
 * a numeric id; replyTo picks the reply with that id out of incoming messages; contextsOf and
 * evaluatedString read the results of a tree query and a script evaluation; choosePage picks one
 * page from titles and visibility gathered with them. No state is kept; matching commands to
 * replies rests on the ids the caller gives.
 */
#include "browser/bidi_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace browser::bidi {

QByteArray command(int id, const QString& method, const QJsonObject& params)
{
    const QJsonObject message{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("params"), params}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QJsonObject evaluateParams(const QString& context, const QString& expression)
{
    // awaitPromise is false, so the expression's value is returned as it is.
    return {{QStringLiteral("expression"), expression},
            {QStringLiteral("target"),
             QJsonObject{{QStringLiteral("context"), context}, {QStringLiteral("sandbox"), QLatin1String(Sandbox)}}},
            {QStringLiteral("awaitPromise"), false}};
}

std::optional<Reply> replyTo(const QByteArray& message, int id)
{
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject reply = document.object();
    const QJsonValue replyId = reply.value(QLatin1String("id"));
    // JSON numbers are doubles, so the id is compared as one; a message without a numeric id or
    // with another id is not this command's reply.
    if (!replyId.isDouble() || replyId.toDouble() != id)
        return std::nullopt;
    const QString type = reply.value(QLatin1String("type")).toString();
    if (type == QLatin1String("success")) {
        const QJsonValue result = reply.value(QLatin1String("result"));
        // A success without an object result is still this command's reply, so it counts as a
        // failure rather than nullopt.
        if (!result.isObject())
            return Reply{false, {}};
        return Reply{true, result.toObject()};
    }
    if (type == QLatin1String("error"))
        return Reply{false, {}};
    return std::nullopt;
}

std::optional<std::vector<Context>> contextsOf(const QJsonObject& result)
{
    const QJsonValue list = result.value(QLatin1String("contexts"));
    if (!list.isArray())
        return std::nullopt;
    std::vector<Context> contexts;
    for (const QJsonValue& entry : list.toArray()) {
        // Any malformed entry rejects the whole tree rather than returning part of it.
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject context = entry.toObject();
        const QJsonValue id = context.value(QLatin1String("context"));
        const QJsonValue url = context.value(QLatin1String("url"));
        if (!id.isString() || !url.isString() || id.toString().isEmpty())
            return std::nullopt;
        // Nested frames are not pages of their own.
        const QJsonValue parent = context.value(QLatin1String("parent"));
        // An absent or null parent marks a top-level context.
        if (!parent.isNull() && !parent.isUndefined())
            continue;
        contexts.push_back({id.toString(), url.toString()});
    }
    return contexts;
}

std::optional<QString> evaluatedString(const QJsonObject& result)
{
    // Example: {"type":"success","result":{"type":"string","value":"Home"}} gives "Home"; a number
    // result or an exception gives nullopt.
    if (result.value(QLatin1String("type")).toString() != QLatin1String("success"))
        return std::nullopt;
    const QJsonObject value = result.value(QLatin1String("result")).toObject();
    if (value.value(QLatin1String("type")).toString() != QLatin1String("string"))
        return std::nullopt;
    const QJsonValue text = value.value(QLatin1String("value"));
    return text.isString() ? std::optional(text.toString()) : std::nullopt;
}

std::optional<std::size_t> choosePage(const std::vector<Page>& pages, const QString& topWindowCaption)
{
    if (pages.empty())
        return std::nullopt;
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].visible)
            visible.push_back(i);
    // With no visible page the first page is taken.
    if (visible.empty())
        return 0;
    std::optional<std::size_t> best;
    // A single visible page is chosen without looking at the caption.
    if (visible.size() > 1) {
        for (const std::size_t i : visible) {
            const QString& title = pages[i].title;
            // Example: caption "Mail - Inbox - Viewer" with visible titles "Mail" and "Mail -
            // Inbox" chooses the second, the longer match; if none matches, the first visible page
            // wins.
            if (!title.isEmpty() && topWindowCaption.startsWith(title)
                && (!best || title.size() > pages[*best].title.size()))
                best = i;
        }
    }
    return best ? *best : visible.front();
}

} // namespace browser::bidi
