// The main window's browser commands on real tables, with a scripted
// Internet Explorer window as the browser: capture into the pane, into a
// new or a stored record, Go To Web Page, the enabling rules, the quick
// access button and the tray's capture and sites.
#include "window_fixture.h"

#include <browser/browser.h>
#include <browser/quick_access_sites.h>
#include <mainwindow/book_view.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/record_pane.h>
#include <mainwindow/tray_window.h>

#include <dbase/date.h>
#include <dbase/table.h>
#include <editors/button_edit.h>
#include <editors/date_edit.h>
#include <editors/field_text.h>
#include <store/database.h>

#include "../browser/qt_print.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Title = 2, Address = 3, Category1 = 4, Category2 = 5, Type = 8, DateColumn = 9;

// Converts a calendar date to the table's day count, as a double so it compares directly with what
// asDate returns.
double day(int year, int month, int dayOfMonth) { return double(dbase::daysFromCivil({year, month, dayOfMonth})); }

// Returns a localhost port with nothing listening on it. Listening on port 0 lets the system
// choose a free port, and the server closes when it goes out of scope on return.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Fixture that opens the main window over real tables, with a scripted browser window and a fixed
// today. Pane field n shows list column n + 2, so text(0) is Title, text(1) Address, text(2)
// Category1, text(3) Category2 and text(6) Type.
class WindowBrowserTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(settings.isValid());
        // The fixture's home directory becomes the temporary settings directory, where browser.ini
        // and the qa*.lst files below are written.
        homeDir = settings.path();
        // No debugging browser answers: only the scripted window does.
        QFile ini(settings.filePath("browser.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Both debugging ports point at ports nobody listens on, so neither of those browsers is
        // found.
        ini.write(QStringLiteral("ChromiumPort=%1\r\nFirefoxPort=%2\r\n").arg(closedPort()).arg(closedPort()).toUtf8());
        ini.close();
        // Pins today so that dates stored by a capture can be compared with the day() value used
        // in the tests.
        editors::TDateEdit::setTodayProvider([] { return day(2026, 12, 12); });
    }
    // The today provider and the browser home directory are set through the classes, not per
    // window, so they are reset here to keep them out of later tests.
    void TearDown() override
    {
        editors::TDateEdit::setTodayProvider({});
        browser::TBrowser::setHomeDirectory({});
    }

    // The window is shown and made active so that key clicks from press() reach it; the pane
    // pointer is cached for text().
    void open(bool readOnly = false)
    {
        openWindow(readOnly).show();
        QApplication::setActiveWindow(window.get());
        pane = window->recordPane();
    }

    // An Internet Explorer window showing the page.
    void showPage(const QString& address, const QString& title)
    {
        // The window tree is built only on the first call: frame, toolbar, GWC, a ComboBox and its
        // Edit, which holds the address. Later calls reuse it and change only the caption and the
        // address.
        if (frame == 0) {
            frame = fake.windows.addWindow("IExplorer_Frame");
            const auto tbar = fake.windows.addWindow("IExplorer_TBar", {}, frame);
            const auto gwc = fake.windows.addWindow("IExplorer_GWC", {}, tbar);
            const auto combo = fake.windows.addWindow("ComboBox", {}, gwc);
            edit = fake.windows.addWindow("Edit", {}, combo);
        }
        // The page title goes into the frame caption between "[" and "]".
        fake.windows.send(frame, platform::WindowMessage::setText("Microsoft Internet Explorer - [" + title + "]"));
        fake.windows.send(edit, platform::WindowMessage::setText(address));
        // showPage's own SetText on the Edit is logged too, so the log is cleared here; otherwise
        // sent() would report this address as if a command had sent it.
        fake.windows.actions.clear();
    }
    // The addresses sent to the scripted browser.
    QStringList sent() const
    {
        QStringList addresses;
        const QString prefix = QStringLiteral("send %1 SetText ").arg(edit);
        for (const QString& action : fake.windows.actions)
            if (action.startsWith(prefix))
                addresses << action.mid(prefix.size());
        return addresses;
    }

    // Each inner list is one record of column/text pairs, posted in turn. Afterwards the letter
    // counts are rebuilt, the book view reorders, and row 0 of the current tab is shown in the
    // pane.
    void addRecords(const std::vector<std::vector<std::pair<int, std::string>>>& records)
    {
        dbase::Table& list = window->database().listTable();
        for (const auto& fields : records) {
            list.append();
            for (const auto& [column, text] : fields)
                list.setString(column, text);
            list.post();
        }
        window->database().sortIndex().recountLetters();
        window->bookView()->orderChanged();
        window->bookView()->ShowRecordAt(0);
    }
    void sortByTitle()
    {
        store::Database& database = window->database();
        // The record table is closed while the sort changes and reopened afterwards. The new key
        // is Title alone, and the test stops unless the change is Applied.
        database.recordTable().close();
        ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}), store::TIndex::SortChange::Applied);
        ASSERT_TRUE(database.openRecordTable());
        window->bookView()->orderChanged();
    }
    // The stored record whose title is given.
    dbase::Table& storedWithTitle(const std::string& title)
    {
        dbase::Table& list = window->database().listTable();
        // The range is cancelled so the scan covers every record. On a match the table is returned
        // positioned on that record. Otherwise a failure is recorded and the table comes back at
        // eof.
        list.cancelRange();
        for (list.first(); !list.eof(); list.next())
            if (list.asString(Title) == title)
                return list;
        ADD_FAILURE() << "no record titled " << title;
        return list;
    }

    QString text(int n) const { return editors::fieldText(pane->field(n)); }
    QString status() const { return child<QLabel>("RStatus")->text(); }
    // The action with that object name in the menu of the record button at the given row.
    QAction* recordItem(int row, const char* name) { return window->recordMenu(row)->findChild<QAction*>(name); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Keys go to the focused widget, or to the window itself when nothing has focus.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
    }

    QTemporaryDir settings;
    mainwindow::TRecordPane* pane = nullptr;
    platform::WindowId frame = 0;
    platform::WindowId edit = 0;
};

} // namespace

TEST_F(WindowBrowserTest, CaptureIntoANewRecordKeepsWhatTheTemplateGives)
{
    open();
    addRecords({{{Title, "Shop"}, {Category1, "Shops"}}});
    // A template with Category 1 and no Type.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit*>("Edit1")->setText("Shops");
        form->accept();
    });
    window->templateMenu()->findChild<QAction*>("SaveToTemplate1")->trigger();
    // A new record made from that template. Capturing into it then fills Title, Address and Type,
    // while Category 1 keeps the template's value.
    window->newRecordTemplateMenu()->actions()[2]->trigger();

    showPage("http://captured.example/", "Captured Page");
    press(Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(status(), "New Record");
    EXPECT_EQ(text(0), "Captured Page");
    EXPECT_EQ(text(1), "http://captured.example/");
    EXPECT_EQ(text(2), "Shops");
    EXPECT_EQ(text(6), "WWW");
    EXPECT_EQ(text(3), "");
    // Alt+W fills a new record in the pane without storing it, so the table still holds only the
    // one record.
    EXPECT_EQ(window->database().listTable().recordCount(), 1u);

    // The same from a record button's menu: stored at once, with today.
    showPage("http://second.example/", "Second");
    recordItem(0, "IntoNewRecord1")->trigger();
    // Three, not two. Besides the captured record, the pane's unsaved new record from Alt+W has
    // been stored as well.
    ASSERT_EQ(window->database().listTable().recordCount(), 3u);
    dbase::Table& stored = storedWithTitle("Second");
    EXPECT_EQ(stored.asString(Address), "http://second.example/");
    EXPECT_EQ(stored.asString(Category1), "Shops");
    EXPECT_EQ(stored.asString(Type), "WWW");
    // The record comes from the record button's menu, so it is stored directly with today's date.
    EXPECT_EQ(stored.asDate(DateColumn), day(2026, 12, 12));
    // The pane shows it.
    EXPECT_EQ(text(0), "Second");
    EXPECT_EQ(status(), "Read/Write Access");
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST_F(WindowBrowserTest, IntoCurrentRecordFillsThePaneOrStoresTheOtherRecord)
{
    open();
    addRecords({{{Title, "Apple"}, {Address, "a.example"}, {Type, "Local"}}, {{Title, "Bean"}}});
    // After sorting by title, tab A holds Apple and tab B holds Bean.
    sortByTitle();
    window->bookView()->SelectLetterTab('A');
    window->bookView()->ShowRecordAt(0);
    ASSERT_EQ(text(0), "Apple");

    // The pane's own record: its fields change, nothing is stored yet.
    showPage("http://apple.example/", "Apple Pie");
    recordItem(0, "IntoCurrentRecord1")->trigger();
    EXPECT_EQ(text(0), "Apple Pie");
    EXPECT_EQ(text(1), "http://apple.example/");
    // Capturing into the pane's record keeps an existing Type. An empty Category 1 becomes
    // "Unknown".
    EXPECT_EQ(text(6), "Local");
    EXPECT_EQ(text(2), "Unknown");
    // Until the pane leaves the record, the stored row keeps its old address.
    EXPECT_EQ(storedWithTitle("Apple").asString(Address), "a.example");
    window->bookView()->ShowRecordAt(0);

    // Another record: stored directly, with today's date, and its letter
    // counted where its new title puts it.
    store::TIndex& index = window->database().sortIndex();
    // Moving to tab B and back makes the pane leave its record, which stores "Apple Pie"; the
    // assert below checks this.
    window->bookView()->SelectLetterTab('B');
    window->bookView()->ShowRecordAt(0);
    window->bookView()->SelectLetterTab('A');
    window->bookView()->ShowRecordAt(0);
    ASSERT_EQ(text(0), "Apple Pie");
    window->bookView()->SelectLetterTab('B');
    ASSERT_EQ(index.letterCounts()['B'], 1u);
    showPage("http://zebra.example/", "Zebra");
    // The pane still shows "Apple Pie" (letter A); row 0 of "B" is Bean.
    window->bookView()->SelectLetterTab('A');
    window->bookView()->SelectLetterTab('B');
    // Row 0 of tab B is Bean, not the pane's record. So Bean itself is overwritten in the table:
    // its title becomes Zebra and it moves from letter B to letter Z.
    recordItem(0, "IntoCurrentRecord1")->trigger();
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join('|').toStdString();
    dbase::Table& zebra = storedWithTitle("Zebra");
    EXPECT_EQ(zebra.asString(Address), "http://zebra.example/");
    EXPECT_EQ(zebra.asString(Category1), "Unknown");
    EXPECT_EQ(zebra.asString(Type), "WWW");
    EXPECT_EQ(zebra.asDate(DateColumn), day(2026, 12, 12));
    EXPECT_EQ(index.letterCounts()['B'], 0u);
    EXPECT_EQ(index.letterCounts()['Z'], 1u);
}

TEST_F(WindowBrowserTest, ARecordAnotherUserHoldsIsNotUpdated)
{
    open();
    addRecords({{{Title, "Apple"}}, {{Title, "Bean"}}});
    // A second table handle on the same file stands for another user. Editing record 2 (Bean)
    // holds its lock until cancel().
    dbase::Table other;
    other.open((home.path() + "/DATA/data.dbf").toStdString());
    other.gotoRecNo(2);
    other.edit();
    showPage("http://x.example/", "X");
    recordItem(1, "IntoCurrentRecord1")->trigger();
    // The captured page is refused with this one message. After cancel() the check below confirms
    // that Bean's address stayed empty.
    EXPECT_EQ(fake.messages.texts(), QStringList{"Record in use - not Updated!"});
    other.cancel();
    EXPECT_EQ(storedWithTitle("Bean").asString(Address), "");
}

TEST_F(WindowBrowserTest, TheFieldButtonsTakeTitleOrAddressAlone)
{
    open();
    addRecords({{{Title, "Kept"}, {Address, "old.example"}}});
    showPage("http://untitled.example/", "");
    // The caption is emptied as well, so the page has no title at all.
    fake.windows.send(frame, platform::WindowMessage::setText(QString()));
    // The Address field's button fills only the address and leaves the Title alone.
    static_cast<editors::TClickEdit*>(pane->field(1))->button()->click();
    EXPECT_EQ(text(1), "http://untitled.example/");
    EXPECT_EQ(text(0), "Kept");
    // An untitled page empties the Title.
    static_cast<editors::TClickEdit*>(pane->field(0))->button()->click();
    EXPECT_EQ(text(0), "");
    // A field button does not set Category 1, unlike the capture commands, which put "Unknown"
    // there.
    EXPECT_EQ(text(2), "");
}

TEST_F(WindowBrowserTest, GoSendsTheAddressWithTheSchemeOfItsType)
{
    open();
    addRecords({{{Title, "Files"}, {Address, "ftp.example/pub"}, {Type, "Ftp"}}, {{Title, "Empty"}}});
    showPage("http://start/", "Start");
    // From the pane: the Type chooses the scheme.
    press(Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(sent(), QStringList{"ftp://ftp.example/pub"});
    // From a record button's menu: always as a web address.
    fake.windows.actions.clear();
    recordItem(0, "Go1")->trigger();
    EXPECT_EQ(sent(), QStringList{"http://ftp.example/pub"});
    fake.windows.actions.clear();
    // Bean has no address, so nothing is sent and the focus moves to the first record button.
    recordItem(1, "Go1")->trigger();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(window->bookView()->recordButtons()[0]));
    // A stored script address is refused.
    addRecords({{{Title, "Evil"}, {Address, "javascript:alert(1)"}}});
    window->paneMenu();
    window->bookView()->ShowRecordAt(2);
    ASSERT_EQ(text(0), "Evil");
    window->paneMenu()->findChild<QAction*>("GoToWebPage1")->trigger();
    // A javascript: address is never sent. Only this message appears.
    EXPECT_EQ(fake.messages.texts(), QStringList{"This Address cannot be sent to your Web Browser!"});
}

TEST_F(WindowBrowserTest, WithoutABrowserTheBoxShowsAndNothingChanges)
{
    open();
    addRecords({{{Title, "Apple"}}});
    // No browser window exists in this test. The first box is answered with Help and then Ok, and
    // the help topic is logged below.
    fake.messages.queueHelpThen(platform::MessageAnswer::Ok);
    recordItem(0, "IntoNewRecord1")->trigger();
    static_cast<editors::TClickEdit*>(pane->field(0))->button()->click();
    EXPECT_EQ(text(0), "Apple");
    press(Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(pane->isEmpty());
    EXPECT_EQ(window->database().listTable().recordCount(), 1u);
    // One box each: the record menu capture, the Title button and Alt+W. Alt+W leaves an empty
    // pane and stores nothing.
    ASSERT_EQ(fake.messages.shown.size(), 3u);
    EXPECT_TRUE(fake.messages.shown[0].text.startsWith("Browser Not Found!"));
    EXPECT_EQ(fake.help.topics, std::vector<int>{113});
}

TEST_F(WindowBrowserTest, CommandsAreEnabledByTheAccessRights)
{
    // Read-only: the capture commands are disabled, while Go stays enabled.
    open(true);
    addRecords({{{Title, "Apple"}}});
    EXPECT_FALSE(child<QPushButton>("B_RCapture")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("B_RGo")->isEnabled());
    EXPECT_FALSE(window->paneMenu()->findChild<QAction*>("CaptureWebPage2")->isEnabled());
    EXPECT_TRUE(window->paneMenu()->findChild<QAction*>("GoToWebPage1")->isEnabled());
    EXPECT_FALSE(recordItem(0, "IntoNewRecord1")->isEnabled());
    EXPECT_FALSE(recordItem(0, "IntoCurrentRecord1")->isEnabled());
    showPage("http://x/", "X");
    // With capture disabled, Alt+W adds no record.
    press(Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(window->database().listTable().recordCount(), 1u);

    window.reset();
    open();
    addRecords({{{Title, "Apple"}}, {{Title, "Bean"}}});
    dbase::Table other;
    other.open((home.path() + "/DATA/data.dbf").toStdString());
    other.gotoRecNo(2);
    other.edit();
    window->bookView()->ShowRecordAt(1);
    // The pane's record is held by another user. Capturing into a new record stays enabled, but
    // capturing into the current record does not.
    ASSERT_TRUE(window->recordInUse());
    EXPECT_TRUE(child<QPushButton>("B_RCapture")->isEnabled());
    EXPECT_TRUE(recordItem(0, "IntoNewRecord1")->isEnabled());
    EXPECT_FALSE(recordItem(0, "IntoCurrentRecord1")->isEnabled());
    // The Title button counts as unusable when it is either disabled or locked for input.
    EXPECT_FALSE(static_cast<editors::TClickEdit*>(pane->field(0))->button()->isEnabled()
                 && !static_cast<editors::TClickEdit*>(pane->field(0))->IsInputLocked());
    other.cancel();
}

TEST_F(WindowBrowserTest, QuickAccessButtonAndTray)
{
    QFile names(settings.filePath("qa1.lst"));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    // Five site names, one per line with CRLF, and their five addresses in the same order.
    names.write("One\r\nTwo & Three\r\nFour\r\nFive\r\nSix\r\n");
    names.close();
    QFile addresses(settings.filePath("qa2.lst"));
    ASSERT_TRUE(addresses.open(QIODevice::WriteOnly));
    addresses.write("one.example\r\nhttp://two/\r\nthree\r\nfour\r\nfive\r\n");
    addresses.close();
    open();
    showPage("http://x/", "X");

    // The button's menu: "&Add Current Site" needs Title and Address.
    auto* menu = window->findChild<QMenu*>("PopupMenu5");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    // The pane shows no record yet, so there is no Title and Address to add.
    EXPECT_FALSE(menu->findChild<QAction*>("AddCurrentSite1")->isEnabled());
    // Three fixed items come before the five sites, so site one is at index 3. A "&" in a name is
    // doubled so that it shows as a literal character.
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[4]->text(), "Two && Three");
    menu->actions()[3]->trigger();
    EXPECT_EQ(sent(), QStringList{"http://one.example"});

    // Left click and Ctrl+G: the home page, then the focus on the list.
    fake.windows.actions.clear();
    child<QPushButton>("SponsorBtn")->click();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_TRUE(sent()[0].startsWith("file://"));
    EXPECT_TRUE(sent()[0].endsWith("/home.html"));
    EXPECT_TRUE(QFile::exists(home.filePath("home.html")));
    fake.windows.actions.clear();
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(sent().size(), 1);

    // The tray lists the same sites after its five items.
    TTrayForm tray(false, false);
    tray.setMainWindow(window.get());
    emit tray.menu()->aboutToShow();
    // Five tray items plus the five sites. The list is read again on each aboutToShow, so removing
    // a site leaves nine.
    ASSERT_EQ(tray.menu()->actions().size(), 10);
    EXPECT_EQ(tray.menu()->actions()[5]->text(), "One");
    window->quickAccess()->list().remove(0);
    emit tray.menu()->aboutToShow();
    EXPECT_EQ(tray.menu()->actions().size(), 9);

    // Add Current Site with both fields filled.
    window->bookView()->ShowRecordAt(0);
    editors::setFieldText(pane->field(0), "Mine");
    editors::setFieldText(pane->field(1), "mine.example");
    emit menu->aboutToShow();
    ASSERT_TRUE(menu->findChild<QAction*>("AddCurrentSite1")->isEnabled());
    menu->findChild<QAction*>("AddCurrentSite1")->trigger();
    // Adding the pane's site brings the list from four back to five, and its name is appended to
    // qa1.lst.
    EXPECT_EQ(window->quickAccess()->list().count(), 5);
    QFile saved(settings.filePath("qa1.lst"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().endsWith("Mine\r\n"));

    // "Capture Web Site Into New Record" in the tray.
    showPage("http://tray.example/", "Tray");
    // Get1 captures the scripted page into a new record that is shown in the pane and not yet
    // stored.
    tray.menu()->findChild<QAction*>("Get1")->trigger();
    EXPECT_EQ(status(), "New Record");
    EXPECT_EQ(text(1), "http://tray.example/");
}
