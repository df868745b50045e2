// The main window's geometry as the user changes its size, the splitter
// and the view settings.

#include "window_fixture.h"

#include <mainwindow/record_buttons.h>

#include <QAction>
#include <QFile>
#include <QHelpEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRubberBand>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <map>
#include <string>

namespace {

// Adds shownWindow, which opens and shows the window so its layout runs, and name-based width and
// overlap helpers.
class WindowLayoutTest : public MainWindowTest {
protected:
    TForm3& shownWindow()
    {
        TForm3& form = openWindow();
        form.show();
        return form;
    }

    int width(const char* name) const { return child(name)->width(); }

    // Blocks of the same parent that overlap each other.
    void expectNoOverlap(const std::vector<const char*>& names) const
    {
        // Each pair is checked once, with i before j. Geometries are in parent coordinates, which
        // is why the names passed in must share a parent.
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = i + 1; j < names.size(); ++j)
                EXPECT_FALSE(child(names[i])->geometry().intersects(child(names[j])->geometry()))
                    << names[i] << " " << names[j];
    }
};

TEST_F(WindowLayoutTest, PagesFillTheWindowWithoutOverlap)
{
    TForm3& form = shownWindow();
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: data.dbf");
    // Panel1, Panel7 and PgRight side by side add up to the window's width, so no gap is left
    // between them.
    EXPECT_EQ(width("Panel1") + width("Panel7") + width("PgRight"), form.width());
    EXPECT_EQ(width("Panel3"), form.width());
    expectNoOverlap({"Panel1", "Panel7", "PgRight", "Panel3", "TabSet1"});
    // The speed bar sits at the bottom by default, the splitter in the tab row.
    EXPECT_GT(child("Panel3")->y(), child("Panel1")->y());
    EXPECT_TRUE(child("TabSet1")->geometry().contains(child("Splitter")->geometry().center()));
    expectNoOverlap({"RStatus", "Notebook1", "TabSet2", "Panel2"});
    // The four record tabs fit even on the narrowest right page.
    form.resize(400, form.height());
    auto* pages = child<QTabBar>("TabSet2");
    EXPECT_LE(pages->tabRect(3).right(), pages->width());
    form.resize(780, form.height());
    expectNoOverlap({"SortButton1", "KavrelHeader1", "PageList", "Panel6"});
    expectNoOverlap({"B_First", "B_PgUp", "SponsorBtn", "B_PgDn", "B_Last"});

    // On the right, the letter bar follows the right page.
    form.windowMenu()->findChild<QAction*>("DisplayOnRightSide1")->trigger();
    // With DisplayOnRightSide1, Panel7 starts at the right edge of PgRight.
    EXPECT_EQ(child("Panel7")->x(), child("PgRight")->x() + width("PgRight"));
    form.windowMenu()->findChild<QAction*>("SpeedBarAtTheTop1")->trigger();
    EXPECT_EQ(child("Panel3")->y(), 0);
    // With the speed bar at the top, Panel1 starts below Panel3 and TabSet1 together.
    EXPECT_EQ(child("Panel1")->y(), child("Panel3")->height() + child("TabSet1")->height());
    expectNoOverlap({"Panel1", "Panel7", "PgRight", "Panel3", "TabSet1"});
}

TEST_F(WindowLayoutTest, WindowSnapsBackToItsMinimumSize)
{
    TForm3& form = shownWindow();
    form.resize(300, 200);
    // Asked for 300 by 200, the window stays 300 high and, in width, the left and right page
    // minimums plus the letter bar: with a 24-pixel letter bar that is 180 + 24 + 230 = 434.
    EXPECT_EQ(form.height(), 300);
    // At 400 the left page would be under 180 even with the right page at
    // 230, so the window is as wide as the three pages' minimums.
    EXPECT_EQ(form.width(), 180 + width("Panel7") + 230);
    EXPECT_EQ(width("Panel1"), 180);
}

TEST_F(WindowLayoutTest, NarrowWindowShrinksTheRightPageToItsMinimumThenWidens)
{
    TForm3& form = shownWindow();
    const int letterBar = width("Panel7");
    form.resize(500, form.height());
    EXPECT_EQ(width("Panel1"), 180);
    // At 500 the left page is held at 180 and the right page takes what is left, 500 - 180 minus
    // the letter bar.
    EXPECT_EQ(width("PgRight"), 500 - 180 - letterBar);
    // The title field keeps its margin on the right page.
    QWidget* title = child("R0");
    // The gap between R0's right edge and Notebook1's width is measured at 500, then compared
    // again at 400.
    const int margin = child("Notebook1")->width() - title->geometry().right();
    form.resize(400, form.height());
    EXPECT_EQ(width("PgRight"), 230);
    EXPECT_EQ(form.width(), 180 + letterBar + 230);
    EXPECT_EQ(width("Panel1"), 180);
    EXPECT_EQ(child("Notebook1")->width() - title->geometry().right(), margin);
}

// Every editor of the record pane, by page.
const std::vector<std::vector<const char*>> PaneEditors{
    {"R0", "R1", "R2", "R3", "R4", "EMailEdit1", "R6", "R7", "R8", "R9"},
    {"R10", "R11", "R12", "R13", "R14"},
    {"R15"},
    {"R16"},
};

TEST_F(WindowLayoutTest, EveryEditorStaysVisibleOnTheNarrowestRightPageAndWideningGivesTheShareBack)
{
    TForm3& form = shownWindow();
    const int rightPage = width("PgRight");
    // Each editor's geometry at the starting size is recorded, to be compared once the window is
    // wide again.
    std::map<std::string, QRect> design;
    for (const auto& page : PaneEditors)
        for (const char* name : page)
            design[name] = child(name)->geometry();
    // Selects each record page in turn so its editors are laid out, then checks that each editor
    // is at least 48 wide, lies inside its parent and overlaps neither another editor of the same
    // page nor that editor's Label_ widget, when there is one. It ends back on page 0.
    const auto expectEveryEditorVisible = [&](const char* how) {
        auto* tabs = child<QTabBar>("TabSet2");
        for (std::size_t p = 0; p < PaneEditors.size(); ++p) {
            tabs->setCurrentIndex(int(p));
            const auto& page = PaneEditors[p];
            for (std::size_t i = 0; i < page.size(); ++i) {
                QWidget* editor = child(page[i]);
                const QRect box = editor->geometry();
                EXPECT_GE(box.width(), 48) << how << " " << page[i];
                EXPECT_TRUE(editor->parentWidget()->rect().contains(box)) << how << " " << page[i];
                auto* label = form.findChild<QWidget*>(QStringLiteral("Label_%1").arg(page[i]));
                for (std::size_t j = 0; j < page.size(); ++j) {
                    if (j == i)
                        continue;
                    EXPECT_FALSE(box.intersects(child(page[j])->geometry())) << how << " " << page[i] << " " << page[j];
                    if (label) {
                        EXPECT_FALSE(label->geometry().intersects(child(page[j])->geometry()))
                            << how << " label of " << page[i] << " " << page[j];
                    }
                }
            }
        }
        tabs->setCurrentIndex(0);
    };

    // A narrow window takes the right page to its minimum.
    const QSize wide = form.size();
    form.resize(400, wide.height());
    ASSERT_EQ(width("PgRight"), 230);
    expectEveryEditorVisible("narrow window");
    // Back at the starting size, the right page and every editor return exactly to their recorded
    // geometry.
    form.resize(wide);
    EXPECT_EQ(width("PgRight"), rightPage) << "the right page gets its share back";
    for (const auto& [name, box] : design)
        EXPECT_EQ(child(name.c_str())->geometry(), box) << name;

    // The splitter dragged to the right takes it to its minimum too.
    form.resize(900, wide.height());
    QWidget* splitter = child("Splitter");
    const QPoint grip(splitter->width() / 2, splitter->height() / 2);
    QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(1000, 0));
    ASSERT_EQ(width("PgRight"), 230);
    expectEveryEditorVisible("splitter");
    QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip - QPoint(rightPage - 230, 0));
    EXPECT_EQ(width("PgRight"), rightPage);
    for (const auto& [name, box] : design)
        EXPECT_EQ(child(name.c_str())->geometry().size(), box.size()) << name;
}

TEST_F(WindowLayoutTest, SpeedBarsDropTheirCaptionsWhenTooNarrowAndGetThemBackWhenWide)
{
    TForm3& form = shownWindow();
    auto* summary = child<QPushButton>("B_Summary");
    auto* find = child<QPushButton>("B_Search");
    // Find's captioned width, which it must get back once the bars are wide again.
    const int fullWidth = find->width();
    ASSERT_FALSE(form.speedBarsCompact());

    form.resize(500, form.height());
    ASSERT_TRUE(form.speedBarsCompact());
    for (QPushButton* button : {summary, find}) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_EQ(button->width(), button->height());
    }
    // While compact, Find's Tag property holds its captioned width; it is 0 again once the caption
    // is back.
    EXPECT_EQ(find->property("Tag").toInt(), fullWidth);
    EXPECT_EQ(find->x(), 4);
    // Both bars' last buttons end inside them.
    EXPECT_LE(summary->geometry().right(), child("Panel4")->width());
    EXPECT_LE(child("B_Exit")->geometry().right(), child("Panel3")->width());

    // The navigation bar too, with the quick access button centred between
    // PgUp and PgDn.
    form.resize(432, form.height());
    EXPECT_TRUE(form.navigationCompact());
    auto* first = child<QPushButton>("B_First");
    auto* pageUp = child<QPushButton>("B_PgUp");
    auto* pageDown = child<QPushButton>("B_PgDn");
    auto* last = child<QPushButton>("B_Last");
    auto* sponsor = child<QPushButton>("SponsorBtn");
    EXPECT_TRUE(first->text().isEmpty());
    EXPECT_EQ(first->width(), first->height());
    EXPECT_EQ(first->x(), 4);
    // Compact navigation keeps 4-pixel outer margins and 2-pixel gaps between neighbours. The
    // sponsor button's two gaps may differ by one pixel, since an odd leftover cannot be split
    // evenly.
    EXPECT_EQ(pageUp->x(), first->x() + first->width() + 2);
    EXPECT_EQ(last->x() + last->width(), child("Panel6")->width() - 4);
    EXPECT_EQ(pageDown->x() + pageDown->width(), last->x() - 2);
    const int leftGap = sponsor->x() - (pageUp->x() + pageUp->width());
    const int rightGap = pageDown->x() - (sponsor->x() + sponsor->width());
    EXPECT_LE(std::abs(leftGap - rightGap), 1);

    form.resize(900, form.height());
    EXPECT_FALSE(form.navigationCompact());
    EXPECT_EQ(last->text(), "Last");
    EXPECT_FALSE(form.speedBarsCompact());
    EXPECT_EQ(find->text(), "Find");
    EXPECT_EQ(summary->text(), "Summary");
    EXPECT_EQ(find->width(), fullWidth);
    EXPECT_EQ(find->property("Tag").toInt(), 0);
}

TEST_F(WindowLayoutTest, ShortWindowKeepsLetterButtonsReadableAndScrollsThem)
{
    TForm3& form = shownWindow();
    auto* up = child<QToolButton>("SpeedButton2");
    auto* down = child<QToolButton>("SpeedButton1");
    auto* a = child<mainwindow::TColorButton>("ColorButton1");
    auto* z = child<mainwindow::TColorButton>("ColorButton26");
    // At 800 high all letter buttons fit, so both scroll arrows are disabled.
    form.resize(form.width(), 800);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_GE(a->height(), 14);

    form.resize(form.width(), 300);
    EXPECT_EQ(a->height(), 14);
    // At 300 the buttons are 14 high and placed 13 apart, so Z, the 26th button, sits at 25 × 13 =
    // 325. One click on down moves A up by one step, to -13.
    EXPECT_EQ(z->y(), 25 * 13);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(a->y(), -13);
    EXPECT_TRUE(up->isEnabled());
    // Down is clicked until it disables, after which Z's bottom must lie within Panel5; a click on
    // up enables down again.
    while (down->isEnabled())
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_LE(z->geometry().bottom() + 1, child("Panel5")->height());
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_TRUE(down->isEnabled());
}

TEST_F(WindowLayoutTest, SplitterDragShowsABandAndKeepsThePagesWithinTheirLimits)
{
    TForm3& form = shownWindow();
    form.resize(900, 600);
    QWidget* splitter = child("Splitter");
    QWidget* client = form.centralWidget();
    const QPoint grip(splitter->width() / 2, splitter->height() / 2);
    const int rightPage = width("PgRight");

    // Drag 60 pixels to the left: the right page widens by 60.
    QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
    // Pressing on the splitter creates the SplitBand rubber band at the splitter's width, and
    // releasing removes it again.
    auto* band = client->findChild<QRubberBand*>("SplitBand");
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->width(), splitter->width());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip - QPoint(60, 0));
    EXPECT_EQ(client->findChild<QRubberBand*>("SplitBand"), nullptr);
    EXPECT_EQ(width("PgRight"), rightPage + 60);

    // Far to the right: the right page keeps 230.
    QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
    // A drag to the right by PgRight - 100 would leave the right page only 100 wide, so it stops
    // at the 230 minimum.
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(width("PgRight") - 100, 0));
    EXPECT_EQ(width("PgRight"), 230);
    // Far to the left: the left page keeps 180.
    QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
    // A 2000-pixel drag to the left stops with the left page at 180, and the right page takes the
    // rest of the 900.
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip - QPoint(2000, 0));
    EXPECT_EQ(width("Panel1"), 180);
    EXPECT_EQ(width("PgRight"), 900 - 180 - width("Panel7"));
}

TEST_F(WindowLayoutTest, MenusAndSpeedBarsModesKeepThePagesHeight)
{
    TForm3& form = shownWindow();
    QMenu* menu = form.windowMenu();
    const int pageHeight = child("Panel1")->height();
    const int windowHeight = form.height();

    // With menus only, the speed bar and the tab row are hidden and the window gets shorter
    // instead of growing Panel1.
    menu->findChild<QAction*>("ShowOnlyMenus1")->trigger();
    EXPECT_TRUE(child("Panel3")->isHidden());
    EXPECT_TRUE(child("TabSet1")->isHidden());
    EXPECT_EQ(child("Panel1")->height(), pageHeight);
    EXPECT_LT(form.height(), windowHeight);

    menu->findChild<QAction*>("ShowOnlySpeedBars1")->trigger();
    EXPECT_FALSE(child("Panel3")->isHidden());
    EXPECT_TRUE(form.menuBar()->isHidden());
    EXPECT_EQ(child("Panel1")->height(), pageHeight);

    // Showing both again restores the window's height and stores 0 as the mode.
    menu->findChild<QAction*>("ShowBoth1")->trigger();
    EXPECT_FALSE(form.menuBar()->isHidden());
    EXPECT_EQ(form.height(), windowHeight);
    EXPECT_EQ(child("Panel1")->height(), pageHeight);
    EXPECT_EQ(options.menusAndSpeedBars, 0);
}

TEST_F(WindowLayoutTest, StartsWithTheStoredMenusAndSpeedBarsMode)
{
    // Stored mode 1 starts with menus only, Panel1 at y 0 and the splitter still inside the client
    // area; mode 2 starts with speed bars only, the menu bar hidden and Panel3 rather than Panel4
    // on show.
    options.menusAndSpeedBars = 1;
    TForm3& form = shownWindow();
    EXPECT_FALSE(child("Panel3")->isVisible());
    EXPECT_FALSE(child("TabSet1")->isVisible());
    EXPECT_TRUE(form.menuBar()->isVisible());
    EXPECT_EQ(child("Panel1")->y(), 0);
    EXPECT_TRUE(child("Splitter")->isVisible());
    EXPECT_LE(child("Splitter")->geometry().bottom(), form.centralWidget()->height());
    // The first window is destroyed before the second one is opened over the same options.
    window.reset();

    options.menusAndSpeedBars = 2;
    TForm3& second = shownWindow();
    EXPECT_TRUE(child("Panel3")->isVisible());
    EXPECT_FALSE(child("Panel4")->isVisible());
    EXPECT_FALSE(second.menuBar()->isVisible());
}

TEST_F(WindowLayoutTest, WindowMenuChecksOneItemPerGroupFromTheSettings)
{
    options.speedBarLocation = 0;
    options.letterTabsLocation = 1;
    options.hideHints = 1;
    options.recordDeleteMode = 1;
    TForm3& form = openWindow();
    QMenu* menu = form.windowMenu();
    // The check marks are set when the menu is about to show, so the signal is emitted by hand on
    // a menu that is never popped up.
    emit menu->aboutToShow();
    const auto checked = [menu](const char* name) { return menu->findChild<QAction*>(name)->isChecked(); };
    EXPECT_TRUE(checked("ShowBoth1"));
    EXPECT_FALSE(checked("ShowOnlyMenus1"));
    EXPECT_TRUE(checked("SpeedBarAtTheTop1"));
    EXPECT_FALSE(checked("SpeedBarAtTheBottom1"));
    // Enabled1 is checked although no letter-tab setting was changed here.
    EXPECT_TRUE(checked("Enabled1"));
    EXPECT_TRUE(checked("DisplayOnRightSide1"));
    EXPECT_TRUE(checked("HideHints1"));
    EXPECT_FALSE(checked("ShowHints1"));
    EXPECT_TRUE(checked("ImmediateDelete1"));

    // Choosing AskUserToConfirm1 stores 0 as the delete mode, and the next aboutToShow moves the
    // check mark to it.
    menu->findChild<QAction*>("AskUserToConfirm1")->trigger();
    EXPECT_EQ(options.recordDeleteMode, 0);
    emit menu->aboutToShow();
    EXPECT_TRUE(checked("AskUserToConfirm1"));
    EXPECT_FALSE(checked("ImmediateDelete1"));
}

TEST_F(WindowLayoutTest, PlacementCarriesTheRightPageWidth)
{
    TForm3& form = shownWindow();
    // The placement's first two values become y and x, as pos() shows (30, 20); then come width,
    // height and the right page width, and placement() gives back the same five.
    form.applyPlacement({20, 30, 700, 500, 300});
    EXPECT_EQ(form.pos(), QPoint(30, 20));
    EXPECT_EQ(form.size(), QSize(700, 500));
    EXPECT_EQ(width("PgRight"), 300);
    EXPECT_EQ(form.placement(), (shell::WindowPlacement{20, 30, 700, 500, 300}));
    // A stored right page under the minimum gets the minimum.
    form.applyPlacement({20, 30, 700, 500, 100});
    EXPECT_EQ(width("PgRight"), 230);
    // Anything with a size of 0 is ignored whole.
    form.applyPlacement({5, 5, 0, 500, 300});
    EXPECT_EQ(form.pos(), QPoint(30, 20));
    EXPECT_EQ(form.size(), QSize(700, 500));
}

TEST_F(WindowLayoutTest, CaptionMarksAReadOnlyDatabaseAndCommandsWithoutDialogsAreDisabled)
{
    TForm3& form = openWindow(true);
    // A read-only user gets the read-only marker appended to the caption.
    EXPECT_EQ(form.windowTitle(), "Kavrel Netkessel - Database: data.dbf [Read Only Mode]");
    for (const char* name : {"NewRecord1", "Print1", "Replace1", "Options1", "Export1", "Import1", "Summary1"}) {
        EXPECT_FALSE(form.action(name)->isEnabled()) << name;
    }
    // Another database, or a new password, is open to a read-only user;
    // finding only reads; the maintenance window opens with only "Close".
    for (const char* name : {"LoadDatabase1", "Password1", "Find1", "Maintenance1"})
        EXPECT_TRUE(form.action(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>("B_Summary")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("B_Exit")->isEnabled());
    // Help still works in read-only mode: one click records topic 1 with the fake help service.
    QTest::mouseClick(child<QPushButton>("B_Help"), Qt::LeftButton);
    EXPECT_EQ(fake.help.topics, std::vector<int>{1});
    // These help pages must exist among the resources.
    for (const char* page : {":/help/1.html", ":/help/29.html"})
        EXPECT_TRUE(QFile::exists(page)) << page;
}

TEST_F(WindowLayoutTest, SettingsGiveFontsStayOnTopAndHints)
{
    // fonts[1] is the font the title field R0 takes, as the checks below show.
    options.fonts[1] = {QStringLiteral("DejaVu Serif"), shell::FontSetting::Italic, 14};
    options.stayOnTop = true;
    TForm3& form = openWindow();
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    const QFont font = child("R0")->font();
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(font.pointSize(), 14);
    // The field's row follows the taller text.
    EXPECT_EQ(child("R0")->height(), child("R0")->sizeHint().height());
    EXPECT_GT(child("R0")->height(), 24);

    // Hiding the hints swallows every tool tip event.
    QHelpEvent tip(QEvent::ToolTip, {2, 2}, child("R0")->mapToGlobal(QPoint(2, 2)));
    // The window serves as an event filter: the tool tip passes while hints are shown and is
    // swallowed once HideHints1 sets hideHints to 1.
    QObject* filter = &form; // the application's filter
    EXPECT_FALSE(filter->eventFilter(child("R0"), &tip));
    form.windowMenu()->findChild<QAction*>("HideHints1")->trigger();
    EXPECT_EQ(options.hideHints, 1);
    EXPECT_TRUE(filter->eventFilter(child("R0"), &tip));
}

TEST_F(WindowLayoutTest, TabSetChoosesTheSpeedBar)
{
    shownWindow();
    auto* tabs = child<QTabBar>("TabSet1");
    // TabSet1's index chooses the speed bar: at 1 Panel4 shows and Panel3 hides, and at 0 it is
    // the other way round.
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(child("Panel3")->isHidden());
    EXPECT_FALSE(child("Panel4")->isHidden());
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(child("Panel3")->isHidden());
    EXPECT_TRUE(child("Panel4")->isHidden());
}

} // namespace
