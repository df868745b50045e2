#pragma once
// Text stored by this program is UTF-8; files and tables written in the
// Windows-1252 days hold bytes that are not, and those read as
// Windows-1252 so that their letters survive being written back.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace shell {

// The bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
QString decodeStoredText(const QByteArray& bytes);
// The same as UTF-8 bytes: unchanged when they are UTF-8 already.
std::string utf8FromStored(std::string_view bytes);

} // namespace shell
