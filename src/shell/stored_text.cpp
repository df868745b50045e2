/*
 * Turns stored bytes into text: bytes that form valid UTF-8 are taken as UTF-8, and any others are
 * read one byte per character as Windows-1252. utf8FromStored makes the same choice but returns
 * UTF-8 bytes.
 */
#include "shell/stored_text.h"

#include <QByteArrayView>
#include <array>

namespace shell {

namespace {

// Windows-1252 at 0x80 to 0x9F; the five unassigned bytes keep their
// Latin-1 value. Everything else equals Latin-1.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Bytes 0x80 to 0x9F look up the table at value - 0x80, so 0x85 reads entry 5. Every other
        // byte becomes the character with the same number, so 0xE9 gives U+00E9.
        text.append(value >= 0x80 && value < 0xA0 ? QChar(Cp1252High[value - 0x80]) : QChar(value));
    }
    return text;
}

} // namespace

QString decodeStoredText(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : decodeCp1252(bytes);
}

std::string utf8FromStored(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    if (view.isValidUtf8())
        return std::string(bytes);
    return decodeCp1252(QByteArray(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

} // namespace shell
