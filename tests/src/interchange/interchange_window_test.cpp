// Export and Import from the main window, through the fake file dialogs and
// message boxes and the real modal forms: the walk over the letters, the
// book after an import, the dBase file chooser's refusals, read-only.

#include "window_fixture.h"

#include "../../support/file_systems.h"

#include <interchange/progress_window.h>
#include <mainwindow/book_view.h>
#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <shell/percent.h>
#include <store/sort_index.h>
#include <store/template_files.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace windowfixture;

// Zeta and Mango, whose second value is "0", stay out once the filter is Normal. The export covers
// every letter, not only the current 'M', in sort order: digits first, case ignored, and the
// two-byte name last. Afterwards the book is on 'M' again showing Mu alone, and the table still
// holds all eight records.
TEST_F(InterchangeWindow, ATextExportWalksTheLettersInSortOrderWithTheFilter)
{
    prepare({{"zeta", "0"}, {"Mu", "2"}, {"beta", "2"}, {"alpha two", "2"}, {"Alpha", "2"}, {"123 numbers", "2"},
             {"\xC3\x84rger", "2"}, {"Mango", "0"}});
    TForm3& form = openWindow();
    ASSERT_TRUE(form.bookView()->LetterTabsActive());
    store::Database& database = form.database();
    // The record table is closed while the filter state changes and reopened afterwards, before
    // the book is told of the new order.
    database.recordTable().close();
    ASSERT_TRUE(database.sortIndex().setFilterState(store::FilterState::Normal));
    // What the window does after a change of order (the filter's own
    // command will come with its module).
    database.openRecordTable();
    form.bookView()->forgetShownRecord();
    form.bookView()->orderChanged();
    form.bookView()->ShowRecordAt(0);
    form.bookView()->JumpToLetter('M');

    const QString out = home.path() + "/out.txt";
    // The fake save dialog answers the next request with out, and saveRequests records what the
    // window asked for.
    fake.dialogs.queueSaveFile(out);
    runText("Export1");
    EXPECT_EQ(lines(out), (QStringList {"123 numbers", "Alpha", "alpha two", "beta", "Mu", "\xC3\x84rger"}));
    ASSERT_EQ(fake.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.saveRequests[0].caption, QStringLiteral("Enter/Select Export File Name"));
    EXPECT_EQ(fake.dialogs.saveRequests[0].filters, QStringLiteral("Text files (*.TXT *.txt);;All (*)"));
    EXPECT_TRUE(fake.dialogs.saveRequests[0].defaultSuffix.isEmpty());
    // The book is back on its letter, with the filter.
    EXPECT_EQ(form.bookView()->CurrentLetter(), 'M');
    EXPECT_EQ(form.bookView()->count(), 1u);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
    dbase::Table table;
    table.open(dataPath());
    EXPECT_EQ(table.recordCount(), 8u);
}

TEST_F(InterchangeWindow, AfterATextImportTheBookStartsOverWithTheNewRecords)
{
    prepare({{"Mu", "2"}, {"Nu", "2"}});
    TForm3& form = openWindow();
    form.bookView()->JumpToLetter('N');
    // A record is copied first so the test can see the import empty the copy buffer.
    form.recordMenu(0)->findChild<QAction*>(QStringLiteral("CopyRecord1"))->trigger();
    ASSERT_TRUE(form.copyBufferFilled());

    const QString in = home.path() + "/in.txt";
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blank line is skipped and the last line counts without a line ending, giving three
    // records and five in all.
    file.write("Apple\r\nBanana\r\n\r\nCherry");
    file.close();
    fake.dialogs.queueOpenFile(in);
    runText("Import1");

    ASSERT_EQ(fake.dialogs.openRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.openRequests[0].caption, QStringLiteral("Enter/Select Import File Name"));
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
    // After the import the book restarts at letter A, page 0, where only Apple falls.
    EXPECT_EQ(form.bookView()->CurrentLetter(), 'A');
    EXPECT_EQ(form.bookView()->PageStart(), 0u);
    EXPECT_EQ(form.bookView()->count(), 1u); // Apple
    EXPECT_FALSE(form.copyBufferFilled());
    EXPECT_TRUE(form.database().recordTable().isOpen());
    EXPECT_TRUE(form.isEnabled());
    dbase::Table table;
    table.open(dataPath());
    EXPECT_EQ(table.recordCount(), 5u);
    table.last();
    EXPECT_EQ(table.asString(Title), "Cherry");
    EXPECT_EQ(table.asNumber(Recno), 5); // numbered on from the catalog
    EXPECT_EQ(table.asString(Mark), "2");
}

TEST_F(InterchangeWindow, DbaseExportAndImportThroughExpImp)
{
    prepare({{"Alpha", "2"}, {"Beta", "2"}});
    openWindow();
    // The folder uses native separators because the success message shows the path that way.
    const QString folder = QDir::toNativeSeparators(dataDir() + "/EXPIMP/");

    // The name's extension is replaced and the name upper-cased, so sites.txt becomes SITES.DBF.
    runDbase("Export1", QStringLiteral("sites.txt"));
    EXPECT_EQ(fake.messages.texts(), QStringList {"Data Exported Successfully to: \r" + folder + "SITES.DBF"});
    EXPECT_TRUE(QFile::exists(dataDir() + "/EXPIMP/SITES.DBF"));

    // The same name again: No keeps the file and says so.
    fake.messages.shown.clear();
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    // Sites matches SITES.DBF without regard to case, so overwriting is asked, and No ends in the
    // failure message.
    runDbase("Export1", QStringLiteral("Sites"));
    EXPECT_EQ(fake.messages.texts(), (QStringList {"File Already Exists!!! Do you want to Overwrite it?",
                                                   "Could Not Create A File For Export!!!"}));

    // Names that are no file in EXPIMP.
    for (const char* name : {"*.*", "", "../x", ".hidden", "a?b"}) {
        // A wildcard, an empty name, a path out of the folder, a hidden name and a '?' are each
        // refused in both directions.
        fake.messages.shown.clear();
        runDbase("Export1", QString::fromUtf8(name));
        EXPECT_EQ(fake.messages.texts(), QStringList {"Could Not Create A File For Export!!!"}) << name;
        fake.messages.shown.clear();
        runDbase("Import1", QString::fromUtf8(name));
        EXPECT_EQ(fake.messages.texts(), QStringList {"File Could Not Be Open!!!"}) << name;
    }

    fake.messages.shown.clear();
    runDbase("Import1", QStringLiteral("nothing"));
    EXPECT_EQ(fake.messages.texts(), QStringList {"File Could Not Be Open!!!"});

    fake.messages.shown.clear();
    runDbase("Import1", QStringLiteral("sites"));
    EXPECT_EQ(fake.messages.texts(), QStringList {"Data Imported Successfully!!!"});
    // The list table holds the book's current letter A, where Alpha now appears twice.
    EXPECT_EQ(window->database().listTable().recordCount(), 2u); // letter A: Alpha twice
    dbase::Table table;
    table.open(dataPath());
    EXPECT_EQ(table.recordCount(), 4u);
}

TEST_F(InterchangeWindow, AFullDiskStopsTheImportWithOneMessage)
{
    // Mounts a small disk over the data folder and skips the test where the system forbids it. The
    // disk is filled before 4000 lines are imported.
    testsupport::SmallDisk disk;
    if (!disk.mount(dataDir(), 1024))
        GTEST_SKIP() << "this system does not let us mount a small disk";
    prepare({{"Alpha", "2"}});
    TForm3& form = openWindow();
    const QString in = home.path() + "/in.txt";
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 4000; ++i)
        file.write("Title " + QByteArray::number(i) + "\r\n");
    file.close();
    disk.fill();
    fake.dialogs.queueOpenFile(in);
    runText("Import1");
    // Exactly one message is shown, and its first two CR-separated lines give the cause and the
    // folder. The progress window is gone, the busy cursor was raised and fully unwound, and the
    // form is enabled again.
    ASSERT_EQ(fake.messages.shown.size(), 1u) << fake.messages.texts().join("|").toStdString();
    EXPECT_EQ(fake.messages.shown[0].text.split('\r').mid(0, 2),
              QStringList({"Records Could Not Be Stored!!!", "The disk is full: no space is left in " + dataDir() + "."}));
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_GT(fake.cursor.maxDepth, 0);
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(InterchangeWindow, ATableHeldExclusivelyElsewhereIsNamed)
{
    prepare({{"Alpha", "2"}});
    openWindow();
    runDbase("Export1", QStringLiteral("held"));
    dbase::Table holder;
    // An exclusive open of HELD.DBF makes the import fail with the usual heading followed by a CR
    // and a detail.
    holder.open((dataDir() + "/EXPIMP/HELD.DBF").toStdString(), dbase::OpenMode::Exclusive);
    fake.messages.shown.clear();
    runDbase("Import1", QStringLiteral("held"));
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_TRUE(fake.messages.shown[0].text.startsWith(QStringLiteral("File Could Not Be Open!!!\r")))
        << fake.messages.shown[0].text.toStdString();
    // Nor may the export replace it under its holder.
    fake.messages.shown.clear();
    // Yes answers the overwrite question, which is shown first. The second message is the failure,
    // since the held file cannot be replaced.
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    runDbase("Export1", QStringLiteral("held"));
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    EXPECT_TRUE(fake.messages.shown[1].text.startsWith(QStringLiteral("Could Not Create A File For Export!!!\r")));
    EXPECT_EQ(fake.cursor.depth, 0);
}

TEST_F(InterchangeWindow, AReadOnlyDatabaseOffersNeither)
{
    prepare({{"Alpha", "2"}});
    // Opened read-only, the window disables both menu actions and both buttons.
    TForm3& form = openWindow(true);
    EXPECT_FALSE(form.action("Export1")->isEnabled());
    EXPECT_FALSE(form.action("Import1")->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("B_Export"))->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("B_Import"))->isEnabled());
}

TEST(InterchangeProgress, CaptionsAndTheRecordCounter)
{
    platform::FakeServices fake;
    {
        // While an export ProgressWindow lives, its window is TPercentDlg::current, which is
        // cleared when the scope closes. started(200) followed by advanced(100) shades 50 percent,
        // and rangeEntered appends the range in parentheses to the caption.
        interchange::ProgressWindow progress(interchange::ProgressWindow::Kind::Export);
        shell::TPercentDlg* window = progress.window();
        EXPECT_EQ(shell::TPercentDlg::current(), window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Exporting. Please Wait..."));
        progress.started(200);
        progress.rangeEntered("B");
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Exporting. Please Wait... (B)"));
        progress.advanced(100);
        EXPECT_EQ(window->gauge()->percentShaded(), 50);
        EXPECT_TRUE(window->gauge()->isVisibleTo(window));
    }
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);
    // The import kind hides the gauge and shows a record counter at (10, 30) instead.
    interchange::ProgressWindow progress(interchange::ProgressWindow::Kind::Import);
    shell::TPercentDlg* window = progress.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Importing. Please Wait..."));
    EXPECT_FALSE(window->gauge()->isVisibleTo(window));
    EXPECT_EQ(window->label()->pos(), QPoint(10, 30));
    EXPECT_EQ(window->label()->text(), QStringLiteral("Record #: "));
    // The label repaints only once RefreshMilliseconds have passed. So 42 shows after the wait,
    // but 43, sent right after, does not.
    QTest::qWait(interchange::ProgressWindow::RefreshMilliseconds + 10);
    progress.advanced(42);
    EXPECT_EQ(window->label()->text(), QStringLiteral("Record #: 42"));
    progress.advanced(43); // too soon to repaint
    EXPECT_EQ(window->label()->text(), QStringLiteral("Record #: 42"));
}

} // namespace
