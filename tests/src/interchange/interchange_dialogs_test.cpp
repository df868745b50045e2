// The interchange's dialogs offscreen, found by objectName: the kind form,
// Export/Import Options with its enabling and moves, the dBase chooser.

#include "interchange/dbase_file_dialog.h"
#include "interchange/import_source_dialog.h"
#include "interchange/text_options_dialog.h"

#include <platform/fakes.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using interchange::TExpImpDlg;

// These are seventeen labels. The dialog is given column numbers, and each column c shows
// labels()[c - 2].
QStringList labels()
{
    return {"Title:", "Address:", "Category 1:", "Category 2:", "Keywords:", "EMail:", "Type:", "Date:", "Phone:",
            "Logo:", "User Field 1:", "User Field 2:", "User Field 3:", "User Field 4:", "Description:", "Notes:",
            "Picture:"};
}

// These are the fifteen columns offered. Columns 11 and 18, whose labels are Logo and Picture, are
// left out, which is why the source list holds 15 items.
const std::vector<int> Offered {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17};

// fake is declared before dialog, so it is constructed first and destroyed last, around the
// dialog's whole life.
class ExpImpDialog : public ::testing::Test {
protected:
    // Finds a child by objectName. A missing one fails the test with its name but is still
    // returned as null.
    template <typename T>
    T* get(const char* name)
    {
        T* found = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Returns the texts of DstList from top to bottom, the order in which choice() reports
    // columns.
    QStringList chosen()
    {
        QStringList texts;
        auto* list = get<QListWidget>("DstList");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // A real mouse click, so the button's clicked signal drives the dialog as a user would.
    void click(const char* name) { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    bool enabled(const char* name) { return get<QWidget>(name)->isEnabled(); }

    platform::FakeServices fake;
    TExpImpDlg dialog {true, labels(), Offered};
};

// A fresh Export Options form has the first separator and delimiter buttons checked and only the
// two include buttons enabled. OK is default but disabled while nothing is chosen, and focus is on
// the source list.
TEST_F(ExpImpDialog, StartsWithTheFieldsOfferedAndNothingChosen)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Options"));
    auto* source = get<QListWidget>("SrcList");
    ASSERT_EQ(source->count(), 15); // no Logo, no Picture
    // Row 9 is column 12, which is label index 10.
    EXPECT_EQ(source->item(9)->text(), QStringLiteral("User Field 1:"));
    EXPECT_EQ(source->currentRow(), 0);
    EXPECT_EQ(source->toolTip(), QStringLiteral("List Of All Data Fields"));
    EXPECT_EQ(get<QWidget>("DstList")->toolTip(), QStringLiteral("Data Fields Selected For Export/Import"));
    EXPECT_EQ(get<QWidget>("IncludeBtn")->toolTip(), QStringLiteral("Click to include selected"));
    EXPECT_EQ(get<QWidget>("Edit1")->toolTip(), QStringLiteral("Enter field separator"));
    EXPECT_TRUE(get<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_TRUE(get<QRadioButton>("RadioButton4")->isChecked());
    EXPECT_TRUE(enabled("IncludeBtn") && enabled("IncAllBtn"));
    for (const char* name : {"ExcludeBtn", "ExAllBtn", "MoveUpBtn", "MoveDownBtn", "OKBtn"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(get<QPushButton>("OKBtn")->isDefault());
    EXPECT_EQ(dialog.focusWidget(), source);
}

// Each include appends the source's current item, moves the source selection down one and selects
// the new item in DstList.
TEST_F(ExpImpDialog, IncludesMovesAndExcludes)
{
    click("IncludeBtn");
    click("IncludeBtn");
    EXPECT_EQ(chosen(), (QStringList {"Title:", "Address:"}));
    EXPECT_EQ(get<QListWidget>("SrcList")->currentRow(), 2);
    EXPECT_EQ(get<QListWidget>("DstList")->currentRow(), 1);
    EXPECT_TRUE(enabled("OKBtn"));
    // The same field again only selects it.
    get<QListWidget>("SrcList")->setCurrentRow(0);
    click("IncludeBtn");
    EXPECT_EQ(chosen(), (QStringList {"Title:", "Address:"}));
    EXPECT_EQ(get<QListWidget>("DstList")->currentRow(), 0);
    click("MoveUpBtn"); // at the top: nothing
    EXPECT_EQ(chosen(), (QStringList {"Title:", "Address:"}));
    click("MoveDownBtn");
    EXPECT_EQ(chosen(), (QStringList {"Address:", "Title:"}));
    EXPECT_EQ(get<QListWidget>("DstList")->currentRow(), 1);
    // Columns follow DstList order: Address is column 3 and Title is column 2.
    EXPECT_EQ(dialog.choice().columns, (std::vector<int> {3, 2}));
    click("ExcludeBtn");
    EXPECT_EQ(chosen(), (QStringList {"Address:"}));
    EXPECT_EQ(get<QListWidget>("DstList")->currentRow(), 0);
    click("IncAllBtn");
    EXPECT_EQ(chosen().size(), 15);
    // Including all gives the offered columns in source order.
    EXPECT_EQ(dialog.choice().columns, Offered);
    click("ExAllBtn");
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_FALSE(enabled("OKBtn"));
    EXPECT_FALSE(enabled("ExcludeBtn"));
}

// Fields are told apart by column, not by label. With labels 10 and 11 both "Notes", including
// rows 9 and 10 yields columns 12 and 13. A false first argument makes the Import Options form.
TEST(ExpImpDialogLabels, TwoFieldsWithOneLabelStayTwoFields)
{
    QStringList same = labels();
    same[10] = same[11] = QStringLiteral("Notes");
    TExpImpDlg dialog(false, same, Offered);
    auto* source = dialog.findChild<QListWidget*>(QStringLiteral("SrcList"));
    auto* include = dialog.findChild<QPushButton*>(QStringLiteral("IncludeBtn"));
    source->setCurrentRow(9);
    QTest::mouseClick(include, Qt::LeftButton);
    QTest::mouseClick(include, Qt::LeftButton); // the next one, same label
    EXPECT_EQ(dialog.choice().columns, (std::vector<int> {12, 13}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Options"));
}

// Buttons 1 to 3 pick the separator: 2 gives a comma and 3 is Other with Edit1. Buttons 4 to 6
// pick the delimiter: 5 gives a double quote and 6 is Other with Edit2.
TEST_F(ExpImpDialog, SeparatorAndDelimiterRules)
{
    click("IncludeBtn");
    auto* edit1 = get<QLineEdit>("Edit1");
    auto* edit2 = get<QLineEdit>("Edit2");
    // Choosing Other: with an empty box leaves OK disabled.
    QTest::mouseClick(get<QRadioButton>("RadioButton3"), Qt::LeftButton);
    EXPECT_FALSE(enabled("OKBtn"));
    // Typing selects Other: by itself; one character at most.
    QTest::mouseClick(get<QRadioButton>("RadioButton1"), Qt::LeftButton);
    // Edit1 holds at most one character, so of ";x" only ";" stays.
    QTest::keyClicks(edit1, ";x");
    EXPECT_EQ(edit1->text(), QStringLiteral(";"));
    EXPECT_TRUE(get<QRadioButton>("RadioButton3")->isChecked());
    EXPECT_TRUE(enabled("OKBtn"));
    // Typing in Edit2 checks Other for the delimiter, and a delimiter equal to the separator
    // disables OK.
    QTest::keyClicks(edit2, ";");
    EXPECT_TRUE(get<QRadioButton>("RadioButton6")->isChecked());
    EXPECT_FALSE(enabled("OKBtn")); // separator and delimiter alike
    // Picking a fixed delimiter clears Edit2 and enables OK again.
    QTest::mouseClick(get<QRadioButton>("RadioButton5"), Qt::LeftButton);
    EXPECT_TRUE(edit2->text().isEmpty());
    EXPECT_TRUE(enabled("OKBtn"));
    EXPECT_EQ(dialog.choice().format.separator, ';');
    EXPECT_EQ(dialog.choice().format.delimiter, '"');
    QTest::mouseClick(get<QRadioButton>("RadioButton2"), Qt::LeftButton);
    EXPECT_TRUE(edit1->text().isEmpty());
    EXPECT_EQ(dialog.choice().format.separator, ',');
    // A letter outside ASCII would be more than one byte.
    edit1->clear();
    QTest::keyClicks(edit1, QStringLiteral("§"));
    EXPECT_TRUE(edit1->text().isEmpty());
}

// The fake help records each topic asked for: 26 from the export form, then 25 from the import
// form.
TEST_F(ExpImpDialog, HelpShowsItsTopic)
{
    click("HelpBtn");
    TExpImpDlg import(false, labels(), Offered);
    QTest::mouseClick(import.findChild<QPushButton*>(QStringLiteral("HelpBtn")), Qt::LeftButton);
    EXPECT_EQ(fake.help.topics, (std::vector<int> {26, 25}));
}

// The four kinds come in fixed order with Text File checked first. The two browser kinds start
// disabled until setKindEnabled turns one on, and kind() follows the checked button. The Export
// direction changes the captions checked here.
TEST(ImportSourceDialog, CaptionsItemsAndTheKindsNotWired)
{
    interchange::TImportSourceDlg import(interchange::TImportSourceDlg::Direction::Import);
    EXPECT_EQ(import.windowTitle(), QStringLiteral("Import Source"));
    EXPECT_EQ(import.findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))->title(), QStringLiteral("Import From:"));
    const auto items = import.findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Text File"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("DBF File"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Netscape Bookmark"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Microsoft Internet Explorer Favorites"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_FALSE(items[3]->isEnabled());
    import.setKindEnabled(interchange::InterchangeKind::Bookmark, true);
    EXPECT_TRUE(items[2]->isEnabled());
    items[1]->setChecked(true);
    EXPECT_EQ(import.kind(), interchange::InterchangeKind::Dbase);

    interchange::TImportSourceDlg exporting(interchange::TImportSourceDlg::Direction::Export);
    EXPECT_EQ(exporting.windowTitle(), QStringLiteral("Export Target"));
    EXPECT_EQ(exporting.findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))->title(), QStringLiteral("Export To:"));
}

TEST(SelectFileDialog, ListsTheDbaseFilesOfExpImpInEitherCase)
{
    platform::FakeServices fake;
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.path() + "/EXPIMP"));
    for (const char* name : {"sites.dbf", "OLD.DBF", "notes.txt", "Mixed.Dbf"}) {
        QFile file(home.path() + "/EXPIMP/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    interchange::TSelectFileDlg dialog(QStringLiteral("Enter/Select Import File Name"), home.path());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter/Select Import File Name"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("FileName"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("FileListBox1"));
    EXPECT_EQ(name->text(), QStringLiteral("*.*"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_EQ(shown, (QStringList {"Mixed.Dbf", "OLD.DBF", "sites.dbf"}));
    list->setCurrentRow(2);
    EXPECT_EQ(dialog.FileName(), QStringLiteral("sites.dbf"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("HelpBtn")), Qt::LeftButton);
    EXPECT_EQ(fake.help.topics, std::vector<int> {25});

    // The folder is made when it is missing.
    QTemporaryDir fresh;
    // The constructor creates the missing EXPIMP folder. With the export caption the same dialog
    // asks for help topic 26.
    interchange::TSelectFileDlg exporting(QStringLiteral("Enter/Select Export File Name"), fresh.path());
    EXPECT_TRUE(QDir(fresh.path() + "/EXPIMP").exists());
    QTest::mouseClick(exporting.findChild<QPushButton*>(QStringLiteral("HelpBtn")), Qt::LeftButton);
    EXPECT_EQ(fake.help.topics, (std::vector<int> {25, 26}));
}

} // namespace
