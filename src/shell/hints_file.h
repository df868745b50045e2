#pragma once
// The tips file "hints.txt": the first line holds the number of tips N; tip
// k is the lines after a line reading exactly "[k]" up to the next line
// that begins with "[".

#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

inline constexpr const char* hintsFileName = "hints.txt";

struct HintsFile {
    // The number of tips; 0 when the first line is not a number;
    // std::nullopt when the file cannot be opened.
    static std::optional<int> tipCount(const QString& path);

    enum class Status { Found, NotFound, CannotOpen };
    struct Tip {
        Status status = Status::CannotOpen;
        QStringList lines;
    };
    static Tip tip(const QString& path, int number);
};

// Writes the files that live next to the program from the copies built
// into it, where they are missing: every file of the resource folder
// ":/program" (the tips file here; other parts of the program add theirs
// under the same prefix). False when one could not be written.
bool installProgramFiles(const QString& programDir);

} // namespace shell
