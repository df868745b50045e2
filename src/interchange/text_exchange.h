#pragma once
// Text export and import over the window-free parts: the walk and the
// writer write a file, the parser and the sink read one.

#include "interchange/progress.h"
#include "interchange/text_fields.h"
#include "interchange/text_format.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace interchange {

class RecordSink;
class RecordWalk;
class TextWriter;

// Writes the walk's records to the file at path through a temporary file
// beside it, renamed on success: a failure leaves an old file whole.
// InterchangeError ("Could Not Create A File For Export!!!" and the reason)
// when the file cannot be created or written; engine errors pass as they
// are. Returns the number of records written.
std::uint64_t exportText(const QString& path, const TextWriter& writer, RecordWalk& walk, Progress& progress);

struct TextImportResult {
    std::uint64_t read = 0;   // records read from the file
    std::uint64_t stored = 0; // of them stored
    // Why the import ended before the end of the file ("" when it did
    // not); the records before it are stored.
    QString stopReason;
};

struct TextImportSettings {
    TextFormat format;
    std::vector<TextField> fields;
    QChar dateSeparator = u'/';
    // Two-digit years are taken in this year's century.
    int currentYear = 2000;
};

// Reads the file's records into the sink (which it finishes).
// InterchangeError ("File Could Not Be Open!!!" and the reason) when the
// file cannot be opened.
TextImportResult importText(const QString& path, const TextImportSettings& settings, RecordSink& sink,
                            Progress& progress);

} // namespace interchange
