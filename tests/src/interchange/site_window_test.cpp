// Bookmark files and the Favorites folder from the main window, through the
// fakes and the real forms: the two import forms by objectName, the
// Yes/No/Cancel questions, the files and folders asked for, the records
// and files made, and the messages for what failed or was left out.

#include "window_fixture.h"

#include <interchange/site_import_dialogs.h>
#include <mainwindow/book_view.h>
#include <shell/percent.h>
#include <shell/radio_group.h>
#include <store/database.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

using namespace windowfixture;

// Field positions in the record table that these tests write and read; Type and Description are
// only read back, to check imported records.
constexpr int Address = 3;
constexpr int Category1 = 4;
constexpr int Type = 8;
constexpr int Description = 16;

// Adds helpers for filling the database before the window opens, reading results back, and
// queueing answers to the forms a command opens.
class SiteWindow : public InterchangeWindow {
protected:
    // The database with sites: title, address, category; one description.
    void prepareSites()
    {
        // Two records whose titles prepareSites then gives addresses, a category and a
        // description; the second title holds &, < and >, which the bookmark export must escape
        // and the Favorites export must keep out of file names.
        prepare({{"Home", "2"}, {"R&D <lab>", "2"}});
        dbase::Table table;
        table.open(dataPath());
        // The second address carries a query with & so the Favorites export can show it is written
        // into the shortcut unchanged.
        const char* const addresses[] = {"http://home.example/", "http://lab.example/?a=1&copy=2"};
        // Counts records in table order so each one picks its address; the array holds two
        // entries, matching the two records prepare gives.
        int at = 0;
        for (table.first(); !table.eof(); table.next()) {
            table.edit();
            table.setString(Address, addresses[at]);
            // Only the first record gets a category, so a Favorites export with folders puts Home
            // under Daily and leaves the second record at the top.
            table.setString(Category1, at == 0 ? "Daily" : "");
            // Only the first record has a description, so only it can produce <DD> lines in the
            // bookmark export.
            if (at == 0)
                table.setMemoLines(Description, {"First line", "Second line"});
            // post ends the edit started above, so the record is stored before next moves on.
            table.post();
            ++at;
        }
    }

    // A file that cannot be opened reads as an empty string, so a missing output compares equal to
    // empty text.
    static std::string readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Titles, addresses and categories of the records, in table order.
    std::vector<std::array<std::string, 3>> sites()
    {
        dbase::Table table;
        table.open(dataPath());
        std::vector<std::array<std::string, 3>> found;
        for (table.first(); !table.eof(); table.next())
            found.push_back({table.asString(Title), table.asString(Address), table.asString(Category1)});
        return found;
    }

    // The kind form answers with the item at index; no form follows.
    static void chooseOnly(int index)
    {
        // onModal is queued before the command runs, so it keeps polling until the kind form is
        // the active modal widget and then acts on it; index is the radio button's position in
        // findChildren order.
        onModal(QStringLiteral("TImportSourceDlg"), [index](QDialog* form) {
            // Checking a button and pressing OK answers the form; the caller expects no import
            // form after it.
            form->findChildren<QRadioButton*>()[index]->setChecked(true);
            press(form, "OKBtn");
        });
    }

    // The import form of a kind: category typed, folders chosen, then OK.
    void importWith(int kind, const char* form, const QString& category, bool folders,
                    std::function<void(QDialog*)> more = {})
    {
        // The kind is chosen first, then the named import form gets the category, the folder
        // choice and any extra step before OK.
        chooseKind(kind, QLatin1String(form), [category, folders, more](QDialog* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("Lookup1"))->setEditText(category);
            // Item 1 is Use Folders As Categories and item 0 Ignore Folders, as the form test
            // shows.
            dialog->findChild<shell::TRadioGroup*>(QStringLiteral("RadioGroup1"))->setItemIndex(folders ? 1 : 0);
            // The extra step runs before OK so fields such as the folder edit are set when the
            // form's choice is read.
            if (more)
                more(dialog);
            press(dialog, "OKBtn");
        });
        // Every answer is queued before trigger, since the command blocks in the forms' exec
        // calls.
        trigger("Import1");
    }
};

// Builds the bookmark form directly, without the window, and checks its controls, defaults and the
// choice it reports.
TEST(SiteImportForms, BookmarkFormAsTheUserSeesIt)
{
    platform::FakeServices fake;
    QTemporaryDir dir;
    ASSERT_TRUE(store::installTemplateTables(dir.path()));
    // Both directory arguments point at the same temporary directory holding the template tables.
    interchange::TBookmarkSelCatDlg form(dir.path(), dir.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Import From Netscape Bookmark"));
    auto* lookup = form.findChild<QComboBox*>(QStringLiteral("Lookup1"));
    auto* folders = form.findChild<shell::TRadioGroup*>(QStringLiteral("RadioGroup1"));
    auto* descriptions = form.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKBtn"));
    ASSERT_TRUE(lookup && folders && descriptions && ok);
    // Focus starts on the category box and OK is the default button, so typing a category and
    // pressing Enter imports.
    EXPECT_EQ(form.focusWidget(), lookup);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(folders->title(), QStringLiteral("Folders:"));
    EXPECT_EQ(folders->items(), (QStringList {"Ignore Folders", "Use Folders As Categories"}));
    EXPECT_EQ(folders->itemIndex(), 0);
    EXPECT_TRUE(descriptions->isChecked());
    EXPECT_EQ(descriptions->text().remove(u'&'), QStringLiteral("Import Descriptions"));
    // The form itself makes list1.dbf in the directory when it is not there.
    EXPECT_TRUE(QFile::exists(dir.path() + "/list1.dbf")) << "the category list is made when missing";

    // The enabled base colour is saved so the test can check it comes back after the box is
    // enabled again.
    const QColor window = lookup->palette().color(QPalette::Base);
    // Using folders as categories disables the category box and paints its disabled base in the
    // form's button colour; going back to item 0 enables it again.
    folders->setItemIndex(1);
    EXPECT_FALSE(lookup->isEnabled());
    EXPECT_EQ(lookup->palette().color(QPalette::Disabled, QPalette::Base), form.palette().color(QPalette::Button));
    folders->setItemIndex(0);
    EXPECT_TRUE(lookup->isEnabled());
    EXPECT_EQ(lookup->palette().color(QPalette::Base), window);

    lookup->setEditText(QStringLiteral("News"));
    descriptions->setChecked(false);
    // choice() reads the controls as they stand, with no OK pressed.
    const interchange::SiteImportChoice chosen = form.choice();
    EXPECT_EQ(chosen.startCategory, QStringLiteral("News"));
    EXPECT_FALSE(chosen.descriptions);
    EXPECT_FALSE(chosen.foldersAsCategories);
}

TEST(SiteImportForms, FavoritesFormChoosesItsFolder)
{
    platform::FakeServices fake;
    QTemporaryDir dir;
    ASSERT_TRUE(store::installTemplateTables(dir.path()));
    // The first argument is the folder the form starts with, shown in FolderEdit.
    interchange::TImportFavoritesDlg form(QStringLiteral("/srv/Favorites"), dir.path(), dir.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Import MS Internet Explorer Favorites"));
    EXPECT_EQ(form.focusWidget(), form.findChild<QComboBox*>(QStringLiteral("Lookup1")));
    // Unlike the bookmark form this one has no checkbox at all, so no description choice.
    EXPECT_EQ(form.findChild<QCheckBox*>(), nullptr);
    auto* folder = form.findChild<QLineEdit*>(QStringLiteral("FolderEdit"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), QStringLiteral("/srv/Favorites"));

    // Queued answers are used in order: the first click cancels the folder chooser, the second
    // returns a folder.
    fake.dialogs.queueDirectory(std::nullopt);
    fake.dialogs.queueDirectory(QStringLiteral("/home/u/Links"));
    auto* button = form.findChild<QToolButton*>(QStringLiteral("FolderBtn"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(folder->text(), QStringLiteral("/srv/Favorites")) << "Cancel keeps the folder";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(fake.dialogs.directoryRequests.size(), 2u);
    // The first chooser opens at the folder shown in the edit.
    EXPECT_EQ(fake.dialogs.directoryRequests[0].directory, QStringLiteral("/srv/Favorites"));
    EXPECT_EQ(form.choice().folder, QStringLiteral("/home/u/Links"));
}

// Index 2 of the kind form is the bookmark kind here, for export as for import below.
TEST_F(SiteWindow, BookmarkExportAsksAboutDescriptionsThenWritesTheFile)
{
    prepareSites();
    openWindow();
    const QString out = home.path() + "/bookmarks.htm";

    // The queued Cancel answers the question about descriptions.
    fake.messages.queueAnswer(platform::MessageAnswer::Cancel);
    chooseOnly(2);
    trigger("Export1");
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, QStringLiteral("Do you want to include Descriptions in the bookmark file?"));
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNoCancel);
    // After Cancel no save dialog is asked for.
    EXPECT_TRUE(fake.dialogs.saveRequests.empty()) << "Cancel ends the command";

    // Cleared so the counts below cover only this export.
    fake.messages.shown.clear();
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.dialogs.queueSaveFile(out);
    chooseOnly(2);
    trigger("Export1");
    ASSERT_EQ(fake.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.saveRequests[0].caption, QStringLiteral("Save As Netscape Bookmark File"));
    EXPECT_EQ(fake.dialogs.saveRequests[0].filters, QStringLiteral("Bookmark Files (*.HTM *.htm *.html);;All (*)"));
    EXPECT_TRUE(fake.dialogs.saveRequests[0].defaultSuffix.isEmpty());
    // The description question is the only message; success shows nothing.
    EXPECT_EQ(fake.messages.shown.size(), 1u) << "no success message";
    const std::string written = readAll(out);
    // With Yes each description line follows a <DD> or sits alone and is followed by a <BR> line,
    // every line ending in CR LF.
    EXPECT_NE(written.find("<DT><A HREF=\"http://home.example/\">Home</A><br>\r\n<DD>First line\r\n<BR>\r\nSecond "
                           "line\r\n<BR>\r\n"),
              std::string::npos)
        << written;
    // The title's &, < and > are written as entities.
    EXPECT_NE(written.find(">R&amp;D &lt;lab&gt;</A>"), std::string::npos) << written;

    // No leaves out descriptions; the same file is written over.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    fake.dialogs.queueSaveFile(out);
    chooseOnly(2);
    trigger("Export1");
    EXPECT_EQ(readAll(out).find("<DD>"), std::string::npos);

    // A file that cannot be created: the ordinary error box, the progress
    // window gone.
    fake.messages.shown.clear();
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    // The folder does not exist, so the export file cannot be created.
    fake.dialogs.queueSaveFile(home.path() + "/no/such/folder/b.htm");
    chooseOnly(2);
    trigger("Export1");
    // Message 0 is the description question, message 1 the error.
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    EXPECT_TRUE(fake.messages.shown[1].text.startsWith(QStringLiteral("Could Not Create A File For Export!!!")));
    // After the failure the progress window is gone and the main window is enabled again.
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(SiteWindow, BookmarkImportTakesTheFormsChoicesAndNamesWhatItLeftOut)
{
    // An empty database, so every record afterwards comes from the imports.
    prepare({});
    TForm3& form = openWindow();
    const QString in = home.path() + "/in.html";
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A News folder holding Alpha with a description, an entry whose address is 257 characters,
    // and Beta outside the folder; entries count from 1, so the long one is entry 2.
    file.write("<dl><dt><h3>News</h3><dl><dt><a href=\"http://a.example/\">Alpha</a><dd>about a\n</dl>"
               "<dt><a href=\"http://" + QByteArray(250, 'x') + "\">Too long</a>"
               "<dt><a href=\"http://b.example/\">Beta</a></dl>");
    file.close();

    fake.dialogs.queueOpenFile(in);
    // Category Imported, folders ignored.
    importWith(2, "TBookmarkSelCatDlg", QStringLiteral("Imported"), false);
    ASSERT_EQ(fake.dialogs.openRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.openRequests[0].caption, QStringLiteral("Select Netscape Bookmark File"));
    // The message counts the entries left out and gives the reason and entry number after a
    // carriage return.
    EXPECT_EQ(fake.messages.texts(), QStringList {"1 entry was not imported!!!\rAddress too long: 2"});
    using Row = std::array<std::string, 3>;
    // The long entry is missing, and with folders ignored both records take the typed category.
    EXPECT_EQ(sites(), (std::vector<Row> {{"Alpha", "http://a.example/", "Imported"},
                                          {"Beta", "http://b.example/", "Imported"}}));
    EXPECT_EQ(form.bookView()->CurrentLetter(), 'A');
    EXPECT_EQ(form.bookView()->count(), 1u);
    EXPECT_TRUE(form.database().recordTable().isOpen());
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);
    dbase::Table table;
    table.open(dataPath());
    table.first();
    // An imported record has type WWW, its <dd> text without the trailing newline as description,
    // and mark 2.
    EXPECT_EQ(table.asString(Type), "WWW");
    EXPECT_EQ(table.memoLines(Description), std::vector<std::string> {"about a"});
    EXPECT_EQ(table.asString(Mark), "2");

    fake.messages.shown.clear();
    fake.dialogs.queueOpenFile(in);
    // Same file again with folders as categories and no category typed; the two new records come
    // after the first two.
    importWith(2, "TBookmarkSelCatDlg", QString(), true);
    const auto all = sites();
    ASSERT_EQ(all.size(), 4u);
    // Alpha gets its folder name and Beta, outside any folder, gets no category.
    EXPECT_EQ(all[2][2], "News");
    EXPECT_EQ(all[3][2], "");

    // Cancel in the form asks for no file; a missing file is the ordinary
    // error box.
    fake.messages.shown.clear();
    // Cancel in the import form ends the command before any file is asked for, so openRequests
    // stays at two.
    chooseKind(2, QStringLiteral("TBookmarkSelCatDlg"), [](QDialog* dialog) { press(dialog, "CancelBtn"); });
    trigger("Import1");
    EXPECT_EQ(fake.dialogs.openRequests.size(), 2u);
    // A file that does not exist gives the error box instead of an import.
    fake.dialogs.queueOpenFile(home.path() + "/missing.htm");
    importWith(2, "TBookmarkSelCatDlg", QString(), false);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_TRUE(fake.messages.shown[0].text.startsWith(QStringLiteral("File Could Not Be Open!!!\r")));
    EXPECT_EQ(shell::TPercentDlg::current(), nullptr);
    EXPECT_TRUE(form.isEnabled());
}

// Index 3 of the kind form is the Favorites kind, used for export and for import.
TEST_F(SiteWindow, FavoritesExportAsksAboutFoldersAndRemembersTheFolder)
{
    prepareSites();
    openWindow();
    const QString favorites = home.path() + "/Links";

    // Yes answers the folders question; the empty queued folder cancels the chooser.
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.dialogs.queueDirectory(std::nullopt);
    chooseOnly(3);
    trigger("Export1");
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, QStringLiteral("Do you want to use Categories as Folders?"));
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNoCancel);
    ASSERT_EQ(fake.dialogs.directoryRequests.size(), 1u);
    // With nothing remembered, the chooser starts at the Favorites folder in the home directory if
    // it exists, else at home itself.
    const QString fallback = QDir::homePath() + "/Favorites";
    EXPECT_EQ(fake.dialogs.directoryRequests[0].directory, QFileInfo(fallback).isDir() ? fallback : QDir::homePath())
        << "a folder not made yet: the nearest one that is";
    // Cancelling the chooser writes no remembered folder.
    EXPECT_FALSE(QFile::exists(dataDir() + "/favorites.dat")) << "Cancel ends the command";

    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.dialogs.queueDirectory(favorites);
    // The working directory is the same after the export as before.
    const QString before = QDir::currentPath();
    chooseOnly(3);
    trigger("Export1");
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(fake.messages.shown.size(), 2u) << "no success message";
    // Home goes into the Daily folder; in the second name < and > become spaces while & stays.
    EXPECT_EQ(readAll(favorites + "/Daily/Home.URL"), "[InternetShortcut]\r\nURL=http://home.example/\r\n");
    EXPECT_EQ(readAll(favorites + "/R&D  lab .URL"), "[InternetShortcut]\r\nURL=http://lab.example/?a=1&copy=2\r\n");
    // The chosen folder is remembered in favorites.dat as one line ending in CR LF.
    EXPECT_EQ(readAll(dataDir() + "/favorites.dat"), (favorites + "\r\n").toStdString());

    // The next export starts in the folder chosen; No writes no folders.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    // No means no category folders, so Home lands directly in flat.
    fake.dialogs.queueDirectory(favorites + "/flat");
    chooseOnly(3);
    trigger("Export1");
    // This chooser starts at the folder chosen by the export before.
    EXPECT_EQ(fake.dialogs.directoryRequests.back().directory, favorites);
    EXPECT_TRUE(QFile::exists(favorites + "/flat/Home.URL"));

    // A category folder that cannot be made: one message with its name.
    QFile blocker(favorites + "/blocked/Daily");
    QDir().mkpath(favorites + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fake.messages.shown.clear();
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    fake.dialogs.queueDirectory(favorites + "/blocked");
    chooseOnly(3);
    trigger("Export1");
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    // The error names the folder that could not be made.
    EXPECT_EQ(fake.messages.shown[1].text, "Error Exporting To Favorites!\r" + favorites + "/blocked/Daily");
    // The record without a category is still written, so the export goes on after that failure.
    EXPECT_TRUE(QFile::exists(favorites + "/blocked/R&D  lab .URL"));
}

// Builds a Favorites folder with shortcut files and imports it with the form's folder choice.
TEST_F(SiteWindow, FavoritesImportReadsTheFolderOfTheForm)
{
    prepare({});
    TForm3& form = openWindow();
    const QString favorites = home.path() + "/Links";
    QDir().mkpath(favorites + "/Tools");
    // One shortcut at the top and one inside the Tools subfolder.
    for (const auto& [name, address] : {std::pair {"/News.URL", "http://news.example/"},
                                        std::pair {"/Tools/Hammer.URL", "http://hammer.example/"}}) {
        QFile shortcut(favorites + name);
        ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
        shortcut.write(QByteArray("[InternetShortcut]\r\nURL=") + address + "\r\n");
    }

    // Folders as categories, no category typed, the folder typed into FolderEdit.
    importWith(3, "TImportFavoritesDlg", QString(), true, [favorites](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("FolderEdit"))->setText(favorites);
    });
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
    using Row = std::array<std::string, 3>;
    // The title is the file name without .URL; the top-level shortcut gets category Favorites and
    // the one in Tools gets Tools.
    EXPECT_EQ(sites(), (std::vector<Row> {{"News", "http://news.example/", "Favorites"},
                                          {"Hammer", "http://hammer.example/", "Tools"}}));
    // The folder read is remembered, as after an export.
    EXPECT_EQ(readAll(dataDir() + "/favorites.dat"), (favorites + "\r\n").toStdString());

    // The form starts at the folder remembered; one that is not there is
    // named.
    QString shown;
    // This time the form is opened only to see its starting folder, then pointed at a folder that
    // does not exist.
    importWith(3, "TImportFavoritesDlg", QStringLiteral("Mine"), false, [&shown, favorites](QDialog* dialog) {
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("FolderEdit"));
        shown = folder->text();
        folder->setText(favorites + "/gone");
    });
    EXPECT_EQ(shown, favorites);
    EXPECT_EQ(fake.messages.texts(), QStringList {"Favorites folder not found: " + favorites + "/gone"});
    // No records are added by the failed import and the window is enabled again.
    EXPECT_EQ(sites().size(), 2u);
    EXPECT_TRUE(form.isEnabled());
}

} // namespace
