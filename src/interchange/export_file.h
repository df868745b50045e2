#pragma once
// Writes an export file from a record walk: a head, one piece per record,
// an end, in large chunks into a temporary file beside the target that is
// renamed over it on success, so a failure leaves an old file whole.

#include "interchange/progress.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace dbase {
class Table;
}

namespace interchange {

class RecordWalk;

struct ExportPieces {
    std::function<void(std::string&)> head;
    // Appends the record's piece of the file.
    std::function<void(const dbase::Table&, std::string&)> record;
    std::function<void(std::string&)> end;
};

// InterchangeError ("Could Not Create A File For Export!!!" and the reason)
// when the file cannot be created or written; engine errors pass as they
// are. Returns the number of records written.
std::uint64_t writeExportFile(const QString& path, const ExportPieces& pieces, RecordWalk& walk, Progress& progress);

} // namespace interchange
