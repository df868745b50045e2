// The sort button's menus and the sort dialog by their rules, then the main
// window's sort and filter commands: F6 to F8, the filter dialog applied,
// scopes, quick filters, a refused save of the pane and a refused rebuild.

#include "window_fixture.h"

#include <mainwindow/book_view.h>
#include <mainwindow/header_layout.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/sort_button.h>
#include <mainwindow/sort_dialog.h>
#include <mainwindow/sort_rules.h>

#include <dbase/table.h>
#include <editors/date_edit.h>
#include <filter/field_filter_dialog.h>
#include <filter/filter_dialog.h>
#include <filter/filter_edit.h>
#include <filter/filter_model.h>
#include <filter/filter_store.h>
#include <shell/radio_group.h>
#include <shell/template_list.h>
#include <store/list_files.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace mainwindow;

namespace {

// Column numbers of the record fields; the sort orders below use them, and the label list is
// indexed by column minus 2, as show() reads it.
constexpr std::uint8_t Title = 2, Address = 3, Category1 = 4, Date = 9, Logo = 11, Descr = 16;

// Builds the 17 sortable candidates: a column is offered unless it is Logo or at or past Descr,
// and counts as text when offered and not Date, so Date (9) sorts but keeps its own direction
// while Logo (11) is never offered.
sort_rules::SortFields recordFields()
{
    sort_rules::SortFields fields;
    fields.labels = defaultFieldLabels();
    for (int field = 0; field < 17; ++field) {
        const int column = field + store::FirstDataField;
        fields.offered.push_back(column != Logo && column < Descr);
        fields.text.push_back(column != Logo && column < Descr && column != Date);
    }
    return fields;
}

// Looks an action up by its exact text, ampersands included; a missing item records a test failure
// and returns null.
QAction* item(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// The submenu hung on the named action; it carries the same failure rule as item().
QMenu* submenu(QMenu* menu, const QString& text) { return item(menu, text)->menu(); }

// A lone sort button with fake platform services and spies on its three sort signals: field
// chosen, primary direction and secondary direction.
class SortButtonMenus : public ::testing::Test {
protected:
    // Feeds the button what the window would: fields, the sort, then captions built separately
    // from the labels, "Entry Order" for no main field and "NONE" for no secondary field.
    void show(const store::SortOrder& sort)
    {
        button.setFields(recordFields());
        button.setSort(sort);
        const QStringList& labels = recordFields().labels;
        button.setCaptions(sort.isEntryOrder() ? "Entry Order" : labels.at(sort.mainField - 2),
                           sort.hasSecondary() ? labels.at(sort.secondaryField - 2) : "NONE",
                           sort.mainDescending, sort.secondaryDescending);
    }

    // Declared before the button, so the fake services are built before it and destroyed after it.
    platform::FakeServices fake;
    TSortButton button;
    QSignalSpy sortBy {&button, &TSortButton::OnSortByClick};
    QSignalSpy direction1 {&button, &TSortButton::OnSort1MenuClick};
    QSignalSpy direction2 {&button, &TSortButton::OnSort2MenuClick};
};

// The SortOrder sent as the first argument of the spy's latest signal; the spy must hold at least
// one.
store::SortOrder sortOf(const QSignalSpy& spy) { return spy.last().at(0).value<store::SortOrder>(); }

TEST_F(SortButtonMenus, PartsCaptionsAndTheFilterState)
{
    // Before any sort is given, the first part starts down and the second does not.
    EXPECT_TRUE(button.isDown1());
    EXPECT_FALSE(button.isDown2());
    EXPECT_EQ(button.part(2)->text(), "All Records");
    // A width of 301 splits into three parts of 100, and the spare pixel goes to the last part,
    // which is 101 wide.
    button.resize(301, 20);
    button.show();
    EXPECT_EQ(button.part(0)->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(button.part(1)->geometry(), QRect(100, 0, 100, 20));
    EXPECT_EQ(button.part(2)->geometry(), QRect(200, 0, 101, 20));
    // No part takes focus, so clicks on the button leave the focus where it was.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button.part(i)->focusPolicy(), Qt::NoFocus);
    // Title descending first, then Date ascending.
    show({Title, 1, Date, 0});
    EXPECT_EQ(button.part(0)->text(), "Title:");
    EXPECT_EQ(button.part(1)->text(), "Date:");
    // The second caption is also readable as the Label2 property.
    EXPECT_EQ(button.property("Label2").toString(), "Date:");

    // The filter menu reports the chosen state as an int; Reversed Filter is sent as 2.
    QSignalSpy states(&button, &TSortButton::OnFilterMenuClick);
    QMenu* filter = button.menu(2);
    // The current state's item is disabled, so All Records starts disabled and becomes enabled
    // once another state is chosen.
    EXPECT_FALSE(item(filter, "All Records")->isEnabled());
    item(filter, "Reversed Filter")->trigger();
    EXPECT_EQ(states.size(), 1);
    EXPECT_EQ(states.last().at(0).toInt(), 2);
    EXPECT_EQ(button.part(2)->text(), "Reversed Filter");
    EXPECT_FALSE(item(filter, "Reversed Filter")->isEnabled());
    EXPECT_TRUE(item(filter, "All Records")->isEnabled());
    // Help from the primary menu asks for topic 103.
    item(button.menu(0), "&Help")->trigger();
    EXPECT_EQ(fake.help.topics, std::vector<int> {103});
    // Every help topic of the sort and filter windows has its page.
    for (const char* page : {":/help/22.html", ":/help/23.html", ":/help/85.html", ":/help/100.html",
                             ":/help/103.html"})
        EXPECT_TRUE(QFile::exists(QLatin1String(page))) << page;
}

TEST_F(SortButtonMenus, EntryOrderClearsTheSecondaryAndDisablesItsMenu)
{
    show({Title, 0, Address, 0});
    QMenu* primary = button.menu(0);
    QMenu* fields = submenu(primary, "&Primary Sort Field");
    EXPECT_TRUE(item(fields, "Title:")->isChecked());
    // Logo and Description are not offered, so they appear disabled.
    EXPECT_FALSE(item(fields, "Logo:")->isEnabled());
    EXPECT_FALSE(item(fields, "Description:")->isEnabled());
    EXPECT_TRUE(item(submenu(primary, "&Sort Direction"), "Ascending")->isChecked());
    // Entry Order sends a sort whose secondary field is dropped as well.
    item(fields, "Entry Order")->trigger();
    ASSERT_EQ(sortBy.size(), 1);
    EXPECT_TRUE(sortOf(sortBy).isEntryOrder());
    EXPECT_FALSE(sortOf(sortBy).hasSecondary());

    // Shown with that sort, the secondary menu's field and direction items are both disabled.
    show(sortOf(sortBy));
    QMenu* secondary = button.menu(1);
    EXPECT_FALSE(item(secondary, "&Secondary Sort Field")->isEnabled());
    EXPECT_FALSE(item(secondary, "Sort &Direction")->isEnabled());
}

TEST_F(SortButtonMenus, TwoTextFieldsShareTheirDirection)
{
    // Title and Category 1 are both text fields.
    show({Title, 0, Category1, 0});
    item(submenu(button.menu(0), "&Sort Direction"), "Descending")->trigger();
    ASSERT_EQ(direction1.size(), 1);
    // The secondary direction follows the primary, so both become descending.
    EXPECT_EQ(sortOf(direction1), (store::SortOrder {Title, 1, Category1, 1}));
    show(sortOf(direction1));
    QMenu* directions = submenu(button.menu(1), "Sort &Direction");
    EXPECT_TRUE(item(directions, "Descending")->isChecked());
    EXPECT_TRUE(item(directions, "Descending")->isEnabled());
    // For two text fields only the shared direction is enabled; the other cannot be picked.
    EXPECT_FALSE(item(directions, "Ascending")->isEnabled());

    // A date as the secondary field keeps its own direction.
    show({Title, 0, Date, 0});
    item(submenu(button.menu(0), "&Sort Direction"), "Descending")->trigger();
    // Date is not text, so it stays ascending while Title turns descending.
    EXPECT_EQ(sortOf(direction1), (store::SortOrder {Title, 1, Date, 0}));
    show(sortOf(direction1));
    QMenu* dateDirections = submenu(button.menu(1), "Sort &Direction");
    EXPECT_TRUE(item(dateDirections, "Descending")->isEnabled());
    item(dateDirections, "Descending")->trigger();
    // The date's own direction goes out through the secondary direction signal.
    EXPECT_EQ(sortOf(direction2), (store::SortOrder {Title, 1, Date, 1}));
}

TEST_F(SortButtonMenus, ThePrimaryFieldIsNoSecondaryAndCheckedItemsDoNothing)
{
    show({Title, 0, Address, 0});
    QMenu* fields = submenu(button.menu(1), "&Secondary Sort Field");
    // The primary field cannot also be chosen as secondary.
    EXPECT_FALSE(item(fields, "Title:")->isEnabled());
    EXPECT_TRUE(item(fields, "Address:")->isChecked());
    EXPECT_FALSE(item(fields, "Logo:")->isEnabled());
    item(fields, "Address:")->trigger();
    item(submenu(button.menu(0), "&Sort Direction"), "Ascending")->trigger();
    item(submenu(button.menu(1), "Sort &Direction"), "Ascending")->trigger();
    // Triggering items that are already checked sends no signal at all.
    EXPECT_EQ(sortBy.size() + direction1.size() + direction2.size(), 0);

    // The secondary field chosen as primary: no secondary then.
    item(submenu(button.menu(0), "&Primary Sort Field"), "Address:")->trigger();
    // Address becomes primary and the secondary field drops to 0, which means none.
    EXPECT_EQ(sortOf(sortBy), (store::SortOrder {Address, 0, 0, 0}));
    show({Title, 0, 0, 0});
    QMenu* noSecondary = button.menu(1);
    EXPECT_FALSE(item(noSecondary, "Sort &Direction")->isEnabled());
    // With secondary field 0, NONE is checked and the direction item is disabled.
    EXPECT_TRUE(item(submenu(noSecondary, "&Secondary Sort Field"), "NONE")->isChecked());
}

TEST_F(SortButtonMenus, TemplatesInTheFilterMenu)
{
    // A temporary home holds the template files and is removed at the end of the test.
    QTemporaryDir home;
    shell::TFilterTemplateList templates(home.path());
    filter::TFilterList list;
    filter::connectFilterTemplates(templates, list);
    button.setTemplates(&templates);
    QMenu* menu = button.menu(2);
    // With no templates yet, Load and Delete are disabled.
    EXPECT_FALSE(item(menu, "&Load From Template")->isEnabled());
    EXPECT_FALSE(item(menu, "&Delete Template")->isEnabled());
    // The queued answer fills the name prompt; the second save under the same name is refused with
    // a message, so one template stays.
    fake.input.queueAnswer(QStringLiteral("A & B"));
    item(menu, "&Save As Template")->trigger();
    fake.input.queueAnswer(QStringLiteral("A & B"));
    item(menu, "&Save As Template")->trigger();
    EXPECT_EQ(fake.messages.texts().join("|"), "Duplicate name - Template Not Saved!");
    ASSERT_EQ(templates.count(), 1);

    // The filter menu is fetched again after the saves, and the template entries are read from it.
    menu = button.menu(2);
    QMenu* load = submenu(menu, "&Load From Template");
    ASSERT_EQ(load->actions().size(), 1);
    // The ampersand is doubled in the item text, so Qt shows it as an ampersand rather than as a
    // shortcut mark.
    EXPECT_EQ(load->actions().front()->text(), "A && B");
    QSignalSpy quick(&button, &TSortButton::OnQuickFilter);
    load->actions().front()->trigger();
    // Loading a template sends OnQuickFilter with the template's file name.
    EXPECT_EQ(quick.last().at(0).toString(), templates.at(0).fileName);
    // Deleting asks nothing.
    submenu(menu, "&Delete Template")->actions().front()->trigger();
    EXPECT_EQ(templates.count(), 0);
    // The only message is still the earlier duplicate warning.
    EXPECT_EQ(fake.messages.texts().size(), 1);
}

TEST(SortDialog, ListsAndDirectionsHoldEachOther)
{
    platform::FakeServices fake;
    // The dialog opens with Title descending and Category 1 descending.
    TSortDlg dialog(recordFields(), {Title, 1, Category1, 1});
    auto* sort1 = dialog.findChild<QComboBox*>("Sort_CB");
    auto* sort2 = dialog.findChild<QComboBox*>("Sort2_CB");
    auto* order1 = dialog.findChild<shell::TRadioGroup*>("Order_GB");
    auto* order2 = dialog.findChild<shell::TRadioGroup*>("Order2_GB");
    EXPECT_EQ(dialog.windowTitle(), "Sort Options");
    EXPECT_EQ(sort1->itemText(0), "Entry Order");
    EXPECT_EQ(sort2->itemText(0), "NONE");
    EXPECT_EQ(sort1->count(), 14); // 13 fields without memos and pictures
    EXPECT_EQ(sort1->maxVisibleItems(), 12);
    // Tab order and the first focus.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.focusWidget(), sort1);
    // The tab stops in order: each radio group once, at its checked button.
    const auto nextStop = [](QWidget* from) -> QWidget* {
        QWidget* next = from->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled())
            next = next->nextInFocusChain();
        return next;
    };
    QWidget* stop = nextStop(sort1);
    // A radio group is one tab stop, taken at its checked button, here index 1.
    EXPECT_EQ(stop, static_cast<QWidget*>(order1->button(1))); // "Descending" is checked
    stop = nextStop(stop);
    EXPECT_EQ(stop, sort2);
    // The secondary direction follows the primary: no stop.
    stop = nextStop(stop);
    EXPECT_EQ(stop->objectName(), "OKBtn");
    stop = nextStop(stop);
    EXPECT_EQ(stop->objectName(), "CancelBtn");
    EXPECT_EQ(nextStop(stop)->objectName(), "HelpBtn");
    EXPECT_EQ(sort1->currentText(), "Title:");
    EXPECT_EQ(sort2->currentText(), "Category 1:");
    EXPECT_EQ(order1->itemIndex(), 1);
    // Two text fields: the secondary direction follows.
    EXPECT_FALSE(order2->isEnabled());
    // Setting the primary to ascending drags the disabled secondary direction along with it.
    order1->setItemIndex(0);
    EXPECT_EQ(order2->itemIndex(), 0);
    // A date as secondary: its own direction.
    sort2->setCurrentText("Date:");
    // Date is not text, so the secondary direction is enabled again.
    EXPECT_TRUE(order2->isEnabled());
    order2->setItemIndex(1);
    // Title is now ascending while Date is descending, each with its own direction.
    EXPECT_EQ(dialog.sort(), (store::SortOrder {Title, 0, Date, 1}));
    // The same field twice, or Entry Order: no secondary.
    sort2->setCurrentText("Title:");
    // Choosing the primary field as secondary resets the list to NONE, disables the direction and
    // sets it back to ascending.
    EXPECT_EQ(sort2->currentText(), "NONE");
    EXPECT_FALSE(order2->isEnabled());
    EXPECT_EQ(order2->itemIndex(), 0);
    sort2->setCurrentText("Address:");
    // Entry Order in the primary list clears the secondary, so every part of the sort is zero.
    sort1->setCurrentIndex(0);
    EXPECT_EQ(sort2->currentText(), "NONE");
    EXPECT_EQ(dialog.sort(), (store::SortOrder {0, 0, 0, 0}));


}

// ---------------------------------------------------------------- the window

class SortAndFilterWindow : public MainWindowTest {
protected:
    // Writes the records into a fresh database under home, then opens the main window on the same
    // files with the fixture's filter and templates.
    TForm3& openWith(std::initializer_list<std::pair<const char*, const char*>> records)
    {
        {
            // The database is closed at the end of this block, before the window opens the same
            // table; the last test shows that a second open table stops new index tags from being
            // made.
            store::Database database({home.path(), home.path() + "/DATA"});
            EXPECT_TRUE(database.open());
            for (const auto& [title, category] : records) {
                database.listTable().append();
                database.listTable().setString(Title, title);
                database.listTable().setString(Category1, category);
                database.listTable().post();
            }
        }
        // The templates are connected to the filter before the window takes both of them by
        // pointer.
        filter::connectFilterTemplates(templates, programFilter);
        // The list holds every record, whatever the order.
        options.noLetterTabs = 1;
        TForm3::Setup setup;
        setup.location = {home.path(), home.path() + "/DATA", QStringLiteral("data.dbf")};
        setup.options = &options;
        setup.reminders = &reminders;
        setup.filter = &programFilter;
        setup.filterTemplates = &templates;
        window = std::make_unique<TForm3>(std::move(setup));
        // The reminder presenter answers at once with the flag it is given, so no reminder dialog
        // waits for input.
        window->setReminderPresenter([](QWidget*, bool on, bool) { return TForm3::ReminderAnswer {on, false}; });
        window->show();
        return *window;
    }

    // Reads Title over the list table in its current index order, skipping records the filter
    // hides; this moves the table's cursor.
    QStringList titles() const
    {
        QStringList texts;
        dbase::Table& list = window->database().listTable();
        for (list.first(); !list.eof(); list.next())
            texts << QString::fromStdString(list.asString(Title));
        return texts;
    }

    TSortButton* sortButton() const { return window->sortButton(); }

    // Both are owned by the fixture and handed to the window by pointer in openWith.
    filter::TFilterList programFilter;
    shell::TFilterTemplateList templates {home.path()};
    // The filter state is kept by the database's sort index, not by the button.
    store::FilterState state() const { return window->database().sortIndex().filterState(); }
};

TEST_F(SortAndFilterWindow, TheFilterDialogAppliedShowsThePassingRecords)
{
    // "News" and "news" both pass the condition "NEWS", so only beta is left out.
    TForm3& form = openWith({{"alpha", "News"}, {"beta", "Music"}, {"gamma", "news"}});
    // Modal dialogs run their own event loop, so the answers are queued on a zero timer and run
    // once the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<filter::TFilterDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* all = dialog->findChild<QListWidget*>("ListBox1");
        all->setCurrentRow(2); // Category 1
        dialog->Add_BtnClick();
        // Edit_BtnClick opens the field dialog modally, so its answers need a timer of their own,
        // queued before the call.
        QTimer::singleShot(0, [] {
            auto* field = qobject_cast<filter::TFieldFilterDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(field, nullptr);
            field->findChild<filter::TFilterEdit*>("Edit1")->setText("NEWS");
            field->OKBtnClick();
        });
        dialog->Edit_BtnClick();
        // OK applies the filter and marks the records.
        dialog->findChild<QPushButton*>("OKBtn")->click();
    });
    // Filter1 opens the filter dialog; the timer above drives it.
    form.action("Filter1")->trigger();
    EXPECT_EQ(state(), store::FilterState::Normal);
    EXPECT_EQ(sortButton()->part(2)->text(), "Normal Filter");
    EXPECT_EQ(titles(), (QStringList {"alpha", "gamma"}));
    EXPECT_TRUE(fake.messages.texts().isEmpty()) << fake.messages.texts().join("|").toStdString();

    // The scope alone: reversed without marking again.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<filter::TFilterDlg*>(QApplication::activeModalWidget());
        // Index 1 of Filter_RG is the normal scope and index 2 the reversed scope.
        EXPECT_EQ(dialog->findChild<shell::TRadioGroup*>("Filter_RG")->itemIndex(), 1);
        dialog->findChild<shell::TRadioGroup*>("Filter_RG")->setItemIndex(2);
        // Even when the dialog is closed with Cancel, the changed scope takes effect.
        dialog->findChild<QPushButton*>("CancelBtn")->click();
    });
    // A click on the third part opens the filter dialog.
    QTest::mouseClick(sortButton()->part(2), Qt::LeftButton);
    EXPECT_EQ(state(), store::FilterState::Reversed);
    EXPECT_EQ(titles(), QStringList {"beta"});

    // A new sort turns the filter off.
    QSignalSpy sortApplied(&form, &TForm3::sortApplied);
    // Choosing a primary field rebuilds the order, sends sortApplied once and sets the filter
    // state to Off.
    item(submenu(sortButton()->menu(0), "&Primary Sort Field"), "Title:")->trigger();
    EXPECT_EQ(sortApplied.size(), 1);
    EXPECT_EQ(state(), store::FilterState::Off);
    EXPECT_EQ(sortButton()->part(2)->text(), "All Records");
    EXPECT_EQ(sortButton()->label1(), "Title:");
    EXPECT_EQ(titles(), (QStringList {"alpha", "beta", "gamma"}));

    // The filter menu's states need no marking either.
    item(sortButton()->menu(2), "Normal Filter")->trigger();
    EXPECT_EQ(titles(), (QStringList {"alpha", "gamma"}));
    // New records are judged as they are saved.
    EXPECT_EQ(form.filterList().count(), 1);
}

TEST_F(SortAndFilterWindow, ALookupFieldOffersItsChoicesForOneOf)
{
    TForm3& form = openWith({{"alpha", "News"}});
    // Two entries are written so that Populate has something to copy.
    store::ListFile list(home.path() + "/DATA", "list1.dbf"); // Category 1's
    list.add("News");
    list.add("Music");
    // Reloads the lookup lists so that the window sees the new entries.
    form.ReloadLookupLists();
    // Lookup lists are indexed by field, that is the column minus store::FirstDataField.
    ASSERT_EQ(form.lookupEntries(Category1 - store::FirstDataField).size(), 2);
    bool populated = false;
    QTimer::singleShot(0, [&populated] {
        auto* dialog = qobject_cast<filter::TFilterDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QListWidget*>("ListBox1")->setCurrentRow(2); // Category 1
        dialog->Add_BtnClick();
        QTimer::singleShot(0, [&populated] {
            auto* field = qobject_cast<filter::TFieldFilterDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(field, nullptr);
            // One Of shows the Populate button, and BitBtn1Click fills the values from the field's
            // lookup entries.
            field->findChild<shell::TRadioGroup*>("RadioGroup1")->setItemIndex(filter::OneOf);
            auto* populate = field->findChild<QPushButton*>("BitBtn1");
            populated = populate->isVisible() && populate->text() == "&Populate";
            field->BitBtn1Click();
            field->OKBtnClick();
        });
        dialog->Edit_BtnClick();
        // The filter dialog is rejected, yet the condition stays in the filter list, as the next
        // check shows.
        dialog->reject();
    });
    form.action("Filter1")->trigger();
    EXPECT_TRUE(populated);
    EXPECT_EQ(programFilter.at(0).values, form.lookupEntries(Category1 - store::FirstDataField));
    // Closed without "A&pply" and with the scope as it was: no marking.
    EXPECT_EQ(state(), store::FilterState::Off);
}

TEST_F(SortAndFilterWindow, ARefusedSaveOfThePaneTakesTheButtonBack)
{
    TForm3& form = openWith({{"alpha", "News"}});
    // R7 is the pane's date editor.
    auto* date = form.findChild<editors::TDateEdit*>("R7");
    ASSERT_NE(date, nullptr);
    date->setFocus();
    date->ClearDate();
    // "12" alone is not a valid date.
    QTest::keyClicks(date, "12");
    // Changing the filter first saves the pane; the refused save stops the change, so the state
    // stays Off and the button goes back to All Records, state 0.
    item(sortButton()->menu(2), "Reversed Filter")->trigger();
    EXPECT_TRUE(fake.messages.texts().contains("Invalid Date!"));
    EXPECT_EQ(state(), store::FilterState::Off);
    EXPECT_EQ(sortButton()->filterState(), 0);
    EXPECT_EQ(sortButton()->part(2)->text(), "All Records");
}

TEST_F(SortAndFilterWindow, AQuickFilterWithoutConditionsMarksEveryRecord)
{
    TForm3& form = openWith({{"alpha", "News"}, {"beta", "Music"}});
    // The template is saved while the filter has no conditions.
    ASSERT_TRUE(templates.add("Everything")); // the filter is empty still
    // Title equal to "zzz" matches neither record.
    programFilter.setCondition(programFilter.addField(Title), "zzz", {}, filter::TextField, filter::Equal, {});
    // Applied, the filter leaves no record in the list.
    form.applyFilter();
    ASSERT_EQ(state(), store::FilterState::Normal);
    EXPECT_EQ(titles(), QStringList {});

    QMenu* menu = sortButton()->menu(2);
    // Loading the empty template clears the conditions; the state stays Normal and every record
    // passes.
    submenu(menu, "&Load From Template")->actions().front()->trigger();
    EXPECT_FALSE(programFilter.hasConditions());
    EXPECT_EQ(state(), store::FilterState::Normal);
    EXPECT_EQ(titles(), (QStringList {"alpha", "beta"}));

    // A template that cannot be read leaves the filter as it was.
    programFilter.setCondition(programFilter.addField(Title), "alpha", {}, filter::TextField, filter::Equal, {});
    // The template's file is deleted, so loading it fails.
    ASSERT_TRUE(QFile::remove(home.path() + "/" + templates.at(0).fileName));
    submenu(sortButton()->menu(2), "&Load From Template")->actions().front()->trigger();
    // The failed load shows an error and leaves the filter's one condition and the marked records
    // untouched.
    EXPECT_EQ(fake.messages.texts().join("|"), "Error Loading Template.");
    EXPECT_EQ(programFilter.count(), 1);
    EXPECT_EQ(titles(), (QStringList {"alpha", "beta"}));
}

TEST_F(SortAndFilterWindow, FunctionKeysOpenTheThreeMenus)
{
    TForm3& form = openWith({{"alpha", "News"}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const char* names[] = {"PrimaryMenu", "SecondaryMenu", "FilterMenu"};
    const Qt::Key keys[] = {Qt::Key_F6, Qt::Key_F7, Qt::Key_F8};
    for (int i = 0; i < 3; ++i) {
        // F6, F7 and F8 open the primary, secondary and filter menus in that order.
        QTest::keyClick(&form, keys[i]);
        auto* menu = sortButton()->findChild<QMenu*>(QLatin1String(names[i]));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible()) << names[i];
        // The first at its place; the others may be pushed back onto the
        // small offscreen screen.
        const int x = form.frameGeometry().left() + sortButton()->width() / 3 * i + 50;
        if (i == 0) {
            // Only the first menu's place is checked, within two pixels.
            EXPECT_NEAR(menu->pos().x(), x, 2) << names[i];
        }
        menu->hide();
    }
}

TEST_F(SortAndFilterWindow, ARefusedRebuildLeavesStateIndexAndButtonTogether)
{
    TForm3& form = openWith({{"alpha", "News"}, {"beta", "Music"}});
    // The normal filter is turned on before the refused rebuild.
    item(sortButton()->menu(2), "Normal Filter")->trigger();
    ASSERT_EQ(state(), store::FilterState::Normal);
    // The current index tag name is kept, to check later that it is unchanged.
    const std::string tagBefore = form.database().listTable().indexName();
    // Another user has the table open: no new tag can be made.
    dbase::Table other;
    other.open(form.database().dataPath());
    // With the table held open elsewhere, the new Address index cannot be built.
    item(submenu(sortButton()->menu(0), "&Primary Sort Field"), "Address:")->trigger();
    EXPECT_TRUE(fake.messages.texts().join("|").contains("Unable to create Index!"));
    // After the refusal the filter state, the filter caption, the sort caption and the index tag
    // all stay as they were before.
    EXPECT_EQ(state(), store::FilterState::Normal);
    EXPECT_EQ(sortButton()->part(2)->text(), "Normal Filter");
    EXPECT_EQ(sortButton()->label1(), "Entry Order");
    EXPECT_EQ(form.database().listTable().indexName(), tagBefore);
    // Reversing needs a tag that exists already: the sort with the filter.
    item(sortButton()->menu(2), "All Records")->trigger();
    EXPECT_EQ(state(), store::FilterState::Off);
}

} // namespace
