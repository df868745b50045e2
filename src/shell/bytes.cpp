/*
 * Byte-level helpers for the settings file formats: cutting UTF-8 at a character boundary, and a
 * reader and writer that build each wider little-endian value from bytes, low part first. Every
 * read goes through need(), so running past the end throws FormatError instead of reading outside
 * the buffer.
 */
#include "shell/bytes.h"

#include <bit>
#include <cstring>

namespace shell {

QByteArray cutUtf8(const QByteArray& utf8, qsizetype maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    // Starts at the first byte that would be dropped: a continuation byte there means its
    // character straddles the cut. Example: "aé" is 61 C3 A9; maxBytes 2 lands on A9, steps back
    // to 1 and keeps "a".
    qsizetype cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to a character start.
    while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    return utf8.left(cut);
}

QString cutToBytes(const QString& text, qsizetype maxBytes)
{
    return QString::fromUtf8(cutUtf8(text.toUtf8(), maxBytes));
}

void ByteReader::need(qsizetype n) const
{
    // The n < 0 test also stops a negative length taken from the file.
    if (n < 0 || n > remaining())
        throw FormatError("file ends inside a value");
}

std::uint8_t ByteReader::u8()
{
    need(1);
    return static_cast<std::uint8_t>(data_.at(pos_++));
}

std::uint8_t ByteReader::peek() const
{
    need(1);
    return static_cast<std::uint8_t>(data_.at(pos_));
}

std::uint16_t ByteReader::u16()
{
    const std::uint16_t low = u8();
    const std::uint16_t high = u8();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ByteReader::u32()
{
    const std::uint32_t low = u16();
    const std::uint32_t high = u16();
    return low | (high << 16);
}

double ByteReader::f64()
{
    const std::uint64_t low = u32();
    const std::uint64_t high = u32();
    return std::bit_cast<double>(low | (high << 32));
}

QByteArray ByteReader::bytes(qsizetype n)
{
    need(n);
    QByteArray result = data_.mid(pos_, n);
    pos_ += n;
    return result;
}

void ByteWriter::u16(std::uint16_t value)
{
    u8(static_cast<std::uint8_t>(value & 0xFF));
    u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value)
{
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
    u16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::f64(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    u32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    u32(static_cast<std::uint32_t>(bits >> 32));
}

} // namespace shell
