/*
 * Pure string functions with no shared state. They take a page title out of window captions, DDE
 * replies and escaped HTML, and decide whether a title only repeats its address.
 * windowInfoFromReply chains the others: it splits the reply, cleans the title by the general rule
 * and strips the quotes.
 */
#include "browser/title_rules.h"

#include <QUrl>

namespace browser {

namespace {

QString withoutQuotes(QString text)
{
    if (text.startsWith(u'"'))
        text.remove(0, 1);
    if (text.endsWith(u'"'))
        text.chop(1);
    return text;
}

} // namespace

QString generalTitle(const QString& caption)
{
    QString title = caption;
    if (const qsizetype open = title.indexOf(u'['); open >= 0) {
        const qsizetype close = title.indexOf(u']', open + 1);
        title = close < 0 ? title.mid(open + 1) : title.mid(open + 1, close - open - 1);
    }
    // Only at the very end: in "Title","" (ten characters) the quote-comma-quote sits at 6, which
    // is 10 - 4, and chopping 3 leaves "Title" in quotes; the search takes the first match, so a
    // title holding that sequence earlier is left as it is.
    if (const qsizetype quoted = title.indexOf(QLatin1String("\",\"")); quoted >= 0 && quoted == title.size() - 4)
        title.chop(3);
    if (const qsizetype browser = title.indexOf(QLatin1String("- Microsoft Internet Explorer")); browser >= 0)
        title.truncate(browser);
    return title;
}

QString ncsaTitle(const QString& caption)
{
    const qsizetype end = caption.indexOf(QLatin1String(" - NCSA Mosaic"));
    return end < 0 ? caption : caption.left(end);
}

QString spryTitle(const QString& caption)
{
    const QLatin1String marker(" Mosaic -");
    const qsizetype at = caption.indexOf(marker);
    // Example: in "X Mosaic - Home" the marker is at 1 and the title starts at 1 + 9 + 1 = 11,
    // giving "Home".
    if (at < 0)
        return {};
    // Two characters after the dash: past the space that follows it.
    return caption.mid(at + marker.size() + 1);
}

PageInfo windowInfoFromReply(const QString& reply)
{
    // The first comma splits: "a","Home","" gives the address a and the title Home.
    const qsizetype comma = reply.indexOf(u',');
    if (comma < 0)
        return {};
    return {withoutQuotes(reply.left(comma)), withoutQuotes(generalTitle(reply.mid(comma + 1)))};
}

QString unescapeHtml(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text.at(i) == u'&' ? text.indexOf(u';', i + 1) : -1;
        // With no ';', or one more than ten characters on, there is no reference: the '&' is
        // copied and scanning goes on from the next character.
        if (end < 0 || end - i > 10) {
            result += text.at(i);
            continue;
        }
        const QStringView name = QStringView(text).mid(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == u"amp")
            code = u'&';
        else if (name == u"lt")
            code = u'<';
        else if (name == u"gt")
            code = u'>';
        else if (name == u"quot")
            code = u'"';
        else if (name == u"apos")
            code = u'\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint value = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X')
                                   ? name.mid(2).toUInt(&ok, 16)
                                   : name.mid(1).toUInt(&ok, 10);
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = value;
        }
        // Unknown names, zero, surrogates and values past U+10FFFF land here and are copied as
        // written, starting with the '&'.
        if (code == 0) {
            result += text.at(i);
            continue;
        }
        result += QString::fromUcs4(&code, 1);
        // Jumping to the ';' keeps the output from being scanned again: "&amp;lt;" gives "&lt;",
        // not "<".
        i = end;
    }
    return result;
}

bool titleRepeatsAddress(const QString& title, const QString& address)
{
    if (title.isEmpty() || title == address)
        return true;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    const QString rest = address.mid(scheme + 3);
    // A bare host name is shown without its slash; a file by its name.
    if (title == rest || (rest.endsWith(u'/') && title == rest.chopped(1)))
        return true;
    return address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)
        && title == QUrl(address).fileName(QUrl::FullyDecoded);
}

} // namespace browser
