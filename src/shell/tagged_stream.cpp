/*
 * Writes and reads the tagged value stream through ByteWriter and ByteReader. Writing chooses a
 * form by size, and reading dispatches on the tag byte.
 */
#include "shell/tagged_stream.h"

#include <limits>

namespace shell {

void TaggedWriter::string(const QString& text) { bytesString(text.toUtf8()); }

void TaggedWriter::bytesString(const QByteArray& bytes)
{
    // The limit is inclusive: 255 bytes still take the one-byte length, while 256 switch to the
    // 0x0C form with a four-byte length.
    if (bytes.size() <= 255) {
        out_.u8(tag::shortString);
        out_.u8(static_cast<std::uint8_t>(bytes.size()));
    } else {
        out_.u8(tag::longString);
        out_.u32(static_cast<std::uint32_t>(bytes.size()));
    }
    out_.bytes(bytes);
}

void TaggedWriter::integer(std::int32_t value)
{
    // Picks the narrowest signed width. 100 goes as 0x02 plus one byte; 200 exceeds 127 and goes
    // as 0x03 plus two bytes; 40000 exceeds 32767 and takes four.
    if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max()) {
        out_.u8(tag::int8);
        out_.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(value)));
    } else if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
        out_.u8(tag::int16);
        out_.i16(static_cast<std::int16_t>(value));
    } else {
        out_.u8(tag::int32);
        out_.i32(value);
    }
}

void TaggedReader::listBegin()
{
    if (in_.u8() != tag::listBegin)
        throw FormatError("list start expected");
}

bool TaggedReader::atListEnd()
{
    // Only peeks, so any value other than the end marker stays unread for the caller.
    if (in_.peek() != tag::listEnd)
        return false;
    in_.u8();
    return true;
}

QString TaggedReader::string() { return QString::fromUtf8(bytesString()); }

QByteArray TaggedReader::bytesString()
{
    switch (in_.u8()) {
    case tag::shortString: return in_.bytes(in_.u8());
    case tag::longString: {
        const std::uint32_t length = in_.u32();
        // bytes() refuses a length beyond the data before allocating.
        if (length > static_cast<std::uint32_t>(in_.remaining()))
            throw FormatError("string longer than the file");
        return in_.bytes(static_cast<qsizetype>(length));
    }
    default: throw FormatError("string expected");
    }
}

std::int32_t TaggedReader::integer()
{
    switch (in_.u8()) {
    case tag::int8: return in_.i8();
    case tag::int16: return in_.i16();
    case tag::int32: return in_.i32();
    default: throw FormatError("integer expected");
    }
}

} // namespace shell
