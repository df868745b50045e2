/*
 * Adds a scheme to an address from its record type, detects scheme names that must not be passed
 * on, and makes captured text fit a one-line column of limited UTF-8 size.
 */
#include "browser/address_rules.h"

#include <shell/bytes.h>

namespace browser {

QString AddSchemePrefix(const QString& address, const QString& type)
{
    if (address.contains(QLatin1String("://")))
        return address;
    const auto is = [&type](const char* name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("WWW"))
        return QStringLiteral("http://") + address;
    if (is("Gopher"))
        return QStringLiteral("gopher://") + address;
    if (is("Ftp"))
        return QStringLiteral("ftp://") + address;
    // Only the first four characters are compared, so a type such as "Newsgroup" also gets the
    // news scheme.
    if (type.left(4).compare(QLatin1String("News"), Qt::CaseInsensitive) == 0)
        return address.startsWith(QLatin1String("news:")) ? address : QStringLiteral("news:") + address;
    return address;
}

bool isRefusedAddress(const QString& address)
{
    QString scheme;
    bool leading = true;
    bool colon = false;
    // Example: " \tjava\nscript:x" skips the leading blanks, drops the line break and collects
    // "javascript" before the colon, so it is refused.
    for (const QChar c : address) {
        if (leading && c.unicode() <= 0x20)
            continue;
        leading = false;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c == u':') {
            colon = true;
            break;
        }
        scheme += c;
        // A scheme longer than 16 characters is not one of the refused names, so the scan stops
        // early.
        if (scheme.size() > 16)
            return false;
    }
    const QString lower = scheme.toLower();
    return colon && (lower == QLatin1String("javascript") || lower == QLatin1String("vbscript") || lower == QLatin1String("data"));
}

ColumnText columnText(const QString& text, int maxBytes)
{
    QString clean = text;
    for (QChar& c : clean)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    if (maxBytes <= 0)
        return {clean, false};
    const QString cut = shell::cutToBytes(clean, maxBytes);
    // Cutting only ever shortens, so a change in length shows that text was lost.
    return {cut, cut.size() != clean.size()};
}

} // namespace browser
