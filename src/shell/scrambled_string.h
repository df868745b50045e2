#pragma once
// The strings inside options.dat: a length byte (the text is cut to 255
// bytes at a character boundary) and the bytes XORed with a repeating
// 10-byte key.

#include "shell/bytes.h"

namespace shell {

QByteArray scramble(const QByteArray& bytes);

void writeScrambledString(ByteWriter& out, const QString& text);
// Reads the length byte and its bytes; the text ends at the first zero
// byte of the stored bytes.
QString readScrambledString(ByteReader& in);

} // namespace shell
