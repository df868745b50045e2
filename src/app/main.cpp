/*
 * Starts the program in a fixed order: help or version before Qt, Qt's own options, a check for
 * unknown options, the session, termination handling, start-up, the event loop and the finish.
 */
#include "app/command_line.h"
#include "app/session.h"
#include "app/termination.h"

#include <shell/hints_dialog.h>
#include <shell/paths.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    // Runs before QApplication, so help and version work without a display.
    if (const auto answered = app::answerHelpOrVersion(argc, argv))
        return *answered;
    QApplication application(argc, argv);
    // The arguments as QApplication left them, after its own options were removed.
    if (const auto rejected = app::rejectUnknownOption(QApplication::arguments()))
        return *rejected;
    // The callback shows the hints dialog and returns whether hints should appear on the next
    // start.
    app::Session session(shell::programDirectoryFromEnvironment(), [](QWidget* parent, const QString& hintsPath) {
        shell::THintsDlg tips(hintsPath, true, parent);
        tips.exec();
        return tips.displayTipsOnStartup();
    });
    // Before start-up, so a signal during it still ends the run normally.
    app::handleTerminationSignals([&session] { session.requestEnd(); });
    // A failed start, or an exit during start-up, still runs finish and returns 0.
    if (!session.start() || session.exited()) {
        session.finish();
        return 0;
    }
    const int result = QApplication::exec();
    session.finish();
    return result;
}
