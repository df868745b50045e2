/*
 * Builds the home page's HTML with the version macro spliced in, writes it into the program
 * directory when needed, and gives its file address.
 */
#include "browser/home_page.h"

#include <shell/paths.h>
#include <shell/settings_file.h>

#include <QUrl>

namespace browser {

QByteArray homePageContents()
{
    // NK_VERSION must expand to a string literal, since it joins the raw strings by literal
    // concatenation at compile time.
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Kavrel Netkessel )" NK_VERSION R"(</title>
<style>body{font-family:sans-serif;max-width:44em;margin:2em auto;line-height:1.4}h1{color:#003399}code{background:#eee}</style>
</head><body>
<h1>Kavrel Netkessel</h1>
<p>Version )" NK_VERSION R"(</p>
<p>Netkessel keeps your personal database of web sites: one record per site, shown as a book with letter tabs,
sorted by any field, filtered and searched.</p>
<h2>Help</h2>
<p>Press F1 in any window of Netkessel for its help. The browser commands work with a web browser you have started:</p>
<ul>
<li><b>Capture Web Page</b> (Alt+W) makes a new record of the page your browser shows: its title and address.</li>
<li><b>Go To Web Page</b> (Alt+G) shows the record's address in your browser.</li>
<li>The buttons in the Title and Address fields take the page's title or address alone.</li>
<li>The quick access button below the records (right click) keeps your own short list of sites; a left click
or Ctrl+G brings you back to this page.</li>
</ul>
<p>Netkessel reaches Chromium-family browsers and Firefox through their remote debugging port. Start the browser for it:</p>
<ul>
<li><code>chromium --remote-debugging-port=9222 --user-data-dir=$HOME/.config/chromium-netkessel</code>
(a profile of its own: the port is not opened on the default profile)</li>
<li><code>firefox --remote-debugging-port 9222</code> (another port when both run)</li>
</ul>
<p>Other ports go into <code>browser.ini</code> in your settings directory, as
<code>ChromiumPort=9222</code> and <code>FirefoxPort=9223</code>.</p>
</body></html>
)");
}

bool installHomePage(const QString& programDir)
{
    const QString path = shell::joinPath(programDir, QLatin1String(HomePageFileName));
    const QByteArray contents = homePageContents();
    // The page is written only when the file's bytes differ from this build's text, so an
    // unchanged page is not rewritten at each start. A missing file compares unequal and is
    // written.
    if (shell::readWholeFile(path) == contents)
        return true;
    return shell::writeWholeFile(path, contents);
}

QString HomePageAddress(const QString& programDir)
{
    return QUrl::fromLocalFile(shell::joinPath(programDir, QLatin1String(HomePageFileName))).toString();
}

} // namespace browser
