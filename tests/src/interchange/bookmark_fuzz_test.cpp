// Damaged and hostile bookmark files and shortcuts: random and bit-flipped
// bytes, truncated tags, a quote never closed, a 100 MB ICON, 100,000
// nested folders, references that are no characters, invalid UTF-8.
// Nothing may crash or hang, every value handed on is bounded and valid
// UTF-8. Run again under the sanitizers.

#include "interchange/bookmark_reader.h"
#include "interchange/html_text.h"
#include "interchange/shortcut_file.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

#include <random>

namespace {

using interchange::Bookmark;
using interchange::BookmarkReadOptions;

// Fuzzes the bookmark reader, the HTML text decoder and the shortcut parser with truncated,
// bit-flipped, random, oversized and deeply nested input. isUtf8 decodes with a stateless Qt UTF-8
// decoder and reports whether any error was seen. readChecked feeds a reader in random-sized
// pieces and asserts inside the callback that each field of every bookmark stays within a size
// bound and is valid UTF-8, so the tests only have to build bytes. Every random generator has a
// fixed seed, so each run sees the same inputs.
bool isUtf8(const std::string& text)
{
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

// Reads the bytes in random pieces, checking every bookmark.
std::uint64_t readChecked(const std::string& bytes, const BookmarkReadOptions& options, std::mt19937& random)
{
    std::uint64_t found = 0;
    interchange::BookmarkReader reader(options, [&found](const Bookmark& bookmark) {
        ++found;
        for (const std::string* value : {&bookmark.address, &bookmark.title, &bookmark.category, &bookmark.tags}) {
            // The bound is 3 × 64 × 1024 = 196,608 bytes, and no field may exceed it whatever the
            // input.
            ASSERT_LE(value->size(), 3u * 64 * 1024);
            ASSERT_TRUE(isUtf8(*value));
        }
        for (const std::string& line : bookmark.description)
            ASSERT_TRUE(isUtf8(line));
    });
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Pieces are 1 to 4096 bytes. substr clamps the last piece at the end, and at may pass the
        // size, which ends the loop. Random cuts put piece borders inside tags, references and
        // UTF-8 sequences.
        const std::size_t piece = 1 + random() % 4096;
        reader.feed(std::string_view(bytes).substr(at, piece));
        at += piece;
    }
    // finish comes after the last feed, so input cut off at the end is handled too.
    reader.finish();
    return found;
}

const std::string Sample = "\xEF\xBB\xBF<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- c -- -->\n<DL><p>\n"
                           "<DT><H3 ADD_DATE=\"1\">F &amp; G</H3>\n<DL><p>\n"
                           "<DT><a href='http://x.example/?a&amp;b' add_date=\"1700000000\" TAGS=\"t\">T &#233;</a>\n"
                           "<DD>line one<BR>line two\r\n<HR>\n</DL><p>\n<DT><A HREF=http://y>Y</A>\n</DL>";

constexpr std::string_view Markup = "<>\"'&;#/=!-\r\nAaHhDdLl3";
constexpr std::string_view ShortcutBytes = "[]\r\nURL=urlInternetShortcut\xFF ";

TEST(BookmarkFuzz, RandomTruncatedAndFlippedFiles)
{
    std::mt19937 random(21);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = Sample;
        switch (round % 4) {
        case 0: bytes.resize(random() % (bytes.size() + 1)); break; // truncated anywhere, inside tags too
        case 1:
            for (int flips = 0; flips < 8; ++flips)
                bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
            break;
        case 2:
            // 0 to 1999 bytes of pure noise, unrelated to the sample.
            bytes.assign(random() % 2000, '\0');
            for (char& c : bytes)
                c = char(random());
            break;
        case 3:
            for (int i = 0; i < 200; ++i)
                bytes.insert(random() % (bytes.size() + 1), 1, Markup[random() % Markup.size()]);
            break;
        }
        // The count returned is ignored, because the checks live in the callback.
        for (const bool folders : {false, true})
            readChecked(bytes, {folders, true, "Start"}, random);
    }
}

TEST(BookmarkFuzz, HugeAndDeepFilesStayBoundedAndLinear)
{
    std::mt19937 random(7);
    // A 100 MB ICON, then a quote never closed.
    std::string huge = "<DL><DT><A HREF=\"http://a.example/\" ICON=\"" + std::string(100 * 1024 * 1024, 'Q') +
        "\">A</A><DT><A HREF=\"http://b.example/\">B</A><DT><A HREF=\"" + std::string(1024 * 1024, 'x');
    // A and B are expected. The 100 MB attribute must not cost the first bookmark, and the third
    // opening tag never ends.
    EXPECT_EQ(readChecked(huge, {true, true, ""}, random), 2u) << "a tag cut off by the end is not read";
    // clear and shrink_to_fit release the roughly 101 MB before the deep input is built.
    huge.clear();
    huge.shrink_to_fit();

    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<DT><H3>f</H3><DL>";
    deep += "<DT><A HREF=\"deep\">deep</A>";
    for (int i = 0; i < 100000; ++i)
        deep += "</DL>";
    // Two more closings than openings come before top, so a surplus </DL> must be tolerated.
    deep += "</DL></DL><DT><A HREF=\"top\">top</A>";
    std::vector<std::string> categories;
    interchange::BookmarkReader reader({true, true, "Start"},
                                       [&categories](const Bookmark& bookmark) { categories.push_back(bookmark.category); });
    reader.feed(deep);
    reader.finish();
    // The deep bookmark takes the innermost folder name f. top, outside every folder, gets the
    // default category Start given in the options.
    EXPECT_EQ(categories, (std::vector<std::string> {"f", "Start"}));

    // A title, a heading and a description line without an end.
    for (const char* open : {"<DT><A HREF=\"x\">", "<DT><H3>", "<DT><A HREF=\"x\">t</A><DD>"})
        EXPECT_LE(readChecked(open + std::string(20 * 1024 * 1024, 'y'), {true, true, ""}, random), 1u);
}

TEST(BookmarkFuzz, ReferencesThatAreNoCharacters)
{
    // The first four references give one and the same three-byte output, and the largest code
    // point gives its four-byte form. A number too long for any type is kept as written, and bytes
    // that are not UTF-8 come out as two bytes each.
    const std::pair<const char*, const char*> cases[] = {
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#99999999;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#999999999999999999999999;", "&#999999999999999999999999;"},
        {"\xFF\xFE&amp;", "\xC3\xBF\xC3\xBE&"},
        {"\xC3", "\xC3\x83"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(interchange::decodeHtmlText(in), out) << in;
    std::string many(1000000, '&');
    EXPECT_EQ(interchange::decodeHtmlText(many), many);
}

TEST(ShortcutFuzz, AnyBytesGiveAnAddressOrNone)
{
    std::mt19937 random(3);
    const std::string sample = "[{000214A0}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nIDList=\r\nURL=http://x/\r\n";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = sample;
        // Even rounds truncate the sample and flip up to four bits. The empty check keeps the
        // modulo from dividing by zero.
        if (round % 2 == 0) {
            bytes.resize(random() % (bytes.size() + 1));
            for (int flips = 0; flips < 4 && !bytes.empty(); ++flips)
                bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
        } else {
            // Odd rounds build up to 511 bytes from an alphabet of bracket, line-break and key
            // characters plus one byte that is not UTF-8.
            bytes.assign(random() % 512, '\0');
            for (char& c : bytes)
                c = ShortcutBytes[random() % ShortcutBytes.size()];
        }
        // Getting no address is acceptable, but any address returned must be valid UTF-8.
        if (const auto address = interchange::shortcutAddress(bytes)) {
            EXPECT_TRUE(isUtf8(*address));
        }
    }
    // URL=y follows 64 KiB of u on the same line, with no line break before it, and y is still
    // expected as the address.
    EXPECT_EQ(interchange::shortcutAddress("x\n" + std::string(64 * 1024, 'u') + "URL=y"), "y");
}

} // namespace
