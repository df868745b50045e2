#include "mainwindow/label_cells.h"

#include <algorithm>

namespace mainwindow {

void TLabelCol::add(const QString& text, int percentage, bool rightAligned)
{
    cells_.push_back(TLabelRec{cutToUtf8Bytes(text, TLabelRec::MaxTextBytes), TLabelRec::NotComputed,
                               percentage, rightAligned});
    totalWidth_ = -1;
}

void TLabelCol::setText(int index, const QString& text)
{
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
    for (TLabelRec& cell : cells_) {
        const bool valid = cell.percentage >= 1 && cell.percentage <= 100;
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
    if (text.size() * 3 <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t c = text.at(end).unicode();
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size()
                          && text.at(end + 1).isLowSurrogate();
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
    if (measure(text) <= width)
        return text;
    // Removing characters from the end one at a time until the rest fits
    // gives the longest prefix that fits; text widths grow with their
    // prefixes, so a binary search over the character boundaries finds it
    // with a handful of measurements instead of one per character.
    std::vector<qsizetype> ends; // end of each shorter prefix, in characters
    ends.push_back(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ends.push_back(i + 1);
    }
    ends.pop_back(); // the whole text does not fit
    std::size_t fits = 0;
    std::size_t tooWide = ends.size();
    if (measure(QString()) > width)
        return QString();
    while (tooWide - fits > 1) {
        const std::size_t middle = fits + (tooWide - fits) / 2;
        if (measure(text.left(ends[middle])) <= width)
            fits = middle;
        else
            tooWide = middle;
    }
    return text.left(ends[fits]);
}

} // namespace mainwindow
