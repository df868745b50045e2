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
    // Writes the journal, carries out every step, removes the journal.
    void commit();

    // Finishes a replacement whose owner died; TableInUse while the owner
    // still works on it. Nothing happens when there is no journal.
    static void finishPending(const std::string& tablePath);

private:
    struct Step {
        bool rename = false; // else remove
        std::string from;
        std::string to;
    };
    static void carryOut(const std::vector<Step>& steps);

    std::string tablePath_;
    std::vector<Step> steps_;
};

// The name temporary files of final get, and the removal of those a dead
// process left behind.
std::string temporaryPathFor(const std::string& final);
void removeStaleTemporaries(const std::string& final);

} // namespace dbase::detail
