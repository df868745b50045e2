#pragma once
// A table held exclusively as a whole, without reading it (a damaged table
// can be held too), so that it can be swapped for a prepared table while
// no other handle can open either of them.

#include <chrono>
#include <memory>
#include <string>

namespace dbase {

class TableHold {
public:
    // Takes the table's exclusive open marker, first finishing a
    // replacement a dead process left half done. Waits up to patience while
    // others have it open, then throws TableInUse; FileMissing when there
    // is no such table.
    explicit TableHold(const std::string& path, std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    ~TableHold();
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

    const std::string& path() const;

    // Puts the prepared table (its .dbf, memo and index) in the place of
    // the held one, as one journalled step: a process killed on the way
    // leaves a journal the next user of the table finishes, and the table's
    // name never goes missing. With keepAs the held table's files become
    // that table (replacing one there, which must not be open), else they
    // are removed. Afterwards this hold holds the new table under its name
    // and prepared holds nothing.
    void swapIn(TableHold& prepared, const std::string& keepAs = {});

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dbase
