// The column header: header.dat and header templates, the arithmetic of
// widths and shares, the header menu and what the page list makes of it.

#include "window_fixture.h"

#include <mainwindow/book_view.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/column_header.h>
#include <mainwindow/column_sort.h>
#include <mainwindow/header_layout.h>
#include <shell/tagged_stream.h>
#include <shell/template_list.h>

#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

using mainwindow::HeaderLayout;
using mainwindow::TKavrelHeader;

namespace {

// Builds header.dat bytes as one tagged list that holds each section's caption followed by its
// width, in the order given. An empty vector gives an empty list. The tests use the result both as
// file contents and as the exact output expected from HeaderLayout::write.
QByteArray headerFile(const std::vector<std::pair<QString, int>>& sections)
{
    shell::TaggedWriter writer;
    writer.listBegin();
    for (const auto& [text, width] : sections) {
        writer.string(text);
        writer.integer(width);
    }
    writer.listEnd();
    return writer.data();
}

// Returns the section texts in layout order, so one assertion can compare the whole column
// sequence.
QStringList captions(const HeaderLayout& layout)
{
    QStringList texts;
    for (const auto& section : layout.sections())
        texts << section.text;
    return texts;
}

TEST(HeaderLayout, FileRoundTripsByteForByteWithALongCaption)
{
    // A 256-character caption is long enough for the writer to pick the long string form checked
    // below. The round trip then shows that read keeps that form and that a negative width such as
    // -70000 is written back unchanged.
    const QString longCaption(256, u'x');
    const QByteArray data = headerFile({{"Title:", 50}, {longCaption, 300}, {"Address:", -70000}});
    EXPECT_EQ(quint8(data.at(1 + 2 + 6 + 2)), 0x0C); // the long string form
    HeaderLayout layout(mainwindow::defaultFieldLabels());
    ASSERT_TRUE(layout.read(data));
    EXPECT_EQ(layout.write(), data);
    // Captions are matched against defaultFieldLabels: "Title:" gives field 0 and "Address:" gives
    // 1. A caption that matches no label is still kept as a section, with field -1.
    EXPECT_EQ(layout.sections()[0].field, 0);
    EXPECT_EQ(layout.sections()[1].field, -1);
    EXPECT_EQ(layout.sections()[2].field, 1);
}

TEST(HeaderLayout, UnreadableOrEmptyFilesGiveTitleAndAddress)
{
    // There are three inputs that read rejects: no bytes at all, an empty list, and a short buffer
    // that ends early. Each one falls back to the two default columns.
    for (const QByteArray& data : {QByteArray(), headerFile({}), QByteArray("\x01\x06\x05Tit", 6)}) {
        HeaderLayout layout(mainwindow::defaultFieldLabels());
        layout.setHeaderWidth(400);
        EXPECT_FALSE(layout.read(data));
        EXPECT_EQ(captions(layout), (QStringList {"Title:", "Address:"}));
        // In a 400-pixel header the defaults give Title 50 pixels and Address the remaining 350.
        // The shares are 50/400 = 12.5, shown as 13, and 350/400 = 87.5, shown as 88, so the
        // percentages may add up to more than 100. An index past the last section gives 0.
        EXPECT_EQ(layout.shownWidth(0), 50);
        EXPECT_EQ(layout.shownWidth(1), 350);
        EXPECT_EQ(layout.percentage(0), 13);
        EXPECT_EQ(layout.percentage(1), 88);
        EXPECT_EQ(layout.percentage(2), 0);
    }
}

TEST(HeaderLayout, AddingAColumnMakesRoomOrIsRefused)
{
    HeaderLayout layout(mainwindow::defaultFieldLabels());
    layout.setHeaderWidth(200);
    layout.read(headerFile({{"Title:", 150}, {"Address:", 50}}));
    // The last column takes the rest, so there is room for a new one only
    // by halving the nearest column at least 20 wide.
    ASSERT_TRUE(layout.insert(7));
    // Label index 7 of defaultFieldLabels is "Date:". The 50-pixel Address column is halved to 25
    // and Date gets the other 25, which keeps the total at 200.
    EXPECT_EQ(captions(layout), (QStringList {"Title:", "Address:", "Date:"}));
    EXPECT_EQ(layout.shownWidth(0), 150);
    EXPECT_EQ(layout.shownWidth(1), 25);
    EXPECT_EQ(layout.shownWidth(2), 25);

    // The widths now total 190 + 25 + 25 = 240 in a 200-pixel header, so restWidth is -40. No
    // column can make room, and the insert leaves the count at 3.
    layout.resize(0, 190); // the others now overflow the header
    EXPECT_LT(layout.restWidth(), 0);
    EXPECT_FALSE(layout.insert(8));
    EXPECT_EQ(layout.count(), 3);

    // Sections are removed by caption, and the last one left cannot be removed.
    EXPECT_TRUE(layout.remove("Address:"));
    EXPECT_TRUE(layout.remove("Title:"));
    EXPECT_FALSE(layout.remove("Date:")); // never empty
}

TEST(HeaderLayout, DraggingMovesASectionAndResizingKeepsTheOneBeforeVisible)
{
    HeaderLayout layout(mainwindow::defaultFieldLabels());
    layout.setHeaderWidth(300);
    layout.read(headerFile({{"Title:", 100}, {"Address:", 100}, {"Date:", 100}}));
    bool onBorder = false;
    // With three 100-pixel sections the border sits at x = 100. x = 102 is still close enough to
    // report section 0 with onBorder set, while x = 150 lies well inside section 1.
    EXPECT_EQ(layout.sectionAt(102, &onBorder), 0);
    EXPECT_TRUE(onBorder);
    EXPECT_EQ(layout.sectionAt(150, &onBorder), 1);
    EXPECT_FALSE(onBorder);

    // x = 250 falls in the last section, so dropping section 0 there moves Title to the end, and
    // it keeps its width of 100.
    ASSERT_TRUE(layout.move(0, layout.sectionForDrop(250)));
    EXPECT_EQ(captions(layout), (QStringList {"Address:", "Date:", "Title:"}));
    EXPECT_EQ(layout.shownWidth(2), 100);

    // Asking section 0 to be 1 pixel wide, and then resizing its neighbour, still leaves section 0
    // shown at MinimumWidth.
    layout.resize(0, 1);
    layout.resize(1, 50);
    EXPECT_EQ(layout.shownWidth(0), HeaderLayout::MinimumWidth);
}

class HeaderWindowTest : public MainWindowTest {
protected:
    TForm3& openWindow()
    {
        // homeDir and headerTemplates are read from the fixture at this moment, so a test sets
        // them before calling openWindow.
        TForm3::Setup setup;
        setup.location = {home.path(), home.path() + "/DATA", QStringLiteral("data.dbf")};
        setup.options = &options;
        setup.reminders = &reminders;
        setup.homeDir = homeDir;
        setup.headerTemplates = headerTemplates;
        window = std::make_unique<TForm3>(std::move(setup));
        // The reminder presenter answers at once from the remindersOn flag, so opening the window
        // never waits on a dialog.
        window->setReminderPresenter([](QWidget*, bool remindersOn, bool) {
            return TForm3::ReminderAnswer {remindersOn, false};
        });
        return *window;
    }

    QString homeDir;
    shell::THeaderTemplateList* headerTemplates = nullptr;
    TKavrelHeader& header() { return *child<TKavrelHeader>("KavrelHeader1"); }
    // Finds a submenu of the header's popup menu by object name, which is how the tests reach
    // Insert, Remove and Load Template.
    QMenu* submenu(const char* name) { return header().popupMenu()->findChild<QMenu*>(QLatin1String(name)); }
    static QStringList texts(QMenu* menu)
    {
        QStringList result;
        for (QAction* action : menu->actions())
            result << action->text();
        return result;
    }
};

TEST_F(HeaderWindowTest, HeaderDatIsReadAtTheStartAndWrittenAtTheEnd)
{
    // header.dat is written before the window opens, because the window reads it only at start.
    const QString path = home.path() + "/header.dat";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(headerFile({{"Date:", 60}, {"Title:", 100}}));
    file.close();

    homeDir = home.path();
    TForm3& form = openWindow();
    EXPECT_EQ(captions(header().layout()), (QStringList {"Date:", "Title:"}));
    const auto* row = form.bookView()->recordButtons().front();
    ASSERT_EQ(row->cells().size(), 2);
    // Book view columns carry stored field numbers rather than label indices: Date, label 7, shows
    // here as field 9.
    EXPECT_EQ(form.bookView()->columns()[0].field, 9);

    // insertColumn(1) adds Address. Destroying the window writes header.dat, which load then reads
    // back independently.
    header().insertColumn(1);
    window.reset();
    HeaderLayout saved(mainwindow::defaultFieldLabels());
    ASSERT_TRUE(saved.load(path));
    EXPECT_EQ(captions(saved), (QStringList {"Date:", "Title:", "Address:"}));
}

TEST_F(HeaderWindowTest, MenuOffersNoMemoOrPictureAndNeverEmptiesTheHeader)
{
    openWindow();
    // Memo and picture labels are never offered in the Insert submenu.
    const QStringList insertable = texts(submenu("InsertField"));
    for (const char* never : {"Description:", "Notes:", "Picture:", "Logo:"})
        EXPECT_FALSE(insertable.contains(QLatin1String(never))) << never;
    EXPECT_TRUE(insertable.contains(QStringLiteral("Date:")));
    EXPECT_EQ(texts(submenu("RemoveField")), (QStringList {"Title:", "Address:"}));

    // Removing Title leaves a single column, so the Remove submenu turns disabled and the record
    // row shrinks to one cell. Load Template is disabled because no template list was given.
    submenu("RemoveField")->actions().front()->trigger();
    EXPECT_EQ(captions(header().layout()), QStringList {"Address:"});
    EXPECT_FALSE(submenu("RemoveField")->isEnabled());
    EXPECT_EQ(window->bookView()->recordButtons().front()->cells().size(), 1);
    EXPECT_FALSE(submenu("LoadTemplate")->isEnabled());
}

TEST_F(HeaderWindowTest, TemplatesRestoreTheColumnsAndRefuseDuplicateNames)
{
    shell::THeaderTemplateList templates(home.path());
    headerTemplates = &templates;
    openWindow();
    header().removeColumn("Address:");
    // The queued answer "Three" is taken by saveAsTemplate as the template name.
    header().insertColumn(7);
    fake.input.queueAnswer(QStringLiteral("Three"));
    header().saveAsTemplate();
    ASSERT_EQ(templates.names(), QStringList {"Three"});

    header().removeColumn("Title:");
    // Loading the only template restores Title and Date, and the book view follows with two
    // columns.
    submenu("LoadTemplate")->actions().front()->trigger();
    EXPECT_EQ(captions(header().layout()), (QStringList {"Title:", "Date:"}));
    EXPECT_EQ(window->bookView()->columns().size(), 2u);

    // Saving a second time under the same name is refused with a message, and the template count
    // stays at 1.
    fake.input.queueAnswer(QStringLiteral("Three"));
    header().saveAsTemplate();
    EXPECT_EQ(templates.count(), 1);
    EXPECT_TRUE(fake.messages.texts().contains(QStringLiteral("Duplicate name - Template Not Saved!")));

    // The index is on disk before the program ends.
    shell::THeaderTemplateList reread(home.path());
    reread.loadIndex();
    EXPECT_EQ(reread.names(), QStringList {"Three"});
}

TEST_F(HeaderWindowTest, RenamedLabelsRenameTheColumnsAndKeepTheirFields)
{
    openWindow();
    header().insertColumn(7);
    // Renaming a label must keep both the column's width and its field, as the checks below show.
    const int titleWidth = header().layout().shownWidth(0);
    QStringList labels = mainwindow::defaultFieldLabels();
    labels[0] = QStringLiteral("Site:");
    labels[7] = QStringLiteral("Visited:");
    header().renameSections(labels);
    EXPECT_EQ(captions(header().layout()), (QStringList {"Site:", "Address:", "Visited:"}));
    EXPECT_EQ(header().layout().shownWidth(0), titleWidth);
    EXPECT_EQ(window->bookView()->columns()[0].field, store::FirstDataField + 0);
    EXPECT_EQ(window->bookView()->columns()[2].field, store::FirstDataField + 7);
}

TEST_F(HeaderWindowTest, DraggingASectionOrABorderChangesTheColumns)
{
    openWindow();
    TKavrelHeader& h = header();
    h.insertColumn(7);
    ASSERT_EQ(captions(h.layout()), (QStringList {"Title:", "Address:", "Date:"}));
    int changes = 0;
    // HChange is counted once for the reorder and once for the border drag, which gives the
    // expected 2.
    QObject::connect(&h, &TKavrelHeader::HChange, [&changes] { ++changes; });
    const int left = h.contentsRect().left();
    const int y = h.height() / 2;

    // Title dropped onto the last section goes to the end.
    QTest::mousePress(&h, Qt::LeftButton, {}, QPoint(left + 10, y));
    // Releasing near the right edge lands on the last section, so Title moves to the end, and its
    // stored field is 2.
    QTest::mouseRelease(&h, Qt::LeftButton, {}, QPoint(h.width() - 3, y));
    EXPECT_EQ(captions(h.layout()), (QStringList {"Address:", "Date:", "Title:"}));
    EXPECT_EQ(window->bookView()->columns().back().field, 2);

    // The border after the first section, dragged 10 pixels right.
    const int border = left + h.layout().shownWidth(0);
    const int before = h.layout().shownWidth(0);
    QTest::mousePress(&h, Qt::LeftButton, {}, QPoint(border, y));
    // The move event is sent with the left button still held, between press and release, because
    // the border widens only while it is being dragged.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + 10, y), h.mapToGlobal(QPointF(border + 10, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&h, &move);
    QTest::mouseRelease(&h, Qt::LeftButton, {}, QPoint(border + 10, y));
    EXPECT_EQ(h.layout().shownWidth(0), before + 10);
    EXPECT_EQ(captions(h.layout()), (QStringList {"Address:", "Date:", "Title:"}));
    EXPECT_EQ(changes, 2);
    // The book view's share for column 0 must match the layout's percentage.
    EXPECT_EQ(window->bookView()->columns()[0].percentage, h.layout().percentage(0));
}

} // namespace

TEST(ColumnSort, ClickSortsByTheColumnOrTurnsItsDirection)
{
    using store::SortOrder;
    // These are the stored field numbers for the Title, Date and Address labels, used as sort
    // fields below.
    const int title = store::FirstDataField;
    const int date = store::FirstDataField + 7;
    const int address = store::FirstDataField + 1;
    const struct {
        SortOrder current;
        int column;
        bool bothText;
        SortOrder expected;
    } cases[] = {
        {{0, 0, 0, 0}, title, false, {std::uint8_t(title), 0, 0, 0}},                       // from entry order
        {{std::uint8_t(title), 0, 0, 0}, title, false, {std::uint8_t(title), 1, 0, 0}},     // turned round
        {{std::uint8_t(title), 1, 0, 0}, title, false, {std::uint8_t(title), 0, 0, 0}},     // and back
        {{std::uint8_t(title), 1, std::uint8_t(date), 0}, date, false, {std::uint8_t(date), 0, 0, 0}},
        {{std::uint8_t(title), 0, std::uint8_t(date), 1}, title, false,
         {std::uint8_t(title), 1, std::uint8_t(date), 1}},                                  // date keeps its own
        {{std::uint8_t(title), 0, std::uint8_t(address), 0}, title, true,
         {std::uint8_t(title), 1, std::uint8_t(address), 1}},                               // text pair turns together
    };
    // Clicking a column that is not the main sort makes it the main field, ascending, and clears
    // the second field. Clicking the main field turns its direction. The second field turns along
    // with it only when bothText is set.
    for (const auto& c : cases)
        EXPECT_EQ(mainwindow::sortForColumnClick(c.current, c.column, c.bothText), c.expected)
            << int(c.current.mainField) << " -> " << c.column;
}

TEST_F(HeaderWindowTest, AClickOnACaptionAsksForItsColumnADragDoesNot)
{
    openWindow();
    TKavrelHeader& h = header();
    std::vector<int> clicked;
    // Each ColumnClick records the field of the caption that was clicked.
    QObject::connect(&h, &TKavrelHeader::ColumnClick, [&clicked](int field) { clicked.push_back(field); });
    const int left = h.contentsRect().left();
    const int y = h.height() / 2;
    const int addressX = left + h.layout().shownWidth(0) + 20;
    // A plain click on Address emits 1. Pressing on Title and releasing over Address is a drag
    // instead, so it reorders the columns and emits nothing.
    QTest::mouseClick(&h, Qt::LeftButton, {}, QPoint(addressX, y));
    QTest::mousePress(&h, Qt::LeftButton, {}, QPoint(left + 10, y));
    QTest::mouseRelease(&h, Qt::LeftButton, {}, QPoint(addressX, y));
    EXPECT_EQ(clicked, std::vector<int> {1});
    EXPECT_EQ(captions(h.layout()), (QStringList {"Address:", "Title:"}));

    h.removeColumn("Address:");
    // Once Address is removed, Title is the only column, and a click on it emits 0.
    QTest::mouseClick(&h, Qt::LeftButton, {}, QPoint(left + 10, y));
    EXPECT_EQ(clicked, (std::vector<int> {1, 0}));
}
