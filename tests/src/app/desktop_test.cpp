// The program as a Linux desktop knows it: its command line and its icon.
#include "app/command_line.h"
#include "app/session.h"

#include <mainwindow/main_window.h>
#include <mainwindow/tray_window.h>
#include <platform/fakes.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Action = app::CommandLine::Action;

// readCommandLine gets the program name first. The cases show several rules: a bare "-" and
// everything after "--" are plain arguments, and help or version anywhere outranks an unknown
// option. Otherwise the first unknown option is the one rejected, with any "=value" kept in it, so
// "--help=yes" is unknown.
TEST(CommandLine, HelpAndVersionWinAndOnlyOptionsAreRejected)
{
    struct Case {
        QStringList arguments;
        Action action;
        QString rejected;
    };
    const Case cases[] = {
        {{}, Action::Run, {}},
        // A launcher passing a file or an address changes nothing.
        {{"sites.dbf", "https://example.org/"}, Action::Run, {}},
        {{"-"}, Action::Run, {}},
        {{"--", "--help", "-x"}, Action::Run, {}},
        {{"--help"}, Action::ShowHelp, {}},
        {{"-h"}, Action::ShowHelp, {}},
        {{"--version"}, Action::ShowVersion, {}},
        {{"-v"}, Action::ShowVersion, {}},
        {{"--bogus", "--help"}, Action::ShowHelp, {}},
        {{"file", "--bogus", "-x"}, Action::RejectOption, "--bogus"},
        {{"--help=yes"}, Action::RejectOption, "--help=yes"},
    };
    for (const Case& c : cases) {
        const app::CommandLine read = app::readCommandLine(QStringList{"netkessel"} + c.arguments);
        EXPECT_EQ(read.action, c.action) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(read.rejected, c.rejected) << c.arguments.join(' ').toStdString();
    }
}

// The real program, started with a program directory of its own.
class ProgramCommandLine : public ::testing::Test {
protected:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // The program directory lies inside the temporary root but is never created here, so a test
    // can tell whether the program made it. DISPLAY and WAYLAND_DISPLAY are removed so the xcb
    // platform has no display to reach.
    Run run(const QStringList& arguments, const QString& platform = QStringLiteral("offscreen"))
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NETKESSEL_HOME", programDir());
        env.insert("QT_QPA_PLATFORM", platform);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        program.setProcessEnvironment(env);
        program.start(NK_NETKESSEL, arguments);
        // Waits up to 20000 ms. Whatever was written to stdout and stderr is returned either way.
        EXPECT_TRUE(program.waitForFinished(20000));
        return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    QString programDir() const { return root.path() + "/home"; }

    QTemporaryDir root;
};

TEST_F(ProgramCommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    // xcb without a display would abort: help and version never start Qt.
    const Run help = run({"--help"}, "xcb");
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: netkessel")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version"));
    EXPECT_EQ(help.err, "");

    const Run version = run({"--version"}, "xcb");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "netkessel " NK_VERSION "\n");
    // The program directory must still be absent, so answering version or help created nothing on
    // disk.
    EXPECT_FALSE(QDir(programDir()).exists());
}

TEST_F(ProgramCommandLine, UnknownOptionIsReportedAndStartsNothing)
{
    // Qt's own options are taken by Qt; the unknown one after them is ours to report.
    const Run rejected = run({"-platform", "offscreen", "sites.dbf", "--bogus"});
    EXPECT_EQ(rejected.exitCode, 2);
    EXPECT_EQ(rejected.out, "");
    EXPECT_TRUE(rejected.err.contains("netkessel: unknown option '--bogus'")) << rejected.err.toStdString();
    EXPECT_TRUE(rejected.err.contains("netkessel --help"));
    EXPECT_FALSE(QDir(programDir()).exists());
}

// Starts a whole session on a fresh home with the fake services. If start fails, the fakes'
// recorded message texts are printed. Equal cache keys show that the window and the tray use the
// application's own icon.
TEST(ProgramIcon, WindowAndTrayShowTheProgramsIcon)
{
    QTemporaryDir home;
    platform::FakeServices fake;
    app::Session session(home.path(), {}, true);
    ASSERT_TRUE(session.start()) << fake.messages.texts().join("|").toStdString();
    const QIcon icon = QApplication::windowIcon();
    // The SVG drawn at the sizes a title bar and a tray ask for.
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_FALSE(icon.pixmap(48).isNull());
    EXPECT_EQ(session.mainWindow()->windowIcon().cacheKey(), icon.cacheKey());
    const auto* tray = session.tray()->findChild<QSystemTrayIcon*>("TrayIcon1");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->icon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(QGuiApplication::desktopFileName(), "netkessel");
    session.exit();
    session.finish();
}

} // namespace
