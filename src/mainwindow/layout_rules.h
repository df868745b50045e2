#pragma once
// The geometry rules of the main window, free of widgets so they can be
// checked on their own: minimum sizes, how a narrow window is shared between
// the pages, when the speed bars and the navigation bar drop their captions,
// the letter bar's buttons and the splitter's limits.

#include <QRect>
#include <QSize>
#include <vector>

namespace mainwindow::layout {

inline constexpr int MinWindowWidth = 400;
inline constexpr int MinWindowHeight = 300;
inline constexpr int MinLeftPageWidth = 180;
inline constexpr int MinRightPageWidth = 230;
inline constexpr int MinLetterButtonHeight = 14;
inline constexpr int LetterCount = 26;
// Speed-bar and navigation buttons sit this far from the edge and apart.
inline constexpr int ButtonMargin = 4;

// The size a window takes when asked for a smaller one than allowed.
QSize clampWindowSize(QSize requested);

// A window whose left page would be narrower than allowed: the right page
// gives up width down to its own minimum, the window grows by the rest.
struct PageShare {
    int rightPageWidth = 0;
    int windowGrowth = 0;
};
PageShare sharePages(int clientWidth, int letterBarWidth, int rightPageWidth);

// The right page width a splitter drop asks for, kept within its limits.
int clampRightPageWidth(int requested, int clientWidth);

// One row of buttons in a bar, as it stands now.
struct ButtonRow {
    int lastButtonEnd = 0;       // right edge of the last button in tab order
    int barWidth = 0;            // width of the bar holding them
    std::vector<int> fullWidths; // each button's width with its caption
};

// Whether the speed bars are compact (captions dropped) after a resize.
// Both bars change together: compact as soon as one overflows, full again
// only when the full widths fit on both.
bool speedBarsCompact(bool compactNow, const std::vector<ButtonRow>& bars);

// Lefts of buttons placed from the margin with the margin between them.
std::vector<int> rowLefts(const std::vector<int>& widths);

// Whether the four navigation buttons drop their captions: when their full
// widths and the quick access button no longer fit.
bool navigationCompact(int barWidth, int navigationWidths, int sponsorWidth);

// The letter buttons stacked in their bar.
struct LetterBar {
    int buttonHeight = 0;
    std::vector<int> tops;
    bool scrollUpEnabled = false;
    bool scrollDownEnabled = false;
};
// Buttons share the bar's height (never under the minimum), each one
// overlapping the previous by a pixel; firstTop shifts them all.
LetterBar letterBar(int barHeight, int firstTop = 0);
// The scroll buttons' states for buttons that start at firstTop.
LetterBar scrollLetterBar(int barHeight, int buttonHeight, int firstTop);

} // namespace mainwindow::layout

namespace mainwindow::layout {

// A field of the record pane with its label, as the growth rules see it.
struct PaneField {
    enum class Kind { Line, Memo, Picture };
    int page = 0;
    Kind kind = Kind::Line;
    QRect box;
    QRect label;
    bool operator==(const PaneField&) const = default;
};

inline constexpr int DefaultLineHeight = 24;

// The right page changed by (dW, dH): memos and pictures take the new
// height of their page, fields in a row share the new width. fields are in
// field order; pageHeight is the notebook's client height after the change.
void growPaneFields(std::vector<PaneField>& fields, int dW, int dH, int pageHeight);

// The growth rules keep the design's proportions and can be undone, so a
// narrow page may give a single-line field no width at all or slide a
// picture over the fields beside it. What the pane shows of those boxes on
// a page pageWidth wide: every single-line field at least
// MinLineFieldWidth wide (never past the page's right margin), and a
// picture that no longer fits beside the fields in its rows moves below
// the page's other fields, as wide as they are; those fields then take the
// width it left.
inline constexpr int MinLineFieldWidth = 90;
inline constexpr int MinPictureWidth = 48;
inline constexpr int PaneRightMargin = 8;
std::vector<PaneField> visiblePaneFields(std::vector<PaneField> fields, int pageWidth);

// After the single-line font changed the single-line height by change:
// each page's rows move down by the change of the rows above them; a
// second column of fields moves with the row it starts in. Memos and
// pictures move but add nothing.
void reflowPaneFields(std::vector<PaneField>& fields, int change);

} // namespace mainwindow::layout
