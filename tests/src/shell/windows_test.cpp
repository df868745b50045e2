// The gauge as painted, the progress window, the tips window with its
// built-in tips file, and the log file.

#include "shell/file_log.h"
#include "shell/hints_dialog.h"
#include "shell/hints_file.h"
#include "shell/paths.h"
#include "shell/percent.h"
#include "shell/radio_group.h"
#include "shell/settings_file.h"

#include "platform/fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Builds a gauge with a green fill, sizes it, sets the percent and renders the widget off screen,
// so the tests can sample single pixels of what it paints.
QImage paintedGauge(int width, int height, int percent)
{
    TPercent gauge;
    gauge.setPercentColor(Qt::green);
    gauge.resize(width, height);
    gauge.setPercentShaded(percent);
    return gauge.grab().toImage();
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

} // namespace

// The frame, fill and outline are sampled at fixed points against the end column a = 102 worked
// out below.
TEST(Gauge, HorizontalFillsFromTheLeftToTheComputedEnd)
{
    // a = round((204 - 4) * 50 / 100) + 2 = 102
    const QImage image = paintedGauge(204, 40, 50);
    // The outer frame is gray along the left and top edges and white along the right and bottom,
    // each sampled halfway along its edge.
    EXPECT_EQ(pixel(image, 0, 20), QColor(Qt::gray));
    EXPECT_EQ(pixel(image, 20, 0), QColor(Qt::gray));
    EXPECT_EQ(pixel(image, 203, 20), QColor(Qt::white));
    EXPECT_EQ(pixel(image, 20, 39), QColor(Qt::white));
    // The fill runs from x = 1 up to a - 1 = 101, so column 102 is where the black outline of the
    // unfilled part begins.
    EXPECT_EQ(pixel(image, 1, 5), QColor(Qt::green));
    EXPECT_EQ(pixel(image, 101, 5), QColor(Qt::green));
    EXPECT_EQ(pixel(image, 102, 5), QColor(Qt::black)); // outline of the rest
    EXPECT_EQ(pixel(image, 150, 5), QColor(Qt::white));
    // x = 202 is the right side of that outline, one pixel inside the white frame edge at x = 203.
    EXPECT_EQ(pixel(image, 202, 20), QColor(Qt::black));
}

// With height greater than width the gauge fills along y, so the same formula now gives the row a
// = 52 where the fill stops.
TEST(Gauge, VerticalFillsFromTheTop)
{
    // a = round((204 - 4) * 25 / 100) + 2 = 52
    const QImage image = paintedGauge(40, 204, 25);
    EXPECT_EQ(pixel(image, 5, 1), QColor(Qt::green));
    // The fill ends at row a - 1 = 51, and row 52 starts the outline.
    EXPECT_EQ(pixel(image, 5, 51), QColor(Qt::green));
    EXPECT_EQ(pixel(image, 5, 52), QColor(Qt::black));
    EXPECT_EQ(pixel(image, 5, 180), QColor(Qt::white));
}

// A percent above 100 is stored as 100, and the shown text switches from the percent to the
// caption when percent display is off.
TEST(Gauge, ShowsThePercentOrTheCaptionAndClamps)
{
    TPercent gauge;
    gauge.setPercentShaded(140);
    EXPECT_EQ(gauge.percentShaded(), 100);
    EXPECT_EQ(gauge.shownText(), QStringLiteral("100%"));
    gauge.setShowPercent(false);
    gauge.setCaption(QStringLiteral("Copying"));
    EXPECT_EQ(gauge.shownText(), QStringLiteral("Copying"));
}

// One button of the group is the tab stop, a click cannot uncheck the chosen button, and arrow
// keys change the choice and move focus with it.
TEST(RadioGroup, OneChoiceOneTabStopAndArrowsMoveTheChoice)
{
    TRadioGroup group(QStringLiteral("Sort Order"), {QStringLiteral("Ascending"), QStringLiteral("Middle"),
                                                     QStringLiteral("Descending")});
    QSignalSpy changes(&group, &TRadioGroup::itemIndexChanged);
    group.show();
    EXPECT_EQ(group.title(), QStringLiteral("Sort Order"));
    // The index is also readable as the Qt property "ItemIndex", and it starts at -1 with no
    // button checked.
    EXPECT_EQ(group.property("ItemIndex").toInt(), -1);
    // Without a choice the first button is the tab stop.
    EXPECT_EQ(group.button(0)->focusPolicy(), Qt::StrongFocus);
    // The other buttons take focus only by click, so Tab reaches the group once.
    EXPECT_EQ(group.button(1)->focusPolicy(), Qt::ClickFocus);
    // Choosing a button moves the tab stop to it.
    group.setItemIndex(2);
    EXPECT_EQ(group.itemIndex(), 2);
    EXPECT_EQ(group.button(2)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(group.button(0)->focusPolicy(), Qt::ClickFocus);
    // A click on the checked button keeps it.
    group.button(2)->click();
    EXPECT_EQ(group.itemIndex(), 2);
    // Arrows move the choice, past a disabled item and not past the ends.
    group.button(1)->setEnabled(false);
    group.button(2)->setFocus();
    QTest::keyClick(group.button(2), Qt::Key_Up);
    EXPECT_EQ(group.itemIndex(), 0);
    EXPECT_EQ(group.focusWidget(), group.button(0));
    QTest::keyClick(group.button(0), Qt::Key_Left);
    EXPECT_EQ(group.itemIndex(), 0);
    QTest::keyClick(group.button(0), Qt::Key_Right);
    EXPECT_EQ(group.itemIndex(), 2);
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);
    // Four changes were signalled: setItemIndex(2), Up to 0, Right to 2 and setItemIndex(-1). The
    // click on the checked button and Left at the first item emitted nothing.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changes.at(3).at(0).toInt(), -1);
    // setItems replaces the whole list of buttons.
    group.setItems({QStringLiteral("One")});
    EXPECT_EQ(group.count(), 1);
    EXPECT_EQ(group.items(), QStringList {QStringLiteral("One")});
}

// The percent is rounded to the nearest whole number: 1/3 = 33.3 gives 33 and 2/3 = 66.7 gives 67.
// A total of 0 and a position beyond the total both give 100.
TEST(Progress, PercentIsRoundedAndTotalZeroShowsAll)
{
    EXPECT_EQ(progressPercent(1, 3), 33);
    EXPECT_EQ(progressPercent(2, 3), 67);
    EXPECT_EQ(progressPercent(0, 10), 0);
    EXPECT_EQ(progressPercent(5, 0), 100);
    EXPECT_EQ(progressPercent(12, 10), 100);

    platform::FakeServices fake;
    TPercentDlg progress;
    // With a total of 0 the gauge shows full.
    progress.setTotal(0);
    EXPECT_EQ(progress.gauge()->shownText(), QStringLiteral("100%"));
    progress.setTotal(4);
    // step() advances the position by one, so 1 of 4 gives 25%.
    progress.step();
    EXPECT_EQ(progress.gauge()->percentShaded(), 25);
    // setPosition sets the position outright rather than adding to it, so 3 of 4 gives 75%.
    progress.setPosition(3);
    EXPECT_EQ(progress.gauge()->percentShaded(), 75);
}

// TPercentDlg::current() points at the live progress window and is cleared again when that window
// is destroyed.
TEST(Progress, TheWindowIsTheCurrentOneWhileItLivesAndShowsCentredOnTop)
{
    platform::FakeServices fake;
    // A fixed 1000 by 700 screen from the fake metrics lets the centred position be computed
    // exactly.
    fake.metrics.screen = QSize(1000, 700);
    EXPECT_EQ(TPercentDlg::current(), nullptr);
    {
        // The constructor that takes a title shows the window at once, with no separate show()
        // call.
        TPercentDlg progress(QStringLiteral("Applying Filter - Please Wait..."));
        EXPECT_EQ(TPercentDlg::current(), &progress);
        EXPECT_TRUE(progress.isVisible());
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Applying Filter - Please Wait..."));
        EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(progress.findChild<TPercent*>(QStringLiteral("Percent1"))->percentColor(), QColor(Qt::green));
        // Centred means half the leftover space on each side, for example x = (1000 - width) / 2.
        EXPECT_EQ(progress.pos(), QPoint((1000 - progress.width()) / 2, (700 - progress.height()) / 2));
    }
    EXPECT_EQ(TPercentDlg::current(), nullptr);
}

// Each tips test gets a fresh temporary directory and fake services, so messages and files from
// one test never reach another.
class TipsWindow : public ::testing::Test {
protected:
    // Writes the given bytes as hints.txt in the temporary directory and returns its path for the
    // dialog.
    QString hints(const QByteArray& contents)
    {
        const QString file = joinPath(dir.path(), QStringLiteral("hints.txt"));
        EXPECT_TRUE(writeWholeFile(file, contents));
        return file;
    }
    static QString memo(const THintsDlg& dlg) { return dlg.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText(); }
    static QPushButton* button(const THintsDlg& dlg, const char* name)
    {
        return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    platform::FakeServices fake;
};

TEST_F(TipsWindow, WithOneTipShowsItWithBothButtonsDisabled)
{
    // The file holds the tip count on its first line, then a "[n]" header before each tip's lines.
    // CRLF endings are accepted, and the tip's lines come out joined with "\n". The second
    // argument is the show-on-startup setting.
    THintsDlg dlg(hints("1\r\n[1]\r\nThe only tip.\r\nSecond line.\r\n"), true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tips"));
    EXPECT_EQ(dlg.shownTip(), 1);
    EXPECT_EQ(memo(dlg), QStringLiteral("The only tip.\nSecond line."));
    EXPECT_FALSE(button(dlg, "B_Previous")->isEnabled());
    EXPECT_FALSE(button(dlg, "B_Next")->isEnabled());
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST_F(TipsWindow, StartsBeforeTheLastTipAndPagesThrough)
{
    int asked = 0;
    // The fourth argument is the random source. It is given N - 1 = 2 and returns 1 here, so the
    // first tip shown is 1 + 1 = 2.
    THintsDlg dlg(hints("3\n[1]\none\n[2]\ntwo\n[3]\nthree\n[x]\n"), true, nullptr, [&asked](int n) {
        asked = n;
        return n - 1;
    });
    EXPECT_EQ(asked, 2); // 1 + a number from 0 to N - 2
    EXPECT_EQ(dlg.shownTip(), 2);
    EXPECT_EQ(memo(dlg), QStringLiteral("two"));
    // Next reaches the last tip, 3, and is disabled there. Two clicks on Previous return to tip 1
    // and disable Previous.
    QTest::mouseClick(button(dlg, "B_Next"), Qt::LeftButton);
    EXPECT_EQ(memo(dlg), QStringLiteral("three"));
    EXPECT_FALSE(button(dlg, "B_Next")->isEnabled());
    QTest::mouseClick(button(dlg, "B_Previous"), Qt::LeftButton);
    QTest::mouseClick(button(dlg, "B_Previous"), Qt::LeftButton);
    EXPECT_EQ(memo(dlg), QStringLiteral("one"));
    EXPECT_FALSE(button(dlg, "B_Previous")->isEnabled());
    EXPECT_TRUE(button(dlg, "B_Next")->isEnabled());
}

TEST_F(TipsWindow, AMissingTipLeavesTheMemoAsItWas)
{
    // Tip 2 has no section in the file. The random source returns 0, so the window starts on tip
    // 1; Next moves the counter to 2 while the memo keeps "one".
    THintsDlg dlg(hints("3\n[1]\none\n[3]\nthree\n"), true, nullptr, [](int) { return 0; });
    QTest::mouseClick(button(dlg, "B_Next"), Qt::LeftButton);
    EXPECT_EQ(dlg.shownTip(), 2);
    EXPECT_EQ(memo(dlg), QStringLiteral("one"));
}

TEST_F(TipsWindow, AMissingFileReportsOnceAndLeavesTheWindowEmpty)
{
    // A missing file gives exactly one error message and an empty memo, and Close still accepts
    // the dialog.
    THintsDlg dlg(joinPath(dir.path(), QStringLiteral("none.txt")), true);
    EXPECT_EQ(fake.messages.texts(), QStringList{QStringLiteral("Cannot open the Hints file.")});
    EXPECT_EQ(fake.messages.shown.at(0).kind, platform::MessageKind::Error);
    EXPECT_TRUE(memo(dlg).isEmpty());
    dlg.show();
    QTest::mouseClick(button(dlg, "B_Close"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The "do not display" check box is the inverse of the startup setting, both when it starts and
// after it is toggled.
TEST_F(TipsWindow, TheCheckBoxTurnsTheStartupSettingOff)
{
    THintsDlg dlg(hints("1\n[1]\none\n"), true);
    EXPECT_TRUE(dlg.displayTipsOnStartup());
    dlg.findChild<QCheckBox*>(QStringLiteral("CB_DoNotDisplay"))->setChecked(true);
    EXPECT_FALSE(dlg.displayTipsOnStartup());
    THintsDlg off(hints("1\n[1]\none\n"), false);
    EXPECT_TRUE(off.findChild<QCheckBox*>(QStringLiteral("CB_DoNotDisplay"))->isChecked());
}

TEST(BuiltInTips, AreInstalledOnceAndEveryTipExists)
{
    QTemporaryDir dir;
    const QString programDir = joinPath(dir.path(), QStringLiteral("netkessel"));
    // Installing into a directory that does not exist yet writes the built-in tips file there.
    ASSERT_TRUE(installProgramFiles(programDir));
    const QString file = joinPath(programDir, QStringLiteral("hints.txt"));
    const auto count = HintsFile::tipCount(file);
    ASSERT_TRUE(count);
    EXPECT_GE(*count, 10);
    // Every tip from 1 to the count must be present and contain some non-blank text.
    for (int k = 1; k <= *count; ++k) {
        const HintsFile::Tip tip = HintsFile::tip(file, k);
        EXPECT_EQ(tip.status, HintsFile::Status::Found) << k;
        EXPECT_FALSE(tip.lines.join(QString()).trimmed().isEmpty()) << k;
    }
    // A tips file the user edited is left alone.
    ASSERT_TRUE(writeWholeFile(file, "1\n[1]\nmine\n"));
    ASSERT_TRUE(installProgramFiles(programDir));
    EXPECT_EQ(HintsFile::tipCount(file), 1);
}

// While an InstalledFileLog exists, confirmations and errors are appended to netkessel.log. Each
// line is stamped yyyy-MM-dd HH:mm:ss.
TEST(Log, MessageBoxesAndErrorsLandInTheLogWithATimeStamp)
{
    QTemporaryDir dir;
    platform::FakeServices fake;
    {
        InstalledFileLog log(dir.path());
        // The queued answer makes confirm() return Yes without a user.
        fake.messages.queueAnswer(platform::MessageAnswer::Yes);
        EXPECT_TRUE(platform::messages().confirm(QStringLiteral("Delete?\rReally?")));
        platform::logError(QStringLiteral("disk full"));
    }
    // The log is gone by now, so this line is not written and the file keeps exactly two lines.
    platform::logLine(QStringLiteral("after the log is gone"));
    const auto log = readLines(joinPath(dir.path(), QStringLiteral("netkessel.log")));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 2);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    EXPECT_TRUE(stamp.match(log->at(0)).hasMatch()) << log->at(0).toStdString();
    // The carriage return in the message is written as the two characters \r, which keeps the
    // entry on one line.
    EXPECT_TRUE(log->at(0).endsWith(QStringLiteral("Message (confirmation): Delete?\\rReally? -> Yes")));
    EXPECT_TRUE(log->at(1).endsWith(QStringLiteral("Error: disk full")));
}

// A FileLog capped at 2000 bytes drops its oldest lines. After 500 appends the file still ends
// with the newest line, and every kept line is whole.
TEST(Log, StaysWithinItsLimitKeepingTheNewestWholeLines)
{
    QTemporaryDir dir;
    const QString file = joinPath(dir.path(), QStringLiteral("netkessel.log"));
    FileLog log(file, 2000);
    for (int i = 0; i < 500; ++i)
        log.append(QStringLiteral("line %1").arg(i));
    const auto lines = readLines(file);
    ASSERT_TRUE(lines);
    EXPECT_LE(QFileInfo(file).size(), 2000);
    EXPECT_TRUE(lines->constLast().endsWith(QStringLiteral(" line 499")));
    for (const QString& line : *lines)
        EXPECT_TRUE(line.contains(QStringLiteral(" line "))) << line.toStdString();
}
