#pragma once
// Replaces several files of one table as a unit. The renames and removals
// are written down in a journal next to the table before any of them
// happens, so a process killed half-way leaves a journal that the next user
// of the table finishes. The journal stays locked while its owner lives.

#include "posix_file.h"

#include <string>
#include <vector>

namespace dbase::detail {

class FileReplacement {
public:
    explicit FileReplacement(std::string tablePath);

    void replace(std::string temporary, std::string final);
    void remove(std::string path);
    // Gives existing a second name, newName (which must be unused): the
    // file keeps its first name until a later step replaces it, so that
    // name is never missing.
    void link(std::string existing, std::string newName);
    // Writes the journal, carries out every step, removes the journal.
    void commit();

    // Finishes a replacement whose owner died; TableInUse while the owner
    // still works on it. Nothing happens when there is no journal.
    static void finishPending(const std::string& tablePath);

private:
    enum class Kind : char { Rename = 'R', Remove = 'D', Link = 'L' };
    struct Step {
        Kind kind = Kind::Remove;
        std::string from;
        std::string to;
    };
    // Where a replacement whose owner died goes on: after the last step
    // whose effect shows. A later step may give an earlier step's source
    // its name back (a table swapped with its predecessor), so steps
    // cannot simply be repeated from the start.
    static std::size_t resumePoint(const std::vector<Step>& steps);
    static void carryOut(const std::vector<Step>& steps, std::size_t from = 0);

    std::string tablePath_;
    std::vector<Step> steps_;
};

// The name temporary files of final get, and the removal of those a dead
// process left behind.
std::string temporaryPathFor(const std::string& final);
void removeStaleTemporaries(const std::string& final);

} // namespace dbase::detail
