#pragma once
// dBase export and import: the records of the walk into a new table in the
// record layout, and the records of another dBase table appended through
// the sink, its fields taken by name.

#include "interchange/progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace interchange {

class RecordSink;
class RecordWalk;

// Creates the table at path (replacing one there) as a copy of the template
// table when one is given, else in the record layout with the template's
// index tags; then writes every record of the walk into it, every field of
// the same name. Returns the number written. Engine errors pass as they are.
std::uint64_t exportDbase(const std::string& path, const std::string& templatePath, RecordWalk& walk,
                          Progress& progress);

struct DbaseImportResult {
    std::uint64_t read = 0;
    std::uint64_t stored = 0;
    // The file's fields no field of the database takes.
    std::vector<std::string> notTaken;
};

// Appends the records of the table at path to the sink's table (which it
// finishes). The file is read whole first, so a damaged one adds nothing.
// InterchangeError: "File Could Not Be Open!!!" with the engine's reason,
// or "The file has none of this database's fields!!!".
DbaseImportResult importDbase(const std::string& path, dbase::Table& target, RecordSink& sink, Progress& progress);

} // namespace interchange
