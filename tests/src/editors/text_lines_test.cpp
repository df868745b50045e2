/*
 * Checks decodeText and the line reader and writer. Valid UTF-8 is kept, other byte sequences are
 * read as Windows-1252, and a byte order mark selects UTF-8 or UTF-16 in either byte order. Lists
 * of lines written by writeTextLines come back unchanged from readTextLines, including empty lines
 * and a trailing empty one. CRLF line ends split lines like LF. A missing file gives no value, and
 * a file that cannot be created makes the write return false.
 */
#include "editors/text_lines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace editors {
namespace {

TEST(TextLines, ValidUtf8StaysAndOtherBytesAreWindows1252)
{
    EXPECT_EQ(decodeText(QByteArray("Gr\xC3\xBC\xC3\x9F")), QString::fromUtf8("Grüß"));
    // Because of the invalid UTF-8 bytes, this whole string is read as Windows-1252, which maps
    // 0x80 and 0x93/0x94 to the euro sign and curly quotes.
    EXPECT_EQ(decodeText(QByteArray("Gr\xFC\xDF \x80 \x93x\x94")), QString::fromUtf8("Grüß € “x”"));
    // A byte order mark names the encoding: UTF-16 text (as Windows
    // editors save "Unicode") was read as Windows-1252, a "ÿþ" and a NUL
    // after every letter.
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F")), QString::fromUtf8("Grüß"));
    // The explicit length of 10 is needed because the UTF-16 bytes contain NULs, which would end a
    // plain C string early; FF FE is the little-endian mark.
    EXPECT_EQ(decodeText(QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0", 10)), QString::fromUtf8("Grüß"));
    // FE FF is the big-endian mark, so the same letters come with the NUL before each byte.
    EXPECT_EQ(decodeText(QByteArray("\xFE\xFF\0G\0r\0\xFC\0\xDF", 10)), QString::fromUtf8("Grüß"));
}

TEST(TextLines, WrittenLinesReadBackTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("memo.txt"));
    // Each case tests one way line breaks can be lost: an empty middle line, a file holding one
    // empty line (which must read back as one line, not none), and a trailing empty line.
    const QStringList cases[] = {
        {QStringLiteral("first"), QString(), QString::fromUtf8("dritte Zeile äö")},
        {QString()},
        {QStringLiteral("ends with an empty line"), QString()},
    };
    for (const QStringList& lines : cases) {
        // The same path is rewritten for every case, so a shorter list must replace the longer
        // content left by the previous case.
        ASSERT_TRUE(writeTextLines(path, lines));
        EXPECT_EQ(readTextLines(path), std::optional<QStringList>(lines)) << lines.join('|').toStdString();
    }
}

TEST(TextLines, WindowsLineEndsAndMissingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dos.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\r\ntwo\r\n");
    file.close();
    // The final CRLF ends the last line instead of adding an empty third one, and no carriage
    // return is left in the text.
    EXPECT_EQ(readTextLines(path), std::optional<QStringList>({QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_FALSE(readTextLines(dir.filePath(QStringLiteral("missing.txt"))).has_value());
    // A missing directory is not created; the write just reports failure.
    EXPECT_FALSE(writeTextLines(dir.filePath(QStringLiteral("no/such/dir.txt")), {QStringLiteral("x")}));
}

} // namespace
} // namespace editors
