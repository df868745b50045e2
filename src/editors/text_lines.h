#pragma once
// Reading and writing a memo's lines as a text file: UTF-8 out, UTF-8 in
// with Windows-1252 for files that are not valid UTF-8 (and UTF-16 for
// files that say so with a byte order mark).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QPlainTextEdit;

namespace editors {

// A memo's text with "\n" between its lines and every other character as
// typed: no-break spaces stay (QPlainTextEdit::toPlainText turns them
// into plain spaces).
QString memoText(const QPlainTextEdit& memo);

// Text of bytes in the encoding their byte order mark names, else UTF-8,
// else Windows-1252.
QString decodeText(const QByteArray& bytes);

// The file's lines (LF or CR LF ends); nullopt when it cannot be read.
std::optional<QStringList> readTextLines(const QString& path);
// One LF after every line; false when the file cannot be written.
bool writeTextLines(const QString& path, const QStringList& lines);

} // namespace editors
