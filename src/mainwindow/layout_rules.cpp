#include "mainwindow/layout_rules.h"

#include <algorithm>
#include <numeric>

namespace mainwindow::layout {

QSize clampWindowSize(QSize requested)
{
    return {std::max(requested.width(), MinWindowWidth), std::max(requested.height(), MinWindowHeight)};
}

PageShare sharePages(int clientWidth, int letterBarWidth, int rightPageWidth)
{
    const int leftPage = clientWidth - letterBarWidth - rightPageWidth;
    if (leftPage >= MinLeftPageWidth)
        return {rightPageWidth, 0};
    const int shortfall = MinLeftPageWidth - leftPage;
    const int spare = std::max(rightPageWidth - MinRightPageWidth, 0);
    const int taken = std::min(shortfall, spare);
    return {rightPageWidth - taken, shortfall - taken};
}

int clampRightPageWidth(int requested, int clientWidth)
{
    return std::max(std::min(requested, clientWidth - MinLeftPageWidth), MinRightPageWidth);
}

namespace {

int fullRowWidth(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0, [](int sum, int w) { return sum + w + ButtonMargin; });
}

} // namespace

bool speedBarsCompact(bool compactNow, const std::vector<ButtonRow>& bars)
{
    const bool allInside =
        std::all_of(bars.begin(), bars.end(), [](const ButtonRow& bar) { return bar.lastButtonEnd <= bar.barWidth; });
    if (!compactNow)
        return !allInside;
    const bool fullFits = std::all_of(bars.begin(), bars.end(), [](const ButtonRow& bar) {
        return 2 * ButtonMargin + fullRowWidth(bar.fullWidths) - ButtonMargin < bar.barWidth;
    });
    return !(allInside && fullFits);
}

std::vector<int> rowLefts(const std::vector<int>& widths)
{
    std::vector<int> lefts;
    int left = ButtonMargin;
    for (const int width : widths) {
        lefts.push_back(left);
        left += width + ButtonMargin;
    }
    return lefts;
}

bool navigationCompact(int barWidth, int navigationWidths, int sponsorWidth)
{
    return barWidth < navigationWidths + sponsorWidth + 12;
}

LetterBar letterBar(int barHeight, int firstTop)
{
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
        top += buttonHeight - 1;
    }
    bar.scrollUpEnabled = bar.tops.front() < 0;
    bar.scrollDownEnabled = bar.tops.back() + buttonHeight > barHeight;
    return bar;
}

} // namespace mainwindow::layout
