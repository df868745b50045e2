#include "editors/calendar_popup.h"
#include "editors/date_edit.h"
#include "editors/edit_menu.h"

#include "dbase/date.h"
#include "platform/fakes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace editors {
namespace {

double day(int year, int month, int dayOfMonth)
{
    return static_cast<double>(dbase::daysFromCivil({year, month, dayOfMonth}));
}

const double Today = day(2026, 6, 15);

// A window with the date field R7 and a plain edit to move the focus to;
// today is fixed and the calendar never runs modally.
class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDateEdit::setTodayProvider([] { return Today; });
        window = std::make_unique<QWidget>();
        date = new TDateEdit(window.get());
        date->setObjectName(QStringLiteral("R7"));
        date->setDateFormat(QStringLiteral("mm/dd/yyyy"));
        date->move(10, 10);
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("Other"));
        other->setGeometry(10, 50, 120, 22);
        window->resize(200, 90);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        other->setFocus(Qt::TabFocusReason);
        date->setFocus(Qt::TabFocusReason);
    }

    void TearDown() override
    {
        TDateEdit::setCalendarRunner(nullptr);
        TDateEdit::setTodayProvider(nullptr);
    }

    // Types a script into the field: digits and letters as keys, '<' for
    // Backspace, '>' for Right, '{' for Left, '^' for Home, '$' for End.
    void type(const QString& script) const
    {
        for (const QChar c : script) {
            switch (c.unicode()) {
            case '<':
                QTest::keyClick(date, Qt::Key_Backspace);
                break;
            case '>':
                QTest::keyClick(date, Qt::Key_Right);
                break;
            case '{':
                QTest::keyClick(date, Qt::Key_Left);
                break;
            case '^':
                QTest::keyClick(date, Qt::Key_Home);
                break;
            case '$':
                QTest::keyClick(date, Qt::Key_End);
                break;
            default:
                QTest::keyClicks(date, QString(c));
            }
        }
    }

    void leaveField() const
    {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    platform::FakeServices fake;
    std::unique_ptr<QWidget> window;
    TDateEdit* date = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DateEditTest, StartsBlankWithItsFieldValues)
{
    EXPECT_EQ(date->Date(), QStringLiteral("__/__/____"));
    EXPECT_TRUE(date->IsBlankDate());
    EXPECT_EQ(date->GetDateValue(), 0);
    EXPECT_EQ(date->buttonHint(), QStringLiteral("Click here to display a Calendar"));
    EXPECT_EQ(date->maxLength(), 10);
    EXPECT_EQ(date->cursorPosition(), 0);
}

TEST_F(DateEditTest, EightDigitsFillTheMask)
{
    QTest::keyClicks(date, QStringLiteral("12311998"));
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));
    EXPECT_EQ(date->cursorPosition(), 10);
    EXPECT_EQ(date->GetDateValue(), day(1998, 12, 31));

    const int beeps = fake.beeper.beeps;
    QTest::keyClicks(date, QStringLiteral("9"));
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998")) << "a ninth digit is ignored";
    QTest::keyClicks(date, QStringLiteral("a-"));
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));
    EXPECT_EQ(fake.beeper.beeps, beeps + 3) << "a letter, a dash and Enter beep";
}

TEST_F(DateEditTest, EditingKeysFollowTheMask)
{
    const struct {
        const char* script;
        const char* text;
        int caret;
    } cases[] = {
        {"12<", "1_/__/____", 1},       // Backspace right after a separator
        {"123<<", "1_/__/____", 1},
        {"12311998^5", "52/31/1998", 1}, // Home, then overwrite
        {"12311998{{{{{7", "12/37/1998", 6}, // Left jumps the separator
        {"1>3", "1_/3_/____", 4},       // Right jumps the separator
        {"12311998^>>>$", "12/31/1998", 10},
        {"<<<", "__/__/____", 0},
    };
    for (const auto& c : cases) {
        date->ClearDate();
        type(QString::fromLatin1(c.script));
        EXPECT_EQ(date->Date(), QString::fromLatin1(c.text)) << c.script;
        EXPECT_EQ(date->cursorPosition(), c.caret) << c.script;
    }
    // Delete clears the digit right of the caret and leaves separators.
    date->setDate(QStringLiteral("12/31/1998"));
    date->setCursorPosition(2);
    QTest::keyClick(date, Qt::Key_Delete);
    date->setCursorPosition(3);
    QTest::keyClick(date, Qt::Key_Delete);
    EXPECT_EQ(date->Date(), QStringLiteral("12/_1/1998"));
}

TEST_F(DateEditTest, PatternChangesCarryTheDate)
{
    date->setDate(QStringLiteral("12/31/1998"));
    const struct {
        const char* pattern;
        const char* text;
    } steps[] = {
        {"dd/mm/yyyy", "31/12/1998"},
        {"yyyy", "1998"},
        {"mm/dd/yyyy", "01/01/1998"},
        {"yyyy/mm/dd", "1998/01/01"},
        {"odd", "01/01/1998"}, // an unknown pattern falls back to mm/dd/yyyy
    };
    for (const auto& s : steps) {
        date->setDateFormat(QString::fromLatin1(s.pattern));
        EXPECT_EQ(date->Date(), QString::fromLatin1(s.text)) << s.pattern;
    }

    // A text that is no date yet is dropped by a pattern change.
    date->ClearDate();
    type(QStringLiteral("12"));
    date->setDateFormat(QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(date->Date(), QStringLiteral("__/__/____"));

    for (const char* pattern : {"mm/dd/yyyy", "yyyy", "yyyy/mm/dd", "dd/mm/yyyy"}) {
        date->setDateFormat(QString::fromLatin1(pattern));
        EXPECT_TRUE(date->IsBlankDate()) << pattern;
        EXPECT_EQ(date->Date().size(), QString::fromLatin1(pattern).size()) << pattern;
    }
}

TEST_F(DateEditTest, FormatMenuSetsThePatternAndTellsTheHost)
{
    QSignalSpy chosen(date, &TDateEdit::OnSetFormat);
    date->setDate(QStringLiteral("12/31/1998"));
    QMenu* formats = date->menuItem(TDateEdit::FormatItem)->menu();
    ASSERT_NE(formats, nullptr);
    formats->actions().at(1)->trigger();
    EXPECT_EQ(date->DateFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(date->Date(), QStringLiteral("31/12/1998"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);

    date->setDateFormat(QStringLiteral("yy/mm/dd"));
    emit date->menu()->aboutToShow();
    EXPECT_TRUE(formats->actions().at(2)->isChecked());
}

TEST_F(DateEditTest, OnlyRealDatesAreValid)
{
    const struct {
        const char* script;
        bool valid;
        const char* shown; // after completion
    } cases[] = {
        {"02301998", false, "02/30/1998"},
        {"02291900", false, "02/29/1900"},
        {"02292000", true, "02/29/2000"},
        {">5>>1998", false, "05/__/1998"},
        {"5>311998", false, "5_/31/1998"},
        {"1231", false, "12/31/____"}, // no year typed
        {"", true, "__/__/____"},
    };
    for (const auto& c : cases) {
        date->ClearDate();
        type(QString::fromLatin1(c.script));
        EXPECT_EQ(date->IsValidDate(), c.valid) << c.script;
        EXPECT_EQ(date->Date(), QString::fromLatin1(c.shown)) << c.script;
        EXPECT_EQ(date->IsValidDate(), c.valid) << c.script << ", checked again";
    }
    // The Date setter takes real dates only and keeps the old text otherwise.
    date->setDate(QStringLiteral("02/29/2000"));
    for (const char* refused : {"02/30/1998", "_5/__/1998", "12/3", "hello"}) {
        date->setDate(QString::fromLatin1(refused));
        EXPECT_EQ(date->Date(), QStringLiteral("02/29/2000")) << refused;
    }
    date->setDate(QStringLiteral("2/9/2000"));
    EXPECT_EQ(date->Date(), QStringLiteral("02/09/2000")) << "shown in the full shape of the pattern";
    date->setDate(QString());
    EXPECT_TRUE(date->IsBlankDate());
}

TEST_F(DateEditTest, LeavingWithAnInvalidDateReportsItAndStays)
{
    type(QStringLiteral("02301998"));
    leaveField();
    EXPECT_EQ(fake.messages.texts(), QStringList{QStringLiteral("Invalid Date!")});
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->Date(), QStringLiteral("02/30/1998"));

    // Mended, it lets the focus go; a blank field does too.
    type(QStringLiteral("^0228"));
    leaveField();
    EXPECT_TRUE(other->hasFocus());
    date->setFocus(Qt::TabFocusReason);
    date->ClearDate();
    leaveField();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(fake.messages.shown.size(), 1u);
}

// Tapping Alt hands the focus to the menu bar for a moment; that is no
// leaving of the field, so a date still being typed is not reported.
TEST_F(DateEditTest, MenuBarKeyboardModeIsNoLeaving)
{
    auto* menuBar = new QMenuBar(window.get());
    menuBar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Exit"));
    menuBar->show();
    type(QStringLiteral("12"));
    QTest::keyPress(date, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(date, Qt::Key_Alt, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join(u',').toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->Date(), QStringLiteral("12/__/____"));
    leaveField();
    EXPECT_EQ(fake.messages.texts(), QStringList{QStringLiteral("Invalid Date!")});
}

// With the year-only pattern the text holds the year alone: a value the
// host loaded must come back whole unless the user changed the text.
TEST_F(DateEditTest, YearOnlyFieldKeepsTheLoadedMonthAndDay)
{
    date->setDateFormat(QStringLiteral("yyyy"));
    const double stored = day(1998, 12, 31);
    date->SetDateValue(stored);
    EXPECT_EQ(date->Date(), QStringLiteral("1998"));
    leaveField();
    date->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(date->GetDateValue(), stored);

    // Shown in full again, the loaded date is all there.
    date->setDateFormat(QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));
    date->setDateFormat(QStringLiteral("yyyy"));

    // An edited year is converted.
    type(QStringLiteral("^1999"));
    EXPECT_EQ(date->GetDateValue(), day(1999, 1, 1));

    // Today from the menu keeps the whole of today's date.
    date->menuItem(TDateEdit::TodayItem)->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("2026"));
    EXPECT_EQ(date->GetDateValue(), Today);

    date->SetDateValue(0);
    EXPECT_TRUE(date->IsBlankDate());
    EXPECT_EQ(date->GetDateValue(), 0);
}

TEST_F(DateEditTest, MenuUndoTodayAndClear)
{
    QAction* undo = date->menuItem(TDateEdit::UndoItem);
    EXPECT_FALSE(undo->isEnabled());
    date->setDate(QStringLiteral("12/31/1998"));

    date->menuItem(TDateEdit::ClearItem)->trigger();
    EXPECT_TRUE(date->IsBlankDate());
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));

    date->menuItem(TDateEdit::TodayItem)->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("06/15/2026"));

    QSignalSpy fonts(date, &TDateEdit::OnSetFont);
    date->menuItem(TDateEdit::FontItem)->trigger();
    EXPECT_EQ(fonts.size(), 1);
    date->setProperty(HelpContextProperty, 77);
    date->menuItem(TDateEdit::HelpItem)->trigger();
    EXPECT_EQ(fake.help.topics, std::vector<int>{77});
    date->HideStyleItems();
    EXPECT_FALSE(date->menuItem(TDateEdit::FontItem)->isVisible());
    EXPECT_FALSE(date->menuItem(TDateEdit::ColorItem)->isVisible());
    EXPECT_TRUE(date->menuItem(TDateEdit::FormatItem)->isVisible());
}

// Undo gives back the date the field held when it was entered, the whole
// date, in the pattern shown now, and never a date of an earlier record.
TEST_F(DateEditTest, UndoGivesBackTheDateTheFieldHeld)
{
    QAction* undo = date->menuItem(TDateEdit::UndoItem);

    // The host loads the next record while the focus stays in the field
    // (Alt+PgDn): the first record's date is not brought back.
    date->SetDateValue(day(2000, 1, 1));
    leaveField();
    date->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("0202"));
    ASSERT_TRUE(undo->isEnabled());
    date->SetDateValue(day(2005, 5, 5));
    EXPECT_FALSE(undo->isEnabled());
    QTest::keyClick(date, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(date->Date(), QStringLiteral("05/05/2005"));

    // January 2 typed over, then shown day first: Undo gives January 2
    // again, not February 1.
    date->SetDateValue(day(1998, 1, 2));
    leaveField();
    date->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("03"));
    date->menuItem(TDateEdit::FormatItem)->menu()->actions().at(1)->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("02/03/1998"));
    undo->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("02/01/1998"));
    EXPECT_EQ(date->GetDateValue(), day(1998, 1, 2));

    // The year alone shown: Today, then Undo, keeps the stored month and day.
    date->setDateFormat(QStringLiteral("yyyy"));
    date->SetDateValue(day(1998, 12, 31));
    leaveField();
    date->setFocus(Qt::TabFocusReason);
    date->menuItem(TDateEdit::TodayItem)->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("2026"));
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(date->Date(), QStringLiteral("1998"));
    EXPECT_EQ(date->GetDateValue(), day(1998, 12, 31));
}

TEST_F(DateEditTest, LockedFieldIgnoresTyping)
{
    date->setDate(QStringLiteral("12/31/1998"));
    date->setEnabled(false);
    ASSERT_TRUE(date->IsInputLocked());
    type(QStringLiteral("^0101<"));
    QTest::keyClick(date, Qt::Key_Delete);
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));

    // Read-only for its host, it is not typed into either.
    date->setEnabled(true);
    date->setReadOnly(true);
    type(QStringLiteral("^0101<"));
    EXPECT_EQ(date->Date(), QStringLiteral("12/31/1998"));
    date->setReadOnly(false);
    date->setEnabled(false);

    // No menu while locked; enabled again, the right click opens it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), date->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(date, &click);
    EXPECT_FALSE(date->menu()->isVisible());
    date->setEnabled(true);
    QApplication::sendEvent(date, &click);
    EXPECT_TRUE(date->menu()->isVisible());
    date->menu()->close();
}

// The calendar, driven directly on a field showing January 28, 1999 (a
// Thursday; the month starts on a Friday, cell 6).
class CalendarTest : public DateEditTest {
protected:
    void SetUp() override
    {
        DateEditTest::SetUp();
        date->SetDateValue(day(1999, 1, 28));
    }
};

TEST_F(CalendarTest, KeysMoveTheShownDay)
{
    const struct {
        Qt::Key key;
        double shown;
    } cases[] = {
        {Qt::Key_Down, day(1999, 2, 4)},  {Qt::Key_Up, day(1999, 1, 21)},    {Qt::Key_Left, day(1999, 1, 27)},
        {Qt::Key_Right, day(1999, 1, 29)}, {Qt::Key_PageUp, day(1998, 12, 28)}, {Qt::Key_PageDown, day(1999, 2, 28)},
        {Qt::Key_Home, day(2000, 1, 28)},  {Qt::Key_End, day(1998, 1, 28)},
    };
    for (const auto& c : cases) {
        TfrmCalPop calendar(date);
        ASSERT_EQ(calendar.shownDate(), day(1999, 1, 28));
        ASSERT_EQ(calendar.shownCell(), 33);
        QTest::keyClick(&calendar, c.key);
        EXPECT_EQ(calendar.shownDate(), c.shown) << c.key;
    }

    TfrmCalPop calendar(date);
    EXPECT_EQ(calendar.cellLabel(5), QString());
    EXPECT_EQ(calendar.cellLabel(6), QStringLiteral("1"));
    QTest::keyClick(&calendar, Qt::Key_Down);
    // February 1999 starts on a Monday: the 4th sits in cell 5.
    EXPECT_EQ(calendar.shownCell(), 5);
    EXPECT_EQ(calendar.cellLabel(2), QStringLiteral("1"));
}

// A D field holds the years 1 to 9999: the calendar never shows a day
// outside them, so the field never takes a date it cannot store (a year
// 10000 showed as "1000" in the mask and was stored blank).
TEST_F(CalendarTest, KeysStopAtTheFirstAndLastStorableDay)
{
    const struct {
        double from;
        Qt::Key key;
        double shown;
    } cases[] = {
        {day(9999, 12, 20), Qt::Key_Home, day(9999, 12, 20)},
        {day(9999, 12, 20), Qt::Key_PageDown, day(9999, 12, 20)},
        {day(9999, 12, 31), Qt::Key_Right, day(9999, 12, 31)},
        {day(9999, 12, 20), Qt::Key_Down, day(9999, 12, 27)},
        {day(1, 1, 5), Qt::Key_Up, day(1, 1, 5)},
        {day(1, 1, 5), Qt::Key_End, day(1, 1, 5)},
        {day(1, 1, 1), Qt::Key_Left, day(1, 1, 1)},
    };
    for (const auto& c : cases) {
        date->SetDateValue(c.from);
        TfrmCalPop calendar(date);
        QTest::keyClick(&calendar, c.key);
        EXPECT_EQ(calendar.shownDate(), c.shown) << c.key;
        QTest::keyClick(&calendar, Qt::Key_Return);
        EXPECT_EQ(date->GetDateValue(), c.shown) << c.key;
        EXPECT_EQ(dbase::dateToDtos(date->GetDateValue()).find(' '), std::string::npos) << date->Date().toStdString();
    }
}

TEST_F(CalendarTest, EnterSetsTheFieldEscLeavesIt)
{
    {
        TfrmCalPop calendar(date);
        QTest::keyClick(&calendar, Qt::Key_Right);
        QTest::keyClick(&calendar, Qt::Key_Escape);
        EXPECT_EQ(calendar.result(), TfrmCalPop::CancelResult);
        EXPECT_EQ(date->Date(), QStringLiteral("01/28/1999"));
    }
    TfrmCalPop calendar(date);
    QTest::keyClick(&calendar, Qt::Key_Right);
    QTest::keyClick(&calendar, Qt::Key_Return);
    EXPECT_EQ(calendar.result(), TfrmCalPop::OkResult);
    EXPECT_EQ(date->Date(), QStringLiteral("01/29/1999"));
}

TEST_F(CalendarTest, MouseChoosesADayOfTheShownMonth)
{
    TfrmCalPop calendar(date);
    calendar.show();
    // Cell 2 is blank in January 1999: nothing happens.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.cellRect(2).center());
    EXPECT_EQ(calendar.shownDate(), day(1999, 1, 28));
    EXPECT_TRUE(calendar.isVisible());

    // The arrows page by month.
    QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.nextArrowRect().center());
    EXPECT_EQ(calendar.shownDate(), day(1999, 2, 28));
    QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.previousArrowRect().center());
    EXPECT_EQ(calendar.shownDate(), day(1999, 1, 28));

    // Press on the 8th (cell 13), release there: the field takes it.
    QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.cellRect(13).center());
    EXPECT_EQ(calendar.shownDate(), day(1999, 1, 8));
    QTest::mouseRelease(&calendar, Qt::LeftButton, {}, calendar.cellRect(13).center());
    EXPECT_EQ(calendar.result(), TfrmCalPop::OkResult);
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(date->Date(), QStringLiteral("01/08/1999"));
}

TEST_F(CalendarTest, LockedFieldCanBeBrowsedButNotChanged)
{
    date->setEnabled(false);
    {
        TfrmCalPop calendar(date);
        QTest::keyClick(&calendar, Qt::Key_Down);
        EXPECT_EQ(calendar.shownDate(), day(1999, 2, 4));
        QTest::keyClick(&calendar, Qt::Key_Return);
        EXPECT_EQ(calendar.result(), TfrmCalPop::OkResult);
    }
    {
        TfrmCalPop calendar(date);
        calendar.show();
        QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.cellRect(13).center());
        QTest::mouseRelease(&calendar, Qt::LeftButton, {}, calendar.cellRect(13).center());
    }
    TDateEdit::setCalendarRunner([](TfrmCalPop& calendar) {
        calendar.findChild<QToolButton*>(QStringLiteral("TodayBtn"))->click();
        return calendar.result();
    });
    date->ButtonClick();
    EXPECT_EQ(date->Date(), QStringLiteral("01/28/1999"));
}

TEST_F(CalendarTest, ButtonCompletesTheTextAndTodayButtonSetsToday)
{
    date->ClearDate();
    type(QStringLiteral(">5>>1999"));
    std::optional<QString> seen;
    TDateEdit::setCalendarRunner([&](TfrmCalPop& calendar) {
        seen = date->Date();
        calendar.findChild<QToolButton*>(QStringLiteral("TodayBtn"))->click();
        return calendar.result();
    });
    date->ButtonClick();
    EXPECT_EQ(seen, QStringLiteral("05/__/1999"));
    EXPECT_EQ(date->GetDateValue(), Today);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->cursorPosition(), 0);
}

TEST_F(CalendarTest, SizedByItsFontAndKeptOnTheScreen)
{
    TfrmCalPop calendar(date);
    const int w = calendar.cellUnit();
    const int h = calendar.rowHeight();
    EXPECT_GT(w, 4);
    EXPECT_GT(h, 8);
    EXPECT_EQ(calendar.size(), QSize(21 * w + 8, 8 * h + 28));
    EXPECT_EQ(calendar.pos(), date->mapToGlobal(QPoint(0, date->height())) + QPoint(1, 1));
    EXPECT_EQ(calendar.toolTip(), QStringLiteral("Click on a Day to update Date Field"));

    // Near the bottom right corner of the screen it moves left and above.
    fake.metrics.screen = QSize(date->mapToGlobal(QPoint(60, 0)).x(), date->mapToGlobal(QPoint(0, 40)).y());
    TfrmCalPop cornered(date);
    EXPECT_EQ(cornered.x(), fake.metrics.screen.width() - cornered.width() - 1);
    EXPECT_EQ(cornered.y(), date->mapToGlobal(QPoint(0, 0)).y() - cornered.height());
}

TEST_F(CalendarTest, ModalCalendarClosesWithEsc)
{
    // The default runner shows the calendar modally; Esc ends it.
    QTimer::singleShot(0, [] {
        if (QWidget* calendar = QApplication::activeModalWidget())
            QTest::keyClick(calendar, Qt::Key_Escape);
    });
    // In case the calendar never came up, nothing waits forever.
    QTimer::singleShot(5000, [] {
        if (QWidget* calendar = QApplication::activeModalWidget())
            calendar->close();
    });
    date->ButtonClick();
    EXPECT_EQ(date->Date(), QStringLiteral("01/28/1999"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Pictures of the field and of the open calendar, for looking at; written
// where NK_SCREENSHOT_DIR points.
TEST_F(CalendarTest, Screenshots)
{
    // Today (yellow) and the shown day (framed) in one month.
    date->SetDateValue(Today + 3);
    TfrmCalPop calendar(date);
    calendar.show();
    const QPixmap field = date->grab();
    const QPixmap open = calendar.grab();
    EXPECT_FALSE(field.isNull());
    EXPECT_FALSE(open.isNull());
    const QString dir = qEnvironmentVariable("NK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    EXPECT_TRUE(field.save(dir + QStringLiteral("/date_field.png")));
    EXPECT_TRUE(open.save(dir + QStringLiteral("/calendar.png")));
}

} // namespace
} // namespace editors
