// The platform services: fakes answer as scripted, the real message box
// and input box behave as the fakes promise, the help window finds pages.

#include "platform/fakes.h"
#include "platform/help_key.h"
#include "platform/help_window.h"
#include "platform/log.h"
#include "platform/qt_services.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Installs itself as the log sink for its whole lifetime and keeps every appended line, so a test
// can compare exactly what was logged. The destructor clears the sink, so it never points at a
// destroyed object.
class RecordingLog : public LogSink {
public:
    RecordingLog() { setLogSink(this); }
    ~RecordingLog() override { setLogSink(nullptr); }
    void append(const QString& line) override { lines << line; }
    QStringList lines;
};

// Runs action on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> action)
{
    // A zero-delay single shot runs only when an event loop turns. Here that is inside the modal
    // dialog's own loop, after the caller has opened it, so this must be queued before the
    // blocking show call.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // On failure this returns from the lambda only, not from the test.
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

QPushButton* standardButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    // button() gives null when the box lacks that standard button.
    return dialog->findChild<QDialogButtonBox*>()->button(which);
}

} // namespace

// FakeServices nest like a stack. Each one replaces the global accessors when it is built, and its
// destructor restores whatever was there before: first the outer fake, then the original services.
TEST(FakeServices, ReplaceTheServicesForTheirLifetimeOnly)
{
    MessageBoxService* const before = &messages();
    {
        FakeServices outer;
        EXPECT_EQ(&messages(), &outer.messages);
        {
            FakeServices inner;
            EXPECT_EQ(&help(), &inner.help);
        }
        EXPECT_EQ(&help(), &outer.help);
    }
    EXPECT_EQ(&messages(), before);
}

// Each fake gives its queued answers first and then a negative default. confirm turns false, ask
// and the file and font dialogs give nothing, and a process start reports failure when succeed is
// false. Every request is recorded for inspection.
TEST(FakeServices, AnswerAsScriptedThenCancel)
{
    FakeServices fake;
    fake.messages.queueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(messages().confirm(QStringLiteral("First?")));
    EXPECT_FALSE(messages().confirm(QStringLiteral("Second?")));
    EXPECT_EQ(fake.messages.texts(), (QStringList{QStringLiteral("First?"), QStringLiteral("Second?")}));

    // queueHelpThen makes the fake press Help first, which must open the message's topic (123)
    // through the help fake, and then answer Ok.
    fake.messages.queueHelpThen(MessageAnswer::Ok);
    messages().show({MessageKind::Warning, QStringLiteral("Crashed"), MessageButtons::OkHelp, 123, {}});
    EXPECT_EQ(fake.help.topics, std::vector<int>{123});

    fake.input.queueAnswer(QStringLiteral("YES"));
    EXPECT_EQ(input().ask({QStringLiteral("Confirm"), QStringLiteral("Type in YES:"), {}, 0, false}), QStringLiteral("YES"));
    EXPECT_FALSE(input().ask({}));
    EXPECT_EQ(fake.input.asked.at(0).prompt, QStringLiteral("Type in YES:"));

    fake.dialogs.queueOpenFile(QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(dialogs().openFile({}), QStringLiteral("/tmp/a.txt"));
    EXPECT_FALSE(dialogs().saveFile({}));
    EXPECT_FALSE(dialogs().font(QFont()));

    fake.processes.succeed = false;
    // The argument containing a space must reach the recorded start as one element, not split in
    // two.
    EXPECT_FALSE(processes().startDetached({QStringLiteral("mail"), {QStringLiteral("a b")}, {}}));
    EXPECT_EQ(fake.processes.started.at(0).arguments, QStringList{QStringLiteral("a b")});
}

// Two nested hourglasses: the fake cursor's depth must reach 2 and fall back to 0 as unwinding
// runs both destructors.
TEST(HourglassCursor, IsRestoredWhenAnExceptionLeaves)
{
    FakeServices fake;
    try {
        HourglassCursor outer;
        HourglassCursor inner;
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fake.cursor.depth, 0);
    EXPECT_EQ(fake.cursor.maxDepth, 2);
}

TEST(MessageBox, ShowsTheTextWithLineBreaksAndTheKindsCaption)
{
    // The text holds a lone CR and a CRLF, and each must become a single LF in the label.
    const auto dialog = buildMessageDialog({MessageKind::Error, QStringLiteral("One\rTwo\r\nThree"), MessageButtons::Ok, 0, {}}, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("MessageText"))->text(), QStringLiteral("One\nTwo\nThree"));
    EXPECT_EQ(defaultCaption(MessageKind::Confirmation), QStringLiteral("Confirm"));
}

TEST(MessageBox, AFileNameWithDollarSignsIsNeverBrokenAcrossLines)
{
    // displayText may insert word joiners (U+2060) so that the line breaker finds no break inside
    // TEMP$$$.DBF. The loop checks that every line boundary lies outside the name, and removing
    // the joiners must give back the original text.
    const QString shown = displayText(QStringLiteral("The original file is saved as TEMP$$$.DBF"));
    const qsizetype start = shown.indexOf(QStringLiteral("TEMP"));
    // The +4 covers the four characters of ".DBF", so end is one past the name.
    const qsizetype end = shown.indexOf(QStringLiteral(".DBF")) + 4;
    ASSERT_GE(start, 0);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
    for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary())
        EXPECT_FALSE(at > start && at < end) << "a line may end at " << at;
    QString plain = shown;
    EXPECT_EQ(plain.remove(QChar(0x2060)), QStringLiteral("The original file is saved as TEMP$$$.DBF"));
}

TEST(MessageBox, HelpOpensTheTopicAndTheBoxStaysOpen)
{
    FakeServices fake;
    const auto dialog = buildMessageDialog({MessageKind::Warning, QStringLiteral("Not closed normally"), MessageButtons::OkHelp, 123, {}}, nullptr);
    dialog->show();
    // Help opens topic 123 but must leave the box visible. Only Ok closes it, with Accepted as the
    // result.
    QTest::mouseClick(standardButton(dialog.get(), QDialogButtonBox::Help), Qt::LeftButton);
    EXPECT_EQ(fake.help.topics, std::vector<int>{123});
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(standardButton(dialog.get(), QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(MessageBox, TheRealBoxAnswersNoAndIsLogged)
{
    RecordingLog log;
    QtMessageBox box;
    // Queued before show, because show blocks in the dialog's loop until this click answers it.
    // The log line records the kind, the text and the answer.
    whenModal([](QWidget* modal) { QTest::mouseClick(standardButton(modal, QDialogButtonBox::No), Qt::LeftButton); });
    EXPECT_EQ(box.show({MessageKind::Confirmation, QStringLiteral("Delete?"), MessageButtons::YesNo, 0, {}}), MessageAnswer::No);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Message (confirmation): Delete? -> No")});

    // Yes, No and Help: Help leaves the box open, Yes answers.
    FakeServices fake;
    // Both clicks run in one callback: Help first, which must not close the box, then Yes to
    // answer it.
    whenModal([](QWidget* modal) {
        QTest::mouseClick(standardButton(modal, QDialogButtonBox::Help), Qt::LeftButton);
        QTest::mouseClick(standardButton(modal, QDialogButtonBox::Yes), Qt::LeftButton);
    });
    EXPECT_EQ(box.show({MessageKind::Warning, QStringLiteral("Dangerous!"), MessageButtons::YesNoHelp, 130, {}}),
              MessageAnswer::Yes);
    EXPECT_EQ(fake.help.topics, std::vector<int>{130});
    // The fake replays the same Help-then-answer script. With nothing queued, a YesNoHelp box
    // answers No without opening help. So topics holds 130 twice, once from the real box and once
    // from the fake.
    fake.messages.queueHelpThen(MessageAnswer::No);
    EXPECT_EQ(messages().show({MessageKind::Warning, QStringLiteral("Again?"), MessageButtons::YesNoHelp, 130, {}}),
              MessageAnswer::No);
    EXPECT_EQ(messages().show({MessageKind::Warning, QStringLiteral("Unanswered"), MessageButtons::YesNoHelp, 0, {}}),
              MessageAnswer::No);
    EXPECT_EQ(fake.help.topics, (std::vector<int>{130, 130}));
}

// A widget never shown must not become the box's parent, and showing the box must not make the
// widget create its native window. A widget that has been shown does become the parent.
TEST(MessageBox, AWindowNotShownYetOwnsNoBoxAndStaysUnmade)
{
    QtMessageBox box;
    QWidget* owner = nullptr;
    const auto answer = [&owner](QWidget* modal) {
        owner = modal->parentWidget();
        QTest::mouseClick(standardButton(modal, QDialogButtonBox::Ok), Qt::LeftButton);
    };
    QWidget building; // a main window still being built: its place is not settled
    whenModal(answer);
    box.show({MessageKind::Warning, QStringLiteral("Could not open"), MessageButtons::Ok, 0, {}}, &building);
    EXPECT_EQ(owner, nullptr);
    // WA_WState_Created stays false while no native window exists for the widget.
    EXPECT_FALSE(building.testAttribute(Qt::WA_WState_Created));
    QWidget shown;
    shown.show();
    whenModal(answer);
    box.show({MessageKind::Warning, QStringLiteral("Could not open"), MessageButtons::Ok, 0, {}}, &shown);
    EXPECT_EQ(owner, &shown);
}

TEST(MessageBox, YesNoCancelAnswersTheButtonPressedAndCancelForEscape)
{
    QtMessageBox box;
    const Message question {MessageKind::Confirmation, QStringLiteral("Include?"), MessageButtons::YesNoCancel, 0, {}};
    const auto dialog = buildMessageDialog(question, nullptr);
    QStringList texts;
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        texts << button->text();
    // Sorted because QDialogButtonBox orders its buttons by the platform's layout. Cancel carries
    // no mnemonic ampersand, unlike Yes and No.
    texts.sort();
    EXPECT_EQ(texts, (QStringList {QStringLiteral("&No"), QStringLiteral("&Yes"), QStringLiteral("Cancel")}));

    const std::pair<QDialogButtonBox::StandardButton, MessageAnswer> presses[] = {
        {QDialogButtonBox::Yes, MessageAnswer::Yes},
        {QDialogButtonBox::No, MessageAnswer::No},
        {QDialogButtonBox::Cancel, MessageAnswer::Cancel},
    };
    for (const auto& [button, answer] : presses) {
        whenModal([button](QWidget* modal) { QTest::mouseClick(standardButton(modal, button), Qt::LeftButton); });
        EXPECT_EQ(box.show(question), answer);
    }
    // Escape rejects the dialog, and that must count as Cancel.
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(box.show(question), MessageAnswer::Cancel);

    FakeServices fake;
    // With nothing queued, the fake gives Cancel for a YesNoCancel question, whereas a YesNoHelp
    // one got No above.
    EXPECT_EQ(messages().show(question), MessageAnswer::Cancel); // nothing queued
    fake.messages.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(messages().show(question), MessageAnswer::No);
}

TEST(InputBox, TheRealBoxReturnsTheTypedTextOrNothing)
{
    QtInputBox box;
    whenModal([](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        // Cleared first so the typed YES replaces the text the box starts with, such as the "x"
        // passed in the request.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("YES"));
        QTest::mouseClick(standardButton(modal, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(box.ask({QStringLiteral("Confirm"), QStringLiteral("Type in YES:"), QStringLiteral("x"), 10, false}),
              QStringLiteral("YES"));
    whenModal([](QWidget* modal) { QTest::mouseClick(standardButton(modal, QDialogButtonBox::Cancel), Qt::LeftButton); });
    EXPECT_FALSE(box.ask({}));
}

// F1 reads HelpContextProperty from the focused control, else from the nearest enclosing widget
// that has one. So withTopic gives 5 and withoutTopic falls back to the window's 7. A widget with
// no topic anywhere opens the contents instead.
TEST(HelpKey, F1OpensTheTopicOfTheControlOrOfTheNearestWidgetAroundIt)
{
    FakeServices fake;
    HelpKey helpKey;
    QWidget window;
    window.setProperty(HelpContextProperty, 7);
    auto* withTopic = new QLineEdit(&window);
    withTopic->setProperty(HelpContextProperty, 5);
    auto* withoutTopic = new QLineEdit(&window);
    QTest::keyClick(withTopic, Qt::Key_F1);
    QTest::keyClick(withoutTopic, Qt::Key_F1);
    // A window without a topic of its own (nothing focused): the contents.
    QWidget bare;
    QTest::keyClick(&bare, Qt::Key_F1);
    EXPECT_EQ(fake.help.topics, (std::vector<int>{5, 7}));
    EXPECT_EQ(fake.help.contentsShown, 1);
    // F1 with a modifier is left to the control.
    QTest::keyClick(withTopic, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(fake.help.topics.size(), 2u);
}

TEST(HelpWindow, ShowsTopicPagesAndListsThemOnTheContentsPage)
{
    // The help pages built into the tests are exactly topics 5 and 7.
    EXPECT_EQ(helpPages(), (std::map<int, QString>{{5, QStringLiteral("Five")}, {7, QStringLiteral("Seven")}}));
    HelpWindow window;
    auto* browser = window.findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    window.showTopic(5);
    EXPECT_EQ(window.currentTopic(), 5);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("See seven")));
    // An unknown topic falls back to the contents page, topic 0, which lists every page title.
    window.showTopic(99);
    EXPECT_EQ(window.currentTopic(), 0);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Five")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Seven")));
}

TEST(HelpWindow, OpensBesideTheWindowWhollyOnTheScreen)
{
    // The help goes right of the window if it fits, else left, else on the roomier side pushed
    // inside the screen. In the third case the main window spans 300..700, leaving 324 on the
    // right and 300 on the left. So the right side wins, x is clamped to 1024-560=464, and y=500
    // is raised to 768-480=288.
    const QRect screen(0, 0, 1024, 768);
    const QSize help(560, 480);
    const struct {
        QRect main;
        QRect expected;
    } cases[] = {
        {{10, 20, 400, 300}, {410, 20, 560, 480}},      // right of it
        {{600, 20, 400, 300}, {40, 20, 560, 480}},      // no room right: left of it
        {{300, 500, 400, 260}, {464, 288, 560, 480}},    // neither: the roomier side, up to fit
        {{0, -40, 1024, 700}, {464, 0, 560, 480}},      // a window above the screen: the help is not
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameBeside(screen, c.main, help), c.expected) << c.main.x() << "," << c.main.y();
    // A screen smaller than the window: as large as the screen.
    EXPECT_EQ(frameBeside(QRect(0, 0, 500, 400), QRect(0, 0, 200, 200), help), QRect(0, 0, 500, 400));
    // A screen that does not start at 0.
    EXPECT_EQ(frameBeside(QRect(1024, 30, 1280, 994), QRect(1900, 10, 300, 300), help),
              QRect(1900 - 560, 30, 560, 480));
}

TEST(HelpWindow, OpensBesideItsRequesterAndEscapeClosesIt)
{
    QWidget main;
    main.setGeometry(10, 20, 200, 150); // the offscreen screen is 800 wide
    main.show();
    HelpWindow window;
    window.showTopic(5);
    // The first open places the window beside main and wholly on its screen. A later open must
    // keep a position the user chose.
    window.open(&main);
    ASSERT_TRUE(window.isVisible());
    const QRect screen = main.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    // Moved by the user, it stays there the next time it is asked for.
    window.move(window.x() + 5, window.y() + 5);
    const QPoint moved = window.pos();
    window.open(&main);
    EXPECT_EQ(window.pos(), moved);
    // Escape only reaches the browser once the window is active, so wait for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.findChild<QTextBrowser*>(QStringLiteral("HelpBrowser")), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

int main(int argc, char** argv)
{
    // Test discovery runs this at build time without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is read when QApplication is constructed, so the variable must be set before
    // this line.
    QApplication app(argc, argv);
    // These tests answer the real dialogs themselves.
    platform::allowRealDialogsOffscreen(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
