// The tagged value stream: integer forms, string forms, refusals.

#include "shell/tagged_stream.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(TaggedStream, IntegersTakeTheShortestForm)
{
    struct Case {
        std::int32_t value;
        const char* hex;
    };
    // Each value is written as a tag byte and then a little-endian value: tag 02 for one byte, 03
    // for two and 04 for four, picked by the smallest signed range that holds it. For example, 128
    // is outside -128..127, so it takes 03 8000.
    const Case cases[] = {
        {0, "0200"},           {127, "027f"},         {-128, "0280"},         {128, "038000"},
        {-129, "037fff"},      {32767, "03ff7f"},     {-32768, "030080"},     {32768, "0400800000"},
        {-32769, "04ff7fffff"}, {INT32_MIN, "0400000080"},
    };
    for (const Case& c : cases) {
        TaggedWriter out;
        out.integer(c.value);
        EXPECT_EQ(out.data().toHex(), QByteArray(c.hex)) << c.value;
        TaggedReader in(out.data());
        EXPECT_EQ(in.integer(), c.value);
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(TaggedStream, StringsAreShortUpTo255BytesAndLongBeyond)
{
    TaggedWriter out;
    out.listBegin();
    out.string(QString(255, QLatin1Char('a')));
    out.string(QString(256, QLatin1Char('b')));
    out.listEnd();
    const QByteArray data = out.data();
    // 01 opens the list; 06 is a short string with a single length byte, here ff for 255.
    EXPECT_EQ(data.left(3).toHex(), QByteArray("0106ff"));
    // Offset 258 is 1 + 2 + 255; 256 bytes need the long form, tag 0c followed by a four-byte
    // little-endian length.
    EXPECT_EQ(data.mid(258, 5).toHex(), QByteArray("0c00010000"));
    EXPECT_EQ(data.size(), 1 + 2 + 255 + 5 + 256 + 1);

    TaggedReader in(data);
    in.listBegin();
    EXPECT_FALSE(in.atListEnd());
    EXPECT_EQ(in.string(), QString(255, QLatin1Char('a')));
    EXPECT_EQ(in.string(), QString(256, QLatin1Char('b')));
    EXPECT_TRUE(in.atListEnd());
    EXPECT_TRUE(in.atEnd());
}

TEST(TaggedStream, RefusesWrongTagsAndLengthsBeyondTheData)
{
    // Each must fail, never read past the end or allocate the claimed size.
    const QByteArray damaged[] = {
        QByteArray::fromHex("0c ffffff7f 41"), // 2 GB string claimed
        QByteArray::fromHex("0c ffffffff"),
        QByteArray::fromHex("06 05 4142"),     // 5 claimed, 2 present
        QByteArray::fromHex("09 00"),          // unknown tag
        QByteArray::fromHex("03 01"),          // 16-bit integer cut
        QByteArray(),
    };
    for (const QByteArray& data : damaged) {
        TaggedReader asString(data);
        EXPECT_THROW(asString.string(), FormatError) << data.toHex().toStdString();
        TaggedReader asInteger(data);
        EXPECT_THROW(asInteger.integer(), FormatError) << data.toHex().toStdString();
    }
    TaggedReader notAList(QByteArray::fromHex("02 00"));
    // An integer tag where a list should open is refused rather than skipped.
    EXPECT_THROW(notAList.listBegin(), FormatError);
}
