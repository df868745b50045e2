/*
 * Tests TEditMenu against real Qt editors in a shown window. The checks cover its fixed item
 * layout, which items it enables and shows for a line edit, memo, editable combo box or locked
 * TClickEdit, and what its commands do to the control. They also cover memo save and load through
 * file dialogs, the font, colour and help items, and popping up on right click. Every check starts
 * with adaptTo(control): that call sets the items' enabled and visible state and makes the control
 * the popupControl that later commands act on. Items are reached by position constants, and fake
 * records the dialogs, messages and help topics the menu asks for.
 */
#include "editors/button_edit.h"
#include "editors/edit_menu.h"
#include "editors/text_lines.h"

#include "platform/fakes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace editors {
namespace {

class EditMenuTest : public ::testing::Test {
protected:
    // The three controls are moved apart so they do not overlap. The test then waits for exposure,
    // because the focus and right-click checks need a visible window.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        menu = new TEditMenu(window.get());
        edit = new QLineEdit(window.get());
        edit->setObjectName(QStringLiteral("R4"));
        memo = new QPlainTextEdit(window.get());
        memo->setObjectName(QStringLiteral("R15"));
        memo->move(0, 40);
        combo = new QComboBox(window.get());
        combo->setObjectName(QStringLiteral("R2"));
        combo->setEditable(true);
        combo->move(0, 200);
        window->resize(300, 260);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The positions of the enabled clipboard items, in menu order.
    QList<int> enabledEditItems() const
    {
        QList<int> enabled;
        // Visiting the positions in menu order keeps the result comparable with the ordered
        // expectations. Font, Color and Help are left out because they are enabled in every case.
        for (const int position : {TEditMenu::UndoItem, TEditMenu::CutItem, TEditMenu::CopyItem,
                                   TEditMenu::PasteItem, TEditMenu::DeleteItem, TEditMenu::SelectAllItem}) {
            if (menu->item(position)->isEnabled())
                enabled.append(position);
        }
        return enabled;
    }

    // Members are built in declaration order and destroyed in reverse, so fake exists before the
    // window and is destroyed after it.
    platform::FakeServices fake;
    // Owns the window; the menu and controls are its Qt children and are deleted with it, so the
    // raw pointers below own nothing.
    std::unique_ptr<QWidget> window;
    TEditMenu* menu = nullptr;
    QLineEdit* edit = nullptr;
    QPlainTextEdit* memo = nullptr;
    QComboBox* combo = nullptr;
};

// Sixteen positions in order, where an empty caption marks a separator and '&' marks the
// accelerator letter. The action count must match exactly.
TEST_F(EditMenuTest, ItemsFollowTheMenuLayout)
{
    const QStringList captions = {"&Undo", "", "Cu&t", "&Copy", "&Paste", "&Delete", "", "Select &All", "",
                                  "&Load", "&Save", "", "&Font...", "C&olor...", "", "&Help"};
    ASSERT_EQ(menu->actions().size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(menu->item(i)->text(), captions[i]) << i;
        EXPECT_EQ(menu->item(i)->isSeparator(), captions[i].isEmpty()) << i;
    }
}

// Paste is enabled whenever the control is writable. Select All needs text that is not all
// selected already, and Cut, Copy and Delete need a selection. A read-only control keeps only Copy
// or Select All. Undo is off in every case because nothing has been typed yet.
TEST_F(EditMenuTest, EnabledItemsFollowTextSelectionAndReadOnly)
{
    using M = TEditMenu;
    struct Case {
        const char* name;
        QString text;
        bool select;
        bool readOnly;
        QList<int> enabled;
    };
    const Case cases[] = {
        {"empty", QString(), false, false, {M::PasteItem}},
        {"text", QStringLiteral("abc"), false, false, {M::PasteItem, M::SelectAllItem}},
        {"selected", QStringLiteral("abc"), true, false, {M::CutItem, M::CopyItem, M::PasteItem, M::DeleteItem}},
        {"read-only", QStringLiteral("abc"), false, true, {M::SelectAllItem}},
        {"read-only selected", QStringLiteral("abc"), true, true, {M::CopyItem}},
    };
    for (const Case& c : cases) {
        // A fresh field for each case keeps undo history and focus from leaking between cases; it
        // is deleted at the end of each pass.
        auto* field = new QLineEdit(window.get());
        field->show();
        field->setText(c.text);
        field->setReadOnly(c.readOnly);
        if (c.select)
            field->selectAll();
        menu->adaptTo(field);
        EXPECT_EQ(enabledEditItems(), c.enabled) << c.name;
        for (const int always : {M::FontItem, M::ColorItem, M::HelpItem})
            EXPECT_TRUE(menu->item(always)->isEnabled()) << c.name;
        EXPECT_EQ(menu->popupControl(), field);
        // adaptTo leaves the control it adapts to focused.
        EXPECT_TRUE(field->hasFocus()) << c.name;
        delete field;
    }

    // Undo follows what the control can undo.
    edit->setFocus();
    // Typing gives the line edit an undo step, which is what enables Undo; triggering it removes
    // all of "typed".
    QTest::keyClicks(edit, QStringLiteral("typed"));
    menu->adaptTo(edit);
    EXPECT_TRUE(menu->item(M::UndoItem)->isEnabled());
    menu->item(M::UndoItem)->trigger();
    EXPECT_TRUE(edit->text().isEmpty());
}

// Disabled with setLockWhenDisabled(true), the button edit allows only Copy, even though its whole
// text is selected.
TEST_F(EditMenuTest, LockedButtonEditOffersOnlyCopy)
{
    auto* locked = new TClickEdit(window.get());
    locked->show();
    locked->setText(QStringLiteral("fixed"));
    locked->setLockWhenDisabled(true);
    locked->setEnabled(false);
    locked->selectAll();
    menu->adaptTo(locked);
    EXPECT_EQ(enabledEditItems(), QList<int>{TEditMenu::CopyItem});
}

// adaptTo is called again before each memo command because the items act on the last adapted
// control. Delete removes " two" (start 3, length 4). Select All covers 13 characters: two
// 6-character lines and the break between them. Cut empties the memo, and Paste brings the same
// text back through the clipboard.
TEST_F(EditMenuTest, CommandsActOnTheControl)
{
    edit->setText(QStringLiteral("one two"));
    edit->setSelection(3, 4);
    menu->adaptTo(edit);
    menu->item(TEditMenu::DeleteItem)->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("one"));

    memo->setPlainText(QStringLiteral("line 1\nline 2"));
    menu->adaptTo(memo);
    menu->item(TEditMenu::SelectAllItem)->trigger();
    EXPECT_EQ(memo->textCursor().selectedText().size(), 13);
    menu->adaptTo(memo);
    menu->item(TEditMenu::CutItem)->trigger();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    menu->adaptTo(memo);
    menu->item(TEditMenu::PasteItem)->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("line 1\nline 2"));
}

// A line edit or combo box the menu serves holds one line of a record:
// line breaks pasted into it become spaces instead of landing in the
// field's column.
TEST_F(EditMenuTest, PastedLineBreaksStayOutOfOneLineFields)
{
    // The clipboard mixes CRLF and LF breaks; in a one-line field each break, CRLF included,
    // becomes exactly one space.
    QGuiApplication::clipboard()->setText(QStringLiteral("line one\r\nline two\nthree"));
    const QString oneLine = QStringLiteral("line one line two three");

    // The caret sits between the brackets, so the result shows the paste was inserted at the caret
    // and replaced nothing.
    edit->setText(QStringLiteral("[]"));
    edit->setCursorPosition(1);
    menu->adaptTo(edit);
    menu->item(TEditMenu::PasteItem)->trigger();
    EXPECT_EQ(edit->text(), QLatin1Char('[') + oneLine + QLatin1Char(']'));

    menu->adaptTo(combo);
    menu->item(TEditMenu::PasteItem)->trigger();
    EXPECT_EQ(combo->currentText(), oneLine);

    // A memo keeps its lines.
    menu->adaptTo(memo);
    // In the memo the CRLF comes back as a single line break.
    menu->item(TEditMenu::PasteItem)->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("line one\nline two\nthree"));
}

// Load and Save and their separator are shown only for a memo. A combo box hides Undo and the
// entry right after it. The same menu instance serves every control, so adapting to the memo again
// must show Undo again.
TEST_F(EditMenuTest, LoadAndSaveOnlyForMemosAndUndoNotForComboBoxes)
{
    const auto visible = [this](int position) { return menu->item(position)->isVisible(); };
    menu->adaptTo(memo);
    EXPECT_TRUE(visible(TEditMenu::LoadSeparator) && visible(TEditMenu::LoadItem) && visible(TEditMenu::SaveItem));
    EXPECT_TRUE(visible(TEditMenu::UndoItem));
    menu->adaptTo(edit);
    EXPECT_FALSE(visible(TEditMenu::LoadSeparator) || visible(TEditMenu::LoadItem) || visible(TEditMenu::SaveItem));
    menu->adaptTo(combo);
    EXPECT_FALSE(visible(TEditMenu::UndoItem) || visible(TEditMenu::UndoItem + 1));
    EXPECT_FALSE(visible(TEditMenu::LoadItem));

    // A combo box's text counts like an edit's.
    combo->setEditText(QStringLiteral("Unknown"));
    // The selection has to be made in the combo box's own line edit for Copy to count it.
    combo->lineEdit()->selectAll();
    menu->adaptTo(combo);
    EXPECT_TRUE(menu->item(TEditMenu::CopyItem)->isEnabled());
    menu->adaptTo(memo);
    EXPECT_TRUE(visible(TEditMenu::UndoItem)) << "a memo after a combo box shows Undo again";
}

TEST_F(EditMenuTest, SaveThenLoadRestoresTheMemo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    // A no-break space (as text copied from a web page brings) is kept.
    const QString text = QString::fromUtf8("Erste Zeile\n\nDritte Zeile mit Ümlaut und 100\u00a0€");
    memo->setPlainText(text);
    // The queued answers are used in order: the save path, then three opens. The first open
    // returns the saved file, the second is a cancel (nullopt), and the third is a file that does
    // not exist.
    fake.dialogs.queueSaveFile(path);
    fake.dialogs.queueOpenFile(path);
    fake.dialogs.queueOpenFile(std::nullopt);
    fake.dialogs.queueOpenFile(dir.filePath(QStringLiteral("missing.txt")));

    menu->adaptTo(memo);
    menu->item(TEditMenu::SaveItem)->trigger();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the text as UTF-8 with one line break added after the last line. Load must
    // not turn that break into an extra line, since memoText has to equal the original.
    EXPECT_EQ(saved.readAll(), text.toUtf8() + '\n');
    memo->setPlainText(QStringLiteral("changed"));
    menu->item(TEditMenu::LoadItem)->trigger();
    EXPECT_EQ(memoText(*memo), text);
    ASSERT_EQ(fake.dialogs.saveRequests.size(), 1u);
    // Exactly one save dialog was opened, and it offered "*.txt" as its file name.
    EXPECT_EQ(fake.dialogs.saveRequests[0].fileName, QStringLiteral("*.txt"));

    menu->item(TEditMenu::LoadItem)->trigger(); // cancelled
    EXPECT_EQ(memoText(*memo), text);
    // The cancelled open shows no message; the missing file shows exactly one and leaves the memo
    // unchanged.
    EXPECT_TRUE(fake.messages.shown.empty());
    menu->item(TEditMenu::LoadItem)->trigger(); // unreadable
    EXPECT_EQ(memoText(*memo), text);
    EXPECT_EQ(fake.messages.shown.size(), 1u);
}

TEST_F(EditMenuTest, FontColourAndHelpRequests)
{
    // The font and colour items emit OnSetFont and OnSetColor with the menu itself as the
    // argument, and popupControl still names the memo afterwards.
    QSignalSpy fonts(menu, &TEditMenu::OnSetFont);
    QSignalSpy colours(menu, &TEditMenu::OnSetColor);
    menu->adaptTo(memo);
    menu->item(TEditMenu::FontItem)->trigger();
    menu->item(TEditMenu::ColorItem)->trigger();
    ASSERT_EQ(fonts.count(), 1);
    ASSERT_EQ(colours.count(), 1);
    EXPECT_EQ(fonts.at(0).at(0).value<TEditMenu*>(), menu);
    EXPECT_EQ(menu->popupControl(), memo);

    menu->item(TEditMenu::HelpItem)->trigger();
    // Help reads HelpContextProperty from the popup control. Unset, it requests no topic; set to
    // 36, it requests exactly that topic.
    EXPECT_TRUE(fake.help.topics.empty()) << "no help context, no help";
    memo->setProperty(HelpContextProperty, 36);
    menu->item(TEditMenu::HelpItem)->trigger();
    EXPECT_EQ(fake.help.topics, std::vector<int>{36});
}

TEST_F(EditMenuTest, RightClickPopsTheMenuUpForTheControl)
{
    // Both controls are attached. The memo is clicked on its viewport, where a plain text edit
    // gets its mouse events, and the line edit is clicked last. The visible menu then serves the
    // control clicked last.
    menu->attachTo(edit);
    menu->attachTo(memo);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(memo->viewport(), &rightClick);
    QApplication::sendEvent(edit, &rightClick);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->popupControl(), edit);
    // Closes the popup the right click left open before the window is torn down.
    menu->close();
}

} // namespace
} // namespace editors
