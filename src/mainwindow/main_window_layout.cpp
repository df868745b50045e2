// The main window's geometry: LayoutWindow and its parts, the placement.
#include "mainwindow/main_window.h"
#include "mainwindow/book_view.h"
#include "mainwindow/column_header.h"

#include "mainwindow/record_buttons.h"
#include "mainwindow/record_pane.h"
#include "mainwindow/page_splitter.h"
#include "mainwindow/main_window_design.h"
#include "mainwindow/sort_button.h"
#include "mainwindow/layout_rules.h"


#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace mainwindow;
using namespace mainwindow::design;


// ---------------------------------------------------------------- layout

QSize TForm3::clientSize() const
{
    // Only the menu bar's height is taken off the window, and only while menuShown_ is set. The
    // client width is the window's full width.
    const int menuHeight = menuShown_ ? menuBar()->sizeHint().height() : 0;
    return {width(), height() - menuHeight};
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // LayoutSuspended is set while LayoutWindow resizes the window itself. The resize event that
    // follows then does not start a nested layout.
    if (!LayoutSuspended)
        LayoutWindow();
}

// The steps run in a fixed order: the pages share the width, the speed bars take the client width,
// then heights, block positions and the pages' contents. lastRightPageSize_ is stored last, so the
// next growPaneFields sees the change since this layout.
void TForm3::LayoutWindow()
{
    // 1. The left page takes what the others leave, at least its minimum.
    QSize client = clientSize();
    // On the first layout, nothing has been requested yet, so the right page's current width
    // becomes the wanted width.
    if (wantedRightPageWidth_ <= 0)
        wantedRightPageWidth_ = PgRight->width();
    // sharePages returns windowGrowth > 0 when the client is too narrow for the pages. The window
    // is then widened with LayoutSuspended set, and the earlier flag value is restored, so an
    // outer suspension survives.
    const layout::PageShare share = layout::sharePages(client.width(), Panel7->width(), wantedRightPageWidth_);
    PgRight->resize(share.rightPageWidth, PgRight->height());
    if (share.windowGrowth > 0) {
        const bool suspended = LayoutSuspended;
        LayoutSuspended = true;
        resize(width() + share.windowGrowth, height());
        LayoutSuspended = suspended;
        client = clientSize();
    }
    // The left page gets the width that remains after the letter bar and the right page.
    const int leftWidth = client.width() - Panel7->width() - PgRight->width();

    // 3. Speed bars as wide as the three pages.
    for (QWidget* bar : {static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Panel4),
                         static_cast<QWidget*>(TabSet1)})
        bar->resize(client.width(), bar->height());
    // The speed bars are laid out only after their bars have been given the client width, since
    // compact mode is judged against that width.
    layoutSpeedBars();

    // 4. Heights.
    const int pageHeight = !TabSet1->isHidden() ? client.height() - Panel3->height() - TabSet1->height()
                                                : client.height() - Splitter->height() - 4;
    Panel1->resize(leftWidth, pageHeight);
    PgRight->resize(PgRight->width(), pageHeight);
    Panel7->resize(Panel7->width(), pageHeight);

    // 5 to 7.
    PlaceBlocks();
    layoutLeftPage();
    layoutRightPage();
    layoutLetterBar();
    lastRightPageSize_ = PgRight->size();
}

void TForm3::PlaceBlocks()
{
    const bool tabsShown = !TabSet1->isHidden();
    // speedBarLocation 1 puts the bar below the pages, but only while the tabs are shown.
    // Otherwise the bar sits at the top, and the pages start under the bar and tabs, or at 0 when
    // they are hidden.
    if (options_.speedBarLocation == 1 && tabsShown) {
        Panel1->move(0, 0);
        Panel3->move(0, Panel1->height());
    } else {
        Panel3->move(0, 0);
        Panel1->move(0, tabsShown ? Panel3->height() + TabSet1->height() : 0);
    }
    // Panel4 shares Panel3's place. TabSet1 switches between them, so both take the same y.
    Panel4->move(0, Panel3->y());
    TabSet1->move(0, Panel3->y() + Panel3->height());
    PgRight->move(PgRight->x(), Panel1->y());
    Panel7->move(Panel7->x(), Panel1->y());
    const int left = Panel1->width();
    // letterTabsLocation 0 puts the letter bar between the left and right pages. Any other value
    // puts the right page next to the left one and the letter bar at the far right.
    if (options_.letterTabsLocation == 0) {
        Panel7->move(left, Panel7->y());
        PgRight->move(left + Panel7->width(), PgRight->y());
    } else {
        PgRight->move(left, PgRight->y());
        Panel7->move(left + PgRight->width(), Panel7->y());
    }
    const int splitterTop = tabsShown ? Panel3->y() + Panel3->height() + 4 : Panel1->y() + Panel1->height() + 4;
    // With the letter bar in the middle, this centres the splitter on that bar. Example: left 300,
    // letter bar 22 and splitter 10 give PgRight x 322, so the splitter x is 322 - 5 - 11 = 306,
    // centred at 311, the middle of the bar.
    Splitter->move(PgRight->x() - Splitter->width() / 2 - Panel7->width() / 2, splitterTop);
    // raise keeps the splitter above the panels it overlaps.
    Splitter->raise();
}

void TForm3::layoutSpeedBars()
{
    // While a button is compact, its "Tag" property holds the full width. Tag 0 means the button
    // shows its caption at its own width. buttons.back() needs at least one button in each bar.
    const auto rowOf = [](const std::vector<SpeedButton>& buttons, const QFrame* bar) {
        layout::ButtonRow row;
        row.barWidth = bar->width();
        row.lastButtonEnd = buttons.back().button->geometry().right() + 1;
        for (const SpeedButton& entry : buttons) {
            const int stored = entry.button->property("Tag").toInt();
            row.fullWidths.push_back(stored > 0 ? stored : entry.button->width());
        }
        return row;
    };
    // Place them as they are first, so the last buttons' ends are current.
    setSpeedBarsCompact(speedBarsCompact_);
    const bool compact =
        layout::speedBarsCompact(speedBarsCompact_, {rowOf(standardButtons_, Panel3), rowOf(advancedButtons_, Panel4)});
    // The buttons are placed again only when the decision differs from the mode just applied.
    if (compact != speedBarsCompact_)
        setSpeedBarsCompact(compact);
}

void TForm3::setSpeedBarsCompact(bool compact)
{
    speedBarsCompact_ = compact;
    for (auto* buttons : {&standardButtons_, &advancedButtons_}) {
        std::vector<int> widths;
        for (const SpeedButton& entry : *buttons) {
            QPushButton* button = entry.button;
            const int stored = button->property("Tag").toInt();
            // The stored-width checks make repeated calls harmless. A compact button is not
            // compacted again, so its saved full width is not overwritten with the square width.
            if (compact && stored == 0) {
                button->setProperty("Tag", button->width());
                button->setText({});
                button->resize(SpeedButtonHeight, SpeedButtonHeight);
            } else if (!compact && stored > 0) {
                button->setText(entry.caption);
                button->resize(stored, SpeedButtonHeight);
                button->setProperty("Tag", 0);
            }
            widths.push_back(button->width());
        }
        const std::vector<int> lefts = layout::rowLefts(widths);
        for (std::size_t i = 0; i < buttons->size(); ++i)
            (*buttons)[i].button->move(lefts[i], (SpeedBarHeight - SpeedButtonHeight) / 2);
    }
}

void TForm3::layoutLeftPage()
{
    // Inner controls keep a 5-pixel margin on each side of the left page.
    const int inner = Panel1->width() - 10;
    SortButton1->setGeometry(5, 4, inner, 24);
    KavrelHeader1->setGeometry(5, 30, inner, 20);
    KavrelHeader1->followWidth();
    Panel6->setGeometry(0, Panel1->height() - NavigationBarHeight, Panel1->width(), NavigationBarHeight);
    // The page list runs from just under the header (y 52) to 2 pixels above the navigation bar.
    // It is clamped at zero height when the page is too short.
    PageList->setGeometry(5, 52, inner, std::max(Panel6->y() - 54, 0));
    if (bookView_)
        bookView_->fitRows();
    layoutNavigationBar();
}

void TForm3::layoutNavigationBar()
{
    // Compact buttons count at their saved full width, so the decision compares the captioned
    // widths whatever mode the buttons are in now.
    int fullWidths = 0;
    for (QPushButton* button : navigationButtons_) {
        const int stored = button->property("Tag").toInt();
        fullWidths += stored > 0 ? stored : button->width();
    }
    const bool compact = layout::navigationCompact(Panel6->width(), fullWidths, SponsorBtn->width());
    // The captions follow navigationButtons_'s order from buildLeftPage, which must hold exactly
    // these four buttons.
    static const char* const captions[] = {"First", "PgUp", "PgDn", "Last"};
    for (std::size_t i = 0; i < navigationButtons_.size(); ++i) {
        QPushButton* button = navigationButtons_[i];
        const int stored = button->property("Tag").toInt();
        if (compact && stored == 0) {
            button->setProperty("Tag", button->width());
            button->setText({});
            // A compact navigation button becomes a square of its own height.
            button->resize(button->height(), button->height());
        } else if (!compact && stored > 0) {
            button->setText(QLatin1String(captions[i]));
            button->resize(stored, button->height());
            button->setProperty("Tag", 0);
        }
    }
    navigationCompact_ = compact;
    QPushButton* first = navigationButtons_[0];
    QPushButton* pageUp = navigationButtons_[1];
    QPushButton* pageDown = navigationButtons_[2];
    QPushButton* last = navigationButtons_[3];
    const int top = (NavigationBarHeight - SpeedButtonHeight) / 2;
    first->move(4, top);
    pageUp->move(first->x() + first->width() + 2, top);
    // First and PgUp are placed from the left edge, and Last and PgDn from the right. The quick
    // access button sits halfway across the gap between PgUp and PgDn.
    last->move(Panel6->width() - 4 - last->width(), top);
    pageDown->move(last->x() - 2 - pageDown->width(), top);
    const int gapStart = pageUp->x() + pageUp->width();
    const int gap = pageDown->x() - gapStart - SponsorBtn->width();
    SponsorBtn->move(gapStart + gap / 2, top);
}

void TForm3::layoutRightPage()
{
    const int width = PgRight->width();
    const int height = PgRight->height();
    // The template box takes a third of the inner width but at most 110 pixels. Example: width 380
    // gives min(110, 372 / 3 = 124) = 110, leaving 262 for the status label.
    const int templateWidth = std::min(110, (width - 8) / 3);
    RStatus->setGeometry(4, 4, width - 8 - templateWidth, 20);
    Panel10->setGeometry(RStatus->x() + RStatus->width(), 4, templateWidth, 20);
    // TemplateBtn fills Panel10, inset one pixel so the panel's frame stays visible.
    TemplateBtn->setGeometry(Panel10->rect().adjusted(1, 1, -1, -1));
    Panel2->setGeometry(0, height - RecordBarHeight, width, RecordBarHeight);
    TabSet2->setGeometry(4, Panel2->y() - TabSetHeight, width - 8, TabSetHeight);
    // The notebook fills the space from y 28 down to the part tabs, clamped at zero height.
    Notebook1->setGeometry(4, 28, width - 8, std::max(TabSet2->y() - 28, 0));
    growPaneFields();

    // The record bar: two rows of record buttons, then Previous and Next,
    // then the position labels at the right end.
    for (std::size_t i = 0; i < recordBarButtons_.size(); ++i) {
        // Record buttons go four to a row in 26-pixel cells (24 plus a 2-pixel gap). The eight
        // buttons from buildRightPage make two rows.
        const int column = int(i % 4);
        const int row = int(i / 4);
        recordBarButtons_[i]->move(4 + column * (RecordBarButtonSize + 2), 3 + row * (RecordBarButtonSize + 2));
    }
    // PgR_Lbl is placed first because Perc_Lbl, B_Next and B_Prev are all positioned from its x.
    PgR_Lbl->move(Panel2->width() - PgR_Lbl->width() - 2, 3);
    Perc_Lbl->move(PgR_Lbl->x(), 3 + RecordBarButtonSize + 2);
    B_Next->move(PgR_Lbl->x() - B_Next->width(), 4);
    B_Prev->move(B_Next->x() - B_Prev->width(), 4);
}

// The record pane's field controls in field order, with their geometry.
TForm3::PaneControls TForm3::paneControls() const
{
    // Each field's kind is Memo, Picture or Line, checked in that order. A field without a label
    // gets an empty label rect.
    PaneControls pane;
    for (int n = 0; n < TRecordPane::FieldCount; ++n) {
        QWidget* field = recordPane_->field(n);
        QWidget* label = recordPane_->label(n);
        pane.fields.push_back(field);
        pane.labels.push_back(label);
        pane.boxes.push_back({recordPane_->pageOf(n),
                              recordPane_->isMemo(n)      ? layout::PaneField::Kind::Memo
                              : recordPane_->isPicture(n) ? layout::PaneField::Kind::Picture
                                                          : layout::PaneField::Kind::Line,
                              field->geometry(), label ? label->geometry() : QRect()});
    }
    return pane;
}

void TForm3::PaneControls::place() const
{
    // A null label is skipped; only the field itself is placed.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->setGeometry(boxes[i].box);
        if (labels[i])
            labels[i]->setGeometry(boxes[i].label);
    }
}

// The record pane's fields follow the right page's change since the last
// layout; nothing moves before the first one.
void TForm3::growPaneFields()
{
    // A default QSize has negative sides, so a negative width means no layout has recorded the
    // right page's size yet.
    if (lastRightPageSize_.width() < 0)
        return;
    const QSize change = PgRight->size() - lastRightPageSize_;
    // growPaneFields changes the stored boxes in place. The growth therefore adds up across
    // layouts instead of being worked out from the design each time.
    layout::growPaneFields(paneBoxes(), change.width(), change.height(), Notebook1->contentsRect().height());
    placePaneFields();
}

std::vector<layout::PaneField>& TForm3::paneBoxes()
{
    // The boxes are taken once from the controls as they stand at the first call and are then kept
    // as the base that later growth changes.
    if (paneBoxes_.empty())
        paneBoxes_ = paneControls().boxes;
    return paneBoxes_;
}

void TForm3::placePaneFields()
{
    PaneControls pane = paneControls();
    // Only the copy in pane.boxes is cut to the notebook's visible width, so paneBoxes_ keeps its
    // full geometry for the next layout.
    pane.boxes = layout::visiblePaneFields(paneBoxes(), Notebook1->contentsRect().width());
    pane.place();
}

void TForm3::layoutLetterBar()
{
    Panel9->setGeometry(0, 0, Panel7->width(), LetterScrollHeight);
    Panel8->setGeometry(0, Panel7->height() - LetterScrollHeight, Panel7->width(), LetterScrollHeight);
    // The letter area lies between the two 16-pixel scroll strips at the top and bottom of the
    // letter bar.
    Panel5->setGeometry(0, LetterScrollHeight, Panel7->width(), Panel7->height() - 2 * LetterScrollHeight);
    SpeedButton2->setGeometry(Panel9->rect());
    SpeedButton1->setGeometry(Panel8->rect());
    const layout::LetterBar bar = layout::letterBar(Panel5->height());
    // The button height is kept so a scroll moves the letters by one button less a pixel.
    letterButtonHeight_ = bar.buttonHeight;
    for (std::size_t i = 0; i < letterButtons_.size(); ++i)
        letterButtons_[i]->setGeometry(0, bar.tops[i], Panel5->width(), bar.buttonHeight);
    SpeedButton2->setEnabled(bar.scrollUpEnabled);
    SpeedButton1->setEnabled(bar.scrollDownEnabled);
}

void TForm3::scrollLetterBar(int direction)
{
    // Direction +1, from the up arrow, moves the buttons down. Example: a button height of 20
    // gives a step of 19 pixels. scrollLetterBar works out the new tops from the first button's
    // new y.
    const int step = (letterButtonHeight_ - 1) * direction;
    const layout::LetterBar bar =
        layout::scrollLetterBar(Panel5->height(), letterButtonHeight_, letterButtons_.front()->y() + step);
    for (std::size_t i = 0; i < letterButtons_.size(); ++i)
        letterButtons_[i]->move(0, bar.tops[i]);
    SpeedButton2->setEnabled(bar.scrollUpEnabled);
    SpeedButton1->setEnabled(bar.scrollDownEnabled);
}

void TForm3::SplitterDropped(int canvasX)
{
    const int splitterCentre = Splitter->x() + Splitter->width() / 2;
    // Dragging the splitter to the left widens the right page by the same amount. Example: right
    // page 380, splitter centre 311, drop at 281 asks for 410, which is then clamped against the
    // client width.
    const int requested = PgRight->width() + splitterCentre - canvasX;
    wantedRightPageWidth_ = layout::clampRightPageWidth(requested, clientSize().width());
    PgRight->resize(wantedRightPageWidth_, PgRight->height());
    // LayoutWindow then shares the pages using the new wanted width.
    LayoutWindow();
    TabSet1->update();
    Splitter->update();
}

void TForm3::showSpeedBars(bool show)
{
    const bool shown = !Panel3->isHidden() || !Panel4->isHidden();
    // change is the difference between LayoutWindow's two page-height formulas. Resizing the
    // window by it keeps the pages' height. With design sizes it is 34 + 22 - 14 - 4 = 38.
    const int change = Panel3->height() + TabSet1->height() - Splitter->height() - 4;
    if (show && !shown) {
        // Showing the bars always opens the Standard tab, so Panel3 is shown and Panel4 is hidden.
        TabSet1->setCurrentIndex(0);
        TabSet1->show();
        Panel3->show();
        Panel4->hide();
        resize(width(), height() + change);
    } else if (!show && shown) {
        resize(width(), height() - change);
        Panel3->hide();
        Panel4->hide();
        TabSet1->hide();
    }
}

void TForm3::showMenuBar(bool show)
{
    if (show == menuShown_)
        return;
    // The menu's height is read before it is hidden, and the window grows or shrinks by that
    // amount.
    const int menuHeight = menuBar()->sizeHint().height();
    menuShown_ = show;
    menuBar()->setVisible(show);
    // The client area keeps its height.
    resize(width(), height() + (show ? menuHeight : -menuHeight));
}

// ---------------------------------------------------------------- placement

// The position is the frame's, as the window was placed; the size is the
// window's own.
shell::WindowPlacement TForm3::placement() const
{
    // The fields are top, left, width, height and then the right page's width.
    return {y(), x(), width(), height(), PgRight->width()};
}

void TForm3::applyPlacement(const shell::WindowPlacement& placement)
{
    // A placement that is not usable leaves the window as it is.
    if (!placement.usable())
        return;
    resize(placement.width, placement.height);
    move(placement.left, placement.top);
    if (placement.recordPaneWidth != PgRight->width()) {
        // The stored right page width is raised to at least MinRightPageWidth before it becomes
        // the wanted width.
        wantedRightPageWidth_ = std::max(placement.recordPaneWidth, layout::MinRightPageWidth);
        PgRight->resize(wantedRightPageWidth_, PgRight->height());
        if (!LayoutSuspended)
            LayoutWindow();
    }
}

