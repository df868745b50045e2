/*
 * Keeps a column of label cells, each with its text capped in UTF-8 bytes, a percentage share of
 * the button's width and an alignment. Widths are worked out lazily: add() and clear() reset
 * totalWidth_, and needsWidths() reports when computeWidths() must run for the current button
 * width. cutToUtf8Bytes() and fitToWidth() trim text to a byte count or a pixel width without
 * splitting a surrogate pair.
 */
#include "mainwindow/LabelCells.h"

#include <algorithm>

namespace mainwindow {

namespace {

// Length of the text without its last character (a surrogate pair counts
// as one character).
qsizetype lengthWithoutLastChar(const QString& text)
{
    // Example: for a text of size 5 ending in a surrogate pair, length goes from 4 to 3.
    qsizetype length = text.size() - 1;
    if (length > 0 && text.at(length).isLowSurrogate() && text.at(length - 1).isHighSurrogate())
        --length;
    return length;
}

} // namespace

void TLabelCol::add(const QString& text, int percentage, bool rightAligned)
{
    cells_.push_back(TLabelRec{cutToUtf8Bytes(text, TLabelRec::MaxTextBytes), TLabelRec::NotComputed,
                               percentage, rightAligned});
    // Forces needsWidths() to return true, so the new cell gets a width.
    totalWidth_ = -1;
}

void TLabelCol::setText(int index, const QString& text)
{
    // An index out of range is ignored. The width is kept, since it depends only on the
    // percentage.
    if (index >= 0 && index < size())
        cells_[std::size_t(index)].text = cutToUtf8Bytes(text, TLabelRec::MaxTextBytes);
}

void TLabelCol::setRightAligned(int index, bool rightAligned)
{
    if (index >= 0 && index < size())
        cells_[std::size_t(index)].rightAligned = rightAligned;
}

void TLabelCol::clearTexts()
{
    for (TLabelRec& cell : cells_)
        cell.text.clear();
}

void TLabelCol::clear()
{
    cells_.clear();
    totalWidth_ = -1;
}

void TLabelCol::computeWidths(int buttonWidth, int gap)
{
    // A button narrower than its gaps and margins has nothing to share out.
    const int total = std::max(0, buttonWidth - size() * gap - 8);
    // Example: a 200-pixel button with 3 cells and gap 4 shares 200 - 12 - 8 = 180 pixels, so a
    // 50% cell gets 90.
    for (TLabelRec& cell : cells_) {
        const bool valid = cell.percentage >= 1 && cell.percentage <= 100;
        // Integer division rounds down, and a percentage outside 1 to 100 gets no width.
        cell.width = valid ? cell.percentage * total / 100 : 0;
    }
    totalWidth_ = buttonWidth;
}

bool TLabelCol::needsWidths(int buttonWidth) const
{
    if (buttonWidth != totalWidth_)
        return true;
    return std::any_of(cells_.begin(), cells_.end(),
                       [](const TLabelRec& cell) { return cell.width < 0; });
}

QString cutToUtf8Bytes(const QString& text, int maxBytes)
{
    // One UTF-16 unit is at most 3 UTF-8 bytes, and a pair makes 4 from two units, so such a text
    // fits without counting.
    if (text.size() * 3 <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t c = text.at(end).unicode();
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size()
                          && text.at(end + 1).isLowSurrogate();
        // Example: é (U+00E9) counts 2 bytes, and a lone surrogate counts 3.
        const int size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString fitToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    QString fitted = text;
    // Each removed character costs one measurement; an empty result means not even one character
    // fits.
    while (!fitted.isEmpty() && measure(fitted) > width)
        fitted.truncate(lengthWithoutLastChar(fitted));
    return fitted;
}

} // namespace mainwindow
