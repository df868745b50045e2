#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the command line asks of the program. It reads no arguments of its
// own beyond help and version: anything else that is not an option is left
// alone, so a launcher passing a file or address changes nothing.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, RejectOption };
    Action action = Action::Run;
    QString rejected; // the unknown option, for RejectOption
};

// arguments as main received them, the program's name first. Help and version
// win over anything else on the line; options after "--" are not options.
CommandLine readCommandLine(const QStringList& arguments);

// Prints the help or the version when asked for and returns the exit code;
// nothing when the program is to start. Needs no display, so it runs before Qt.
std::optional<int> answerHelpOrVersion(int argc, char* argv[]);

// arguments once Qt has taken its own (-platform, -style ...): an unknown
// option left is reported on stderr with the exit code; nothing when none is.
std::optional<int> rejectUnknownOption(const QStringList& arguments);

} // namespace app
