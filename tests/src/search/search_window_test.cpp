// The Search and Replace windows in the main window, used by their
// controls: placement, the walk through the letter ranges and what the
// main window shows of a match, the non-stop search and Stop, Replace's
// warning, editors and counters, remembered settings and the two windows
// excluding each other.

#include "../mainwindow/window_fixture.h"

#include "search/find_dialog.h"
#include "search/placement.h"
#include "search/replace_dialog.h"

#include <app/end_request.h>
#include <dbase/table.h>
#include <editors/date_edit.h>
#include <mainwindow/book_view.h>
#include <mainwindow/record_pane.h>
#include <shell/radio_group.h>
#include <store/database.h>
#include <store/record_layout.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using search::TFindDlg;
using search::TReplaceDlg;

namespace {

// Column numbers of the list table, used as the keys of Values; editorOf turns them into
// record-pane positions by subtracting store::FirstDataField.
constexpr int Title = 2, Category1 = 4, Keywords = 6, Date = 9, User1 = 12, Notes = 17;

using Values = std::map<int, std::string>;

// Adds to the main-window fixture the helpers that fill the list table, open the two search
// windows and reach their controls by objectName, so each test drives the windows only through
// their buttons, edits and radio groups.
class SearchWindowTest : public MainWindowTest {
protected:
    // TFindDlg::remembered() lives past a single dialog, which
    // SettingsAreRememberedFromOneWindowToTheNext depends on; it is reset here so that the text
    // history and chosen field from one test do not reach the next.
    void TearDown() override { TFindDlg::remembered() = {}; }

    // Opens the main window and appends one record per Values map. Memo-like columns get their
    // bytes through setBlob and the others their text through setString, and each record is posted
    // before the next append. With titleSort, the sort index is switched to Title so that the
    // letter tabs follow the titles. orderChanged and ShowRecordAt(0) then make the book view
    // reflect the new records before the window is shown.
    TForm3& openWith(const std::vector<Values>& records, bool titleSort = false, bool readOnly = false)
    {
        TForm3& form = openWindow(readOnly);
        dbase::Table& list = form.database().listTable();
        for (const Values& values : records) {
            list.append();
            for (const auto& [column, value] : values) {
                if (list.field(column).isMemoLike())
                    list.setBlob(column, value);
                else
                    list.setString(column, value);
            }
            list.post();
        }
        if (titleSort) {
            store::Database& database = form.database();
            // The record table is closed around the sort change and reopened after it. Both
            // results are checked here, so a failed sort shows up at this point rather than as a
            // wrong match later.
            database.recordTable().close();
            // Only the first of the four sort positions is set, to the Title column; the other
            // three stay 0.
            EXPECT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}),
                      store::TIndex::SortChange::Applied);
            EXPECT_TRUE(database.openRecordTable());
        }
        form.bookView()->orderChanged();
        form.bookView()->ShowRecordAt(0);
        form.show();
        return form;
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void. A missing dialog is reported here, and the caller receives nullptr.
    TFindDlg* openFind()
    {
        window->action("Find1")->trigger();
        auto* find = window->findChild<TFindDlg*>();
        EXPECT_NE(find, nullptr);
        return find;
    }

    TReplaceDlg* openReplace()
    {
        window->action("Replace1")->trigger();
        auto* replace = window->findChild<TReplaceDlg*>();
        EXPECT_NE(replace, nullptr);
        return replace;
    }

    // Finds a descendant of the dialog by objectName, as a QWidget unless another type is given. A
    // miss is reported together with the name, and the result is nullptr.
    template <typename T = QWidget>
    static T* in(QWidget* dialog, const char* name)
    {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void click(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(in<QPushButton>(dialog, button), Qt::LeftButton);
    }

    // Edit1 is an editable QComboBox in Find and a QLineEdit in Replace. qobject_cast gives
    // nullptr for the combo, so its line edit is used instead. The text is typed key by key after
    // a clear, so validators and length limits act on it as they would for a user; in Replace,
    // "12ab3" ends up as "123".
    static void typeText(QWidget* dialog, const char* name, const QString& text)
    {
        QLineEdit* edit = qobject_cast<QLineEdit*>(in(dialog, name));
        if (!edit)
            edit = in<QComboBox>(dialog, name)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Looks the control up by name on every call, so it reflects the state at the moment of the
    // check.
    static bool enabled(QWidget* dialog, const char* name) { return in(dialog, name)->isEnabled(); }

    // What the record pane shows of the last match.
    QWidget* paintedEditor() const
    {
        // Returns the first pane editor whose style sheet mentions "red", which is the colour the
        // shown match is painted with. The tests expect at most one editor to be painted at a
        // time, so the first hit is the match.
        for (int field = 0; field < mainwindow::TRecordPane::FieldCount; ++field) {
            QWidget* editor = window->recordPane()->field(field);
            if (editor && editor->styleSheet().contains(QLatin1String("red")))
                return editor;
        }
        return nullptr;
    }
    // Converts a table column into the record pane's field index, so a column constant can be
    // compared with paintedEditor().
    QWidget* editorOf(int column) const { return window->recordPane()->field(column - store::FirstDataField); }
    QString shownTitle() const
    {
        // The title is read from pane field 0. An empty string comes back if that editor is not a
        // line edit, so a missing title fails the comparison instead of crashing.
        auto* title = qobject_cast<QLineEdit*>(window->recordPane()->field(0));
        return title ? title->text() : QString();
    }

    // Opens a second dbase::Table on the data file and collects one field of every record in scan
    // order. The check therefore sees what was written to disk, not what the window shows.
    std::vector<std::string> column(int field)
    {
        std::vector<std::string> values;
        dbase::Table table;
        table.open(window->database().dataPath());
        table.scan([&](dbase::Table& record) {
            values.push_back(record.asString(field));
            return true;
        });
        return values;
    }
};

// Uses a 1280×800 screen and a 400×300 search window. First case: the main window spans x 100–699,
// so the search window starts at 700 and ends at 1100, inside the screen. Third case: 700+500
// leaves no room on the right, so it goes left at 700−400=300. Fourth case: left of 200 gives
// −200, which is raised to 0. Last case: 700+300 passes 800, so y becomes 800−300=500.
TEST(SearchPlacement, BesideTheMainWindowOnTheSideThatHasRoom)
{
    const QSize screen(1280, 800);
    const QSize window(400, 300);
    const struct {
        const char* name;
        QRect main;
        QPoint placed;
    } cases[] = {
        {"left half, room on the right", {100, 50, 600, 500}, {700, 50}},
        {"pulled back to the screen's right edge", {0, 0, 700, 500}, {700, 0}},
        {"right half: on the left", {700, 20, 500, 500}, {300, 20}},
        {"no room on the right: on the left, at least 0", {200, 0, 900, 500}, {0, 0}},
        {"above the screen: top 0", {100, -40, 500, 400}, {600, 0}},
        {"lower than the screen allows: ends at its bottom", {100, 700, 500, 90}, {600, 500}},
    };
    // SCOPED_TRACE puts the case name on any failure inside this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search::placeBeside(c.main, window, screen), c.placed);
    }
}

// Ctrl+F opens Search just right of the frame (right()+1) at the frame's top, with focus in the
// text box. The field list starts with "ALL FIELDS" and leaves out Logo, and the text combo has no
// completer. A second Find request does not create a second window. Searching with no text only
// shows a message.
TEST_F(SearchWindowTest, FindOpensBesideTheWindowOnceWithItsControlsInOrder)
{
    openWith({{{Title, "one"}}});
    window->setGeometry(100, 50, 600, 500);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    auto* find = window->findChild<TFindDlg*>();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), "Search");
    EXPECT_EQ(find->pos(), QPoint(window->frameGeometry().right() + 1, window->frameGeometry().top()));
    EXPECT_EQ(find->focusWidget(), in(find, "Edit1"));
    QStringList order;
    // The loop counts only named, non-label direct children of the dialog and follows the focus
    // chain until it has twelve of them. A twelfth entry of ComboBox1 proves that the chain wraps
    // from OKBtn back to the start.
    for (QWidget* w = in(find, "ComboBox1"); order.size() < 12; w = w->nextInFocusChain())
        if (!w->objectName().isEmpty() && !qobject_cast<QLabel*>(w) && w->parentWidget() == find)
            order << w->objectName();
    EXPECT_EQ(order.mid(0, 12), (QStringList {"ComboBox1", "CheckBox1", "CheckBox2", "RadioGroup1", "Edit1", "BitBtn1",
                                              "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "OKBtn", "ComboBox1"}));
    auto* fields = in<QComboBox>(find, "ComboBox1");
    EXPECT_EQ(fields->itemText(0), "ALL FIELDS");
    EXPECT_EQ(fields->findText(QStringLiteral("Logo:")), -1);
    EXPECT_EQ(in<QComboBox>(find, "Edit1")->completer(), nullptr);

    // A second request only brings the window to the front.
    window->action("Find1")->trigger();
    EXPECT_EQ(window->findChildren<TFindDlg*>().size(), 1);

    click(find, "BitBtn1");
    EXPECT_EQ(fake.messages.texts(), QStringList {"You have to enter Text!"});
}

TEST_F(SearchWindowTest, FindWalksTheLetterRangesShowsEachMatchAndComesBackToTheLetterItLeft)
{
    // With titleSort on, the four titles fall under letters A, B, C and Z. "blue" appears in
    // Apple's keywords, in Blue moon's title and memo, and in Zebra blue's title, with differing
    // case.
    openWith({{{Title, "Apple"}, {Keywords, "blue sky"}},
              {{Title, "Blue moon"}, {Notes, "first line\r\nthe Blue note"}},
              {{Title, "Cherry"}},
              {{Title, "Zebra blue"}}},
             true);
    mainwindow::TBookView& book = *window->bookView();
    book.SelectLetterTab('C');
    TFindDlg* find = openFind();
    typeText(find, "Edit1", "blue");
    // The first search finds Apple under A although C is selected, and the match ignores case.
    // Afterwards BitBtn2 is enabled and BitBtn3 is not, since there is no earlier match yet.
    click(find, "BitBtn1");
    EXPECT_TRUE(fake.messages.texts().isEmpty());
    EXPECT_EQ(book.CurrentLetter(), 'A');
    EXPECT_EQ(shownTitle(), "Apple");
    EXPECT_EQ(paintedEditor(), editorOf(Keywords));
    EXPECT_TRUE(enabled(find, "BitBtn2"));
    EXPECT_FALSE(enabled(find, "BitBtn3"));
    EXPECT_TRUE(window->isEnabled());

    // The record that matches in two fields is shown twice; the editor
    // painted before gets its colours back.
    click(find, "BitBtn2");
    EXPECT_EQ(shownTitle(), "Blue moon");
    EXPECT_EQ(paintedEditor(), editorOf(Title));
    EXPECT_TRUE(editorOf(Keywords)->styleSheet().isEmpty());
    EXPECT_TRUE(enabled(find, "BitBtn3"));
    click(find, "BitBtn2");
    EXPECT_EQ(shownTitle(), "Blue moon");
    auto* memo = qobject_cast<QPlainTextEdit*>(editorOf(Notes));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(paintedEditor(), memo);
    // The memo's selection covers the matched word as stored ("Blue"), even though "blue" was
    // typed.
    EXPECT_EQ(memo->textCursor().selectedText(), "Blue");

    // On past the empty letters to "Z", then to the end.
    click(find, "BitBtn2");
    EXPECT_EQ(book.CurrentLetter(), 'Z');
    EXPECT_EQ(shownTitle(), "Zebra blue");
    click(find, "BitBtn2");
    // Going past the last match shows "Text Not Found!" and leaves Z selected. Only BitBtn3 stays
    // usable from here.
    EXPECT_EQ(fake.messages.texts(), QStringList {"Text Not Found!"});
    EXPECT_EQ(book.CurrentLetter(), 'Z');
    EXPECT_FALSE(enabled(find, "BitBtn2"));
    EXPECT_TRUE(enabled(find, "BitBtn3"));
    // Back from the last match, which is met again first.
    click(find, "BitBtn3");
    EXPECT_EQ(shownTitle(), "Zebra blue");
    click(find, "BitBtn3");
    EXPECT_EQ(book.CurrentLetter(), 'B');
    EXPECT_EQ(shownTitle(), "Blue moon");
    EXPECT_EQ(paintedEditor(), memo);

    // A text nowhere: every letter is walked, then back to the letter shown.
    book.SelectLetterTab('C');
    typeText(find, "Edit1", "nowhere");
    EXPECT_FALSE(enabled(find, "BitBtn2"));
    EXPECT_FALSE(enabled(find, "BitBtn3"));
    click(find, "BitBtn1");
    EXPECT_EQ(fake.messages.texts().last(), "Text Not Found!");
    EXPECT_EQ(book.CurrentLetter(), 'C');
    // Label4 stays empty after this search.
    EXPECT_TRUE(in<QLabel>(find, "Label4")->text().isEmpty());

    // Backward from "Z".
    typeText(find, "Edit1", "BLUE");
    // Index 1 of RadioGroup1 searches backward, so the first match comes from the last letter, Z.
    // "BLUE" in capitals still matches "blue".
    in<shell::TRadioGroup>(find, "RadioGroup1")->setItemIndex(1);
    click(find, "BitBtn1");
    EXPECT_EQ(book.CurrentLetter(), 'Z');
    EXPECT_EQ(shownTitle(), "Zebra blue");
    EXPECT_FALSE(enabled(find, "BitBtn2"));
    EXPECT_TRUE(enabled(find, "BitBtn3"));

    // A new order: the last match is forgotten.
    emit window->sortApplied();
    EXPECT_FALSE(enabled(find, "BitBtn2"));
    EXPECT_FALSE(enabled(find, "BitBtn3"));
}

TEST_F(SearchWindowTest, SettingsAreRememberedFromOneWindowToTheNext)
{
    openWith({{{Title, "one"}}});
    TFindDlg* find = openFind();
    // Three searches in a row: "first", "second", "FIRST". The reopened window lists "FIRST" then
    // "second", so a text differing only in case takes the place of the older entry, and the
    // newest entry comes first.
    typeText(find, "Edit1", "first");
    click(find, "BitBtn1");
    typeText(find, "Edit1", "second");
    click(find, "BitBtn1");
    typeText(find, "Edit1", "FIRST");
    click(find, "BitBtn1");
    in<QComboBox>(find, "ComboBox1")->setCurrentIndex(2);
    in<shell::TRadioGroup>(find, "RadioGroup1")->setItemIndex(1);
    in<QCheckBox>(find, "CheckBox2")->click();
    // OKBtn closes Search. Its deferred delete is flushed right after, so the findChild check sees
    // the dialog really gone and the next openFind builds a new one from the remembered settings.
    click(find, "OKBtn");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->findChild<TFindDlg*>(), nullptr);

    find = openFind();
    auto* text = in<QComboBox>(find, "Edit1");
    EXPECT_EQ(text->currentText(), "FIRST");
    QStringList history;
    for (int i = 0; i < text->count(); ++i)
        history << text->itemText(i);
    EXPECT_EQ(history, (QStringList {"FIRST", "second"}));
    EXPECT_EQ(in<QComboBox>(find, "ComboBox1")->currentIndex(), 2);
    // One field chosen: the multiline box is off and disabled.
    EXPECT_FALSE(enabled(find, "CheckBox1"));
    EXPECT_FALSE(in<QCheckBox>(find, "CheckBox2")->isChecked());
    // Non-stop mode started from the beginning; it is not remembered.
    EXPECT_EQ(in<shell::TRadioGroup>(find, "RadioGroup1")->itemIndex(), 0);
}

TEST_F(SearchWindowTest, NonStopSearchBecomesTheFilterAndStopShowsNothing)
{
    // Keywords hold "Needle" where i % 10 == 3, which gives records 3, 13, 23 and 33: four matches
    // out of 40.
    std::vector<Values> records;
    for (int i = 0; i < 40; ++i)
        records.push_back({{Title, "site " + std::to_string(i)}, {Keywords, i % 10 == 3 ? "Needle" : "hay"}});
    openWith(records);
    TFindDlg* find = openFind();
    typeText(find, "Edit1", "needle");
    // CheckBox2 switches on the non-stop search. It disables the direction group, because such a
    // search covers every record.
    in<QCheckBox>(find, "CheckBox2")->click();
    EXPECT_FALSE(enabled(find, "RadioGroup1"));
    click(find, "BitBtn1");
    // The four matches become the filter (state Normal). The list table then counts 4 records, and
    // the first one, "site 3", is shown.
    EXPECT_EQ(fake.messages.texts(),
              QStringList {"4 Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records."});
    store::Database& database = window->database();
    EXPECT_EQ(database.sortIndex().filterState(), store::FilterState::Normal);
    EXPECT_EQ(database.listTable().recordCount(), 4u);
    EXPECT_EQ(shownTitle(), "site 3");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(find->isEnabled());

    // Stop at once: no message, the filter off, the position back at 1.
    QTimer::singleShot(0, find, [find] { QTest::mouseClick(in<QPushButton>(find, "BitBtn4"), Qt::LeftButton); });
    click(find, "BitBtn1");
    EXPECT_EQ(fake.messages.texts().size(), 1);
    EXPECT_EQ(database.sortIndex().filterState(), store::FilterState::Off);
    EXPECT_EQ(database.listTable().recordCount(), 40u);
    EXPECT_EQ(in<QLabel>(find, "Label4")->text(), "1");
    EXPECT_FALSE(enabled(find, "BitBtn4"));
    EXPECT_TRUE(enabled(find, "BitBtn1"));
    EXPECT_TRUE(window->isEnabled());

    // Nothing found.
    typeText(find, "Edit1", "zzz");
    // A non-stop search with no match leaves the filter off and only reports "No Records Found!".
    click(find, "BitBtn1");
    EXPECT_EQ(fake.messages.texts().last(), "No Records Found!");
    EXPECT_EQ(database.sortIndex().filterState(), store::FilterState::Off);
}

TEST_F(SearchWindowTest, ReplaceWarnsChangesTheRecordsAndIsHiddenForTheNextTime)
{
    std::vector<Values> records;
    for (int i = 0; i < 12; ++i)
        records.push_back({{Title, "site " + std::to_string(i)}});
    openWith(records);
    // The main window sits on the right half of the screen, so Replace opens to its left. Its
    // right frame edge (x + width + 2 × frame) meets the window's left frame edge.
    window->setGeometry(700, 20, 500, 500);
    TReplaceDlg* replace = openReplace();
    EXPECT_EQ(replace->windowTitle(), "Replace");
    EXPECT_EQ(replace->pos().x() + replace->width() + 2 * fake.metrics.frame, window->frameGeometry().left());
    EXPECT_EQ(replace->pos().y(), window->frameGeometry().top());
    EXPECT_EQ(replace->focusWidget(), in(replace, "ComboBox1"));
    auto* fields = in<QComboBox>(replace, "ComboBox1");
    EXPECT_EQ(fields->currentIndex(), 0);
    EXPECT_EQ(fields->findText(QStringLiteral("Picture:")), -1);
    // BitBtn1 stays disabled until both a mode and a value that can be written are set.
    EXPECT_FALSE(enabled(replace, "BitBtn1")); // nothing to write yet

    // Auto-Increment from 7 into User Field 1, from the first record.
    fields->setCurrentIndex(fields->findText(QStringLiteral("User Field 1:")));
    // Index 2 of RadioGroup1 is the counter mode. It hides Edit2 and relabels Label2 to "Start
    // From:", so Edit1 receives the start value.
    in<shell::TRadioGroup>(replace, "RadioGroup1")->setItemIndex(2);
    EXPECT_FALSE(in(replace, "Edit2")->isVisible());
    EXPECT_EQ(in<QLabel>(replace, "Label2")->text(), "Start From:");
    typeText(replace, "Edit1", "7");
    in<shell::TRadioGroup>(replace, "RadioGroup2")->setItemIndex(1);
    EXPECT_TRUE(enabled(replace, "BitBtn1"));

    // No: nothing happens.
    click(replace, "BitBtn1");
    // Nothing is queued for this first warning, and the test treats that as No: one YesNoHelp
    // warning with help topic 130 is shown, and all 12 User Field 1 values stay empty.
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNoHelp);
    EXPECT_EQ(fake.messages.shown[0].helpTopic, 130);
    EXPECT_EQ(column(User1), std::vector<std::string>(12, ""));

    // Help is pressed first, which opens topic 130; Yes follows. Counting from 7 over 12 records
    // ends at 7+11=18, and the first value is written as "07", with the same two digits as the
    // last.
    fake.messages.queueHelpThen(platform::MessageAnswer::Yes);
    click(replace, "BitBtn1");
    EXPECT_EQ(fake.help.topics, (std::vector<int> {130}));
    EXPECT_EQ(fake.messages.texts().last(), "12 records were Replaced.\r0 records failed the Replace.");
    const std::vector<std::string> counters = column(User1);
    EXPECT_EQ(counters.front(), "07");
    EXPECT_EQ(counters.back(), "18");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(in<QLabel>(replace, "Label5")->text().isEmpty());

    // Closing hides it; the next opening shows the same window as it was.
    click(replace, "OKBtn");
    EXPECT_TRUE(replace->isHidden());
    EXPECT_EQ(openReplace(), replace);
    EXPECT_TRUE(replace->isVisible());
    EXPECT_EQ(in<shell::TRadioGroup>(replace, "RadioGroup1")->itemIndex(), 2);
}

TEST_F(SearchWindowTest, ReplacesValueEditorsRefuseWhatTheFieldCannotTake)
{
    openWith({{{Title, "one"}}});
    TReplaceDlg* replace = openReplace();
    auto* fields = in<QComboBox>(replace, "ComboBox1");
    auto* modes = in<shell::TRadioGroup>(replace, "RadioGroup1");
    auto* start = in<QLineEdit>(replace, "Edit1");
    auto* value = in<QLineEdit>(replace, "Edit2");

    // The counter's start: digits only, typed or pasted; 25 digits are no
    // whole number and are cleared.
    modes->setItemIndex(1);
    // The 25 digits are typed while mode 1 is chosen. Switching to the counter mode clears them
    // because they are no whole number, as the comment above says.
    typeText(replace, "Edit1", "1234567890123456789012345");
    modes->setItemIndex(2);
    EXPECT_TRUE(start->text().isEmpty());
    // Typed letters are dropped one by one ("12ab3" becomes "123"). A pasted text with any
    // non-digit is refused whole, while a pasted "45" is appended.
    typeText(replace, "Edit1", "12ab3");
    EXPECT_EQ(start->text(), "123");
    QApplication::clipboard()->setText(QStringLiteral("4x"));
    start->paste();
    EXPECT_EQ(start->text(), "123");
    QApplication::clipboard()->setText(QStringLiteral("45"));
    start->paste();
    EXPECT_EQ(start->text(), "12345");

    // The new text: one line, no more bytes than Category 1 holds (40),
    // also when it was typed for a wider field.
    modes->setItemIndex(0);
    fields->setCurrentIndex(fields->findText(QStringLiteral("Title:")));
    // Sixty letters typed for Title are cut to Category 1's 40 when the field changes. A pasted
    // line break turns into a space, and 30 'é' letters of two UTF-8 bytes each (60 bytes) are cut
    // to 20 letters, which is 40 bytes.
    typeText(replace, "Edit2", QString(60, u'a'));
    fields->setCurrentIndex(fields->findText(QStringLiteral("Category 1:")));
    EXPECT_EQ(value->text(), QString(40, u'a'));
    QApplication::clipboard()->setText(QStringLiteral("two\nlines"));
    value->clear();
    value->paste();
    EXPECT_EQ(value->text(), "two lines");
    value->clear();
    value->insert(QString(30, u'é'));
    EXPECT_EQ(value->text().toUtf8().size(), 40);

    // Memo and date fields take only the whole field; a partly typed date
    // is nothing to write.
    modes->setItemIndex(1);
    // Choosing Date while mode 1 is set moves the mode back to 0, because a date field only takes
    // the whole field. The date editor then replaces Edit2.
    fields->setCurrentIndex(fields->findText(QStringLiteral("Date:")));
    EXPECT_EQ(modes->itemIndex(), 0);
    auto* date = in<editors::TDateEdit>(replace, "DateEdit1");
    EXPECT_TRUE(date->isVisible());
    EXPECT_FALSE(value->isVisible());
    date->setFocus();
    // "12/3" is an incomplete date and keeps BitBtn1 disabled. The remaining "1/1999" completes
    // "12/31/1999" and enables it.
    QTest::keyClicks(date, "12/3");
    EXPECT_FALSE(enabled(replace, "BitBtn1"));
    QTest::keyClicks(date, "1/1999");
    EXPECT_TRUE(enabled(replace, "BitBtn1"));
    fields->setCurrentIndex(fields->findText(QStringLiteral("Notes:")));
    EXPECT_TRUE(in(replace, "Memo1")->isVisible());
    // A memo field also refuses mode 3; the group stays at index 0.
    modes->setItemIndex(3);
    EXPECT_EQ(modes->itemIndex(), 0);
}

TEST_F(SearchWindowTest, FindAndReplaceExcludeEachOther)
{
    openWith({{{Title, "one"}, {Keywords, "old"}}, {{Title, "two"}}});
    // QPointer becomes null when its dialog is deleted, which is how the test sees either window
    // destroyed.
    QPointer<TFindDlg> find = openFind();
    QPointer<TReplaceDlg> replace = openReplace();
    ASSERT_TRUE(find && replace);
    // Replacing closes Find.
    in<QComboBox>(replace, "ComboBox1")->setCurrentIndex(in<QComboBox>(replace, "ComboBox1")->findText("Keywords:"));
    typeText(replace, "Edit2", "new");
    in<shell::TRadioGroup>(replace, "RadioGroup2")->setItemIndex(1);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    click(replace, "BitBtn1");
    // Deferred deletes are flushed so that closing Search after the replacement shows as a null
    // QPointer. Both Keywords values become "new" because RadioGroup2 index 1 covers every record.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find.isNull());
    EXPECT_EQ(column(Keywords), (std::vector<std::string> {"new", "new"}));

    // Finding closes and destroys Replace.
    find = openFind();
    typeText(find, "Edit1", "two");
    click(find, "BitBtn1");
    // After the Find search, the same flush shows Replace destroyed, not merely hidden as OKBtn
    // leaves it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replace.isNull());
    EXPECT_EQ(shownTitle(), "two");
}

TEST_F(SearchWindowTest, AnEndAskedForDuringAReplacementStopsItCleansUpAndThenEnds)
{
    std::vector<Values> records;
    for (int i = 0; i < 50; ++i)
        records.push_back({{Title, "site " + std::to_string(i)}});
    openWith(records);
    TReplaceDlg* replace = openReplace();
    typeText(replace, "Edit2", "changed");
    in<shell::TRadioGroup>(replace, "RadioGroup2")->setItemIndex(1);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    bool ended = false;
    bool runningAtTheEnd = true;
    // The end callback records that it ran and whether Replace was still running at that moment. A
    // running replacement is expected to have finished before the end goes ahead.
    app::EndRequest end([&] {
        ended = true;
        runningAtTheEnd = replace->running();
    });
    // A termination signal while the first record is replaced.
    QTimer::singleShot(0, replace, [&] {
        end.request();
        QTest::qWait(50);
        EXPECT_FALSE(ended);
    });
    click(replace, "BitBtn1");
    // The end must arrive within 5 seconds, after the run has stopped. Fewer than 50 titles were
    // changed, and no result message follows the warning.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_FALSE(runningAtTheEnd);
    EXPECT_EQ(fake.messages.shown.size(), 1u); // the warning only: a stopped run says nothing
    const std::vector<std::string> titles = column(Title);
    EXPECT_LT(std::count(titles.begin(), titles.end(), "changed"), 50);
    // The marks left in the filter-mark column are each checked, by string order, to compare below
    // "5" once the stopped run has cleaned up.
    const std::vector<std::string> marks = column(store::FilterMarkColumn);
    EXPECT_TRUE(std::all_of(marks.begin(), marks.end(), [](const std::string& mark) { return mark < "5"; }));
}

TEST_F(SearchWindowTest, AUserWhoMayOnlyReadFindsAndFiltersButDoesNotReplace)
{
    // The third argument opens the window read-only. The Replace action is disabled, and
    // triggering it anyway creates no dialog.
    openWith({{{Title, "one"}}, {{Title, "two"}}}, false, true);
    EXPECT_TRUE(window->action("Find1")->isEnabled());
    EXPECT_FALSE(window->action("Replace1")->isEnabled());
    window->action("Replace1")->trigger();
    EXPECT_EQ(window->findChild<TReplaceDlg*>(), nullptr);
    // The marks are the view's, not the records' contents.
    TFindDlg* find = openFind();
    typeText(find, "Edit1", "TWO");
    in<QCheckBox>(find, "CheckBox2")->click();
    // A non-stop search still works read-only. Its marks filter the view to the one record "two",
    // matched regardless of case.
    click(find, "BitBtn1");
    EXPECT_TRUE(fake.messages.texts().value(0).startsWith("1 Record(s) Found!"));
    EXPECT_EQ(window->database().sortIndex().filterState(), store::FilterState::Normal);
    EXPECT_EQ(shownTitle(), "two");
}

} // namespace
