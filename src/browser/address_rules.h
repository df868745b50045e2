#pragma once
// The rules for the texts that travel between the program and a web
// browser: the scheme an address gets before it is sent, the addresses
// that are never sent, and how a captured title or address is made fit
// for a record's one-line column.

#include <QString>

namespace browser {

inline constexpr const char* RefusedAddressText = "This Address cannot be sent to your Web Browser!";
inline constexpr const char* AddressShortenedText = "The Address was too long and has been shortened!";

// The address with the scheme its type asks for: an address holding "://"
// stays as it is; type "WWW" gives "http://", "Gopher" "gopher://", "Ftp"
// "ftp://", a type beginning with "News" "news:" (unless the address
// begins with "news:"); any other type, the empty one too, none. Types
// compare ignoring case.
QString AddSchemePrefix(const QString& address, const QString& type);

// Addresses whose scheme runs code in the page the browser shows
// ("javascript:", "vbscript:") or makes one out of the address itself
// ("data:"), in any case, after leading spaces and control characters and
// with the tabs and line breaks that browsers drop taken out.
bool isRefusedAddress(const QString& address);

// A captured text for a column: line breaks and other control characters
// become spaces, and the text is cut at a character boundary to maxBytes
// of UTF-8 (no limit for 0).
struct ColumnText {
    QString text;
    bool shortened = false;
};
ColumnText columnText(const QString& text, int maxBytes);

} // namespace browser
