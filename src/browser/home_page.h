#pragma once
// The program's home page: "home.html" in the program directory, naming
// the program and its version with a short help. The quick access
// button's left click (and Ctrl+G) shows it in the browser.

#include <QString>

namespace browser {

inline constexpr const char* HomePageFileName = "home.html";

// The page's text for this version.
QByteArray homePageContents();
// Writes the page when it is missing or from another version; false when
// it could not be written.
bool installHomePage(const QString& programDir);
// Its file:// address.
QString HomePageAddress(const QString& programDir);

} // namespace browser
