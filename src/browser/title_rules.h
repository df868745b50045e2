#pragma once
// How a page's title is read from what a browser shows: the caption of its
// main window (old browsers), the reply of its DDE window information, the
// HTML-escaped titles of a DevTools target list.

#include <QString>

namespace browser {

// The address and title of the page a browser shows.
struct PageInfo {
    QString address;
    QString title;
};

// The general rule for window captions: the text between the first "["
// and the next "]" (or the end) when there is a "["; a text of a quote,
// the title, a quote, a comma and two quotes loses its comma and last two
// quotes; everything from "- Microsoft Internet Explorer" on is cut off
// (the space before it stays).
QString generalTitle(const QString& caption);
// NCSA Mosaic: the caption up to " - NCSA Mosaic", or all of it.
QString ncsaTitle(const QString& caption);
// SPRY Mosaic: what follows "<name> Mosaic - "; empty without it.
QString spryTitle(const QString& caption);

// The DDE window information: the quoted address, a comma, the quoted
// title (cleaned by the general rule). Empty without a comma.
PageInfo windowInfoFromReply(const QString& reply);

// "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" and numeric references
// turned back into their characters.
QString unescapeHtml(const QString& text);

// A browser names an untitled page by its address, with or without the
// scheme (a bare host without its slash), a local file by its name: such
// a title is no title.
bool titleRepeatsAddress(const QString& title, const QString& address);

} // namespace browser
