#include <mainwindow/layout_rules.h>

#include <gtest/gtest.h>

using namespace mainwindow::layout;

TEST(LayoutRules, WindowNeverSmallerThanItsMinimum)
{
    EXPECT_EQ(clampWindowSize({300, 200}), QSize(400, 300));
    EXPECT_EQ(clampWindowSize({399, 800}), QSize(400, 800));
    EXPECT_EQ(clampWindowSize({900, 700}), QSize(900, 700));
}

TEST(LayoutRules, NarrowWindowTakesFromTheRightPageThenGrows)
{
    struct Case {
        int client, rightPage;
        PageShare expected;
    } const cases[] = {
        {800, 380, {380, 0}}, // left page 398: nothing to do
        {582, 380, {380, 0}}, // left page exactly 180
        {500, 380, {298, 0}}, // the right page gives 82
        {420, 380, {230, 12}}, // the right page stops at 230, the window grows by the rest
        {420, 230, {230, 12}},
        {380, 200, {200, 22}}, // a right page already under its minimum gives nothing
    };
    for (const Case& c : cases) {
        const PageShare share = sharePages(c.client, 22, c.rightPage);
        EXPECT_EQ(share.rightPageWidth, c.expected.rightPageWidth) << c.client << " " << c.rightPage;
        EXPECT_EQ(share.windowGrowth, c.expected.windowGrowth) << c.client << " " << c.rightPage;
        EXPECT_GE(c.client + share.windowGrowth - 22 - share.rightPageWidth, MinLeftPageWidth);
    }
}

TEST(LayoutRules, SplitterKeepsBothPagesWithinTheirLimits)
{
    EXPECT_EQ(clampRightPageWidth(100, 800), 230);
    EXPECT_EQ(clampRightPageWidth(700, 800), 620);
    EXPECT_EQ(clampRightPageWidth(400, 800), 400);
}

TEST(LayoutRules, SpeedBarsTurnCompactTogetherAndFullOnlyWhenBothFit)
{
    const std::vector<int> standard{50, 60, 70};  // full row ends at 4 + 50+4 + 60+4 + 70 = 192
    const std::vector<int> advanced{40, 40};      // ends at 88
    const auto bars = [&](int width, int standardEnd, int advancedEnd) {
        return std::vector<ButtonRow>{{standardEnd, width, standard}, {advancedEnd, width, advanced}};
    };
    EXPECT_FALSE(speedBarsCompact(false, bars(300, 192, 88)));
    // One bar overflowing is enough for both.
    EXPECT_TRUE(speedBarsCompact(false, bars(150, 192, 88)));
    // Compact buttons fit, but the full widths would not: stay compact.
    EXPECT_TRUE(speedBarsCompact(true, bars(195, 90, 60)));
    EXPECT_TRUE(speedBarsCompact(true, bars(196, 90, 60)));
    // 8 + sum(width + 4) - 4 = 196 must be below the bar's width.
    EXPECT_FALSE(speedBarsCompact(true, bars(197, 90, 60)));
    EXPECT_EQ(rowLefts({50, 60, 70}), (std::vector<int>{4, 58, 122}));
}

TEST(LayoutRules, NavigationBarDropsCaptionsWhenItsButtonsNoLongerFit)
{
    EXPECT_FALSE(navigationCompact(300, 240, 26));
    EXPECT_FALSE(navigationCompact(278, 240, 26));
    EXPECT_TRUE(navigationCompact(277, 240, 26));
}

TEST(LayoutRules, LetterButtonsShareTheBarButNeverGetBelowFourteen)
{
    const LetterBar tall = letterBar(520);
    EXPECT_EQ(tall.buttonHeight, 20);
    EXPECT_EQ(tall.tops.front(), 0);
    EXPECT_EQ(tall.tops[1], 19); // one pixel overlap
    EXPECT_FALSE(tall.scrollUpEnabled);
    EXPECT_FALSE(tall.scrollDownEnabled);

    const LetterBar shortBar = letterBar(200);
    EXPECT_EQ(shortBar.buttonHeight, 14);
    EXPECT_FALSE(shortBar.scrollUpEnabled);
    EXPECT_TRUE(shortBar.scrollDownEnabled); // "Z" ends at 25 * 13 + 14 = 339

    const LetterBar scrolled = scrollLetterBar(200, 14, -13);
    EXPECT_TRUE(scrolled.scrollUpEnabled);
    EXPECT_TRUE(scrolled.scrollDownEnabled);
    const LetterBar atEnd = scrollLetterBar(200, 14, 200 - 339);
    EXPECT_FALSE(atEnd.scrollDownEnabled);
}

namespace {

PaneField field(int page, PaneField::Kind kind, QRect box)
{
    return {page, kind, box, QRect(8, box.top(), 70, 20)};
}

} // namespace

TEST(LayoutRules, MemosTakeTheirPagesNewHeightAndRowsShareTheNewWidth)
{
    using Kind = PaneField::Kind;
    std::vector<PaneField> fields{
        // page 0: two fields in a row, a memo, a field below it
        field(0, Kind::Line, {80, 8, 100, 24}),
        field(0, Kind::Line, {200, 10, 100, 24}),
        field(0, Kind::Memo, {80, 40, 220, 100}),
        field(0, Kind::Line, {80, 150, 220, 24}),
        // page 1: two memos share the growth
        field(1, Kind::Memo, {80, 8, 220, 100}),
        field(1, Kind::Memo, {80, 120, 220, 100}),
        // page 2: a picture alone
        field(2, Kind::Picture, {8, 8, 300, 200}),
    };
    // The notebook grew from 182 to 242 high and by 21 wide.
    growPaneFields(fields, 21, 60, 242);

    EXPECT_EQ(fields[0].box, QRect(80, 8, 110, 24));    // left of the row: + 21 div 2
    EXPECT_EQ(fields[1].box, QRect(210, 10, 111, 24));  // right: moves by 10, widens by 11
    EXPECT_EQ(fields[1].label.left(), 18);
    EXPECT_EQ(fields[2].box, QRect(80, 40, 241, 160));  // the memo takes the 60
    EXPECT_EQ(fields[3].box, QRect(80, 210, 241, 24));  // and pushes the field below down
    EXPECT_EQ(fields[3].label.top(), 210);

    // Page 1: content bottom 228, 242 - 228 = 14 between two memos.
    EXPECT_EQ(fields[4].box.height(), 107);
    EXPECT_EQ(fields[5].box.top(), 127);
    EXPECT_EQ(fields[5].box.height(), 107);

    // Page 2: content bottom 216, the picture grows by 26 and widens.
    EXPECT_EQ(fields[6].box, QRect(8, 8, 321, 226));
}

TEST(LayoutRules, ShrinkingKeepsMemosAtLeastOneLineHigh)
{
    using Kind = PaneField::Kind;
    std::vector<PaneField> fields{field(0, Kind::Line, {80, 8, 200, 24}), field(0, Kind::Memo, {80, 40, 200, 60}),
                                  field(0, Kind::Picture, {300, 8, 60, 40})};
    growPaneFields(fields, -10, -100, 8);
    EXPECT_EQ(fields[1].box.height(), 24);
    // A picture sharing its page lines up with the field before it.
    EXPECT_EQ(fields[2].box.bottom(), fields[1].box.bottom());
    EXPECT_EQ(fields[2].box.left(), 290);
    EXPECT_EQ(fields[0].box.width(), 190);
}

TEST(LayoutRules, FontChangeMovesRowsAndKeepsTheSecondColumnWithItsRow)
{
    using Kind = PaneField::Kind;
    std::vector<PaneField> fields{
        field(0, Kind::Line, {80, 8, 100, 24}),     // row 1, left column
        field(0, Kind::Line, {80, 40, 100, 24}),    // row 2
        field(0, Kind::Memo, {80, 72, 100, 60}),    // row 3: a memo
        field(0, Kind::Line, {80, 140, 100, 24}),   // below the memo: the memo adds nothing
        field(0, Kind::Line, {220, 42, 100, 24}),   // second column, starting in row 2
        field(0, Kind::Line, {220, 74, 100, 24}),   // and row 3
        field(1, Kind::Line, {80, 8, 100, 24}),     // another page starts at 0
        field(1, Kind::Line, {80, 40, 100, 24}),
    };
    reflowPaneFields(fields, 6);
    const int expectedTops[] = {8, 46, 84, 152, 48, 86, 8, 46};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].box.top(), expectedTops[i]) << i;
        EXPECT_EQ(fields[i].label.top(), expectedTops[i]) << i;
    }
}

namespace {

// The first record page as designed on a 370 wide page: six full rows, three
// short ones with a picture beside them.
std::vector<PaneField> firstRecordPage()
{
    using Kind = PaneField::Kind;
    std::vector<PaneField> fields;
    const auto top = [](int row) { return 8 + row * 30; };
    for (int row = 0; row < 9; ++row)
        fields.push_back({0, Kind::Line, QRect(96, top(row), row < 6 ? 264 : 140, 24), QRect(8, top(row) + 2, 86, 20)});
    fields.push_back({0, Kind::Picture, QRect(248, top(6) + 20, 112, top(8) + 24 - top(6) - 20),
                      QRect(248, top(6) + 1, 100, 18)});
    return fields;
}

} // namespace

TEST(LayoutRules, EveryLineFieldStaysVisibleOnANarrowPageAndTheDesignComesBack)
{
    const std::vector<PaneField> design = firstRecordPage();
    EXPECT_EQ(visiblePaneFields(design, 370), design) << "the design size shows the design";
    for (const int width : {340, 300, 260, 220, 180}) {
        std::vector<PaneField> grown = design;
        growPaneFields(grown, width - 370, 0, 400);
        const std::vector<PaneField> shown = visiblePaneFields(grown, width);
        const PaneField& picture = shown.back();
        EXPECT_GE(picture.box.width(), MinPictureWidth) << width;
        EXPECT_LE(picture.box.right(), width - PaneRightMargin - 1) << width;
        for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
            const QRect& box = shown[i].box;
            EXPECT_GE(box.width(), std::min(MinLineFieldWidth, width - PaneRightMargin - 96)) << width << " " << i;
            EXPECT_LE(box.right(), width - PaneRightMargin - 1) << width << " " << i;
            EXPECT_FALSE(box.intersects(picture.box)) << width << " " << i;
            EXPECT_FALSE(shown[i].label.intersects(picture.label)) << width << " " << i;
            EXPECT_FALSE(box.intersects(picture.label)) << width << " " << i;
        }
        // Growing back by the same amount gives the design again.
        growPaneFields(grown, 370 - width, 0, 400);
        EXPECT_EQ(visiblePaneFields(grown, 370), design) << width;
    }
}
