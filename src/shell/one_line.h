#pragma once
// Single-line fields keep their text on one line: each line break that a
// paste or a drop brings in becomes one space, so that no record column
// ever holds a line break put into a one-line field.

#include <QString>

namespace shell {

// The text with each line break ("\r\n", "\r" or "\n") turned into one
// space.
QString oneLine(const QString& text);

} // namespace shell
