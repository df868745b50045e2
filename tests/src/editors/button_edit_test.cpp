/*
 * Tests for the button edits TClickEdit and TDirEdit, run against fake platform services that
 * count beeps, record message boxes and answer directory-picker requests from a queue. A fixture
 * builds a shown window with a click edit named R0, a directory edit named DataDir and a plain
 * QLineEdit that takes the focus away. SetUp waits for that window to become active before any
 * test sends keys or clicks. The tests cover Enter, text layout beside the button, line breaks in
 * pasted text, the lock-when-disabled mode, auto-select on entry, the directory picker and the
 * check made when the focus leaves a directory field.
 */
#include "editors/button_edit.h"
#include "editors/edit_menu.h"

#include "platform/fakes.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace editors {
namespace {

// A dialog-like window with a title field, a directory field and a
// plain edit to move the focus to.
class BtnEditTest : public ::testing::Test {
protected:
    // Runs before each test; the window owns all three fields through Qt parenting, so releasing
    // the unique_ptr deletes them as well.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        title = new TClickEdit(window.get());
        title->setObjectName(QStringLiteral("R0"));
        title->setGeometry(10, 10, 200, 24);
        dir = new TDirEdit(window.get());
        dir->setObjectName(QStringLiteral("DataDir"));
        dir->move(10, 50);
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("Other"));
        other->setGeometry(10, 90, 200, 24);
        window->resize(240, 130);
        window->show();
        // QTest key and focus events need an active window; the assertion ends the test if
        // activation never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Returns null if no TClickEdit child carries the given object name.
    TClickEdit* field(const char* name) const { return window->findChild<TClickEdit*>(name); }

    // Members are destroyed in reverse order, so the window and its fields go before the fake
    // services they use.
    platform::FakeServices fake;
    std::unique_ptr<QWidget> window;
    TClickEdit* title = nullptr;
    TDirEdit* dir = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(BtnEditTest, EnterInsertsNothingAndBeeps)
{
    // Both kinds of field are run through the same steps via their common TBtnEdit type.
    for (TBtnEdit* edit : {static_cast<TBtnEdit*>(field("R0")), static_cast<TBtnEdit*>(dir)}) {
        edit->setFocus();
        edit->setText(QStringLiteral("ab"));
        const int beeps = fake.beeper.beeps;
        // Return and Enter each insert nothing and beep once, hence beeps + 2; the "c" typed next
        // shows that ordinary typing still lands at the end.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        QTest::keyClicks(edit, QStringLiteral("c"));
        EXPECT_EQ(edit->text(), QStringLiteral("abc")) << edit->objectName().toStdString();
        EXPECT_EQ(fake.beeper.beeps, beeps + 2);
    }
}

TEST_F(BtnEditTest, TextStaysLeftOfAVisibleButton)
{
    TClickEdit* edit = field("R0");
    // The line edit scrolls its text when it paints.
    const auto caretRight = [edit] {
        // end(false) moves the caret to the end without selecting, and grab() paints the widget,
        // so the caret rectangle read next matches the scrolled text.
        edit->end(false);
        edit->grab();
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().right();
    };
    // Eighty 'W's are far wider than the 200-pixel field, so the text has to scroll and the caret
    // ends at the right edge of the area kept for text.
    edit->setText(QString(80, QLatin1Char('W')));
    edit->setFocus();
    EXPECT_LE(caretRight(), edit->button()->x());

    edit->setButtonVisible(false);
    EXPECT_FALSE(edit->button()->isVisible());
    // Once the button is hidden, the caret may pass the x position the button had.
    EXPECT_GT(caretRight(), edit->button()->x()) << "without the button the text runs on";
}

TEST_F(BtnEditTest, PastedLineBreaksBecomeSpaces)
{
    TClickEdit* edit = field("R0");
    TEditMenu menu;
    // Mixed LF, CRLF and a trailing CR: each break becomes exactly one space, so CRLF gives one
    // space, not two, and the final CR a trailing space.
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo\r\nthree\r"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("one two three "));

    edit->clear();
    // adaptTo points the edit menu at this field, and its Paste item must replace line breaks the
    // same way Ctrl+V does.
    menu.adaptTo(edit);
    menu.item(TEditMenu::PasteItem)->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("one two three "));
}

// A middle click pastes the X11 selection, as often a title selected over
// two lines of a web page: it comes in on one line too.
TEST_F(BtnEditTest, MiddleClickPastesTheSelectionOnOneLine)
{
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "no selection clipboard on this platform";
    TClickEdit* edit = field("R0");
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo"), QClipboard::Selection);
    QTest::mouseClick(edit, Qt::MiddleButton);
    EXPECT_EQ(edit->text(), QStringLiteral("one two"));

    // A read-only field ignores the middle-click paste and keeps its text.
    edit->setReadOnly(true);
    QTest::mouseClick(edit, Qt::MiddleButton);
    EXPECT_EQ(edit->text(), QStringLiteral("one two"));
}

TEST_F(BtnEditTest, LockedFieldCopiesRefusesChangesAndKeepsItsButton)
{
    TClickEdit* edit = field("R0");
    QSignalSpy buttonClicks(edit, &TClickEdit::BtnClick);
    QSignalSpy menuRequests(edit, &QWidget::customContextMenuRequested);
    // With CustomContextMenu a right click emits customContextMenuRequested rather than opening a
    // menu, so menuRequests counts every menu attempt.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    edit->setText(QStringLiteral("Netkessel"));
    edit->setLockWhenDisabled(true);
    edit->setEnabled(false);

    // With lock-when-disabled, setEnabled(false) leaves the widget enabled and only locks its
    // input; inputLocked and IsInputLocked both report the lock.
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->inputLocked());
    EXPECT_TRUE(edit->IsInputLocked());
    const QColor base = edit->palette().color(QPalette::Base);
    EXPECT_EQ(base, edit->palette().color(QPalette::Window)) << "it looks as disabled as its neighbours";

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Select-all and copy keep working on a locked field.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Netkessel"));

    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Paste, cut, Delete, Backspace and typing all leave the text unchanged, and none of them
    // beeps.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("typed"));
    EXPECT_EQ(edit->text(), QStringLiteral("Netkessel"));
    EXPECT_EQ(fake.beeper.beeps, 0) << "typing into a locked field is silent";

    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(edit, &rightClick);
    EXPECT_EQ(menuRequests.count(), 0) << "a locked field shows no menu";

    // The button stays live while the field is locked, and BtnClick passes the field itself.
    QTest::mouseClick(edit->button(), Qt::LeftButton);
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_EQ(buttonClicks.at(0).at(0).value<TClickEdit*>(), edit);

    // Enabled again it takes input and offers its menu; disabling through
    // a plain QWidget pointer locks it as well.
    static_cast<QWidget*>(edit)->setEnabled(false);
    EXPECT_TRUE(edit->inputLocked());
    // setFieldEnabled(edit, true) lifts the lock and gives back the open look.
    setFieldEnabled(edit, true);
    EXPECT_FALSE(edit->inputLocked());
    EXPECT_NE(edit->palette().color(QPalette::Base), base) << "and like an open field again";
    // The caret goes to the end so that the typed "!" is appended.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, QStringLiteral("!"));
    EXPECT_EQ(edit->text(), QStringLiteral("Netkessel!"));
    QApplication::sendEvent(edit, &rightClick);
    EXPECT_EQ(menuRequests.count(), 1);
}

TEST_F(BtnEditTest, WithoutLockWhenDisabledAFieldIsReallyDisabled)
{
    TClickEdit* edit = field("R0");
    // Without lock mode inputLocked stays false, while IsInputLocked is true for this plain
    // disabling too.
    edit->setEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit->inputLocked());
    EXPECT_TRUE(edit->IsInputLocked());
    EXPECT_FALSE(edit->button()->isEnabled());
}

TEST_F(BtnEditTest, ReadOnlySetByTheHostSurvivesALock)
{
    TClickEdit* edit = field("R0");
    // Read-only is set before the lock, so the unlock must put it back rather than clear it.
    edit->setReadOnly(true);
    edit->setLockWhenDisabled(true);
    edit->setEnabled(false);
    edit->setEnabled(true);
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(BtnEditTest, AutoSelectDecidesWhatEnteringTheFieldSelects)
{
    TClickEdit* edit = field("R0");
    edit->setText(QStringLiteral("some text"));
    // The focus moves away first, so the next setFocus is a real entry by Tab.
    other->setFocus();
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_FALSE(edit->hasSelectedText()) << "a click edit does not select on entry";
    // Without auto-select, entering leaves no selection and the caret at position 0.
    EXPECT_EQ(edit->cursorPosition(), 0);

    edit->setAutoSelect(true);
    other->setFocus();
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("some text"));
}

TEST_F(BtnEditTest, DirectoryButtonPresetsThePickerAndTakesItsChoice)
{
    QTemporaryDir tmp;
    dir->setText(tmp.path());
    // Picker answers are used in order: first a cancel (nullopt), then a path with a space and
    // mixed case.
    fake.dialogs.queueDirectory(std::nullopt);
    fake.dialogs.queueDirectory(tmp.path() + QStringLiteral("/Kavrel Daten"));

    QTest::mouseClick(dir->button(), Qt::LeftButton);
    EXPECT_EQ(dir->text(), tmp.path()) << "a cancelled picker changes nothing";
    QTest::mouseClick(dir->button(), Qt::LeftButton);
    EXPECT_EQ(dir->text(), tmp.path() + QStringLiteral("/Kavrel Daten")) << "no upper-casing";
    ASSERT_EQ(fake.dialogs.directoryRequests.size(), 2u);
    // The first request was preset with the field's text at the time of the click.
    EXPECT_EQ(fake.dialogs.directoryRequests[0].directory, tmp.path());
}

TEST_F(BtnEditTest, LeavingAnInvalidDirectoryReportsItAndKeepsTheFocus)
{
    QTemporaryDir tmp;
    QFile plainFile(tmp.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {tmp.path(), true},
        {tmp.path() + QStringLiteral("/missing"), false},
        {QString(), false},
        {plainFile.fileName(), false}, // a file, not a directory
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each case sees only its own messages.
        fake.messages.shown.clear();
        dir->setText(c.text);
        dir->setFocus();
        other->setFocus(Qt::TabFocusReason);
        // processEvents lets queued focus-out handling run before the checks.
        QApplication::processEvents();
        if (c.valid) {
            EXPECT_TRUE(fake.messages.shown.empty()) << c.text.toStdString();
            EXPECT_TRUE(other->hasFocus());
        } else {
            // An invalid text gives exactly one error message, keeps the focus in the field and
            // leaves the text as typed.
            EXPECT_EQ(fake.messages.texts(), QStringList{QStringLiteral("Invalid directory!")}) << c.text.toStdString();
            ASSERT_FALSE(fake.messages.shown.empty());
            EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Error);
            EXPECT_TRUE(dir->hasFocus());
            EXPECT_EQ(dir->text(), c.text);
        }
    }
}

// Alt puts the menu bar into its keyboard mode and takes the focus for a
// moment: a directory name still being typed is not reported then.
TEST_F(BtnEditTest, MenuBarKeyboardModeIsNoLeaving)
{
    auto* menuBar = new QMenuBar(window.get());
    menuBar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Exit"));
    menuBar->show();
    dir->setFocus(Qt::TabFocusReason);
    dir->setText(QStringLiteral("/no/such/dir"));
    // Pressing and releasing Alt on its own puts the menu bar into keyboard mode, taking the focus
    // for a moment.
    QTest::keyPress(dir, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(dir, Qt::Key_Alt, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(fake.messages.shown.empty());
    // Escape leaves the menu bar, and the focus has to come back to the directory field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dir->hasFocus());
}

} // namespace
} // namespace editors
