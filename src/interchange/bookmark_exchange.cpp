/*
 * Connects the bookmark writer and reader to files: export wraps the writer's output for each
 * walked record between BookmarkHead and BookmarkEnd and hands it to writeExportFile; import
 * streams the file's chunks into a BookmarkReader and turns each bookmark it reports into a
 * SiteEntry for the site import.
 */
#include "interchange/bookmark_exchange.h"

#include "interchange/bookmark_writer.h"
#include "interchange/export_file.h"
#include "interchange/interchange_error.h"
#include "interchange/text_source.h"

namespace interchange {

std::uint64_t exportBookmarks(const QString& path, const BookmarkWriter& writer, RecordWalk& walk, Progress& progress)
{
    ExportPieces pieces;
    pieces.head = [](std::string& out) { out += BookmarkHead; };
    pieces.record = [&writer](const dbase::Table& record, std::string& out) { writer.write(record, out); };
    pieces.end = [](std::string& out) { out += BookmarkEnd; };
    return writeExportFile(path, pieces, walk, progress);
}

SiteImportResult importBookmarks(const QString& path, const BookmarkReadOptions& options, SiteImport& import)
{
    TextSource source(path);
    if (!source.open())
        throw InterchangeError(withReason(FileCouldNotBeOpenText, source.errorString()));
    BookmarkReader reader(options, [&import](const Bookmark& bookmark) {
        SiteEntry entry;
        entry.title = bookmark.title;
        entry.address = bookmark.address;
        entry.category = bookmark.category;
        entry.keywords = bookmark.tags;
        if (bookmark.addDate)
            entry.day = localDayOfSeconds(*bookmark.addDate);
        entry.description = bookmark.description;
        import.add(entry);
    });
    QString stopReason;
    for (;;) {
        // As used here, no chunk means a read error and an empty chunk the end of the file; on a
        // read error finish() is not called, so a bookmark still open is not added.
        const std::optional<std::string_view> chunk = source.next();
        if (!chunk) {
            stopReason = withReason(FileCouldNotBeReadText, source.errorString());
            break;
        }
        if (chunk->empty()) {
            reader.finish();
            break;
        }
        reader.feed(*chunk);
    }
    // The import is finished on both paths.
    SiteImportResult result = import.finish();
    result.stopReason = stopReason;
    return result;
}

} // namespace interchange
