// The lookup field on real list files: the list order and Auto-Fill's
// search, Auto-Fill typed key by key, what leaving the field adds, twins,
// and lists that are missing, cannot be made or are damaged.

#include "../store/list_fixture.h"

#include <editors/lookup.h>
#include <editors/lookup_entries.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <random>

using editors::LookupEntries;
using editors::TLookup;

namespace {

// Sorting folds case and compares code point by code point, with the exact text breaking ties. So
// "Book" precedes "book", É and the full-width letter follow all ASCII, and the emoji sorts last.
// assign keeps one of the two "Book", turning nine inputs into eight items. insert returns the
// position of the new or existing entry: "BOOK" goes in at 0, which pushes "book" to 2, where it
// is found and not added again. containsIgnoringCase matches whole texts, not prefixes.
TEST(LookupEntries, ListOrderIgnoresCaseByCodePointThenExactText)
{
    LookupEntries entries;
    entries.assign({"news", "Book", "book", "Éclair", "zoo", "Zebra", "Book", "\U0001F600", "\uFF21"});
    EXPECT_EQ(entries.items(),
              (QStringList{"Book", "book", "news", "Zebra", "zoo", "Éclair", "\uFF21", "\U0001F600"}));
    EXPECT_EQ(entries.insert("BOOK"), 0);
    EXPECT_EQ(entries.insert("book"), 2); // there already: nothing added
    EXPECT_EQ(entries.size(), 9);
    EXPECT_TRUE(entries.containsIgnoringCase("éCLAIR"));
    EXPECT_FALSE(entries.containsIgnoringCase("Boo"));
}

TEST(LookupEntries, AutoFillSearchEqualsALinearScan)
{
    // A fixed seed makes the random lists the same on every run, so a failing prefix can be
    // reproduced.
    std::mt19937 random(7);
    // Both cases, accented letters, a digit and a space give many entries that differ only by case
    // or accent, which is where the list order and a prefix match can disagree.
    const QString letters = QStringLiteral("aAbBé É1 ");
    std::uniform_int_distribution<int> letter(0, int(letters.size()) - 1);
    std::uniform_int_distribution<int> length(0, 5);
    const auto word = [&] {
        QString w;
        for (int n = length(random); n > 0; --n)
            w += letters.at(letter(random));
        return w;
    };
    for (int round = 0; round < 50; ++round) {
        QStringList texts;
        for (int i = 0; i < 200; ++i)
            texts.append(word());
        LookupEntries entries;
        entries.assign(texts);
        for (int probe = 0; probe < 100; ++probe) {
            // The extra letter makes every probed prefix non-empty.
            const QString prefix = word() + letters.at(letter(random));
            // Reference answer: the first index in list order whose text starts with the prefix
            // case-sensitively, or -1 when none does.
            int linear = -1;
            for (int i = 0; i < entries.size() && linear < 0; ++i)
                if (entries.at(i).startsWith(prefix))
                    linear = i;
            ASSERT_EQ(entries.firstStartingWith(prefix), linear) << prefix.toStdString();
        }
    }
}

// A window with a lookup on "list1.dbf" and a line edit to leave it for.
class LookupTest : public ListFixture {
protected:
    // The plain line edit under the lookup is the control focus moves to when a test leaves the
    // lookup.
    void SetUp() override
    {
        ListFixture::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        lookup = new TLookup(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(lookup);
        layout->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    // The Auto-Fill setting is set on TLookup itself, not on one field, so it is reset after each
    // test to keep one test's callback from reaching the next.
    void TearDown() override { TLookup::setAutoFillSetting({}); }

    // Names the list file and then the directories; the tests read Items right after this call, so
    // the list is loaded by the time it returns.
    void openOn(TLookup* field, const QString& source = QStringLiteral("list1.dbf"))
    {
        field->setSource(source);
        field->setDirectories(dir, programDir);
    }

    // Types into the field, then moves the focus to the other control.
    void typeAndLeave(TLookup* field, const QString& text)
    {
        // Tab focus is used in both directions, since leaving the field is what adds its text.
        field->setFocus(Qt::TabFocusReason);
        field->lineEdit()->clear();
        QTest::keyClicks(field, text);
        other->setFocus(Qt::TabFocusReason);
    }

    std::unique_ptr<QWidget> window;
    TLookup* lookup = nullptr;
    QLineEdit* other = nullptr;
};

// With Auto-Fill on, the first entry that starts case-sensitively with the typed text fills the
// field, and the completed part stays selected for the next key to replace: "B" gives "Book" with
// "ook" selected. "b" and "Bs" match nothing and stay as typed. "Books" matches in full, so
// nothing is selected. With the setting off nothing is filled.
TEST_F(LookupTest, AutoFillCompletesWhatIsTypedFromTheList)
{
    makeList({"News", "Books", "Book"});
    openOn(lookup);
    ASSERT_EQ(lookup->Items(), (QStringList{"Book", "Books", "News"}));
    bool autoFill = true;
    // The callback is read at each keystroke, so changing autoFill between cases takes effect
    // without registering again.
    TLookup::setAutoFillSetting([&autoFill] { return autoFill; });
    struct Case {
        const char* typed;
        bool on;
        const char* text;
        const char* selected;
    };
    const Case cases[] = {
        {"B", true, "Book", "ook"},   {"Bs", true, "Bs", ""},    {"b", true, "b", ""},
        {"Books", true, "Books", ""}, {"Bo", true, "Book", "ok"}, {"N", true, "News", "ews"},
        {"B", false, "B", ""},
    };
    for (const Case& c : cases) {
        autoFill = c.on;
        lookup->setFocus();
        lookup->lineEdit()->clear();
        QTest::keyClicks(lookup, QString::fromUtf8(c.typed));
        EXPECT_EQ(lookup->currentText(), QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(lookup->lineEdit()->selectedText(), QString::fromUtf8(c.selected)) << c.typed;
    }

    // Text committed by an input method (a dead key, compose) is typed.
    autoFill = true;
    lookup->lineEdit()->clear();
    // A preedit event is sent first and then a commit; the outcome is the same as typing "N".
    QInputMethodEvent compose(QStringLiteral("N"), {});
    QApplication::sendEvent(lookup, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("N"));
    QApplication::sendEvent(lookup, &commit);
    EXPECT_EQ(lookup->currentText(), "News");
    EXPECT_EQ(lookup->lineEdit()->selectedText(), "ews");
}

// Leaving adds text only when it is non-blank and absent from the list ignoring case, so the
// second "Zoo", "zOO", the empty text and the spaces add nothing. The file is checked first, then
// the field's items.
TEST_F(LookupTest, LeavingAddsANewValueOnce)
{
    makeList({"Book", "News"});
    openOn(lookup);
    typeAndLeave(lookup, "Zoo");
    typeAndLeave(lookup, "Zoo");
    typeAndLeave(lookup, "zOO");  // a case variant of an entry
    typeAndLeave(lookup, "");
    typeAndLeave(lookup, "   ");
    EXPECT_EQ(readBack(), (QStringList{"Book", "News", "Zoo"}));
    EXPECT_EQ(lookup->Items(), (QStringList{"Book", "News", "Zoo"}));

    // Another copy of the program added a value the field does not show yet.
    nkdb({"load", listPath()}, "ITEM\nYak\n");
    // "Yak" is already in the file but not in the field's items; leaving with it adds it to the
    // items and leaves a single "Yak" in the file.
    typeAndLeave(lookup, "Yak");
    EXPECT_EQ(readBack(), (QStringList{"Book", "News", "Zoo", "Yak"}));
    EXPECT_TRUE(lookup->Items().contains("Yak"));
}

// Tab focus leaves the caret at 0 with no selection, where a plain QLineEdit would select all.
TEST_F(LookupTest, EnteringPutsTheCaretAtTheStart)
{
    makeList({});
    openOn(lookup);
    lookup->setEditText("Some text");
    other->setFocus(Qt::TabFocusReason);
    lookup->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lookup->lineEdit()->cursorPosition(), 0);
    EXPECT_FALSE(lookup->lineEdit()->hasSelectedText());
}

// Showing the drop-down and running a menu move focus away but do not count as leaving, so "Qux"
// is added only when focus goes to the other control. The single-shot timer closes the menu as
// soon as its event loop starts.
TEST_F(LookupTest, OpeningTheDropDownOrAMenuIsNoLeaving)
{
    makeList({"Book"});
    openOn(lookup);
    lookup->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(lookup, "Qux");
    lookup->showPopup();
    QApplication::processEvents();
    lookup->hidePopup();
    QMenu menu(window.get());
    menu.addAction("Item");
    QTimer::singleShot(0, &menu, &QMenu::close);
    menu.exec(window->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    EXPECT_EQ(readBack(), QStringList{"Book"});
    EXPECT_EQ(lookup->currentText(), "Qux");
    // Reactivating the window gives focus back to the lookup, so the next focus change is a real
    // leave.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(lookup->hasFocus());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(readBack(), (QStringList{"Book", "Qux"}));
}

// The twin link runs one way: text added through the lookup also appears in b's items, but text
// added through b does not reach the lookup, although both use list1.dbf.
TEST_F(LookupTest, AnEntryAddedThroughAShowsInItsTwinOnly)
{
    makeList({"Book"});
    auto* b = new TLookup(window.get());
    window->layout()->addWidget(b);
    b->show();
    openOn(lookup);
    openOn(b);
    lookup->setTwin(b);
    typeAndLeave(lookup, "FromA");
    EXPECT_TRUE(b->Items().contains("FromA"));
    typeAndLeave(b, "FromB");
    EXPECT_TRUE(b->Items().contains("FromB"));
    EXPECT_FALSE(lookup->Items().contains("FromB"));
}

// A missing list file is created without a message, and nkdb lists its first tag on UPPER(ITEM). A
// directory that does not exist gives one error with the full path after "\r", and the field is
// left with no items.
TEST_F(LookupTest, AMissingListIsMadeSilentlyAndAFailureNamesThePath)
{
    openOn(lookup, "list4.dbf");
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_TRUE(nkdb({"tags", listPath("list4.dbf")}).startsWith("IDX\tUPPER(ITEM)"));

    TLookup elsewhere(window.get());
    elsewhere.setSource("list1.dbf");
    elsewhere.setDirectories(root.path() + "/gone", programDir);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(fake.messages.shown[0].text, "Error! Could not create a list file: \r" + root.path() + "/gone/list1.dbf");
    EXPECT_TRUE(elsewhere.Items().isEmpty());
}

// Cutting 30 bytes leaves two whole entries, which the field reads. Neither leaving the field nor
// destroying it writes to the file or shows a message.
TEST_F(LookupTest, ADamagedListIsReadAndLeftAsItIs)
{
    makeList({"Book", "News", "Zoo"});
    QByteArray cut = readAll(listPath());
    cut.chop(30);
    {
        QFile file(listPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(cut);
    }
    {
        TLookup damaged(window.get());
        damaged.setSource("list1.dbf");
        damaged.setDirectories(dir, programDir);
        EXPECT_EQ(damaged.Items(), (QStringList{"Book", "News"}));
        damaged.setFocus(Qt::TabFocusReason);
        QTest::keyClicks(&damaged, "Other");
        other->setFocus(Qt::TabFocusReason);
        damaged.setEditText("Last");
    } // destroying it adds its text too, when it can
    EXPECT_EQ(readAll(listPath()), cut);
    EXPECT_TRUE(fake.messages.shown.empty());
}

// With the file held, a reload keeps the entries already shown, and a value left in the field
// joins the items only, without any message.
TEST_F(LookupTest, AListHeldByAnotherProcessKeepsTheEntriesShown)
{
    makeList({"Book"});
    openOn(lookup);
    const auto holder = holdExclusively(listPath());
    lookup->ReloadItems();
    EXPECT_EQ(lookup->Items(), QStringList{"Book"});
    typeAndLeave(lookup, "News");
    EXPECT_EQ(lookup->Items(), (QStringList{"Book", "News"})); // until the next reload
    EXPECT_TRUE(fake.messages.shown.empty());
}

// The counter is connected after typing, so it counts only changes caused by the reload: the text,
// the caret at 3 and the signal must all be untouched.
TEST_F(LookupTest, ReloadingKeepsTheTextBeingEdited)
{
    makeList({"Alpha", "Beta"});
    openOn(lookup);
    lookup->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(lookup, "Gam");
    int changes = 0;
    QObject::connect(lookup, &QComboBox::editTextChanged, [&changes] { ++changes; });
    lookup->ReloadItems();
    EXPECT_EQ(lookup->currentText(), "Gam");
    EXPECT_EQ(lookup->lineEdit()->cursorPosition(), 3);
    EXPECT_EQ(changes, 0);
}

} // namespace
