// The filter dialogs offscreen, by objectName: building the list of
// conditions, one condition's operator and values, templates, and the
// value editor's character set.

#include "filter/field_filter_dialog.h"
#include "filter/filter_dialog.h"
#include "filter/filter_edit.h"
#include "filter/filter_model.h"
#include "filter/filter_store.h"
#include "filter/load_filters_dialog.h"

#include <dbase/date.h>
#include <dbase/template_tables.h>
#include <editors/calendar_popup.h>
#include <editors/date_edit.h>
#include <platform/fakes.h>
#include <shell/radio_group.h>
#include <shell/template_list.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace filter;

namespace {

// Column positions in the record layout. fieldLabels() starts at position 2, so a label's list
// index is its position minus 2 (Date, position 9, is label 7).
constexpr int Title = 2;
constexpr int Category1 = 4;
constexpr int Date = 9;
constexpr int User1 = 12;

// One label per column from Title on, 17 in all. The dialog leaves Logo, Description, Notes and
// Picture out of its field list.
QStringList fieldLabels()
{
    return {"Title",       "Address",     "Category 1",  "Category 2",  "Keywords",    "EMail",
            "Type",        "Date",        "Phone",       "Logo",        "User Field 1", "User Field 2",
            "User Field 3", "User Field 4", "Description", "Notes",       "Picture"};
}

// Each test gets a fresh temporary home for template files, a filter laid out by the record table
// schema, a template list connected to that filter, and fakes. The fakes record the messages,
// input prompts and beeps the dialogs produce and hand back queued answers.
class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        filter.setLayout(dbase::recordTableSchema());
        filter.setCurrentYear(2024);
        templates.setHomeDir(home.path());
        connectFilterTemplates(templates, filter);
        // A fixed today, 17 May 2024, makes the dates picked from the calendar in the date test
        // predictable.
        editors::TDateEdit::setTodayProvider([] { return double(dbase::daysFromCivil({2024, 5, 17})); });
    }
    // The date editor's calendar runner and today provider are static, so they are cleared here to
    // keep one test's hooks out of the next.
    void TearDown() override
    {
        editors::TDateEdit::setCalendarRunner({});
        editors::TDateEdit::setTodayProvider({});
    }

    // This uses EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
    // returning void. A missing child is reported by name, and nullptr is still returned.
    template <typename T = QWidget>
    static T* child(QWidget* parent, const char* name)
    {
        T* found = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QStringList lines(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }

    // An ASSERT here ends only this helper, not the calling test.
    static void select(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.front());
    }

    // Saved templates are written as files here. Removing one lets a test load a template whose
    // file is gone.
    QTemporaryDir home;
    platform::FakeServices fake;
    TFilterList filter;
    shell::TFilterTemplateList templates;
};

TEST_F(FilterDialogs, BuildingTheListOfFields)
{
    // Scope 0, an empty filter and the fixture's template list.
    TFilterDlg dialog(filter, fieldLabels(), 0, &templates);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* all = child<QListWidget>(&dialog, "ListBox1");
    auto* used = child<QListWidget>(&dialog, "ListBox2");
    auto* edit = child<QPushButton>(&dialog, "Edit_Btn");
    auto* apply = child<QPushButton>(&dialog, "OKBtn");
    EXPECT_EQ(dialog.windowTitle(), "Set Filter");
    // The names and captions cross over. CancelBtn shows "&OK" and closes with the scope, while
    // OKBtn applies the filter.
    EXPECT_EQ(child<QPushButton>(&dialog, "CancelBtn")->text(), "&OK");
    EXPECT_TRUE(child<QPushButton>(&dialog, "CancelBtn")->isDefault());
    // Memo and picture fields are never offered.
    EXPECT_EQ(all->count(), 13);
    // The 17 labels minus these four give the 13 rows.
    for (const char* label : {"Logo", "Description", "Notes", "Picture"})
        EXPECT_TRUE(all->findItems(QLatin1String(label), Qt::MatchExactly).isEmpty()) << label;
    // The first row starts out current, so Add works before any click.
    EXPECT_EQ(all->currentRow(), 0);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(apply->isEnabled());

    // Added twice: once.
    dialog.Add_BtnClick();
    // The second Add finds Title already used, so it only selects that line.
    dialog.Add_BtnClick();
    EXPECT_EQ(used->count(), 1);
    select(all, "Date");
    const QPoint onDate = all->visualItemRect(all->currentItem()).center();
    // Date is added by the mouse: the double click on its row acts like the Add button.
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, onDate);
    QTest::mouseDClick(all->viewport(), Qt::LeftButton, {}, onDate);
    select(all, "User Field 1");
    dialog.Add_BtnClick();
    EXPECT_EQ(lines(used), (QStringList {"Title", "Date", "User Field 1"}));
    // The line just added becomes the current one.
    EXPECT_EQ(used->currentRow(), 2);
    EXPECT_EQ(filter.count(), 3);
    // Conditions keep the order in which they were added. Each holds its column position and a
    // field type that matches the column.
    EXPECT_EQ(filter.at(1).fieldPosition, Date);
    EXPECT_EQ(filter.at(1).fieldType, DateField);
    EXPECT_TRUE(edit->isEnabled());
    // Conditions without values leave "A&pply" off.
    EXPECT_FALSE(apply->isEnabled());

    // A field used already: its line is selected.
    all->setCurrentRow(0);
    // Title is already used, so Add selects its line (row 0) and adds nothing.
    dialog.Add_BtnClick();
    EXPECT_EQ(used->currentRow(), 0);
    used->setCurrentRow(1);
    // After row 1 (Date) is removed, row 1 stays current and now holds User Field 1.
    dialog.Remove_BtnClick();
    EXPECT_EQ(lines(used), (QStringList {"Title", "User Field 1"}));
    EXPECT_EQ(used->currentRow(), 1);
    // Row 1 is now the last line, so removing it moves the selection up to row 0.
    dialog.Remove_BtnClick();
    EXPECT_EQ(used->currentRow(), 0); // the last line then
    // Removing all lines also clears the filter's conditions.
    dialog.RemoveAll_BtnClick();
    EXPECT_EQ(used->count(), 0);
    EXPECT_FALSE(filter.hasConditions());
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(FilterDialogs, TwoFieldsWithOneLabelAddTheFirst)
{
    QStringList labels = fieldLabels();
    // Column 12's label becomes a second "Title".
    labels[User1 - 2] = "Title";
    TFilterDlg dialog(filter, labels, 0, &templates);
    auto* all = child<QListWidget>(&dialog, "ListBox1");
    // The later of the two Title rows is picked, yet the first column with that label, position 2,
    // is the one added.
    all->setCurrentItem(all->findItems("Title", Qt::MatchExactly).back());
    dialog.Add_BtnClick();
    ASSERT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.at(0).fieldPosition, Title);
}

TEST_F(FilterDialogs, EditEnablesApplyAndTicksTheLine)
{
    TFilterDlg dialog(filter, fieldLabels(), 1, &templates);
    dialog.Add_BtnClick();
    // The field dialog runs modally inside Edit_BtnClick. Its checks and its OK are therefore
    // queued on a zero timer, which fires inside that modal loop.
    QTimer::singleShot(0, [] {
        auto* field = qobject_cast<TFieldFilterDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->windowTitle(), "Filter For Title");
        EXPECT_EQ(child<QLabel>(field, "Text2")->text(), "Title");
        // The typed "b" is stored as "B"; text values are kept in upper case, as "kept" and
        // "before" also show.
        field->findChild<TFilterEdit*>("Edit1")->setText("b");
        field->OKBtnClick();
    });
    dialog.Edit_BtnClick();
    EXPECT_EQ(filter.at(0).value1, "B");
    EXPECT_FALSE(filter.at(0).empty);
    // Once a condition has a value, apply is enabled.
    EXPECT_TRUE(child<QPushButton>(&dialog, "OKBtn")->isEnabled());
    dialog.show();
    const QImage picture = child<QListWidget>(&dialog, "ListBox2")->viewport()->grab().toImage();
    // The tick is drawn in the line's square (yellow on the selected line).
    bool tick = false;
    // Only one line exists and it is selected, so any yellow pixel in the top-left 16 by 16 pixels
    // counts as its tick.
    for (int y = 0; y < 16 && !tick; ++y)
        for (int x = 0; x < 16 && !tick; ++x)
            tick = picture.pixelColor(x, y) == QColor(Qt::yellow);
    EXPECT_TRUE(tick);
}

TEST_F(FilterDialogs, ClosingGivesTheScopeOrApplies)
{
    {
        // This inner block destroys the first dialog before a second one is built on the same
        // filter.
        TFilterDlg dialog(filter, fieldLabels(), 0, &templates);
        auto* scope = child<shell::TRadioGroup>(&dialog, "Filter_RG");
        EXPECT_EQ(scope->itemIndex(), 0);
        // The scope chosen here is what the caller reads back through scope() after CancelBtn
        // closes the dialog.
        scope->setItemIndex(2);
        child<QPushButton>(&dialog, "CancelBtn")->click();
        EXPECT_EQ(dialog.result(), TFilterDlg::ScopeResult);
        EXPECT_FALSE(dialog.applied());
        EXPECT_EQ(dialog.scope(), 2);
    }
    // A condition with a value makes OKBtn enabled, so its click can apply the filter.
    filter.setCondition(filter.addField(Title), "a", {}, TextField, Equal, {});
    // Passing scope 2 preselects that radio item, and the existing condition is listed in
    // ListBox2.
    TFilterDlg dialog(filter, fieldLabels(), 2, &templates);
    EXPECT_EQ(child<shell::TRadioGroup>(&dialog, "Filter_RG")->itemIndex(), 2);
    EXPECT_EQ(lines(child<QListWidget>(&dialog, "ListBox2")), QStringList {"Title"});
    child<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_TRUE(dialog.applied());
}

TEST_F(FilterDialogs, TemplatesSaveDuplicateLoadFailAndDelete)
{
    filter.setCondition(filter.addField(Title), "a", {}, TextField, Equal, {});
    TFilterDlg dialog(filter, fieldLabels(), 0, &templates);
    // The queued answer becomes the name that BitBtn2 asks for when it saves a template.
    fake.input.queueAnswer(QStringLiteral("Only A"));
    dialog.BitBtn2Click();
    ASSERT_EQ(templates.names(), QStringList {"Only A"});
    EXPECT_EQ(fake.input.asked.back().caption, "Save Filter As Template");
    EXPECT_EQ(fake.input.asked.back().prompt, "Template Name:");
    // Saving again under a used name shows a message and keeps the single template.
    fake.input.queueAnswer(QStringLiteral("Only A"));
    dialog.BitBtn2Click();
    EXPECT_EQ(fake.messages.texts().join("|"), "Duplicate name - Template Not Saved!");
    fake.input.queueAnswer(QString());
    dialog.BitBtn2Click(); // an empty name saves nothing
    EXPECT_EQ(templates.count(), 1);

    // The filter is emptied first, so the load can be seen to bring Title back.
    dialog.RemoveAll_BtnClick();
    QTimer::singleShot(0, [] {
        auto* loader = qobject_cast<TLoadFiltersDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->windowTitle(), "Load Filter Template");
        // The loader opens with its first template selected, so OK loads it.
        EXPECT_EQ(child<QListWidget>(loader, "ListBox1")->currentRow(), 0);
        loader->OKBtnClick();
    });
    dialog.BitBtn1Click();
    EXPECT_EQ(lines(child<QListWidget>(&dialog, "ListBox2")), QStringList {"Title"});
    EXPECT_EQ(filter.at(0).value1, "A");
    EXPECT_TRUE(child<QPushButton>(&dialog, "OKBtn")->isEnabled());

    // A template whose file is gone: the filter stays as it is.
    filter.setCondition(0, "edited", {}, TextField, Equal, {});
    // The list still names the template, but its file is gone, so the next load fails.
    ASSERT_TRUE(QFile::remove(home.path() + "/" + templates.at(0).fileName));
    QTimer::singleShot(0, [] { qobject_cast<TLoadFiltersDlg*>(QApplication::activeModalWidget())->OKBtnClick(); });
    dialog.BitBtn1Click();
    EXPECT_TRUE(fake.messages.texts().endsWith("Error Loading Template."));
    // The edited value, in upper case, remains: the failed load changed nothing.
    EXPECT_EQ(filter.at(0).value1, "EDITED");

    // Deleting asks first.
    TLoadFiltersDlg loader(templates);
    // Answering No to the confirmation keeps the template.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    loader.DeleteBtnClick();
    EXPECT_EQ(templates.count(), 1);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    loader.DeleteBtnClick();
    EXPECT_TRUE(fake.messages.texts().endsWith("Delete Selected Template?"));
    EXPECT_EQ(templates.count(), 0);
    EXPECT_EQ(child<QListWidget>(&loader, "ListBox1")->count(), 0);
    // With the list empty, OK yields an empty file name.
    loader.OKBtnClick();
    EXPECT_EQ(loader.fileName(), QString());
}

// ---------------------------------------------------------------- one field

TEST_F(FilterDialogs, OperatorsShowTheirEditors)
{
    const int index = filter.addField(Title);
    TFieldFilterDlg dialog(filter, index, "Title");
    dialog.show();
    auto* group = child<shell::TRadioGroup>(&dialog, "RadioGroup1");
    // The item indices equal the operator constants, so setItemIndex(c.op) below picks each
    // operator by its value.
    EXPECT_EQ(group->items(), (QStringList {"<", "<=", "=", ">=", ">", "Between", "One Of"}));
    auto* edit1 = child<TFilterEdit>(&dialog, "Edit1");
    auto* edit2 = child<TFilterEdit>(&dialog, "Edit2");
    auto* text3 = child<QLabel>(&dialog, "Text3");
    auto* text4 = child<QLabel>(&dialog, "Text4");
    auto* panel = child<QWidget>(&dialog, "Panel2");
    EXPECT_EQ(dialog.valueKind(), TextValues);
    EXPECT_FALSE(child<QWidget>(&dialog, "DateEdit1")->isVisible());
    // For each operator: the word shown after it (THAN for the strict ones, TO for the others,
    // none for Between and One Of), whether a second editor appears, and whether the One Of panel
    // replaces the first editor.
    const struct {
        int op;
        const char* text3;
        bool value2;
        bool panel;
    } cases[] = {{Less, "THAN", false, false},          {LessOrEqual, "TO", false, false},
                 {Equal, "TO", false, false},           {GreaterOrEqual, "TO", false, false},
                 {Greater, "THAN", false, false},       {Between, nullptr, true, false},
                 {OneOf, nullptr, false, true}};
    for (const auto& c : cases) {
        group->setItemIndex(c.op);
        EXPECT_EQ(edit1->isVisible(), !c.panel) << c.op;
        EXPECT_EQ(edit2->isVisible(), c.value2) << c.op;
        EXPECT_EQ(text4->isVisible(), c.value2) << c.op;
        EXPECT_EQ(panel->isVisible(), c.panel) << c.op;
        EXPECT_EQ(text3->isVisible(), c.text3 != nullptr) << c.op;
        if (c.text3) {
            EXPECT_EQ(text3->text(), QLatin1String(c.text3)) << c.op;
        }
    }
    // No choices and not a date: no extra button.
    EXPECT_FALSE(child<QPushButton>(&dialog, "BitBtn1")->isVisible());
}

TEST_F(FilterDialogs, EmptyValuesAreRefusedOrLeaveTheCondition)
{
    const int index = filter.addField(Category1);
    filter.setCondition(index, "kept", {}, TextField, Equal, {});
    {
        TFieldFilterDlg dialog(filter, index, "Category 1");
        dialog.show();
        child<shell::TRadioGroup>(&dialog, "RadioGroup1")->setItemIndex(OneOf);
        // A memo holding only blank lines counts as an empty One Of list. It is refused with a
        // message, and the dialog stays open.
        child<QPlainTextEdit>(&dialog, "Memo1")->setPlainText("\n\n");
        dialog.OKBtnClick();
        EXPECT_EQ(fake.messages.texts().join("|"), "The Field expression cannot be Empty!");
        EXPECT_TRUE(dialog.isVisible());
        child<shell::TRadioGroup>(&dialog, "RadioGroup1")->setItemIndex(Between);
        child<TFilterEdit>(&dialog, "Edit1")->setText("a");
        // Between with the second value empty is refused the same way.
        child<TFilterEdit>(&dialog, "Edit2")->clear();
        dialog.OKBtnClick();
        EXPECT_EQ(fake.messages.texts().size(), 2);
        EXPECT_EQ(fake.messages.texts().back(), "The Field expression cannot be Empty!");
        EXPECT_TRUE(dialog.isVisible());
        // Value 1 empty: closes, nothing changed.
        child<TFilterEdit>(&dialog, "Edit1")->clear();
        dialog.OKBtnClick();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(filter.at(index).value1, "KEPT");
        EXPECT_EQ(filter.at(index).op, Equal);
    }
    // The fourth argument lists the field's known values, which makes BitBtn1 appear as Populate.
    TFieldFilterDlg dialog(filter, index, "Category 1", {"News", "Travel", "Music"});
    dialog.show();
    // The stored value shows in upper case.
    EXPECT_EQ(child<TFilterEdit>(&dialog, "Edit1")->text(), "KEPT");
    child<shell::TRadioGroup>(&dialog, "RadioGroup1")->setItemIndex(OneOf);
    auto* populate = child<QPushButton>(&dialog, "BitBtn1");
    EXPECT_TRUE(populate->isVisible());
    EXPECT_EQ(populate->text(), "&Populate");
    EXPECT_EQ(populate->toolTip(), "Fill The List With All Values");
    auto* memo = child<QPlainTextEdit>(&dialog, "Memo1");
    memo->setPlainText("old");
    // Populate replaces the memo's text rather than adding to it.
    populate->click();
    EXPECT_EQ(memo->toPlainText(), "News\nTravel\nMusic");
    // "&Remove" works only in the memo and takes the caret's line.
    auto* remove = child<QPushButton>(&dialog, "BitBtn2");
    EXPECT_FALSE(remove->isEnabled());
    // Remove is enabled by focus on the memo, and processEvents lets the focus change reach it.
    memo->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(remove->isEnabled());
    QTextCursor cursor = memo->textCursor();
    // "News" and its newline take positions 0 to 4, and "Travel" starts at 5, so position 7 lies
    // in the second line.
    cursor.setPosition(7); // on "Travel"
    memo->setTextCursor(cursor);
    remove->click();
    EXPECT_EQ(memo->toPlainText(), "News\nMusic");
    // Focus returns to the memo after the button click.
    EXPECT_TRUE(memo->hasFocus());
    // Trailing blank lines are dropped when the values are stored, as the two stored values show.
    memo->appendPlainText("\n");
    dialog.OKBtnClick();
    EXPECT_EQ(filter.at(index).op, OneOf);
    EXPECT_EQ(filter.at(index).values, (QStringList {"News", "Music"}));
}

TEST_F(FilterDialogs, DatesInTheOrderOfTheFilterAndTheCalendarLoop)
{
    // Date order 1 gives the dd/mm/yyyy pattern checked below.
    filter.setDateOrder(1);
    const int index = filter.addField(Date);
    filter.setCondition(index, "31/01/1998", {}, DateField, GreaterOrEqual, {});
    TFieldFilterDlg dialog(filter, index, "Date");
    dialog.show();
    int orderChanged = -1;
    // This records the order that dateOrderChanged sends; -1 means the signal never came.
    QObject::connect(&dialog, &TFieldFilterDlg::dateOrderChanged, [&](int order) { orderChanged = order; });
    auto* date1 = child<editors::TDateEdit>(&dialog, "DateEdit1");
    auto* date2 = child<editors::TDateEdit>(&dialog, "DateEdit2");
    EXPECT_EQ(dialog.valueKind(), DateValues);
    EXPECT_EQ(date1->DateFormat(), "dd/mm/yyyy");
    EXPECT_EQ(date1->Date(), "31/01/1998");
    EXPECT_TRUE(date1->isVisible());

    // Another pattern on the first editor: both take it, and the order.
    date1->menuItem(editors::TDateEdit::FormatItem)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(date1->DateFormat(), "yyyy/mm/dd");
    EXPECT_EQ(date2->DateFormat(), "yyyy/mm/dd");
    EXPECT_EQ(orderChanged, 2);
    EXPECT_EQ(filter.dateOrder(), 2);
    date1->menuItem(editors::TDateEdit::FormatItem)->menu()->actions().at(3)->trigger();
    EXPECT_EQ(orderChanged, 3);

    // A date typed only in part.
    date1->menuItem(editors::TDateEdit::FormatItem)->menu()->actions().at(0)->trigger();
    date1->setFocus();
    date1->ClearDate();
    // Four digits fill only part of the pattern.
    QTest::keyClicks(date1, "0131");
    dialog.OKBtnClick();
    EXPECT_EQ(fake.messages.texts().join("|"), "Invalid Date!");
    EXPECT_TRUE(dialog.isVisible());

    // "One Of": "&Add" asks the calendar until it is cancelled.
    child<shell::TRadioGroup>(&dialog, "RadioGroup1")->setItemIndex(OneOf);
    auto* add = child<QPushButton>(&dialog, "BitBtn1");
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->text(), "&Add");
    EXPECT_EQ(add->toolTip(), "Add Dates From Calendar");
    int rounds = 0;
    // This stands in for the modal calendar. Rounds 1 and 2 move the day by 1 and 2 and press
    // Return to accept; round 3 returns CancelResult, which ends Add's loop.
    editors::TDateEdit::setCalendarRunner([&rounds](editors::TfrmCalPop& calendar) {
        ++rounds;
        if (rounds == 3)
            return int(editors::TfrmCalPop::CancelResult);
        calendar.moveBy(rounds);
        QTest::keyClick(&calendar, Qt::Key_Return);
        return calendar.result();
    });
    add->click();
    EXPECT_EQ(rounds, 3);
    // With today fixed at 17 May, moves of 1 and 2 days give these two dates, each added on its
    // own line.
    EXPECT_EQ(child<QPlainTextEdit>(&dialog, "Memo1")->toPlainText(), "05/18/2024\n05/19/2024");
    dialog.OKBtnClick();
    EXPECT_EQ(filter.at(index).values, (QStringList {"05/18/2024", "05/19/2024"}));
    EXPECT_EQ(filter.at(index).fieldType, DateField);
}

TEST_F(FilterDialogs, BlankDatesAreEmptyAndNumbersShowTheirFormat)
{
    const int index = filter.addField(Date);
    TFieldFilterDlg dates(filter, index, "Date");
    dates.show();
    dates.OKBtnClick(); // blank: closes without a condition
    EXPECT_TRUE(filter.at(index).empty);
    // A blank date closes the dialog without showing any message.
    EXPECT_TRUE(fake.messages.texts().isEmpty());

    // Numbers get thousands separators and two decimals. Text that is not a number comes back
    // unchanged.
    EXPECT_EQ(formatNumberValue("1200"), "1,200.00");
    EXPECT_EQ(formatNumberValue("-1234567.5"), "-1,234,567.50");
    EXPECT_EQ(formatNumberValue("0.5"), "0.50");
    EXPECT_EQ(formatNumberValue("words"), "words");
}

// ---------------------------------------------------------------- value editor

TEST(CharSets, LiteralsAndTheirRanges)
{
    using R = CharSet::Range;
    // These cases set out the grammar. A literal is a bracketed, comma-separated list of single
    // characters or from..to ranges, each character bare or in single quotes, with ''' for the
    // quote itself. A reversed range adds nothing instead of failing, and a non-ASCII character or
    // one beyond the BMP counts as one character.
    const struct {
        const char* literal;
        std::optional<std::vector<R>> ranges;
    } cases[] = {
        {"[]", std::vector<R> {}},
        {"['0'..'9',',']", std::vector<R> {{'0', '9'}, {',', ','}}},
        {"[0..9,a]", std::vector<R> {{'0', '9'}, {'a', 'a'}}},
        {"[']',',']", std::vector<R> {{']', ']'}, {',', ','}}},
        {"['.',''']", std::vector<R> {{'.', '.'}, {'\'', '\''}}},
        {"[z..a]", std::vector<R> {}},              // reversed: empty
        {"[z..a,b]", std::vector<R> {{'b', 'b'}}},
        {"[ä..ö,€]", std::vector<R> {{U'ä', U'ö'}, {U'€', U'€'}}},
        {"[😀]", std::vector<R> {{U'😀', U'😀'}}},
        {"", std::nullopt},
        {"[", std::nullopt},
        {"0..9", std::nullopt},
        {"[ab]", std::nullopt},
        {"[a..]", std::nullopt},
        {"[..a]", std::nullopt},
        {"[a.b]", std::nullopt},
        {"[a,,b]", std::nullopt},
        {"[a]b]", std::nullopt},
        {"[']", std::nullopt},
        {"['a]", std::nullopt},
        {"[a...b]", std::nullopt},
    };
    // An entry of nullopt marks a literal that parse must reject.
    for (const auto& c : cases) {
        const std::optional<CharSet> set = CharSet::parse(QString::fromUtf8(c.literal));
        ASSERT_EQ(set.has_value(), c.ranges.has_value()) << c.literal;
        if (set) {
            EXPECT_EQ(set->ranges(), *c.ranges) << c.literal;
        }
    }
}

TEST_F(FilterDialogs, TheValueEditorTakesOnlyItsCharacters)
{
    TFilterEdit edit;
    edit.show();
    // The default set "[]" lets any character in, as the ü typed later under "[]" shows.
    EXPECT_EQ(edit.validChars(), "[]");
    EXPECT_EQ(edit.width(), 120);
    edit.setText("12a,3b");
    // Digits and the quoted comma: other characters already there go.
    edit.setValidChars("['0'..'9',',']");
    EXPECT_EQ(edit.text(), "12,3");
    edit.setFocus();
    // end(false) moves the caret to the end without selecting anything.
    edit.end(false);
    // The "x" is refused with one beep, while the digits and the comma go in.
    QTest::keyClicks(&edit, "4x,5");
    EXPECT_EQ(edit.text(), "12,34,5");
    EXPECT_EQ(fake.beeper.beeps, 1);
    // Pasted text loses what the set does not take.
    QApplication::clipboard()->setText("9 y 8");
    // Only the 9 and the 8 of "9 y 8" pass, and they are inserted at the caret, at the end.
    edit.paste();
    EXPECT_EQ(edit.text(), "12,34,598");
    // A malformed set is ignored.
    edit.setValidChars("[ab");
    EXPECT_EQ(edit.validChars(), "['0'..'9',',']");
    edit.setValidChars("[]");
    // Key_unknown with the text "ü" sends a character that has no key code, and the empty set lets
    // it in.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("ü"), {});
    EXPECT_EQ(edit.text(), "12,34,598ü");
    edit.setAlignment(Qt::AlignRight);
    // The alignment can also be read through a property named "Alignment".
    EXPECT_EQ(edit.property("Alignment").value<Qt::Alignment>(), Qt::AlignRight);
}

} // namespace
