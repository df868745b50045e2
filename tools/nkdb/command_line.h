/*
 * Defines nkdb's exit codes, the UsageFault exception, the Args parser for one command's words,
 * and the Command record that ties together a name, usage text, help text and handler. main builds
 * Args from the words after the command name and passes it to the matching Command's run, whose
 * return value becomes the exit code. A UsageFault thrown anywhere below ends as exit code kUsage,
 * with the usage line printed.
 */
#pragma once
// The command line of nkdb: exit codes, the usage error, a command's
// arguments and the table of commands.

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nkdb {

// Exit codes, so scripts can tell failures apart.
namespace exits {
enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kLocked = 3, kInUse = 4, kMissing = 5, kDamaged = 6, kDiskFull = 7 };
} // namespace exits

struct UsageFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Positional arguments and --options of one command.
class Args {
public:
    // from is where the command's own words start. --range takes two values and stores the second
    // as --range-high, and the listed flags take none. Any other --option takes the next word even
    // if it starts with "--", or "" when it is the last word. For example, "--tag T --range A B x"
    // gives --tag=T, --range=A, --range-high=B and the positional x.
    Args(int argc, char** argv, int from)
    {
        for (int i = from; i < argc; ++i) {
            std::string a = argv[i];
            // With fewer than two words left, --range falls to the general branch below and takes
            // one value, or "" at the end.
            if (a == "--range" && i + 2 < argc) { // two values: LOW HIGH
                options_.emplace_back(a, argv[i + 1]);
                options_.emplace_back("--range-high", argv[i + 2]);
                i += 2;
            } else if (a.rfind("--", 0) == 0) {
                const bool flag = a == "--exclusive" || a == "--descending" || a == "--folders" || a == "--no-descriptions"
                               || a == "--lists";
                if (flag || i + 1 >= argc)
                    options_.emplace_back(a, "");
                else
                    options_.emplace_back(a, argv[++i]);
            } else {
                positional_.push_back(std::move(a));
            }
        }
    }
    const std::string& at(std::size_t i) const
    {
        // A missing positional argument becomes exit code kUsage through this throw.
        if (i >= positional_.size())
            throw UsageFault("missing argument");
        return positional_[i];
    }
    std::size_t count() const { return positional_.size(); }
    bool has(const std::string& name) const
    {
        // Options keep their command-line order, so when one is repeated, has and option both see
        // the first occurrence.
        for (const auto& [key, value] : options_)
            if (key == name)
                return true;
        return false;
    }
    std::string option(const std::string& name, const std::string& fallback = "") const
    {
        for (const auto& [key, value] : options_)
            if (key == name)
                return value;
        return fallback;
    }

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
};

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    // Receives the parsed arguments and returns the process exit code.
    std::function<int(const Args&)> run;
};

} // namespace nkdb
