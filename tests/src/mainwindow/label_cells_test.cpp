#include "mainwindow/label_cells.h"
#include "mainwindow/stored_color.h"

#include <gtest/gtest.h>

namespace mainwindow {
namespace {

// Ten pixels per character, so widths are easy to reason about.
int tenPerChar(const QString& text)
{
    return int(text.size()) * 10;
}

TEST(LabelCells, WidthsShareTheButtonAndIgnoreBadPercentages)
{
    TLabelCol cells;
    cells.add(QStringLiteral("a"), 50, false);
    cells.add(QStringLiteral("b"), 0, false);
    cells.add(QStringLiteral("c"), 101, false);
    cells.add(QStringLiteral("d"), 100, true);
    // 428 - 4 cells x 5 gap - 8 = 400 pixels to share.
    cells.computeWidths(428, 5);
    EXPECT_EQ(cells.at(0).width, 200);
    EXPECT_EQ(cells.at(1).width, 0);
    EXPECT_EQ(cells.at(2).width, 0);
    EXPECT_EQ(cells.at(3).width, 400);
    EXPECT_FALSE(cells.needsWidths(428));
    EXPECT_TRUE(cells.needsWidths(300));

    // A button narrower than its margins gives every cell nothing rather
    // than a negative width.
    cells.computeWidths(10, 5);
    EXPECT_EQ(cells.at(0).width, 0);
}

TEST(LabelCells, NewCellsNeedWidthsAndIndicesOutOfRangeAreIgnored)
{
    TLabelCol cells;
    cells.add(QStringLiteral("a"), 50, false);
    cells.computeWidths(200, 0);
    cells.add(QStringLiteral("b"), 50, false);
    EXPECT_TRUE(cells.needsWidths(200));
    cells.setText(5, QStringLiteral("x"));
    cells.setRightAligned(-1, true);
    cells.setText(1, QStringLiteral("y"));
    EXPECT_EQ(cells.at(1).text, QStringLiteral("y"));
    cells.clearTexts();
    EXPECT_TRUE(cells.at(0).text.isEmpty());
    EXPECT_EQ(cells.size(), 2);
}

TEST(LabelCells, TooWideTextLosesCharactersFromItsEnd)
{
    struct Case {
        const char* text;
        int width;
        const char* shown;
    };
    const Case cases[] = {
        {"Netkessel", 90, "Netkessel"}, // fits exactly: whole
        {"Netkessel", 89, "Netkesse"},  // one pixel short: one character off
        {"Netkessel", 35, "Net"},
        {"Netkessel", 9, ""},
        {"Netkessel", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitToWidth(QString::fromUtf8(c.text), c.width, tenPerChar), QString::fromUtf8(c.shown))
            << c.text << " in " << c.width;
    }

    // Characters of different widths: the cut is the same as removing one
    // character after the other from the end.
    const auto wideW = [](const QString& s) { return int(s.size()) * 5 + int(s.count(QLatin1Char('W'))) * 15; };
    const QString text = QStringLiteral("aWbWWcdWeeeeW");
    for (int width = 0; width <= wideW(text); ++width) {
        QString expected = text;
        while (!expected.isEmpty() && wideW(expected) > width)
            expected.chop(1);
        EXPECT_EQ(fitToWidth(text, width, wideW), expected) << width;
    }
}

TEST(LabelCells, CuttingNeverSplitsACharacter)
{
    // A surrogate pair counts as one character when cutting to width...
    const QString withEmoji = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600");
    const auto perChar = [](const QString& s) { return int(s.toUcs4().size()) * 10; };
    EXPECT_EQ(fitToWidth(withEmoji, 25, perChar), QStringLiteral("ab"));

    // ... and the 128-byte limit of a cell text stops at a UTF-8 boundary.
    TLabelCol cells;
    cells.add(QString(100, QChar(0x00E9)), 10, false); // 200 bytes of UTF-8
    EXPECT_EQ(cells.at(0).text, QString(64, QChar(0x00E9)));
    cells.setText(0, QString(300, QLatin1Char('x')));
    EXPECT_EQ(cells.at(0).text.size(), 128);
    EXPECT_EQ(cutToUtf8Bytes(QStringLiteral("a") + withEmoji, 4), QStringLiteral("aab"));
}

TEST(WinColor, StoredValuesAreBlueGreenRed)
{
    EXPECT_EQ(colorFromWin(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromWin(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromWin(0x008080), QColor(128, 128, 0)); // olive
    EXPECT_EQ(winFromColor(QColor(0, 128, 0)), 0x008000u);
    EXPECT_EQ(winFromColor(QColor(128, 0, 0)), 0x000080u); // maroon
    for (const std::uint32_t value : {0x000000u, 0xFFFFFFu, 0xC0C0C0u, 0x808000u, 0x800080u})
        EXPECT_EQ(winFromColor(colorFromWin(value)), value);
}

} // namespace
} // namespace mainwindow
