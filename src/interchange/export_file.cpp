/*
 * Streams an export into a QSaveFile: head, one piece per walked record, then end, gathered in a
 * string that is flushed whenever it reaches 1 MiB. Commit makes the file appear only once
 * everything was written.
 */
#include "interchange/export_file.h"

#include "interchange/interchange_error.h"
#include "interchange/record_walk.h"

#include <QSaveFile>

namespace interchange {
namespace {

constexpr std::size_t WriteChunkBytes = 1 << 20;

void writeOut(QSaveFile& file, std::string& buffer)
{
    if (buffer.empty())
        return;
    // A short write counts as failure, the same as an error.
    if (file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
        throw InterchangeError(withReason(CouldNotCreateExportText, file.errorString()));
    buffer.clear();
}

} // namespace

std::uint64_t writeExportFile(const QString& path, const ExportPieces& pieces, RecordWalk& walk, Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw InterchangeError(withReason(CouldNotCreateExportText, file.errorString()));
    progress.started(walk.total());
    std::string buffer;
    if (pieces.head)
        pieces.head(buffer);
    std::uint64_t written = 0;
    walk.run(
        [&](const dbase::Table& record) {
            pieces.record(record, buffer);
            ++written;
            // Flushing at 1 MiB bounds memory; a single piece larger than that is still written
            // whole.
            if (buffer.size() >= WriteChunkBytes)
                writeOut(file, buffer);
            return true;
        },
        progress);
    if (pieces.end)
        pieces.end(buffer);
    writeOut(file, buffer);
    // The target is replaced only here; an exception thrown earlier leaves it as it was, since
    // QSaveFile discards an uncommitted file.
    if (!file.commit())
        throw InterchangeError(withReason(CouldNotCreateExportText, file.errorString()));
    return written;
}

} // namespace interchange
