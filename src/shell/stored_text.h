#pragma once
// Text stored by this program is UTF-8; files and tables written in the
// Windows-1252 days hold bytes that are not, and those read as
// Windows-1252 so that their letters survive being written back.

#include <QByteArray>
#include <QString>

namespace shell {

// The bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
QString decodeStoredText(const QByteArray& bytes);

} // namespace shell
