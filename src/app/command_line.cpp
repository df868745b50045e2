/*
 * Reads the command line in two passes. Before QApplication exists, help and version are answered
 * with no display needed. After Qt has removed its own options, the first unknown option left is
 * reported, with exit code 2.
 */
#include "app/command_line.h"

#include <cstdio>

namespace app {
namespace {

constexpr int UsageError = 2;

const char* const HelpText =
    "Usage: netkessel [OPTION]\n"
    "Keeps a personal database of web sites, shown as a book with letter tabs.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, -display ...) are understood as well.\n"
    "\n"
    "The program directory is $NETKESSEL_HOME, else $XDG_DATA_HOME/netkessel\n"
    "(usually ~/.local/share/netkessel). nkdb works on the same tables from the\n"
    "command line: see nkdb --help.\n";

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // Index 0 is the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        // Help and version return at once, even after an unknown option: for example, "-x --help"
        // gives ShowHelp.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return {CommandLine::Action::ShowHelp, {}};
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return {CommandLine::Action::ShowVersion, {}};
        // A lone "-" names standard input in other programs: not an option.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1 && result.rejected.isEmpty())
            result = {CommandLine::Action::RejectOption, argument};
    }
    // Holds the first unknown option only: "-x -y" rejects "-x". Arguments without a leading dash
    // leave the action as Run.
    return result;
}

std::optional<int> answerHelpOrVersion(int argc, char* argv[])
{
    QStringList arguments;
    // Arguments are decoded from the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (readCommandLine(arguments).action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(HelpText, stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        // NK_VERSION is a string literal joined to the text at compile time.
        std::fputs("netkessel " NK_VERSION "\n", stdout);
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<int> rejectUnknownOption(const QStringList& arguments)
{
    const CommandLine left = readCommandLine(arguments);
    if (left.action != CommandLine::Action::RejectOption)
        return std::nullopt;
    std::fprintf(stderr, "netkessel: unknown option '%s'\nTry 'netkessel --help' for more information.\n",
                 qPrintable(left.rejected));
    // Exit code 2 marks a usage error.
    return UsageError;
}

} // namespace app
