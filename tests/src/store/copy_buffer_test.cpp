/*
 * Tests the record copy buffer and the record templates against a database opened by the fixture
 * in a temporary DATA directory. The buffer copies a record from the list or from field values and
 * pastes it past the end or over an existing record. It also builds one caption per field.
 * Templates keep a name list and records in the copy table together on save, remove and load, and
 * date columns can be ticked to load as today. The template form dialog names, deletes and ticks
 * templates, and the messages the fake services record are checked throughout.
 */
#include "database_fixture.h"
#include "store/copy_buffer.h"
#include "store/database.h"
#include "store/record_template_form.h"
#include "store/record_templates.h"
#include "store/template_files.h"

#include <dbase/date.h>
#include <platform/fakes.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using store::CopyBuffer;
using store::RecordTemplates;
using store::TRecordTemplateList;

// Record column numbers the tests use; the value of column c sits at fields[c - FirstDataField].
constexpr int Title = 2, Address = 3, Date = 9, Logo = 11, Description = 16;

// Day number a date field stores for a QDate, taken from dbase::daysFromCivil as a double, so that
// dates can be compared with field values.
double dayOf(const QDate& date) { return double(dbase::daysFromCivil({date.year(), date.month(), date.day()})); }

class CopyBufferTest : public DatabaseFixture {
protected:
    // Values of the record layout with a title (and a date when given).
    static store::RecordValues valuesWithTitle(store::Database& database, const std::string& title, double date = 0)
    {
        // One FieldValue per column from FirstDataField up to RecordColumnCount, each with the
        // kind the database gives that column, so every index below is in range; the date defaults
        // to 0.
        store::RecordValues values;
        for (int column = store::FirstDataField; column < store::RecordColumnCount; ++column)
            values.fields.push_back(store::FieldValue {database.fieldKinds().kind(column)});
        values.fields[Title - store::FirstDataField].text = title;
        values.fields[Date - store::FirstDataField].date = date;
        return values;
    }

    static std::string titleOf(const store::RecordValues& values)
    {
        return values.fields[Title - store::FirstDataField].text;
    }

    // Collects the title of each record from first to eof in the table's current order; the cursor
    // is left at eof.
    static std::vector<std::string> titles(dbase::Table& table)
    {
        std::vector<std::string> result;
        for (table.first(); !table.eof(); table.next())
            result.push_back(table.asString(Title));
        return result;
    }

};

// The first block copies "apple" and closes its database; the buffer made after reopening must
// start empty, so a copy from an earlier run cannot be pasted.
TEST_F(CopyBufferTest, PasteNeedsACopyOfThisRunAndMovesLetterCounts)
{
    {
        auto database = openDatabase();
        addTitles(*database, {"apple"});
        CopyBuffer buffer(*database);
        ASSERT_TRUE(buffer.copyFromList(0));
    }
    auto database = openDatabase();
    addTitles(*database, {"Banana"});
    store::TIndex& index = database->sortIndex();
    ASSERT_EQ(index.changeSort({Title, 0, 0, 0}), store::TIndex::SortChange::Applied);
    dbase::Table& list = database->listTable();
    // Counts are by first letter regardless of case: lowercase "apple" is counted under 'A'.
    EXPECT_EQ(index.letterCounts()['A'], 1u);
    EXPECT_EQ(index.letterCounts()['B'], 1u);
    // Positions below count in the whole list, in title order.
    index.setLetterTabsInUse(false);
    // With letter tabs off, positions count over the whole sorted list: 0 is "apple", 1 is
    // "Banana", 2 is one past the end.
    index.setLetterRange('A');

    CopyBuffer buffer(*database);
    EXPECT_FALSE(buffer.filled());
    // An empty buffer reports NothingCopied and adds no record, so the list keeps its two records.
    EXPECT_EQ(buffer.pasteIntoList(2, std::nullopt), CopyBuffer::PasteResult::NothingCopied);
    EXPECT_EQ(list.recordCount(), 2u) << "the last run's buffer stays unused";

    // Position 2 holds no record and an all-empty title is refused; each refusal shows
    // EmptyRecordNotCopiedText once, giving two messages, and the buffer stays empty.
    EXPECT_FALSE(buffer.copyFromList(2));
    EXPECT_FALSE(buffer.copyFromValues(valuesWithTitle(*database, "")));
    EXPECT_EQ(fake.messages.texts(), QStringList(2, store::EmptyRecordNotCopiedText));
    EXPECT_FALSE(buffer.filled());

    // "Banana" is at position 1 because the title order ignores case; in plain byte order 'B'
    // would sort before 'a'.
    ASSERT_TRUE(buffer.copyFromList(1)); // Banana
    EXPECT_EQ(titleOf(buffer.values()), "Banana");

    // Past the end: a new record with the next record number.
    const double lastNumber = list.asNumber(store::RecordNumberColumn);
    // Pasting at one past the end appends a new record instead of replacing one.
    ASSERT_EQ(buffer.pasteIntoList(2, std::nullopt), CopyBuffer::PasteResult::Pasted);
    EXPECT_EQ(titles(list), (std::vector<std::string> {"apple", "Banana", "Banana"}));
    // Scans all records for the highest record number, which must exceed the last number read
    // before the paste.
    double highest = 0;
    for (list.first(); !list.eof(); list.next())
        highest = std::max(highest, list.asNumber(store::RecordNumberColumn));
    EXPECT_GT(highest, lastNumber);

    // Onto "apple": its letter count moves to "B".
    store::goToPosition(list, 0);
    const double appleNumber = list.asNumber(store::RecordNumberColumn);
    // When the number passed matches the record at the target position, the result is ShownInPane
    // and no paste happens; any other number, 12345 here, lets the paste overwrite "apple".
    EXPECT_EQ(buffer.pasteIntoList(0, appleNumber), CopyBuffer::PasteResult::ShownInPane);
    ASSERT_EQ(buffer.pasteIntoList(0, 12345.0), CopyBuffer::PasteResult::Pasted);
    EXPECT_EQ(titles(list), (std::vector<std::string> {"Banana", "Banana", "Banana"}));
    // Overwriting moves the record's letter count: 'A' goes from 1 to 0, and 'B' goes from 2 to 3.
    EXPECT_EQ(index.letterCounts()['A'], 0u);
    EXPECT_EQ(index.letterCounts()['B'], 3u);
}

TEST_F(CopyBufferTest, BufferViewCaptionsShowEachFieldByKind)
{
    auto database = openDatabase();
    CopyBuffer buffer(*database);
    store::RecordValues values = valuesWithTitle(*database, std::string(60, 'x'), dayOf(QDate(2024, 3, 7)));
    values.fields[Description - store::FirstDataField].lines = {"first line", "second"};
    values.fields[Logo - store::FirstDataField].picture = "\x89PNG";
    ASSERT_TRUE(buffer.copyFromValues(values));

    // Day-month-year order with '.' as the separator turns 7 March 2024 into "07.03.2024".
    const QStringList captions = buffer.viewCaptions({shell::DateFormat::DayMonthYear}, u'.');
    // 17 captions, one per field, where column c has caption c - 2.
    ASSERT_EQ(captions.size(), 17);
    // The 60-character title is cut to 50 characters in its caption.
    EXPECT_EQ(captions[Title - 2], QString(50, 'x'));
    EXPECT_EQ(captions[Address - 2], "");
    EXPECT_EQ(captions[Date - 2], "07.03.2024");
    // A picture field shows only whether it holds data; caption 16 belongs to a picture field left
    // empty.
    EXPECT_EQ(captions[Logo - 2], "<PICTURE> - Not Empty");
    // A field of several lines shows only its first line.
    EXPECT_EQ(captions[Description - 2], "first line");
    EXPECT_EQ(captions[16], "<PICTURE> - Empty");
}

TEST_F(CopyBufferTest, TemplatesKeepNamesAndRecordsTogether)
{
    auto database = openDatabase();
    TRecordTemplateList names;
    names.load(databaseDir);
    RecordTemplates templates(*database, names);
    for (const char* name : {"one", "two", "three"}) {
        ASSERT_TRUE(names.add(name));
        // Each name is added and then saved at index count() - 1, which is the name just added.
        ASSERT_TRUE(templates.save(names.count() - 1, valuesWithTitle(*database, std::string("T ") + name), {}));
    }
    // Saving under an existing name overwrites its record.
    ASSERT_TRUE(templates.save(2, valuesWithTitle(*database, "T three"), {}));
    // Saving again under an existing index replaces its record, so the overwrite adds no record to
    // the copy table.
    EXPECT_EQ(database->copyTable().recordCount(), 4u);

    // Another user of the directory keeps the copy table from being packed:
    // the template still goes, name and record together.
    {
        // A second open database uses the same directory, so the copy table cannot be packed.
        // remove() still succeeds, but it shows FunctionFailedText.
        auto other = openDatabase();
        ASSERT_TRUE(templates.remove(1));
        EXPECT_EQ(fake.messages.texts(), QStringList {store::FunctionFailedText});
    }
    // The name and its record went together: index 1 now loads "T three".
    EXPECT_EQ(names.names(), (QStringList {"one", "three"}));
    EXPECT_EQ(titleOf(*templates.load(1)), "T three");

    ASSERT_TRUE(templates.remove(0));
    // With no other user, removal shows no new message, and packing shrinks the copy table to two
    // records.
    EXPECT_EQ(fake.messages.shown.size(), 1u) << "packed this time";
    EXPECT_EQ(database->copyTable().recordCount(), 2u);

    // Reloading the names from disk shows that removals were written through, and a fresh
    // RecordTemplates over the reread list loads the same record.
    TRecordTemplateList reread;
    reread.load(databaseDir);
    EXPECT_EQ(reread.names(), QStringList {"three"});
    EXPECT_EQ(titleOf(*RecordTemplates(*database, reread).load(0)), "T three");
    // One name a line, lines ending in CR LF like the other list files.
    QFile index(databaseDir + "/records.tml");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), "three\r\n");

    // Replace with: "Blank" empties, a name without its record is reported.
    EXPECT_EQ(titleOf(*templates.replacementFor("Blank")), "");
    ASSERT_TRUE(names.add("lost"));
    // A name added without saving a record gives an empty result and the TemplateNotLoadedText
    // message.
    EXPECT_FALSE(templates.replacementFor("lost"));
    EXPECT_EQ(fake.messages.texts().last(), store::TemplateNotLoadedText);
}

TEST_F(CopyBufferTest, TemplateDateTickedForTodayGivesTheDayOfTheNewRecord)
{
    auto database = openDatabase();
    TRecordTemplateList names;
    names.load(databaseDir);
    RecordTemplates templates(*database, names);
    const QDate saved(2025, 6, 1);
    ASSERT_TRUE(names.add("dated"));
    // The third argument holds the date columns ticked to load as today; here only Date is ticked.
    ASSERT_TRUE(templates.save(0, valuesWithTitle(*database, "x", dayOf(saved)), {Date}));
    EXPECT_EQ(templates.todayDateColumns(0), std::set<int> {Date});

    // The clock is replaced by a day after the saved date, so a ticked column must load as that
    // day and not as the stored one.
    templates.today = [saved] { return saved.addDays(1); };
    const auto values = templates.load(0);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->fields[Date - store::FirstDataField].date, dayOf(saved.addDays(1)));

    // An unticked date stays as saved.
    ASSERT_TRUE(templates.save(0, valuesWithTitle(*database, "x", dayOf(saved)), {}));
    EXPECT_EQ(templates.load(0)->fields[Date - store::FirstDataField].date, dayOf(saved));
    EXPECT_TRUE(templates.todayDateColumns(0).empty());
}

TEST_F(CopyBufferTest, TemplateFormNamesDeletesAndTicksDates)
{
    TRecordTemplateList names;
    names.load(databaseDir);
    ASSERT_TRUE(names.add("one"));
    ASSERT_TRUE(names.add("two"));
    std::vector<int> deleted;
    // A second date column shows how the boxes stack.
    const auto todayColumns = [](int index) { return index == 1 ? std::set<int> {20} : std::set<int> {}; };
    // Records each index the form deletes and removes that name from the list.
    const auto deleteTemplate = [&](int index) {
        deleted.push_back(index);
        return names.remove(index);
    };
    // One checkbox per given date column, named "DateBox" plus its column number and captioned
    // with its text.
    store::TRecordTemplateForm form(names, {{Date, "Date:"}, {20, "Renewal:"}}, todayColumns, deleteTemplate);
    auto* edit = form.findChild<QLineEdit*>("Edit1");
    auto* list = form.findChild<QListWidget*>("ListBox1");
    auto* deleteButton = form.findChild<QPushButton*>("DeleteBtn");
    auto* ok = form.findChild<QPushButton*>("OKBtn");
    auto* dateBox = form.findChild<QCheckBox*>("DateBox9");
    auto* renewalBox = form.findChild<QCheckBox*>("DateBox20");
    ASSERT_TRUE(edit && list && deleteButton && ok && dateBox && renewalBox);
    EXPECT_EQ(form.windowTitle(), "Save Record As Template");
    EXPECT_EQ(dateBox->text(), "Date:");
    // Boxes stack downward with an 8 pixel gap between them.
    EXPECT_EQ(renewalBox->pos().y() - dateBox->pos().y(), dateBox->height() + 8);
    // "Blank" comes first, so list row r holds template index r - 1.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Blank");

    form.show();
    list->setCurrentRow(0);
    // "Blank" cannot be deleted, so Delete is disabled on row 0 and enabled on a template row.
    EXPECT_FALSE(deleteButton->isEnabled());
    list->setCurrentRow(2);
    EXPECT_TRUE(deleteButton->isEnabled());
    // A double-click copies the name into the edit and sets each box from todayColumns of that
    // template.
    emit list->itemDoubleClicked(list->item(2));
    EXPECT_EQ(edit->text(), "two");
    EXPECT_FALSE(dateBox->isChecked());
    EXPECT_TRUE(renewalBox->isChecked());

    // Deleting asks first.
    list->setCurrentRow(1);
    // The first question is answered No and nothing is deleted. A Yes deletes row 1, which is
    // template index 0, and drops its row.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_TRUE(deleted.empty());
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(deleted, std::vector<int> {0});
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(fake.messages.shown.back().text, store::DeleteTemplateQuestion);

    // An empty name and "Blank" are both refused with TemplateNameRequiredText, and the form stays
    // open.
    for (const char* refused : {"", "Blank"}) {
        edit->setText(refused);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(fake.messages.shown.back().text, store::TemplateNameRequiredText);
    }
    // "blank" differs from "Blank" only in case, so it is accepted, appended after "two" at index
    // 1, and closes the form as Accepted.
    edit->setText("blank"); // names compare exactly
    dateBox->setChecked(true);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(names.names(), (QStringList {"two", "blank"}));
    EXPECT_EQ(form.templateIndex(), 1);
    // Renewal (20) is still ticked from the double-click, and Date was just ticked by hand.
    EXPECT_EQ(form.checkedDateColumns(), (std::set<int> {Date, 20}));
}

} // namespace
