// The record pane's lookup fields in the main window: their lists in the
// loaded database's directory, the two items of their menu, and the
// queries other windows ask the main window.

#include "window_fixture.h"

#include <mainwindow/record_pane.h>

#include <editors/edit_menu.h>
#include <editors/list_dialog.h>
#include <editors/lookup.h>
#include <store/list_files.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using editors::TLookup;

namespace {

// Field number of the lookup whose list is list3.dbf, as the table in the first test pairs them.
// The tests below use it for the list dialog and for the reload check.
constexpr int Type = 6;

class LookupFieldsTest : public MainWindowTest {
protected:
    // Shows the window and makes it the active one before each test, so focus changes and
    // simulated keystrokes in the tests reach its widgets.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        openWindow().show();
        QApplication::setActiveWindow(window.get());
    }

    // Returns the record pane's lookup for field n. The first test expects one for each of fields
    // 2, 3, 6, 12 and 13.
    TLookup* lookup(int n) const { return window->recordPane()->lookupOf(n); }

    // Fills each list of the directory with one entry naming the list and
    // the directory.
    static void fillLists(const QString& dir, const QString& programDir, const QString& tag)
    {
        // Every list gets one entry: the tag followed by the list's number, so list 1 under the
        // tag "here" reads "here1". The tests then tell directories apart by the tag alone.
        for (const store::LookupList& list : store::LookupLists) {
            const store::ListFile file(dir, QLatin1String(list.fileName));
            file.createIfMissing(programDir);
            file.add(tag + QString::number(list.number));
        }
    }

    editors::TEditMenu* lookupMenu() const { return child<editors::TEditMenu>("LookupMenu1"); }
};

// For each of the five fields, the test checks its source file, list directory, drop-down count
// and object name, and that its list file exists. It also checks the queries for a lookup field
// and for a field that is not one.
TEST_F(LookupFieldsTest, TheFiveFieldsAreLookupsOnTheirListsAndAnswerTheQueries)
{
    const std::pair<int, const char*> fields[] = {
        {2, "list1.dbf"}, {3, "list2.dbf"}, {6, "list3.dbf"}, {12, "list4.dbf"}, {13, "list5.dbf"}};
    for (const auto& [n, file] : fields) {
        ASSERT_NE(lookup(n), nullptr) << n;
        EXPECT_EQ(lookup(n)->Source(), file);
        EXPECT_EQ(lookup(n)->listDirectory(), home.path() + "/DATA");
        EXPECT_FALSE(lookup(n)->AskUser());
        EXPECT_EQ(lookup(n)->DropDownCount(), 8);
        EXPECT_EQ(lookup(n)->objectName(), QStringLiteral("R%1").arg(n));
        EXPECT_TRUE(QFile::exists(home.path() + "/DATA/" + file)) << file;
    }
    // lookupQuery maps a field number to its list: field 6 answers list number 3 and the file
    // list3.dbf.
    EXPECT_EQ(window->lookupQuery(6).number, 3);
    EXPECT_EQ(window->lookupQuery(6).source, "list3.dbf");
    // Field 4 is no lookup: the query gives number 0 and an empty source, and a reload leaves its
    // entries empty.
    EXPECT_EQ(window->lookupQuery(4).number, 0);
    EXPECT_EQ(window->lookupQuery(4).source, "");
    EXPECT_TRUE(fake.messages.shown.empty());

    // The entry is written straight into the file, behind the window, and then read back through
    // ReloadLookupLists.
    store::ListFile(home.path() + "/DATA", "list3.dbf").add("WWW");
    window->ReloadLookupLists();
    EXPECT_EQ(window->lookupEntries(Type), QStringList{"WWW"});
    EXPECT_TRUE(window->lookupEntries(4).isEmpty());
}

TEST_F(LookupFieldsTest, LoadingADatabaseElsewhereSwitchesEveryList)
{
    const QString other = home.path() + "/OTHER";
    ASSERT_TRUE(QDir().mkpath(other));
    fillLists(home.path() + "/DATA", home.path(), "here");
    fillLists(other, home.path(), "there");
    window->ReloadLookupLists();
    EXPECT_EQ(window->lookupEntries(2), QStringList{"here1"});

    // Loading a database from another directory moves every lookup there, so each field now shows
    // its list's "there" entry, for example "there1" for list 1.
    window->LoadDatabase(other, "data.dbf");
    for (const store::LookupList& list : store::LookupLists) {
        EXPECT_EQ(lookup(list.field)->listDirectory(), other);
        EXPECT_EQ(window->lookupEntries(list.field), QStringList{"there" + QString::number(list.number)});
    }
    // A new value goes into the new directory's list.
    TLookup* category = lookup(2);
    category->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(category, "Fresh");
    // Moving the focus off the lookup stores the typed value. It goes into the new directory's
    // list1.dbf, and the old directory's file keeps only "here1".
    window->recordPane()->field(4)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(store::ListFile(other, "list1.dbf").entries(), (QStringList{"there1", "Fresh"}));
    EXPECT_EQ(store::ListFile(home.path() + "/DATA", "list1.dbf").entries(), QStringList{"here1"});
}

TEST_F(LookupFieldsTest, EditListOpensTheFieldsListAndTheFieldsShowTheChange)
{
    int selected = -1;
    // The zero-delay timer fires inside the list dialog's modal loop, which the trigger below
    // starts. The dialog is therefore answered while trigger is still running, and the queued
    // input answers the prompt that the New button opens.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<editors::TListDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        selected = dialog->selectedList();
        fake.input.queueAnswer(QStringLiteral("Podcast"));
        dialog->findChild<QPushButton*>("New_Btn")->click();
        dialog->findChild<QPushButton*>("OKBtn")->click();
    });
    // The menu is adapted to field 6 before its Edit List item is used. The dialog then opens on
    // that field's list, at index 2, and once it is closed the new entry is among the field's
    // items.
    lookupMenu()->adaptTo(lookup(Type));
    QAction* editList = child<QAction>("EditList1");
    ASSERT_TRUE(editList->isEnabled());
    editList->trigger();
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(lookup(Type)->Items(), QStringList{"Podcast"});
}

TEST_F(LookupFieldsTest, AutoFillItemShowsAndFlipsTheSetting)
{
    store::ListFile(home.path() + "/DATA", "list1.dbf").add("Book");
    window->ReloadLookupLists();
    QAction* autoFill = child<QAction>("AutoFill1");
    TLookup* category = lookup(2);
    // Two passes. Auto-fill starts on, so typing "B" completes to "Book", and the trigger turns it
    // off. The second pass therefore keeps "B", and its trigger turns the setting back on.
    for (const bool on : {true, false}) {
        lookupMenu()->adaptTo(category);
        EXPECT_EQ(autoFill->isChecked(), on);
        // Cleared first, so each pass types into an empty field.
        category->lineEdit()->clear();
        QTest::keyClicks(category, "B");
        EXPECT_EQ(category->currentText(), on ? "Book" : "B");
        autoFill->trigger();
        EXPECT_EQ(options.autoFill, !on);
    }
}

} // namespace
