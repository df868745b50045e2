// The window's own keys, sent to the title field as a user would type them
// there: the window must see them first and keep them from the field.

#include "window_fixture.h"

#include <mainwindow/book_view.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/column_header.h>

#include <editors/button_edit.h>
#include <mainwindow/owner_dialog.h>
#include <mainwindow/reminder_dialog.h>
#include <platform/help_key.h>
#include <platform/help_window.h>
#include <store/database.h>
#include <store/record_template_form.h>
#include <store/record_values.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

namespace {

// Counts the presses of one key that reach a widget (QTest also presses
// the modifier keys themselves).
class KeyCounter : public QObject {
public:
    int key = 0;
    int presses = 0;

protected:
    // The filter is installed on the title field, so it only sees key presses the window let
    // through; returning false passes each one on to the field unchanged.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key)
            ++presses;
        return false;
    }
};

// Shows and activates the window and puts the focus on the title field R0, so every key reaches
// the window's own handling first, as it would for a user typing there.
class WindowKeysTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        openWindow().show();
        QApplication::setActiveWindow(window.get());
        title = child<QLineEdit>("R0");
        title->setFocus();
        title->installEventFilter(&counter);
    }

    // Whether the field got the key.
    bool reachesTitle(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        counter.key = key;
        // One click compared against the count just before it: for example, 3 presses before and 4
        // after means the field got the key. Modifier presses are not counted because their key
        // differs.
        const int before = counter.presses;
        QTest::keyClick(title, key, modifiers);
        return counter.presses > before;
    }

    // Letter tabs apply only while the list is sorted by a text field.
    void sortBy(int column)
    {
        store::Database& database = window->database();
        // The record table is closed while the sort changes and reopened after; the ASSERT
        // requires that the change was applied.
        database.recordTable().close();
        ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(column), 0, 0, 0}), store::TIndex::SortChange::Applied);
        ASSERT_TRUE(database.openRecordTable());
        // The book view is told the order changed, and the focus goes back to the title so the
        // next reachesTitle starts from the field.
        window->bookView()->orderChanged();
        title->setFocus();
    }

    // Column numbers for sortBy: the tests sort by Title for the text-field case and by Date for
    // the date case.
    static constexpr int Title = 2, Date = 9;
    QLineEdit* title = nullptr;
    KeyCounter counter;
};

struct KeyRow {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* target; // a button, or a menu command when it ends in "1"
};

TEST_F(WindowKeysTest, EveryCommandKeyRunsItsCommandOnlyWhenEnabledAndIsAlwaysConsumed)
{
    const KeyRow rows[] = {
        {Qt::Key_PageUp, Qt::ControlModifier, "B_PgUp"},   {Qt::Key_PageDown, Qt::ControlModifier, "B_PgDn"},
        {Qt::Key_End, Qt::ControlModifier, "B_Last"},      {Qt::Key_Home, Qt::ControlModifier, "B_First"},
        {Qt::Key_F, Qt::ControlModifier, "Find1"},         {Qt::Key_G, Qt::ControlModifier, "SponsorBtn"},
        {Qt::Key_N, Qt::ControlModifier, "NewRecord1"},    {Qt::Key_O, Qt::ControlModifier, "Options1"},
        {Qt::Key_P, Qt::ControlModifier, "Print1"},        {Qt::Key_PageUp, Qt::AltModifier, "B_Prev"},
        {Qt::Key_PageDown, Qt::AltModifier, "B_Next"},     {Qt::Key_Delete, Qt::AltModifier, "B_RDelete"},
        {Qt::Key_C, Qt::AltModifier, "B_RCopy"},           {Qt::Key_T, Qt::AltModifier, "B_RPaste"},
        {Qt::Key_U, Qt::AltModifier, "B_RUndo"},           {Qt::Key_G, Qt::AltModifier, "B_RGo"},
        {Qt::Key_W, Qt::AltModifier, "B_RCapture"},        {Qt::Key_P, Qt::AltModifier, "B_RPrint"},
        {Qt::Key_Y, Qt::AltModifier, "B_RSynchro"},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.target);
        int runs = 0;
        // A name is first looked up as a window action; only when there is none is it taken as a
        // button.
        QAction* command = window->action(row.target);
        auto* button = command ? nullptr : child<QPushButton>(row.target);
        ASSERT_TRUE(command || button);
        const auto setEnabled = [&](bool on) { command ? command->setEnabled(on) : button->setEnabled(on); };
        // The connection is kept so it can be dropped at the end of the row: the lambda holds a
        // reference to this iteration's runs.
        const QMetaObject::Connection counting =
            command ? QObject::connect(command, &QAction::triggered, [&runs] { ++runs; })
                    : QObject::connect(button, &QPushButton::clicked, [&runs] { ++runs; });

        // Disabled, the key is still consumed and nothing runs; enabled, it is consumed and runs
        // exactly once.
        setEnabled(false);
        EXPECT_FALSE(reachesTitle(row.key, row.modifiers));
        EXPECT_EQ(runs, 0);
        setEnabled(true);
        EXPECT_FALSE(reachesTitle(row.key, row.modifiers));
        EXPECT_EQ(runs, 1);
        // Left disabled again, so no earlier command is enabled while the later rows are pressed.
        setEnabled(false);
        QObject::disconnect(counting);
    }
    // None of the keys typed any text into the field.
    EXPECT_TRUE(title->text().isEmpty());
}

TEST_F(WindowKeysTest, MenuItemsShowTheKeysOfTheirCommands)
{
    const std::pair<const char*, QKeySequence> items[] = {
        {"NewRecord1", QKeySequence(Qt::CTRL | Qt::Key_N)},        {"Print1", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Find1", QKeySequence(Qt::CTRL | Qt::Key_F)},             {"First1", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Last1", QKeySequence(Qt::CTRL | Qt::Key_End)},           {"Next1", QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {"Synchronize1", QKeySequence(Qt::ALT | Qt::Key_Y)},       {"DeleteRecord2", QKeySequence(Qt::ALT | Qt::Key_Delete)},
    };
    for (const auto& [name, key] : items) {
        auto* item = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->shortcut(), key) << name;
    }
    EXPECT_TRUE(window->action("Exit1")->shortcut().isEmpty()) << "closing the window only hides it";
}

TEST_F(WindowKeysTest, ModifiersMustMatchExactly)
{
    // These combinations match no command exactly, so all four reach the field, and only the A key
    // adds text.
    EXPECT_TRUE(reachesTitle(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(reachesTitle(Qt::Key_F2, Qt::ShiftModifier));
    EXPECT_TRUE(reachesTitle(Qt::Key_Home, Qt::NoModifier));
    EXPECT_TRUE(reachesTitle(Qt::Key_A, Qt::NoModifier));
    EXPECT_EQ(title->text(), "a");
    // A keypad Page Down is still Page Down.
    int runs = 0;
    QPushButton* pageDown = child<QPushButton>("B_PgDn");
    pageDown->setEnabled(true);
    QObject::connect(pageDown, &QPushButton::clicked, [&runs] { ++runs; });
    // The keypad flag does not spoil the Ctrl match: B_PgDn runs once and the field never sees the
    // key.
    EXPECT_FALSE(reachesTitle(Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_EQ(runs, 1);
}

TEST_F(WindowKeysTest, AltDigitsChooseTheRecordPagesThatExist)
{
    auto* pages = child<QTabBar>("TabSet2");
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    // Counting down from 3 makes each Alt+digit leave the page the previous step chose: Alt+4
    // selects index 3 and shows PgR4, down to Alt+1 for index 0 and PgR1.
    for (int page = 3; page >= 0; --page) {
        EXPECT_FALSE(reachesTitle(digits[page], Qt::AltModifier));
        EXPECT_EQ(pages->currentIndex(), page);
        EXPECT_EQ(child<QWidget>("Notebook1")->findChild<QWidget*>(QStringLiteral("PgR%1").arg(page + 1))->isVisible(),
                  true);
    }
    // There is no fifth page, so Alt+5 goes to the field and the current page stays 0.
    EXPECT_TRUE(reachesTitle(Qt::Key_5, Qt::AltModifier));
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(WindowKeysTest, CtrlAltLettersJumpWhileLetterTabsAreActive)
{
    sortBy(Title);
    ASSERT_TRUE(window->bookView()->LetterTabsActive());
    // M is the thirteenth letter: CurrentLetter counts from 0 (12), while the button names count
    // from 1 (ColorButton13).
    EXPECT_FALSE(reachesTitle(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(window->CurrentLetter(), 12);
    EXPECT_TRUE(child<mainwindow::TColorButton>("ColorButton13")->isSelected());
    // Not a letter: left to the field.
    EXPECT_TRUE(reachesTitle(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier));

    // Letter tabs off: every Ctrl+Alt key is taken and does nothing.
    window->windowMenu()->findChild<QAction*>("Disabled1")->trigger();
    ASSERT_FALSE(window->LetterTabsActive());
    EXPECT_FALSE(reachesTitle(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(reachesTitle(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(window->CurrentLetter(), 12);
    EXPECT_FALSE(child<mainwindow::TColorButton>("ColorButton2")->isSelected());
}

TEST_F(WindowKeysTest, CtrlAltLettersDoNothingWhileTheListIsSortedByADate)
{
    // Under a date sort the window's letter tabs stay on while the book view's are off: Ctrl+Alt+M
    // is consumed, yet the window's letter stays 0 and the view's stays 'A'.
    sortBy(Date);
    ASSERT_TRUE(window->LetterTabsActive());
    ASSERT_FALSE(window->bookView()->LetterTabsActive());
    EXPECT_FALSE(reachesTitle(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(window->CurrentLetter(), 0);
    EXPECT_EQ(window->bookView()->CurrentLetter(), 'A');
    EXPECT_FALSE(child<mainwindow::TColorButton>("ColorButton13")->isSelected());
    // No letter tabs in use: no Ctrl+Alt key reaches the field.
    EXPECT_FALSE(reachesTitle(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier));
}

// Help, Tips and About leave the user on the selected record, as every
// command that opens a dialog does; New says what it does.
TEST_F(WindowKeysTest, HelpTipsAndAboutGiveTheFocusBackToTheSelectedRecord)
{
    EXPECT_EQ(child<QPushButton>("B_New")->toolTip(), "Add New Record");
    // The first record button is the one the focus must come back to after each command.
    QWidget* selected = window->bookView()->recordButtons().front();
    for (const char* command : {"Help2", "DisplayHints1", "About1"}) {
        QApplication::setActiveWindow(window.get());
        title->setFocus();
        ASSERT_TRUE(title->hasFocus());
        // The tips window waits for an answer: close it once it shows.
        if (QLatin1String(command) == QLatin1String("DisplayHints1"))
            QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        window->action(command)->trigger();
        // The window is activated again before its focus widget is read.
        QApplication::setActiveWindow(window.get());
        EXPECT_EQ(window->focusWidget(), selected) << command;
    }
    // Of the three commands, only Help2 reaches the fake help service, which records a single
    // topic.
    EXPECT_EQ(fake.help.topics, std::vector<int>{1});
}

// F1 opens the help on what the user is at; every topic the window, its
// menus and its dialogs carry has a page.
TEST_F(WindowKeysTest, F1OpensTheTopicOfWhatTheUserIsAtAndEveryTopicHasAPage)
{
    platform::HelpKey helpKey;
    QTest::keyClick(title, Qt::Key_F1);
    QWidget* row = window->bookView()->recordButtons().front();
    row->setFocus();
    QTest::keyClick(row, Qt::Key_F1);
    // F2 opens the window menu, so the next F1 is sent while that menu is showing.
    QTest::keyClick(title, Qt::Key_F2);
    QMenu* menu = window->windowMenu();
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_F1);
    menu->hide();
    // A field, a record button (the window's topic), the window menu.
    EXPECT_EQ(fake.help.topics, (std::vector<int>{36, 1, 29}));

    // toInt gives 0 when an object has no HelpContext property, so the loop below only collects
    // real topics. The set joins them with topics that only dialogs outside the window carry.
    std::set<int> topics = {TReminderDlg(false, true).property("HelpContext").toInt(), store::RecordTemplateHelpTopic,
                            editors::TDirEdit::PickerHelpTopic, store::CorruptMemoHelpTopic,
                            TMainDlg::CrashHelpTopic, window->property("HelpContext").toInt()};
    for (const QObject* object : window->findChildren<QObject*>())
        if (const int topic = object->property("HelpContext").toInt())
            topics.insert(topic);
    const std::map<int, QString> pages = platform::helpPages();
    // Each topic must be a key of the help pages exactly once; at least 12 distinct topics keep
    // the check from passing on an almost empty set.
    for (const int topic : topics)
        EXPECT_EQ(pages.count(topic), 1u) << topic;
    EXPECT_GE(topics.size(), 12u);
}

TEST_F(WindowKeysTest, FunctionKeysOpenTheMenusAndAreConsumed)
{
    // F2 is consumed and opens the window menu 50 pixels right and 100 pixels down from the window
    // frame's top-left corner.
    EXPECT_FALSE(reachesTitle(Qt::Key_F2, Qt::NoModifier));
    QMenu* menu = window->windowMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), window->frameGeometry().topLeft() + QPoint(50, 100));
    menu->hide();
    // The menus of the record buttons, the pane, the header and the sort
    // button arrive with those controls; their keys are the window's already.
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        EXPECT_FALSE(reachesTitle(key, Qt::NoModifier)) << key;
}

TEST_F(WindowKeysTest, F5OpensTheColumnHeadersMenuAtTheHeader)
{
    // Any popups left open from earlier are closed, one by one, until none is active, so the
    // header menu starts hidden.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
        popup->close();
    auto* header = child<mainwindow::TKavrelHeader>("KavrelHeader1");
    QMenu* menu = header->popupMenu();
    ASSERT_FALSE(menu->isVisible());
    EXPECT_FALSE(reachesTitle(Qt::Key_F5, Qt::NoModifier));
    EXPECT_TRUE(menu->isVisible());
    // The F5 menu's x is the frame's left edge plus 50, and its y is the header's global top plus
    // 10.
    EXPECT_EQ(menu->pos(), QPoint(window->frameGeometry().left() + 50, header->mapToGlobal(QPoint(0, 0)).y() + 10));
    menu->hide();
}

} // namespace
