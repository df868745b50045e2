/*
 * Strings are stored as a one-byte length followed by their UTF-8 bytes XORed with a repeating
 * 10-byte key. XOR is its own inverse, so scramble both encodes and decodes.
 */
#include "shell/scrambled_string.h"

#include <array>

namespace shell {

namespace {
constexpr std::array<std::uint8_t, 10> key{0x03, 0x07, 0x0B, 0x11, 0x04, 0x09, 0x02, 0x0D, 0x05, 0x08};
constexpr qsizetype maxStoredBytes = 255;
} // namespace

QByteArray scramble(const QByteArray& bytes)
{
    QByteArray result = bytes;
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(static_cast<std::uint8_t>(result[i]) ^ key[static_cast<size_t>(i % 10)]);
    return result;
}

void writeScrambledString(ByteWriter& out, const QString& text)
{
    // Cut to at most 255 bytes so the length fits in the single length byte.
    const QByteArray stored = cutUtf8(text.toUtf8(), maxStoredBytes);
    out.u8(static_cast<std::uint8_t>(stored.size()));
    out.bytes(scramble(stored));
}

QString readScrambledString(ByteReader& in)
{
    const std::uint8_t length = in.u8();
    QByteArray stored = in.bytes(length);
    // The stored bytes end at the first zero byte, if there is one.
    const qsizetype zero = stored.indexOf('\0');
    if (zero >= 0)
        stored.truncate(zero);
    return QString::fromUtf8(scramble(stored));
}

} // namespace shell
