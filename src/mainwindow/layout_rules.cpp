/*
 * Geometry rules for the main window, worked out on plain numbers, rectangles and vectors so that
 * no widget is needed. The window-level functions clamp sizes, share a narrow client area between
 * the pages, decide when button bars drop their captions and stack the letter buttons. The pane
 * functions take the record pane's fields in field order and change their boxes and labels. Fields
 * of one page must be adjacent: growPaneFields, visiblePaneFields and reflowPaneFields each treat
 * a run of equal page as one page. growPaneFields handles a resize, visiblePaneFields works out
 * what a page shows, and reflowPaneFields handles a change of single-line height.
 */
#include "mainwindow/layout_rules.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace mainwindow::layout {

QSize clampWindowSize(QSize requested)
{
    // Each axis is clamped on its own, so a request of 350 by 500 gives 400 by 500.
    return {std::max(requested.width(), MinWindowWidth), std::max(requested.height(), MinWindowHeight)};
}

PageShare sharePages(int clientWidth, int letterBarWidth, int rightPageWidth)
{
    // This is what the left page keeps once the letter bar and the right page have their widths.
    const int leftPage = clientWidth - letterBarWidth - rightPageWidth;
    if (leftPage >= MinLeftPageWidth)
        return {rightPageWidth, 0};
    // For example, a client 420 wide with a letter bar of 30 and a right page of 320 leaves 70,
    // which is 110 short of 180. The right page can spare 90 above its minimum of 230, so it
    // becomes 230 and the window grows by the remaining 20.
    const int shortfall = MinLeftPageWidth - leftPage;
    const int spare = std::max(rightPageWidth - MinRightPageWidth, 0);
    const int taken = std::min(shortfall, spare);
    return {rightPageWidth - taken, shortfall - taken};
}

int clampRightPageWidth(int requested, int clientWidth)
{
    // The minimum wins over the left page's room. In a client 300 wide, a request of 400 is first
    // cut to 120 and then raised to 230, so the left page can end up under its own minimum.
    return std::max(std::min(requested, clientWidth - MinLeftPageWidth), MinRightPageWidth);
}

namespace {

int fullRowWidth(const std::vector<int>& widths)
{
    // Each button counts the margin after it, so the sum is the buttons plus the gaps between them
    // plus one trailing margin.
    return std::accumulate(widths.begin(), widths.end(), 0, [](int sum, int w) { return sum + w + ButtonMargin; });
}

} // namespace

bool speedBarsCompact(bool compactNow, const std::vector<ButtonRow>& bars)
{
    const bool allInside =
        std::all_of(bars.begin(), bars.end(), [](const ButtonRow& bar) { return bar.lastButtonEnd <= bar.barWidth; });
    // While the captions are shown, the bars turn compact as soon as any bar's last button runs
    // past the bar's width.
    if (!compactNow)
        return !allInside;
    // While compact, the bars return to full captions only when every row lies inside its bar and
    // the full row, with a margin at each end, is narrower than the bar. Because this test is
    // stricter than the one above, a width between the two keeps the current state. For example,
    // widths 60 and 80 need a bar wider than 152.
    const bool fullFits = std::all_of(bars.begin(), bars.end(), [](const ButtonRow& bar) {
        return 2 * ButtonMargin + fullRowWidth(bar.fullWidths) - ButtonMargin < bar.barWidth;
    });
    return !(allInside && fullFits);
}

std::vector<int> rowLefts(const std::vector<int>& widths)
{
    std::vector<int> lefts;
    // For example, widths 60 and 80 give lefts 4 and 68.
    int left = ButtonMargin;
    for (const int width : widths) {
        lefts.push_back(left);
        left += width + ButtonMargin;
    }
    return lefts;
}

bool navigationCompact(int barWidth, int navigationWidths, int sponsorWidth)
{
    // This leaves 12 pixels of slack: a bar 300 wide goes compact once the navigation and quick
    // access buttons need more than 288.
    return barWidth < navigationWidths + sponsorWidth + 12;
}

LetterBar letterBar(int barHeight, int firstTop)
{
    // A bar 520 high gives 20-pixel buttons. A bar 260 high would give 10, which is raised to 14,
    // so the stack overflows the bar and scrolling becomes possible.
    const int height = std::max(barHeight / LetterCount, MinLetterButtonHeight);
    return scrollLetterBar(barHeight, height, firstTop);
}

LetterBar scrollLetterBar(int barHeight, int buttonHeight, int firstTop)
{
    LetterBar bar;
    bar.buttonHeight = buttonHeight;
    int top = firstTop;
    for (int i = 0; i < LetterCount; ++i) {
        bar.tops.push_back(top);
        // Each button starts one pixel before the previous one ends, so 26 buttons of 20 pixels
        // span 20 + 25 * 19 = 495 pixels from firstTop.
        top += buttonHeight - 1;
    }
    // Scrolling up is enabled while the first button starts above the bar, and scrolling down
    // while the last one ends below it.
    bar.scrollUpEnabled = bar.tops.front() < 0;
    bar.scrollDownEnabled = bar.tops.back() + buttonHeight > barHeight;
    return bar;
}

} // namespace mainwindow::layout

namespace mainwindow::layout {
namespace {

using Kind = PaneField::Kind;

// Tops less than 5 pixels apart count as one row, so small misalignments in the design still pair
// fields.
bool sameRow(const PaneField& a, const PaneField& b) { return std::abs(a.box.top() - b.box.top()) < 5; }

// The label moves with its box, so it stays beside its field.
void moveDown(PaneField& field, int by)
{
    field.box.translate(0, by);
    field.label.translate(0, by);
}

void moveRight(PaneField& field, int by)
{
    field.box.translate(by, 0);
    field.label.translate(by, 0);
}

// One notebook page: fields[first, last).
void growPageHeights(std::vector<PaneField>& fields, std::size_t first, std::size_t last, int dH, int pageHeight)
{
    // If the page has no single-line field, this default serves as the least height a memo may
    // shrink to.
    int lineHeight = DefaultLineHeight;
    int contentBottom = 0;
    int memos = 0;
    for (std::size_t i = first; i < last; ++i) {
        contentBottom = std::max(contentBottom, fields[i].box.top() + fields[i].box.height() + 8);
        if (fields[i].kind == Kind::Memo)
            ++memos;
    }
    for (std::size_t i = first; i < last; ++i) {
        if (fields[i].kind == Kind::Line) {
            lineHeight = fields[i].box.height();
            break;
        }
    }
    int growth = dH;
    if (contentBottom + dH > pageHeight || contentBottom < pageHeight + dH)
        growth = pageHeight - contentBottom;
    // Several memos split the growth: 60 extra pixels over three memos give each one 20.
    if (memos > 1)
        growth /= memos;

    // A picture alone on its page takes the whole height change. A picture after other fields is
    // instead stretched down to the bottom of the field before it, never above its own top.
    const bool alone = last - first == 1;
    int accumulated = 0;
    for (std::size_t i = first; i < last; ++i) {
        PaneField& field = fields[i];
        // Each field first moves down by what the memos before it grew, so a taller memo pushes
        // the fields after it and nothing overlaps.
        moveDown(field, accumulated);
        if (field.kind == Kind::Memo) {
            // A memo never shrinks below one single-line height, whatever negative growth a
            // smaller page gives.
            const int height = std::max(field.box.height() + growth, lineHeight);
            accumulated += height - field.box.height();
            field.box.setHeight(height);
        } else if (field.kind == Kind::Picture && alone) {
            // The height is kept at least one pixel, so the box stays valid.
            field.box.setHeight(std::max(field.box.height() + growth, 1));
        } else if (field.kind == Kind::Picture && i > first) {
            const QRect& before = fields[i - 1].box;
            field.box.setBottom(std::max(before.bottom(), field.box.top()));
        }
    }
}

void growPageWidths(std::vector<PaneField>& fields, std::size_t first, std::size_t last, int dW)
{
    const bool alone = last - first == 1;
    for (std::size_t i = first; i < last; ++i) {
        PaneField& field = fields[i];
        // Memos, and a picture alone on its page, take the whole width change.
        if (field.kind == Kind::Memo || (field.kind == Kind::Picture && alone)) {
            field.box.setWidth(field.box.width() + dW);
        } else if (field.kind == Kind::Picture) {
            // A picture that shares its page keeps its width. Unless it starts within the first 41
            // pixels, it slides right with the page's edge.
            if (field.box.left() >= 41)
                moveRight(field, dW);
        } else {
            // Single-line fields: alone in their row, or the left one of two.
            const bool nextShares = i + 1 < last && fields[i + 1].kind == Kind::Line && sameRow(field, fields[i + 1]);
            const bool previousShares = i > first && fields[i - 1].kind == Kind::Line && sameRow(field, fields[i - 1]);
            // Two single-line fields in one row split the change. With dW 15 the left field gains
            // 7, and the right one moves right by 7 and gains 8, so together they still span the
            // whole change.
            const int half = dW / 2;
            if (nextShares)
                field.box.setWidth(field.box.width() + half);
            else if (previousShares) {
                moveRight(field, half);
                field.box.setWidth(field.box.width() + dW - half);
            } else
                field.box.setWidth(field.box.width() + dW);
        }
    }
}

} // namespace

// The height rule runs before the width rule because the width rule pairs fields by their tops,
// which the height rule may have moved. The width rule is skipped when only the height changed.
void growPaneFields(std::vector<PaneField>& fields, int dW, int dH, int pageHeight)
{
    std::size_t first = 0;
    while (first < fields.size()) {
        std::size_t last = first + 1;
        while (last < fields.size() && fields[last].page == fields[first].page)
            ++last;
        growPageHeights(fields, first, last, dH, pageHeight);
        if (dW != 0)
            growPageWidths(fields, first, last, dW);
        first = last;
    }
}

namespace {

// The edges are inclusive, so boxes that touch on one pixel row count as overlapping.
bool overlapsVertically(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// A picture sharing its page with single-line fields: beside them when it
// keeps MinPictureWidth, else below the page's other fields.
void placePicture(std::vector<PaneField>& fields, std::size_t first, std::size_t last, std::size_t picture,
                  int rightEdge)
{
    PaneField& shown = fields[picture];
    // The picture's label counts with it when deciding which fields it sits beside.
    const QRect span = shown.label.isNull() ? shown.box : shown.box.united(shown.label);
    int besideFrom = shown.box.left();
    // The picture may start no further left than 12 pixels past the right end of any single-line
    // field in its rows.
    for (std::size_t i = first; i < last; ++i) {
        if (i != picture && fields[i].kind == Kind::Line && overlapsVertically(fields[i].box, span))
            besideFrom = std::max(besideFrom, fields[i].box.right() + 1 + 12);
    }
    const int right = std::min(shown.box.right(), rightEdge);
    // For example, a start of 200 with a right edge of 279 leaves 80 pixels, which is at least 48.
    // The picture is then cut to start at 200, and its label shifts by the same amount.
    if (right - besideFrom + 1 >= MinPictureWidth) {
        const int shift = besideFrom - shown.box.left();
        shown.label.translate(shift, 0);
        shown.box.setLeft(besideFrom);
        shown.box.setRight(right);
        return;
    }
    // Below everything else on the page, in the column of the fields.
    int bottom = 0;
    // The picture goes under the lowest of the other fields, in the leftmost column of the
    // single-line fields and their labels. Its label sits 6 pixels below that bottom, and the
    // picture sits 3 pixels under its label, as tall as before and reaching the right edge.
    int fieldLeft = shown.box.left();
    int labelLeft = shown.label.left();
    for (std::size_t i = first; i < last; ++i) {
        if (i == picture)
            continue;
        bottom = std::max(bottom, fields[i].box.bottom() + 1);
        if (fields[i].kind == Kind::Line) {
            fieldLeft = std::min(fieldLeft, fields[i].box.left());
            if (!fields[i].label.isNull())
                labelLeft = std::min(labelLeft, fields[i].label.left());
        }
        // The fields it was beside take the width it leaves.
        if (fields[i].kind == Kind::Line && overlapsVertically(fields[i].box, span))
            fields[i].box.setRight(rightEdge);
    }
    const int height = shown.box.height();
    shown.label.moveTo(labelLeft, bottom + 6);
    shown.box = QRect(fieldLeft, shown.label.bottom() + 3, rightEdge - fieldLeft + 1, height);
}

} // namespace

std::vector<PaneField> visiblePaneFields(std::vector<PaneField> fields, int pageWidth)
{
    // This is the last usable x of the page, inclusive: a page 400 wide gives 391.
    const int rightEdge = pageWidth - PaneRightMargin - 1;
    for (PaneField& field : fields) {
        if (field.kind != Kind::Line)
            continue;
        const int room = rightEdge - field.box.left() + 1;
        // For example, a field at x 330 with width 40 on that page has a room of 62. Its width is
        // raised toward 90 but capped at 62. A field that starts past the edge still keeps 1
        // pixel.
        field.box.setWidth(std::min(std::max(field.box.width(), MinLineFieldWidth), std::max(room, 1)));
    }
    std::size_t first = 0;
    while (first < fields.size()) {
        std::size_t last = first + 1;
        while (last < fields.size() && fields[last].page == fields[first].page)
            ++last;
        for (std::size_t i = first; i < last; ++i) {
            // Only a picture that shares its page is placed. It is placed after the single-line
            // widths above are settled, so the beside test sees the shown widths.
            if (fields[i].kind == Kind::Picture && last - first > 1)
                placePicture(fields, first, last, i, rightEdge);
        }
        first = last;
    }
    return fields;
}

void reflowPaneFields(std::vector<PaneField>& fields, int change)
{
    struct Row {
        int top;
        int offset;
    };
    // This list holds each field's original top and the offset the field got. It is cleared at
    // every new page, so a field that starts a second column can take the offset of the row it
    // lines up with.
    std::vector<Row> rows; // of the page at hand, by their tops before the change
    std::vector<int> offsets(fields.size(), 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const PaneField& field = fields[i];
        if (i == 0 || field.page != fields[i - 1].page) {
            rows.clear();
        } else {
            const PaneField& current = fields[i - 1];
            offsets[i] = offsets[i - 1];
            // A field more than 4 pixels below a single-line field starts a new row and adds
            // change to the offset. Below a memo or picture the offset stays the same, since those
            // heights do not change with the font.
            if (field.box.top() > current.box.top() + 4 && current.kind == Kind::Line) {
                offsets[i] += change;
            } else if (field.box.top() < current.box.top() - 4) {
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&field](const Row& r) { return std::abs(r.top - field.box.top()) < 5; });
                offsets[i] = row == rows.end() ? 0 : row->offset;
            }
        }
        rows.push_back({field.box.top(), offsets[i]});
    }
    // Offsets are all worked out from the tops before any move and applied only at the end,
    // because the row matching above reads the original tops.
    for (std::size_t i = 0; i < fields.size(); ++i)
        moveDown(fields[i], offsets[i]);
}

} // namespace mainwindow::layout
