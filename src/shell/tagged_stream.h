#pragma once
// The tagged value stream, the one serialisation of lists in the program's
// files: 0x01 list begins, 0x00 list ends; a string is 0x06 + length byte
// + bytes, or 0x0C + 4-byte little-endian length + bytes when longer than
// 255 bytes; an integer is 0x02 + 1 signed byte, 0x03 + 2 bytes or 0x04 +
// 4 bytes, whichever is the shortest that holds it. Formats may put raw
// bytes between the values.

#include "shell/bytes.h"

namespace shell {

namespace tag {
inline constexpr std::uint8_t listEnd = 0x00;
inline constexpr std::uint8_t listBegin = 0x01;
inline constexpr std::uint8_t int8 = 0x02;
inline constexpr std::uint8_t int16 = 0x03;
inline constexpr std::uint8_t int32 = 0x04;
inline constexpr std::uint8_t shortString = 0x06;
inline constexpr std::uint8_t longString = 0x0C;
} // namespace tag

class TaggedWriter {
public:
    void listBegin() { out_.u8(tag::listBegin); }
    void listEnd() { out_.u8(tag::listEnd); }
    // Text as UTF-8, in the short form up to 255 bytes.
    void string(const QString& text);
    void bytesString(const QByteArray& bytes);
    void integer(std::int32_t value);
    void raw(const QByteArray& bytes) { out_.bytes(bytes); }
    void rawU8(std::uint8_t value) { out_.u8(value); }

    const QByteArray& data() const { return out_.data(); }

private:
    ByteWriter out_;
};

// Every method throws FormatError when the next value is not the one asked
// for or the data end inside it.
class TaggedReader {
public:
    explicit TaggedReader(const QByteArray& data)
        : in_(data)
    {
    }

    void listBegin();
    // True (and consumed) when the list end comes next.
    bool atListEnd();
    QString string();
    QByteArray bytesString();
    std::int32_t integer();
    QByteArray raw(qsizetype n) { return in_.bytes(n); }
    std::uint8_t rawU8() { return in_.u8(); }
    bool atEnd() const { return in_.atEnd(); }

private:
    ByteReader in_;
};

} // namespace shell
