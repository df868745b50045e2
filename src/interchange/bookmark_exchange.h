#pragma once
// Bookmark file export and import over the window-free parts: the walk and
// the writer write a file, the reader and the site import read one.

#include "interchange/bookmark_reader.h"
#include "interchange/progress.h"
#include "interchange/site_record.h"

#include <QString>
#include <cstdint>

namespace interchange {

class BookmarkWriter;
class RecordWalk;

// Writes the head, the walk's records and the end to the file at path
// (through a temporary file renamed over it). InterchangeError when the
// file cannot be created or written. Returns the records written.
std::uint64_t exportBookmarks(const QString& path, const BookmarkWriter& writer, RecordWalk& walk, Progress& progress);

// Reads every bookmark of the file into the import (which it finishes).
// InterchangeError ("File Could Not Be Open!!!" and the reason) when the
// file cannot be opened; a read error ends the import with its reason, the
// bookmarks before it stored.
SiteImportResult importBookmarks(const QString& path, const BookmarkReadOptions& options, SiteImport& import);

} // namespace interchange
