// The quick access sites: their files, written only when the list changed,
// and the "Quick Access Sites" dialog driven by objectName.
#include <browser/quick_access_dialog.h>
#include <browser/quick_access_list.h>
#include <browser/quick_access_sites.h>

#include <platform/fakes.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// Every test gets a fresh temporary home directory for the two site files and a fresh set of fake
// platform services. The dialog test reads message texts from those services and queues the answer
// its next question gets.
class QuickAccessTest : public ::testing::Test {
protected:
    // A temporary directory that could not be made would send every later file path nowhere, so
    // the test stops here instead.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // Overwrites the named file in the temporary home. The ASSERT only leaves this helper, so a
    // failed open is reported and the caller goes on with the file unwritten.
    void write(const char* name, const QByteArray& bytes)
    {
        QFile file(home.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const char* name) const
    {
        QFile file(home.filePath(QLatin1String(name)));
        // A file that cannot be opened reads as the marker text, so a missing file fails the
        // comparison instead of passing as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir home;
    platform::FakeServices fake;
};

// Finds a widget of type T by its objectName. EXPECT is used because ASSERT cannot return a value,
// so a missing widget is reported by name and the caller gets nullptr.
template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

// Three names against two addresses do not pair up, so the list loads empty. The inner block ends
// the sites object before the files are read back, so the test also checks that destroying an
// unchanged, empty list does not overwrite the mismatched files.
TEST_F(QuickAccessTest, MismatchedFilesGiveAnEmptyListAndAreLeftAlone)
{
    write(NamesFileName, "One\r\nTwo\r\nThree\r\n");
    write(AddressesFileName, "http://1/\r\nhttp://2/\r\n");
    {
        QuickAccessSites sites(home.path(), nullptr);
        EXPECT_EQ(sites.list().count(), 0);
    }
    EXPECT_EQ(read(NamesFileName), QByteArray("One\r\nTwo\r\nThree\r\n"));
    EXPECT_EQ(read(AddressesFileName), QByteArray("http://1/\r\nhttp://2/\r\n"));
}

TEST_F(QuickAccessTest, UnchangedListsAreNotRewrittenChangedOnesAre)
{
    // LF alone and a Windows-1252 name are read; the files stay as they
    // are while nothing changes.
    write(NamesFileName, "Caf\xe9\nZweite\n");
    write(AddressesFileName, "http://1/\r\nhttp://2/\r\n");
    // The modification time is taken before any load, so the later comparison shows whether saving
    // touched the file at all.
    const QDateTime before = QFileInfo(home.filePath(NamesFileName)).lastModified();
    {
        QuickAccessSites sites(home.path(), nullptr);
        ASSERT_EQ(sites.list().count(), 2);
        EXPECT_EQ(sites.list().name(0), QStringLiteral("Caf\u00e9"));
        // Each of these three calls is a no-op: moving the first entry up, moving the last entry
        // down, and setting a name to its own value. None of them may mark the list as changed.
        sites.list().moveUp(0);
        sites.list().moveDown(1);
        sites.list().setName(0, sites.list().name(0));
        EXPECT_FALSE(sites.list().changed());
    }
    EXPECT_EQ(read(NamesFileName), QByteArray("Caf\xe9\nZweite\n"));
    EXPECT_EQ(QFileInfo(home.filePath(NamesFileName)).lastModified(), before);

    {
        QuickAccessSites sites(home.path(), nullptr);
        // Swapping the two entries is a real change. When the object ends, both files are written
        // in the new order, with CRLF line ends, and the name is written as UTF-8 (é becomes the
        // two bytes C3 A9) whatever form the file was read in.
        sites.list().moveDown(0);
    }
    EXPECT_EQ(read(NamesFileName), QByteArray("Zweite\r\nCaf\xc3\xa9\r\n"));
    EXPECT_EQ(read(AddressesFileName), QByteArray("http://2/\r\nhttp://1/\r\n"));
    EXPECT_TRUE(home.isValid());
    // No temporary files are left behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 2);
}

// Indexes outside the list are ignored rather than failing: moving the first entry up, moving the
// last entry down, removing index 5 and renaming index 9 of a two-entry list leave it as it was,
// and name(7) gives an empty string.
TEST_F(QuickAccessTest, ListOperationsAtTheEnds)
{
    TQuickAccessList list;
    list.add(QStringLiteral("a"), QStringLiteral("1"));
    list.add(QStringLiteral("b"), QStringLiteral("2"));
    list.moveUp(0);
    list.moveDown(1);
    list.remove(5);
    list.setName(9, QStringLiteral("x"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.name(0), QStringLiteral("a"));
    EXPECT_EQ(list.address(1), QStringLiteral("2"));
    EXPECT_EQ(list.name(7), QString());
}

TEST_F(QuickAccessTest, TheDialogEnablesItsButtonsForTheSelection)
{
    TQuickAccessList list;
    for (const char* name : {"One", "Two", "Three"})
        list.add(QLatin1String(name), QStringLiteral("http://") + QLatin1String(name) + QStringLiteral("/"));
    // The dialog works on the list it is given, so the checks below read the results straight from
    // that list.
    TQuickAccessDlg dialog(list);
    // The widgets are found by their objectName values, so renaming a widget breaks this lookup.
    auto* box = child<QListWidget>(dialog, "ListBox1");
    auto* name = child<QLineEdit>(dialog, "Edit1");
    auto* address = child<QLineEdit>(dialog, "Edit2");
    auto* add = child<QPushButton>(dialog, "Button1");
    auto* update = child<QPushButton>(dialog, "Button2");
    auto* remove = child<QPushButton>(dialog, "Button3");
    auto* up = child<QPushButton>(dialog, "BitBtn1");
    auto* down = child<QPushButton>(dialog, "BitBtn2");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quick Access Sites"));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add New Quick Access Site"));

    // The first site is selected: up does nothing, down moves it.
    EXPECT_EQ(box->currentRow(), 0);
    EXPECT_EQ(name->text(), QStringLiteral("One"));
    EXPECT_EQ(address->text(), QStringLiteral("http://One/"));
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    // Up is disabled on row 0, and clicking it anyway leaves the list's first entry where it was.
    up->click();
    EXPECT_EQ(list.name(0), QStringLiteral("One"));

    // The last one, clicked as a user does (the list makes it current
    // before it selects it): its texts show; down does nothing.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The click goes to the list's viewport at the centre of the third item's rectangle. That
    // rectangle only means something once the shown window is exposed and laid out.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(2)).center());
    EXPECT_EQ(name->text(), QStringLiteral("Three"));
    EXPECT_EQ(address->text(), QStringLiteral("http://Three/"));
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    // Down is disabled on the last row, and clicking it does not move "Three". Up then swaps it
    // with "Two", and both the list box row and the current row follow to index 1.
    down->click();
    EXPECT_EQ(list.name(2), QStringLiteral("Three"));
    up->click();
    EXPECT_EQ(list.name(1), QStringLiteral("Three"));
    EXPECT_EQ(box->item(1)->text(), QStringLiteral("Three"));
    EXPECT_EQ(box->currentRow(), 1);

    // Add needs both texts; the selection stays and its buttons follow.
    name->clear();
    EXPECT_FALSE(add->isEnabled());
    // keyClicks types the name key by key, as a user would, so Add is re-enabled by the edit's own
    // change handling. The "&" stays a literal character.
    QTest::keyClicks(name, QStringLiteral("Four & more"));
    address->setText(QStringLiteral("four.example"));
    EXPECT_TRUE(add->isEnabled());
    // Row 2 ("Two", the last row after the swap) is selected, and the two edits are filled again
    // because selecting a row shows that row's texts. Down is disabled on it.
    box->setCurrentRow(3 - 1);
    name->setText(QStringLiteral("Four & more"));
    address->setText(QStringLiteral("four.example"));
    EXPECT_FALSE(down->isEnabled());
    // Add appends at index 3 but keeps row 2 selected. Row 2 is no longer last, so Down turns on.
    add->click();
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.name(3), QStringLiteral("Four & more"));
    EXPECT_EQ(box->currentRow(), 2);
    EXPECT_TRUE(down->isEnabled());

    // Update changes the selected site in place.
    name->setText(QStringLiteral("Renamed"));
    update->click();
    EXPECT_EQ(list.name(2), QStringLiteral("Renamed"));
    EXPECT_EQ(box->item(2)->text(), QStringLiteral("Renamed"));

    // Delete asks; No keeps the site, Yes removes it and selects the first.
    remove->click();
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(fake.messages.texts(), QStringList{QLatin1String(DeleteSiteQuestion)});
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    remove->click();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentRow(), 0);
    EXPECT_TRUE(update->isEnabled());

    child<QPushButton>(dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// With no rows nothing is selected and both edits are empty, so Add is disabled along with Update,
// Delete, Up and Down.
TEST_F(QuickAccessTest, AnEmptyListSelectsNothing)
{
    TQuickAccessList list;
    TQuickAccessDlg dialog(list);
    for (const char* name : {"Button1", "Button2", "Button3", "BitBtn1", "BitBtn2"})
        EXPECT_FALSE(child<QPushButton>(dialog, name)->isEnabled()) << name;
}

TEST_F(QuickAccessTest, MenusShowTheSitesAsTyped)
{
    QuickAccessSites sites(home.path(), nullptr);
    sites.list().add(QStringLiteral("Tom & Jerry"), QStringLiteral("http://tj/"));
    sites.list().add(QStringLiteral("Other"), QStringLiteral("http://o/"));
    QMenu menu;
    menu.addAction(QStringLiteral("fixed"));
    // Filling the menu twice still leaves the one fixed entry plus the two sites, so a second fill
    // replaces the site entries it added before instead of appending more. With 1 passed, the
    // sites come after the fixed entry.
    sites.fillMenu(&menu, 1);
    sites.fillMenu(&menu, 1);
    ASSERT_EQ(menu.actions().size(), 3);
    // In the action text the "&" is doubled so Qt shows it as a literal ampersand rather than
    // taking it as a shortcut marker. The icon text keeps the name as typed.
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Tom && Jerry"));
    EXPECT_EQ(menu.actions()[1]->iconText(), QStringLiteral("Tom & Jerry"));
}
