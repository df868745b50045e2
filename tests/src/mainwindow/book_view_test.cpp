// The page list on real tables: filling, paging, letter tabs, moving by one
// record and the position labels.

#include "window_fixture.h"

#include <mainwindow/book_view.h>
#include <mainwindow/build_progress.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/column_header.h>
#include <mainwindow/page_rules.h>
#include <mainwindow/sort_button.h>

#include <dbase/date.h>
#include <dbase/table.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <shell/percent.h>

using mainwindow::TBookView;

namespace {

// Field numbers in the data table: the title and a date field, used both to set values and as sort
// keys.
constexpr int Title = 2, Date = 9;

// Builds the main window's page list on a database filled through its list table, with the page
// height set to an exact number of rows.
class BookViewTest : public MainWindowTest {
protected:
    // Titles are added before sorting and before orderChanged, so both the sort and the page see
    // them. ShowRecordAt(0) then puts the first record in the pane. The window stays in the
    // fixture's window member, and tests reset it to open a fresh one.
    TBookView& openBook(std::initializer_list<const char*> titles, bool titleSort, int rows = 5)
    {
        TForm3& form = openWindow();
        addTitles(titles);
        if (titleSort)
            sortBy(Title);
        setRows(rows);
        form.bookView()->orderChanged();
        form.bookView()->ShowRecordAt(0);
        return *form.bookView();
    }

    // Appends one record per title with only Title set. Nothing here refreshes the page, so
    // callers that add records later reselect a letter tab before reading rows.
    void addTitles(std::initializer_list<const char*> titles)
    {
        dbase::Table& list = window->database().listTable();
        for (const char* title : titles) {
            list.append();
            list.setString(Title, title);
            list.post();
        }
    }

    // The record table is closed while the sort key changes and opened again afterwards. The key
    // holds the field first and 0 in the other three places. An ASSERT here returns only from this
    // helper.
    void sortBy(int field)
    {
        store::Database& database = window->database();
        database.recordTable().close();
        ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(field), 0, 0, 0}),
                  store::TIndex::SortChange::Applied);
        ASSERT_TRUE(database.openRecordTable());
    }

    // Makes the page exactly `rows` record buttons high.
    void setRows(int rows)
    {
        TBookView& book = *window->bookView();
        auto* page = child("PageList");
        // Each row takes a button's height plus RowGap: with buttons 20 high and a gap of 2, five
        // rows need a page 110 high. fitRows derives the count from that height, and the assert
        // checks it came out as asked.
        const int step = book.recordButtons().front()->height() + TBookView::RowGap;
        page->resize(page->width(), rows * step);
        book.fitRows();
        ASSERT_EQ(book.RecordsPerPage(), rows);
    }

    // The first cell of each row button in page order; rows past the last record give empty
    // strings.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (const auto* row : window->bookView()->recordButtons())
            texts << row->cells().at(0).text;
        return texts;
    }

    bool enabled(const char* name) const { return child<QPushButton>(name)->isEnabled(); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
};

// Runs once without and once with letter tabs on an empty table: five blank rows, the pane on a
// new record, no position and 100%, as percentLabelText(0, 0) gives. PgDn stays enabled only with
// letter tabs, where it moves to letter B and selects that tab.
TEST_F(BookViewTest, EmptyDatabaseShowsEmptyRowsAndANewRecord)
{
    for (const bool titleSort : {false, true}) {
        SCOPED_TRACE(titleSort ? "letter tabs" : "entry order");
        TBookView& book = openBook({}, titleSort);
        EXPECT_EQ(book.LetterTabsActive(), titleSort);
        EXPECT_EQ(rowTexts(), QStringList(5, QString()));
        EXPECT_TRUE(book.showsNewRecord());
        EXPECT_EQ(label("PgR_Lbl"), QString());
        EXPECT_EQ(label("Perc_Lbl"), QStringLiteral("100%"));
        EXPECT_FALSE(enabled("B_First"));
        EXPECT_FALSE(enabled("B_PgUp"));
        EXPECT_FALSE(enabled("B_Last"));
        EXPECT_EQ(enabled("B_PgDn"), titleSort);
        if (titleSort) {
            QTest::mouseClick(child<QPushButton>("B_PgDn"), Qt::LeftButton);
            EXPECT_EQ(book.CurrentLetter(), 'B');
            EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton2")->isSelected());
        }
        // The window is dropped so that the next pass opens a new one with the other sort.
        window.reset();
    }
}

TEST_F(BookViewTest, LastStartsOnTheLastFullPageAndPgDnGoesPastTheEnd)
{
    // Ten records in five rows: record 1 of 10 shows 10%.
    TBookView& book = openBook({"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}, false);
    EXPECT_EQ(rowTexts(), (QStringList {"a0", "a1", "a2", "a3", "a4"}));
    EXPECT_EQ(label("PgR_Lbl"), QStringLiteral("1"));
    EXPECT_EQ(label("Perc_Lbl"), QStringLiteral("10%"));
    EXPECT_TRUE(book.recordButtons()[0]->isSelected());

    // Last starts on the last full page: lastPageStart(10, 5) is 5.
    QTest::mouseClick(child<QPushButton>("B_Last"), Qt::LeftButton);
    EXPECT_EQ(book.PageStart(), 5u);
    EXPECT_EQ(rowTexts(), (QStringList {"a5", "a6", "a7", "a8", "a9"}));
    EXPECT_FALSE(enabled("B_Last"));
    EXPECT_TRUE(enabled("B_PgDn"));

    // PgDn still goes one page further, to a page of empty rows only, starting at 10.
    QTest::mouseClick(child<QPushButton>("B_PgDn"), Qt::LeftButton);
    EXPECT_EQ(book.PageStart(), 10u);
    EXPECT_EQ(rowTexts(), QStringList(5, QString()));
    // Any empty row starts a new record.
    QTest::mouseClick(book.recordButtons()[2], Qt::LeftButton);
    EXPECT_TRUE(book.showsNewRecord());

    QTest::mouseClick(child<QPushButton>("B_PgUp"), Qt::LeftButton);
    EXPECT_EQ(book.PageStart(), 5u);
    // Row 1 of the page starting at 5 holds the record at index 6, shown as 7 of 10 and 70%.
    QTest::mouseClick(book.recordButtons()[1], Qt::LeftButton);
    EXPECT_EQ(label("PgR_Lbl"), QStringLiteral("7"));
    EXPECT_EQ(label("Perc_Lbl"), QStringLiteral("70%"));
    QTest::mouseClick(child<QPushButton>("B_First"), Qt::LeftButton);
    EXPECT_EQ(book.PageStart(), 0u);
    EXPECT_FALSE(enabled("B_First"));
}

// Each Move item runs its button's command, enabled as the button is.
TEST_F(BookViewTest, TheMoveMenuMovesTheListAsTheButtonsDo)
{
    // Twelve records in five rows: Last starts at 10, and that page holds two records and three
    // empty rows.
    TBookView& book = openBook({"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b0", "b1"}, false);
    // An ASSERT_NE inside the lambda returns only from the lambda, so a missing action skips that
    // trigger and the test goes on.
    const auto trigger = [this](const char* name) {
        QAction* item = window->action(name);
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    };
    // Compares each Move item with its button; this is checked again after the moves below.
    const auto itemsFollowTheButtons = [this] {
        const std::pair<const char*, const char*> pairs[] = {{"First1", "B_First"}, {"PageUp1", "B_PgUp"},
                                                             {"PageDown1", "B_PgDn"}, {"Last1", "B_Last"},
                                                             {"Previous1", "B_Prev"}, {"Next1", "B_Next"}};
        for (const auto& [item, button] : pairs)
            EXPECT_EQ(window->action(item)->isEnabled(), enabled(button)) << item;
    };
    itemsFollowTheButtons();
    EXPECT_FALSE(window->action("First1")->isEnabled());

    trigger("PageDown1");
    EXPECT_EQ(book.PageStart(), 5u);
    itemsFollowTheButtons();
    trigger("Last1");
    EXPECT_EQ(book.PageStart(), 10u);
    EXPECT_EQ(rowTexts(), (QStringList{"b0", "b1", "", "", ""}));
    itemsFollowTheButtons();
    trigger("PageUp1");
    EXPECT_EQ(book.PageStart(), 5u);
    trigger("First1");
    EXPECT_EQ(book.PageStart(), 0u);
    itemsFollowTheButtons();

    // Previous and Next move the pane by one record.
    trigger("Next1");
    // After First the pane holds position 1; each Next adds one and each Previous takes one away.
    EXPECT_EQ(book.CurrentPosition(), 2u);
    trigger("Next1");
    EXPECT_EQ(book.CurrentPosition(), 3u);
    trigger("Previous1");
    EXPECT_EQ(book.CurrentPosition(), 2u);
    trigger("Previous1");
    EXPECT_EQ(book.CurrentPosition(), 1u);
    itemsFollowTheButtons();
    // A disabled item does nothing, even when triggered.
    EXPECT_FALSE(window->action("Previous1")->isEnabled());
    trigger("Previous1");
    EXPECT_EQ(book.CurrentPosition(), 1u);
}

TEST_F(BookViewTest, PgUpOnTheFirstPageOfALetterShowsTheLastPageOfTheLetterBefore)
{
    // Two rows per page, sorted by title so that letter tabs are active.
    TBookView& book = openBook({"Apple", "Cherry", "Cider", "Coconut"}, true, 2);
    book.SelectLetterTab('C');
    EXPECT_EQ(rowTexts(), (QStringList {"Cherry", "Cider"}));
    // From C's first page, PgUp goes to B even though B has no records: the page is blank and B's
    // tab is selected.
    QTest::mouseClick(child<QPushButton>("B_PgUp"), Qt::LeftButton);
    EXPECT_EQ(book.CurrentLetter(), 'B'); // empty, yet not skipped
    EXPECT_EQ(rowTexts(), (QStringList {QString(), QString()}));
    EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton2")->isSelected());

    // Three B titles fill two pages for B: PgUp from C lands on B's last page, which starts at 2
    // and holds only Bilberry.
    addTitles({"Banana", "Berry", "Bilberry"});
    book.SelectLetterTab('C');
    QTest::mouseClick(child<QPushButton>("B_PgUp"), Qt::LeftButton);
    EXPECT_EQ(book.PageStart(), 2u);
    EXPECT_EQ(rowTexts(), (QStringList {"Bilberry", QString()}));
    EXPECT_EQ(window->database().sortIndex().letterCounts()['B'], 3u);
}

TEST_F(BookViewTest, NextCrossesIntoTheNextLetterWhileThePageStaysPut)
{
    // Next moves the pane by one record while the page keeps showing letter B. The position label
    // counts within the record's own letter, so Cherry is 1.
    TBookView& book = openBook({"Banana", "Berry", "Cherry", "Cider"}, true);
    book.SelectLetterTab('B');
    book.ShowRecordAt(1);
    EXPECT_EQ(label("PgR_Lbl"), QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>("B_Next"), Qt::LeftButton);
    EXPECT_EQ(book.RecordLetter(), 'C');
    EXPECT_EQ(book.CurrentLetter(), 'B');
    EXPECT_EQ(rowTexts().mid(0, 2), (QStringList {"Banana", "Berry"}));
    EXPECT_EQ(label("PgR_Lbl"), QStringLiteral("1"));
    EXPECT_EQ(window->database().recordTable().asString(Title), "Cherry");

    QTest::mouseClick(child<QPushButton>("B_Prev"), Qt::LeftButton);
    EXPECT_EQ(book.RecordLetter(), 'B');
    EXPECT_EQ(window->database().recordTable().asString(Title), "Berry");
}

TEST_F(BookViewTest, DigitsFileUnderAAndSignsAboveZUnderZ)
{
    // "1st Street" is counted under A together with "apple", and "~tilde" under Z; ColorButton26
    // is Z's tab.
    TBookView& book = openBook({"1st Street", "~tilde", "apple"}, true);
    const auto& counts = window->database().sortIndex().letterCounts();
    EXPECT_EQ(counts['A'], 2u);
    EXPECT_EQ(counts['Z'], 1u);
    QTest::mouseClick(child<mainwindow::TColorButton>("ColorButton26"), Qt::LeftButton);
    EXPECT_EQ(book.CurrentLetter(), 'Z');
    EXPECT_EQ(rowTexts().front(), QStringLiteral("~tilde"));
}

TEST_F(BookViewTest, LetterButtonsAreDisabledUnlessTheMainSortFieldIsText)
{
    // With the date as the main sort, letter tabs go off and their buttons are disabled; with one
    // record on the page, PgDn is disabled too. Sorting by Title again turns the tabs on with A
    // selected.
    openBook({"Apple"}, false);
    sortBy(Date);
    TBookView& book = *window->bookView();
    EXPECT_FALSE(book.LetterTabsActive());
    EXPECT_FALSE(child<mainwindow::TColorButton>("ColorButton1")->isEnabled());
    EXPECT_FALSE(enabled("B_PgDn"));

    sortBy(Title);
    EXPECT_TRUE(book.LetterTabsActive());
    EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton1")->isEnabled());
    EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton1")->isSelected());
}

TEST_F(BookViewTest, SwitchingLetterTabsOffWalksTheWholeTableAndOnReturnsToA)
{
    // Disabled1 turns letter tabs off: the page shows all three records followed by empty rows,
    // and PgDn is off. Enabled1 turns them back on at letter A.
    TBookView& book = openBook({"Apple", "Banana", "Cherry"}, true);
    book.SelectLetterTab('B');
    window->findChild<QAction*>("Disabled1")->trigger();
    EXPECT_FALSE(book.LetterTabsActive());
    EXPECT_FALSE(child<mainwindow::TColorButton>("ColorButton1")->isEnabled());
    EXPECT_EQ(rowTexts().mid(0, 4), (QStringList {"Apple", "Banana", "Cherry", QString()}));
    EXPECT_FALSE(enabled("B_PgDn"));

    window->findChild<QAction*>("Enabled1")->trigger();
    EXPECT_TRUE(book.LetterTabsActive());
    EXPECT_EQ(book.CurrentLetter(), 'A');
    EXPECT_EQ(rowTexts().mid(0, 2), (QStringList {"Apple", QString()}));

    // Ctrl+Alt+letter jumps like the letter's button.
    window->show();
    // The window is shown first so that the Ctrl+Alt shortcut reaches it.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(book.CurrentLetter(), 'C');
    EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton3")->isSelected());
    EXPECT_EQ(rowTexts().front(), QStringLiteral("Cherry"));
}

TEST_F(BookViewTest, OnlyTheRowOfThePanesRecordIsDrawnSelected)
{
    // expectDrawn counts a row as drawn selected when its background equals its selection colour,
    // and as the pane's row when its first cell matches the title in R0. Titles are unique, so at
    // most one row may match, and none while the pane shows a new record.
    TBookView& book = openBook({"Apple", "Avocado", "Banana", "Berry", "Cherry"}, true);
    window->show();
    window->activateWindow();
    // The key clicks below go to the window, so it has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto expectDrawn = [&](const char* after) {
        const QString shown = book.showsNewRecord() ? QString() : child<QLineEdit>("R0")->text();
        const auto& rows = book.recordButtons();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool drawnSelected = rows[r]->currentBgndColor() == rows[r]->selBgndColor();
            const bool panesRecord = !shown.isEmpty() && rows[r]->cells().at(0).text == shown;
            EXPECT_EQ(drawnSelected, panesRecord) << after << ": row " << r << " " << rows[r]->cells().at(0).text.toStdString();
        }
    };
    expectDrawn("start");
    QTest::mouseClick(book.recordButtons()[1], Qt::LeftButton);
    ASSERT_EQ(child<QLineEdit>("R0")->text(), QStringLiteral("Avocado"));
    expectDrawn("a click on a row");

    QTest::keyClick(window.get(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(rowTexts().front(), QStringLiteral("Banana"));
    expectDrawn("a letter jump");
    QTest::keyClick(window.get(), Qt::Key_F2);
    // The popup F2 opens is closed again before the rows are checked.
    window->findChild<QMenu*>("PopupMenu2")->close();
    expectDrawn("F2");
    QTest::keyClick(window.get(), Qt::Key_F3);
    for (QMenu* menu : window->findChildren<QMenu*>())
        menu->close();
    expectDrawn("F3");

    // On letter B's page, row 4 lies past Banana and Berry, so the click starts a new record.
    QTest::mouseClick(book.recordButtons()[4], Qt::LeftButton);
    ASSERT_TRUE(book.showsNewRecord());
    expectDrawn("a click on an empty row");
    QTest::mouseClick(book.recordButtons()[0], Qt::LeftButton);
    // Ctrl+N starts a new record from a shown one; the Alt+U undo afterwards must leave the rows
    // matching the pane again.
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(book.showsNewRecord());
    expectDrawn("a new record");
    QTest::keyClick(window.get(), Qt::Key_U, Qt::AltModifier);
    expectDrawn("Undo of the new record");
}

TEST_F(BookViewTest, CellsWriteDatesInTheFieldsFormatAfterASpace)
{
    // The date 2024-03-07 is stored as a day count. Each DateDisplay value is applied in turn: the
    // date cell must read a space followed by that format, and the title cell stays unchanged.
    TBookView& book = openBook({}, false);
    dbase::Table& list = window->database().listTable();
    list.append();
    list.setString(Title, "Dated");
    list.setDate(Date, double(dbase::daysFromCivil({2024, 3, 7})));
    list.post();
    book.setColumns({{Title, 50}, {Date, 50}});
    // "/" whatever the locale's short date format uses.
    const QString s = QStringLiteral("/");
    const struct {
        mainwindow::DateDisplay format;
        QString text;
    } cases[] = {{mainwindow::DateDisplay::MonthDayYear, "03" + s + "07" + s + "2024"},
                 {mainwindow::DateDisplay::DayMonthYear, "07" + s + "03" + s + "2024"},
                 {mainwindow::DateDisplay::YearMonthDay, "2024" + s + "03" + s + "07"},
                 {mainwindow::DateDisplay::YearOnly, "2024"}};
    for (const auto& c : cases) {
        book.setDateFormats({c.format});
        EXPECT_EQ(book.recordButtons().front()->cells().at(0).text, QStringLiteral("Dated"));
        EXPECT_EQ(book.recordButtons().front()->cells().at(1).text, QLatin1Char(' ') + c.text);
    }
}

TEST_F(BookViewTest, ATinyPageStillShowsOneRow)
{
    // Even at a page height of 0, fitRows keeps one row; Last over three records then starts at 2,
    // as lastPageStart(3, 1) gives.
    TBookView& book = openBook({"a", "b", "c"}, false, 1);
    child("PageList")->resize(200, 0);
    book.fitRows();
    EXPECT_EQ(book.RecordsPerPage(), 1);
    EXPECT_EQ(book.recordButtons().size(), 1u);
    book.Last();
    EXPECT_EQ(book.PageStart(), 2u);
}

TEST_F(BookViewTest, ARecordAddedBySavingDoesNotShiftTheClickedRow)
{
    // saveRecord runs on a row click and here adds a record that sorts before (a0) or after (a9)
    // the clicked a3; either way the click still shows a3.
    for (const char* added : {"a0", "a9"}) {
        SCOPED_TRACE(added);
        TBookView& book = openBook({"a1", "a3", "a5"}, true);
        book.saveRecord = [this, added] {
            addTitles({added});
            return true;
        };
        QTest::mouseClick(book.recordButtons()[1], Qt::LeftButton);
        EXPECT_EQ(window->database().recordTable().asString(Title), "a3");
        // The window is dropped and the data directory emptied, so the next pass starts again from
        // the same three records.
        window.reset();
        ASSERT_TRUE(QDir(home.path() + "/DATA").removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path() + "/DATA"));
    }
}

TEST_F(BookViewTest, ARecordMovedBySavingDoesNotChangeWhichRowWasClicked)
{
    // The pane's title typed so that its record sorts last (no letter tabs)
    // or leaves the letter (letter tabs): the clicked row's record is shown.
    const struct {
        bool letterTabs;
        int row;
        const char* shown;
        const char* position;
    } cases[] = {{false, 1, "a3", "1"}, {true, 2, "a5", "2"}, {false, 0, "zz", "3"}};
    // Without letter tabs, a1 typed over as zz sorts after a3 and a5: a click on row 1 still shows
    // a3 as record 1, and a click on row 0 shows zz as record 3. With letter tabs, zz leaves
    // letter A, so row 2 still shows a5, record 2 within A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Set before openBook; the assert below checks that it took effect.
        options.noLetterTabs = c.letterTabs ? 0 : 1;
        TBookView& book = openBook({"a1", "a3", "a5"}, true);
        ASSERT_EQ(book.LetterTabsActive(), c.letterTabs);
        auto* title = child<QLineEdit>("R0");
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, "zz");
        QTest::mouseClick(book.recordButtons()[std::size_t(c.row)], Qt::LeftButton);
        EXPECT_FALSE(book.showsNewRecord());
        EXPECT_EQ(title->text(), c.shown);
        EXPECT_EQ(label("PgR_Lbl"), c.position);
        window.reset();
        ASSERT_TRUE(QDir(home.path() + "/DATA").removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path() + "/DATA"));
    }
}

// lastPageStart: 11 records in 5 rows start the last page at 10 and 10 records at 5, while 0 rows
// act as one, so 7 records start at 6. percentLabelText caps at 100% (4 of 3) and gives 33% for 1
// of 3; positionLabelText shows 12345678 as its first six digits and gives nothing when its flag
// is true.
TEST(PageRules, LastPageAndLabels)
{
    struct Case {
        std::uint64_t count;
        int rows;
        std::uint64_t start;
    } cases[] = {{0, 5, 0}, {3, 5, 0}, {5, 5, 0}, {10, 5, 5}, {11, 5, 10}, {7, 0, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(mainwindow::lastPageStart(c.count, c.rows), c.start) << c.count << "/" << c.rows;
    EXPECT_EQ(mainwindow::percentLabelText(0, 0), QStringLiteral("100%"));
    EXPECT_EQ(mainwindow::percentLabelText(4, 3), QStringLiteral("100%"));
    EXPECT_EQ(mainwindow::percentLabelText(1, 3), QStringLiteral("33%"));
    EXPECT_EQ(mainwindow::positionLabelText(12345678, false), QStringLiteral("123456"));
    EXPECT_EQ(mainwindow::positionLabelText(3, true), QString());
}

} // namespace

// With letter tabs off, the pane's record "c" is typed over as "zz". A click on the Title caption
// saves it before sorting, so the rows read a, b, zz; a second click reverses the order to
// descending.
TEST_F(BookViewTest, AClickOnTheTitleCaptionSortsByTitleAfterSavingThePane)
{
    options.noLetterTabs = 1;
    openBook({"c", "a", "b"}, false, 3);
    auto* title = child<QLineEdit>("R0");
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "zz");

    auto* header = child<mainwindow::TKavrelHeader>("KavrelHeader1");
    // A point 10 pixels into the header's contents, halfway down, falls on the first column's
    // caption, the title.
    const QPoint caption(header->contentsRect().left() + 10, header->height() / 2);
    QTest::mouseClick(header, Qt::LeftButton, {}, caption);
    EXPECT_EQ(rowTexts(), (QStringList {"a", "b", "zz"}));
    EXPECT_EQ(child<mainwindow::TSortButton>("SortButton1")->label1(), QStringLiteral("Title:"));
    EXPECT_EQ(label("PgR_Lbl"), QStringLiteral("1"));

    QTest::mouseClick(header, Qt::LeftButton, {}, caption);
    EXPECT_EQ(rowTexts(), (QStringList {"zz", "b", "a"}));
    EXPECT_EQ(window->database().sortIndex().sort().mainDescending, 1);
}

// 4000 records make the first sort by Title slow enough for the progress window to show.
TEST_F(BookViewTest, TheFirstSortByAColumnShowsItsProgressAndKeepsPainting)
{
    options.noLetterTabs = 1;
    openBook({}, false, 3);
    {
        // A handle of its own: the list table makes every record durable.
        dbase::Table list;
        list.open(window->database().dataPath());
        dbase::Table::Batch batch(list);
        // 7919 shares no factor with 4000, so (i * 7919) % 4000 visits each of 0 to 3999 once, in
        // a mixed order.
        for (int i = 0; i < 4000; ++i) {
            list.append();
            list.setString(Title, "title " + std::to_string((i * 7919) % 4000));
            list.post();
        }
        batch.commit();
    }
    // Timers run only when the build lets pending messages through.
    QStringList seen;
    // A zero-interval timer samples the progress window's title and visibility whenever events are
    // processed during the sort.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (shell::TPercentDlg* progress = shell::TPercentDlg::current())
            seen << progress->windowTitle() + " " + QString::number(progress->isVisible());
    });
    watcher.start(0);
    auto* header = child<mainwindow::TKavrelHeader>("KavrelHeader1");
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->contentsRect().left() + 10, header->height() / 2));
    watcher.stop();

    EXPECT_EQ(child<mainwindow::TSortButton>("SortButton1")->label1(), QStringLiteral("Title:"));
    // Text order puts "title 10" before "title 2".
    EXPECT_EQ(rowTexts(), (QStringList {"title 0", "title 1", "title 10"}));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front(), QStringLiteral("Sorting - Please Wait... 1"));
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);

    // Back to a sort whose tag is there: no progress window.
    seen.clear();
    // The second click only reverses the order over the index already built, so no progress window
    // appears.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->contentsRect().left() + 10, header->height() / 2));
    EXPECT_EQ(window->database().sortIndex().sort().mainDescending, 1);
    EXPECT_TRUE(seen.isEmpty());
}

// positionOf maps the reading stage's done/total onto 0 to kReadingSteps, so 50 of 100 gives half
// of kReadingSteps; both writing samples, 0 of 0 and 30 of 30, give kSteps.
TEST(BuildProgressWindowTest, ReadingFillsTheFirstPartAndWritingTheRest)
{
    using Stage = dbase::BuildProgress::Stage;
    using mainwindow::BuildProgressWindow;
    EXPECT_EQ(BuildProgressWindow::positionOf({Stage::ReadingRecords, 0, 100}), 0);
    EXPECT_EQ(BuildProgressWindow::positionOf({Stage::ReadingRecords, 50, 100}), BuildProgressWindow::kReadingSteps / 2);
    EXPECT_EQ(BuildProgressWindow::positionOf({Stage::ReadingRecords, 100, 100}), BuildProgressWindow::kReadingSteps);
    EXPECT_EQ(BuildProgressWindow::positionOf({Stage::WritingPages, 0, 0}), BuildProgressWindow::kSteps);
    EXPECT_EQ(BuildProgressWindow::positionOf({Stage::WritingPages, 30, 30}), BuildProgressWindow::kSteps);
}

