/*
 * Checks the selectable, colour-painted buttons of the letter and record rows, and a button that
 * leaves focus where it was, by sending real mouse and key events to a shown window. The fixture
 * puts three StayDown buttons in one panel and a formatted record button in a second panel, so the
 * tests can see that selection is kept per parent. The TColorButton tests cover selection,
 * colours, the press and release rules, keys and tab stops. The FormatedButton tests reuse the
 * same window to check how a row's cells share its width. The last test builds its own window.
 */
#include "mainwindow/record_buttons.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace mainwindow {
namespace {

// A window with a letter bar of three StayDown buttons and, in a second
// parent, one more button, as the main window has letter and record rows.
class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns the window. The panels and buttons are its children and are destroyed
        // with it.
        window = std::make_unique<QWidget>();
        letters = new QWidget(window.get());
        letters->setObjectName(QStringLiteral("Panel5"));
        letters->setGeometry(0, 0, 300, 100);
        records = new QWidget(window.get());
        records->setObjectName(QStringLiteral("Panel1"));
        records->setGeometry(0, 100, 300, 100);
        // Letters A to C, stacked 30 pixels apart, so each click lands on a single button.
        for (int i = 0; i < 3; ++i) {
            auto* button = new TColorButton(letters);
            button->setObjectName(QStringLiteral("ColorButton%1").arg(i + 1));
            button->setText(QString(QChar('A' + i)));
            button->setGeometry(0, i * 30, 60, 23);
            button->setStayDown(true);
        }
        auto* record = new TFormatedButton(records);
        record->setObjectName(QStringLiteral("Record0"));
        record->setStayDown(true);
        record->setGeometry(4, 4, 260, 23);
        window->resize(300, 200);
        window->show();
        // The tests click and grab pixels, so the window must really be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    TColorButton* button(const char* name) const { return window->findChild<TColorButton*>(name); }

    std::unique_ptr<QWidget> window;
    QWidget* letters = nullptr;
    QWidget* records = nullptr;
};

TEST_F(ColorButtonTest, OneSelectedButtonPerParent)
{
    TColorButton* a = button("ColorButton1");
    TColorButton* b = button("ColorButton2");
    TColorButton* record = button("Record0");

    // The record button is selected first, so the later checks can show that clicks in the letter
    // panel leave it selected.
    QTest::mouseClick(record, Qt::LeftButton);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isSelected());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isSelected()) << "clicking the selected button keeps it selected";
    EXPECT_EQ(selectedButtonOf(letters), b);
    EXPECT_TRUE(record->isSelected()) << "the record row is a group of its own";
    EXPECT_EQ(selectedButtonOf(records), record);

    // Unselecting clears only the button's own mark; a destroyed selected
    // button is forgotten.
    delete b;
    // b was deleted while it was selected, so its panel now reports no selected button. Selecting
    // another button makes that one the panel's choice.
    EXPECT_EQ(selectedButtonOf(letters), nullptr);
    button("ColorButton3")->setSelected(true);
    EXPECT_EQ(selectedButtonOf(letters), button("ColorButton3"));
}

TEST_F(ColorButtonTest, SelectedButtonsUseTheirColoursButDisabledOnesAreSilverAndGrey)
{
    TColorButton* a = button("ColorButton1");
    a->setBgndColor(Qt::red);
    a->setTextColor(Qt::white);
    a->setSelBgndColor(Qt::yellow);
    a->setSelTextColor(Qt::blue);
    // A point near the right edge, away from the centred text, so the grabbed pixel shows the
    // background colour.
    const QPoint inside(a->width() - 12, a->height() / 2);

    EXPECT_EQ(a->grab().toImage().pixelColor(inside), QColor(Qt::red));
    a->setSelected(true);
    EXPECT_EQ(a->currentTextColor(), QColor(Qt::blue));
    EXPECT_EQ(a->grab().toImage().pixelColor(inside), QColor(Qt::yellow));

    // Disabled wins over selected: the fixed grey text and silver background replace the chosen
    // colours.
    a->setEnabled(false);
    EXPECT_EQ(a->currentTextColor(), TColorButton::Grey);
    EXPECT_EQ(a->grab().toImage().pixelColor(inside), TColorButton::Silver);
}

TEST_F(ColorButtonTest, PressMoveOutReleaseIsNoClick)
{
    TColorButton* a = button("ColorButton1");
    QSignalSpy clicks(a, &QAbstractButton::clicked);
    // 20 pixels past the button's right edge.
    const QPoint outside(a->width() + 20, a->height() / 2);

    // Pressed at (10,10), inside the button.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(a->isPressed());
    QTest::mouseMove(a, outside);
    EXPECT_FALSE(a->isPressed()) << "leaving the button shows it raised again";
    QTest::mouseMove(a, QPoint(10, 10));
    EXPECT_FALSE(a->isPressed()) << "coming back does not press it again";
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(a->isSelected());

    // Released outside without a move in between: no click either.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(a, Qt::LeftButton, {}, outside);
    EXPECT_EQ(clicks.count(), 0);

    // A right click never counts as a click; a left click counts once.
    QTest::mouseClick(a, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 0) << "other buttons never click";
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ColorButtonTest, SpaceClicksAndEnterClicksOnlyADefaultButton)
{
    TColorButton* a = button("ColorButton1");
    QSignalSpy clicks(a, &QAbstractButton::clicked);
    a->setFocus();

    // Space presses the button but clicks only on its release. Because the button stays down, that
    // click also selects it.
    QTest::keyPress(a, Qt::Key_Space);
    EXPECT_TRUE(a->isPressed());
    EXPECT_EQ(clicks.count(), 0) << "the click comes with the key's release";
    QTest::keyRelease(a, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(a->isSelected());

    // Return and Enter do nothing until the button is the default; after that, Return clicks it.
    QTest::keyClick(a, Qt::Key_Return);
    QTest::keyClick(a, Qt::Key_Enter);
    EXPECT_EQ(clicks.count(), 1);
    a->setDefault(true);
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);

    // A Space press does not survive the focus moving on.
    QTest::keyPress(a, Qt::Key_Space);
    // The focus moves between the press and the release of Space. The release then clicks nothing
    // and the button shows raised.
    button("ColorButton2")->setFocus();
    QTest::keyRelease(a, Qt::Key_Space);
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ColorButtonTest, FocusAndClickFollowTabStop)
{
    TColorButton* a = button("ColorButton1");
    auto* edit = new QLineEdit(window.get());
    edit->show();
    edit->setFocus();
    // Without a tab stop, the click leaves the focus in the line edit. After setTabStop(true) the
    // click takes the focus, and a focused button paints with its selected background.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus()) << "no tab stop at creation";
    a->setTabStop(true);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(a->currentBgndColor(), a->selBgndColor()) << "a focused button shows the selected colours";
}

class FormatedButtonTest : public ColorButtonTest {
protected:
    TFormatedButton* record() const { return window->findChild<TFormatedButton*>("Record0"); }
};

TEST_F(FormatedButtonTest, CellsGetTheirShareAndCutTheirTextFromTheEnd)
{
    TFormatedButton* row = record();
    // No gap between columns, so the shares below split 252 pixels; the first cell starts at x =
    // 6, as the next test checks.
    row->setColumnGap(0);
    // Shares are percentages of the space. 10% of 252 gives 25 pixels, too narrow for this
    // 19-character text, so it is cut from the end until it fits.
    row->addCell(QStringLiteral("Netkessel Home Page"), 10);
    row->addCell(QStringLiteral(" fits"), 40);
    // A share of 0 and a share over 100 both come out 0 pixels wide, with no text.
    row->addCell(QStringLiteral(" zero"), 0);
    row->addCell(QStringLiteral(" over"), 101);
    // The cell added with true comes back with a space after its text, as the check on cells[4]
    // shows.
    row->addCell(QStringLiteral(" 1,234"), 50, true);

    const auto cells = row->cellPlacements();
    ASSERT_EQ(cells.size(), 5u);
    // 260 wide, no gap: 252 pixels to share.
    EXPECT_EQ(cells[0].rect.width(), 25);
    EXPECT_FALSE(cells[0].text.isEmpty());
    EXPECT_TRUE(QStringLiteral("Netkessel Home Page").startsWith(cells[0].text));
    EXPECT_LT(cells[0].text.size(), 19);
    EXPECT_LE(row->fontMetrics().horizontalAdvance(cells[0].text), 25);
    EXPECT_EQ(cells[1].text, QStringLiteral(" fits"));
    EXPECT_EQ(cells[2].rect.width(), 0);
    EXPECT_TRUE(cells[2].text.isEmpty());
    EXPECT_EQ(cells[3].rect.width(), 0);
    EXPECT_TRUE(cells[3].text.isEmpty());
    EXPECT_EQ(cells[4].text, QStringLiteral(" 1,234 "));
    // The last cell would reach 6 + 25 + 100 + 126 = 257: cut at 254.
    EXPECT_EQ(cells[4].rect.right() + 1, row->width() - 6);

    // The cells follow the button's width.
    row->resize(520, 23);
    // At 520 pixels wide the same margins leave 512 pixels: 40% of that is 204.8, placed as 204.
    EXPECT_EQ(row->cellPlacements()[1].rect.width(), 204);
    // Clearing empties the texts, but the cells are still placed.
    row->clearCellTexts();
    EXPECT_TRUE(row->cellPlacements()[0].text.isEmpty());
}

TEST_F(FormatedButtonTest, SunkenCellsMoveOnePixel)
{
    TFormatedButton* row = record();
    row->addCell(QStringLiteral("x"), 50);
    // false asks for the raised placement; true gives the sunken one, which is moved one pixel
    // right and one down.
    const QRect up = row->cellPlacements(false)[0].rect;
    EXPECT_EQ(row->cellPlacements(true)[0].rect, up.translated(1, 1));
    EXPECT_EQ(up.left(), 6);
}

TEST(NoFocusBitBtn, ClickLeavesTheFocusWhereItWas)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new TNoFocusBitBtn(&window);
    // Placed below the line edit, so the click hits the button alone.
    button->move(0, 40);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // The click is delivered, but the focus stays in the line edit.
    EXPECT_TRUE(edit->hasFocus());
}

} // namespace
} // namespace mainwindow
