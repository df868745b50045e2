#pragma once
// Bounded reading and plain writing of the little-endian binary layouts of
// the settings files. Every read checks what remains, so a damaged file
// ends in FormatError instead of a wild read or a huge allocation.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace shell {

// A file's contents do not fit its format.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest prefix of a UTF-8 text that fits in maxBytes without
// splitting a character.
QByteArray cutUtf8(const QByteArray& utf8, qsizetype maxBytes);
QString cutToBytes(const QString& text, qsizetype maxBytes);

class ByteReader {
public:
    explicit ByteReader(const QByteArray& data)
        : data_(data)
    {
    }

    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return remaining() == 0; }

    std::uint8_t u8();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64();
    // Exactly n bytes; FormatError when fewer remain.
    QByteArray bytes(qsizetype n);
    std::uint8_t peek() const;

private:
    void need(qsizetype n) const;
    // A shared copy (no bytes are copied): a reader made from a temporary
    // must not point at it after it is gone.
    const QByteArray data_;
    qsizetype pos_ = 0;
};

class ByteWriter {
public:
    void u8(std::uint8_t value) { data_.append(static_cast<char>(value)); }
    void u16(std::uint16_t value);
    void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
    void u32(std::uint32_t value);
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void f64(double value);
    void bytes(const QByteArray& value) { data_.append(value); }

    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

} // namespace shell
