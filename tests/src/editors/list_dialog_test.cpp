// "Edit Lists" on real list files: its controls, New, Edit and Delete with
// their input boxes and messages, lists another process holds, and
// "Update Lists" from a database.

#include "../store/list_fixture.h"

#include <editors/list_dialog.h>

#include <dbase/template_tables.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using editors::TListDlg;

namespace {

// Builds the dialog on the fixture's list files. List index i is stored in list(i+1).dbf: index 1
// is list2.dbf and index 2 is list3.dbf in the tests below. Of the captions passed by default,
// only the five named in the label test become lists.
class ListDialogTest : public ListFixture {
protected:
    std::unique_ptr<TListDlg> openDialog(std::vector<editors::ListChoice> choices = editors::lookupListChoices(
                                             {"Title:", "Address:", "Category 1:", "Category 2:", "", "", "Type:", "", "",
                                              "", "", "", "User Field 3:", "User Field 4:"}))
    {
        // Shown and made active so the focus checks on the grid can pass.
        auto dialog = std::make_unique<TListDlg>(store::DatabaseLocation{programDir, dir}, std::move(choices));
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }

    // Finds a child by object name and records a non-fatal failure naming it when it is absent;
    // the result may then be nullptr.
    template <typename T = QWidget>
    static T* child(const TListDlg& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Reads the first column of every row, in the model's order.
    static QStringList gridTexts(const TListDlg& dialog)
    {
        const QAbstractItemModel* model = child<QTableView>(dialog, "DBGrid1")->model();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }

    // Empty unless exactly one row is selected, so a multi-row or missing selection fails the
    // comparison.
    static QString selectedText(const TListDlg& dialog)
    {
        const QModelIndexList rows = child<QTableView>(dialog, "DBGrid1")->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString() : QString();
    }

    static void click(const TListDlg& dialog, const char* name) { child<QPushButton>(dialog, name)->click(); }

    // A database whose records hold these values in Category 1 .. User
    // Field 4 (columns 4, 5, 8, 14, 15).
    void makeDatabase(const std::vector<std::array<const char*, 5>>& records)
    {
        // Creates data.dbf with the record schema in the lists' directory; Update Lists reads it
        // from there in the test below.
        const std::string path = (dir + "/data.dbf").toStdString();
        dbase::Table::create(path, dbase::recordTableSchema());
        dbase::Table table;
        table.open(path);
        for (const auto& values : records) {
            // Each record is appended, filled and posted before the next, so all five values land
            // in the same record.
            table.append();
            const int columns[] = {4, 5, 8, 14, 15};
            for (int i = 0; i < 5; ++i)
                table.setString(columns[i], values[std::size_t(i)]);
            table.post();
        }
    }
};

// Opening the dialog selects list 0 and creates list1.dbf for it, but no other missing list file.
// list3.dbf exists beforehand. The grid shows it in index order ignoring case ("apple", "Book",
// "news"), selects the first row, and allows no in-place editing. Help asks for topic 65.
TEST_F(ListDialogTest, ShowsTheFieldsAndTheSelectedListInIndexOrder)
{
    makeList({"news", "Book", "apple"}, "list3.dbf");
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Edit Lists");
    auto* group = child<QGroupBox>(*dialog, "RadioGroup1");
    EXPECT_EQ(group->title(), "Lists");
    QStringList labels;
    for (QRadioButton* radio : group->findChildren<QRadioButton*>())
        labels.append(radio->text());
    EXPECT_EQ(labels, (QStringList{"Category 1:", "Category 2:", "Type:", "User Field 3:", "User Field 4:"}));
    EXPECT_EQ(dialog->selectedList(), 0);
    for (const char* name : {"list1.dbf", "list2.dbf", "list4.dbf", "list5.dbf"})
        EXPECT_TRUE(QFile::exists(dir + "/" + name) == (QLatin1String(name) == "list1.dbf")) << name;

    dialog->selectList(2);
    EXPECT_TRUE(group->findChild<QRadioButton*>("RadioGroup1_2")->isChecked());
    EXPECT_EQ(gridTexts(*dialog), (QStringList{"apple", "Book", "news"}));
    EXPECT_EQ(selectedText(*dialog), "apple");
    EXPECT_EQ(child<QTableView>(*dialog, "DBGrid1")->editTriggers(), QAbstractItemView::NoEditTriggers);

    click(*dialog, "HelpBtn");
    EXPECT_EQ(fake.help.topics, std::vector<int>{65});
}

// New asks for at most 40 characters, turns the answer's line break into one space, then selects
// and focuses the new row. Edit offers the current row's text and replaces it, so "Magazine
// weekly" is gone afterwards. The queued blank answer goes to New; Edit has no queued answer and
// counts as cancelled.
TEST_F(ListDialogTest, NewEditAndDeleteChangeTheListAndSelectTheRow)
{
    makeList({"Book", "News"});
    auto dialog = openDialog();
    auto* grid = child<QTableView>(*dialog, "DBGrid1");

    fake.input.queueAnswer(QStringLiteral("Magazine\r\nweekly"));
    click(*dialog, "New_Btn");
    ASSERT_EQ(fake.input.asked.size(), 1u);
    EXPECT_EQ(fake.input.asked[0].caption, "Add New Item");
    EXPECT_EQ(fake.input.asked[0].prompt, "New List Item:");
    EXPECT_EQ(fake.input.asked[0].maxLength, 40);
    EXPECT_EQ(selectedText(*dialog), "Magazine weekly");
    EXPECT_TRUE(grid->hasFocus());

    fake.input.queueAnswer(QStringLiteral("Ziggurat"));
    click(*dialog, "Edit_Btn");
    EXPECT_EQ(fake.input.asked[1].caption, "Edit Item");
    EXPECT_EQ(fake.input.asked[1].prompt, "Modify List Item:");
    EXPECT_EQ(fake.input.asked[1].initialText, "Magazine weekly");
    EXPECT_EQ(selectedText(*dialog), "Ziggurat");

    // Blank and cancelled input store nothing.
    fake.input.queueAnswer(QStringLiteral("   "));
    click(*dialog, "New_Btn");
    click(*dialog, "Edit_Btn");
    EXPECT_EQ(gridTexts(*dialog), (QStringList{"Book", "News", "Ziggurat"}));

    // An answer of No keeps the row; Yes deletes it.
    grid->selectRow(1);
    // No answer is queued for this first Delete, so it is answered No and the row stays.
    click(*dialog, "Delete_Btn");
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "Are you sure you want to Delete this Item?");
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNo);
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    click(*dialog, "Delete_Btn");
    EXPECT_EQ(gridTexts(*dialog), (QStringList{"Book", "Ziggurat"}));
    // After "News" is deleted, the row that followed it is selected.
    EXPECT_EQ(selectedText(*dialog), "Ziggurat");
    EXPECT_TRUE(grid->hasFocus());
    // readBack reads the list file itself, so this checks the stored list and not only the grid.
    // nkdb's verify is then run on the file.
    EXPECT_EQ(readBack(), (QStringList{"Book", "Ziggurat"}));
    nkdb({"verify", listPath()});

    // A new entry that is there already is only selected.
    fake.input.queueAnswer(QStringLiteral("BOOK"));
    click(*dialog, "New_Btn");
    EXPECT_EQ(selectedText(*dialog), "Book");
    EXPECT_EQ(readBack(), (QStringList{"Book", "Ziggurat"}));
}

// With no rows, neither button asks a question or shows a message.
TEST_F(ListDialogTest, EditAndDeleteOnAnEmptyListDoNothing)
{
    auto dialog = openDialog();
    click(*dialog, "Edit_Btn");
    click(*dialog, "Delete_Btn");
    EXPECT_TRUE(fake.input.asked.empty());
    EXPECT_TRUE(fake.messages.shown.empty());
}

// list2.dbf is held exclusively before list 1 is selected, so selecting it reports that the file
// cannot be opened. The New that follows fails with an error. The byte comparison shows nothing
// was written. The holder stays alive until the test ends.
TEST_F(ListDialogTest, AListHeldByAnotherProcessGivesTheMessagesAndStaysAsItIs)
{
    makeList({"Book"}, "list2.dbf");
    auto dialog = openDialog();
    const QByteArray before = readAll(listPath("list2.dbf"));
    const auto holder = holdExclusively(listPath("list2.dbf"));
    dialog->selectList(1);
    EXPECT_EQ(fake.messages.texts(), QStringList{"Cannot open the file: list2.dbf"});
    fake.input.queueAnswer(QStringLiteral("News"));
    click(*dialog, "New_Btn");
    EXPECT_EQ(fake.messages.texts().mid(1, 1), QStringList{"Could not Add the Item!"});
    EXPECT_EQ(fake.messages.shown[1].kind, platform::MessageKind::Error);
    EXPECT_EQ(readAll(listPath("list2.dbf")), before);
}

// Each list is filled from its own column in data.dbf, with blanks skipped and each value stored
// once: column 4 gives "A" and "B". The held list3.dbf produces one message, and the other four
// lists are still written. The cursor depth peaks at 1 and returns to 0. Afterwards list 0 is
// selected and shown.
TEST_F(ListDialogTest, UpdateListsFillsEachListFromItsColumn)
{
    makeDatabase({{"A", "c1", "WWW", "u3", "u4"},
                  {"", "c2", "", "", ""},
                  {"A", "c1", "FTP", "u3", ""},
                  {"B", "", "www", "", "v4"}});
    makeList({}, "list3.dbf");
    const auto holder = holdExclusively(listPath("list3.dbf"));
    auto dialog = openDialog();
    dialog->selectList(3);
    click(*dialog, "UpdateBtn");
    EXPECT_EQ(fake.messages.texts(), QStringList{"Could not open file: list3.dbf"});
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_EQ(fake.cursor.maxDepth, 1);
    EXPECT_EQ(readBack("list1.dbf"), (QStringList{"A", "B"}));
    nkdb({"verify", listPath("list1.dbf")});
    EXPECT_EQ(readBack("list2.dbf"), (QStringList{"c1", "c2"}));
    EXPECT_EQ(readBack("list4.dbf"), QStringList{"u3"});
    EXPECT_EQ(readBack("list5.dbf"), (QStringList{"u4", "v4"}));
    EXPECT_EQ(dialog->selectedList(), 0);
    EXPECT_EQ(gridTexts(*dialog), (QStringList{"A", "B"}));
}

// With no list choices, Update is disabled, selectedList is -1, and New asks nothing.
TEST_F(ListDialogTest, WithoutLookupFieldsThereIsNothingToUpdate)
{
    auto dialog = openDialog({});
    EXPECT_FALSE(child<QPushButton>(*dialog, "UpdateBtn")->isEnabled());
    EXPECT_EQ(dialog->selectedList(), -1);
    click(*dialog, "New_Btn");
    EXPECT_TRUE(fake.input.asked.empty());
}

} // namespace
