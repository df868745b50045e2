#pragma once
// The column cells of a record button: widths from percentages and the
// cutting of a cell text to its width. Plain logic, measured through a
// function so that it can be checked without a window.

#include <QString>
#include <functional>
#include <vector>

namespace mainwindow {

// One cell of a record button (not the mailing-label definition of the
// printing subsystem, which lives in its own namespace).
struct TLabelRec {
    // Longest cell text in bytes of UTF-8; longer texts are cut.
    static constexpr int MaxTextBytes = 128;

    QString text;
    // Pixels; NotComputed until the widths are computed.
    int width = NotComputed;
    // Share of the button's usable width, 1 to 100; anything else gives 0.
    int percentage = 0;
    bool rightAligned = false;

    static constexpr int NotComputed = -1;
};

class TLabelCol {
public:
    void add(const QString& text, int percentage, bool rightAligned);
    // Out-of-range indices are ignored.
    void setText(int index, const QString& text);
    void setRightAligned(int index, bool rightAligned);
    void clearTexts();
    void clear();

    // Gives every cell its share of buttonWidth - count * gap - 8 pixels.
    void computeWidths(int buttonWidth, int gap);
    // True when the widths are missing or were computed for another width.
    bool needsWidths(int buttonWidth) const;

    int size() const { return int(cells_.size()); }
    const TLabelRec& at(int index) const { return cells_.at(std::size_t(index)); }

private:
    std::vector<TLabelRec> cells_;
    // The button width the widths were last computed for.
    int totalWidth_ = -1;
};

// The longest prefix of a text that is at most maxBytes bytes of UTF-8,
// cut at a character boundary.
QString cutToUtf8Bytes(const QString& text, int maxBytes);

// Removes characters from the end of text until measure(text) <= width.
// A text that fits comes back whole; the result may be empty.
QString fitToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure);

} // namespace mainwindow
