/*
 * Moves records between dBase tables. Export creates the file from the template or the plain
 * record layout, maps fields by name, then appends each walked record inside batches committed
 * every RecordSink::BatchRecords records. Import opens the source shared and maps its fields onto
 * the target's data fields, skipping the system fields by name. It then reads the whole file once
 * so damage surfaces early, and only then hands each record to the sink, which adds and finishes.
 */
#include "interchange/dbase_exchange.h"

#include "interchange/dbase_fields.h"
#include "interchange/interchange_error.h"
#include "interchange/record_sink.h"
#include "interchange/record_walk.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <store/record_layout.h>
#include <store/record_table.h>

#include <optional>

namespace interchange {

std::uint64_t exportDbase(const std::string& path, const std::string& templatePath, RecordWalk& walk,
                          Progress& progress)
{
    if (templatePath.empty())
        store::createRecordTable(path);
    else
        dbase::Table::copy(templatePath, path);
    dbase::Table out;
    out.open(path, dbase::OpenMode::Exclusive);
    const FieldMap map = mapFields(walk.table().fields(), out.fields(), 0);
    progress.started(walk.total());
    // A batch opens on the first record of each group, so an empty walk opens none; e.g. with
    // BatchRecords of 500 and 1200 records, commits follow records 500 and 1000 and the last 200
    // are committed after the walk.
    std::optional<dbase::Table::Batch> batch;
    int inBatch = 0;
    std::uint64_t written = 0;
    walk.run(
        [&](const dbase::Table& record) {
            if (!batch) {
                batch.emplace(out);
                inBatch = 0;
            }
            out.append();
            copyFields(map, record, out);
            out.post();
            ++written;
            if (++inBatch >= RecordSink::BatchRecords) {
                batch->commit();
                batch.reset();
            }
            return true;
        },
        progress);
    // Commits the records of the last, unfilled group before the table is closed.
    if (batch) {
        batch->commit();
        batch.reset();
    }
    out.close();
    return written;
}

DbaseImportResult importDbase(const std::string& path, dbase::Table& target, RecordSink& sink, Progress& progress)
{
    dbase::Table source;
    try {
        source.open(path, dbase::OpenMode::Shared);
    } catch (const dbase::Error& error) {
        throw InterchangeError(withReason(FileCouldNotBeOpenText, QString::fromStdString(error.what())));
    }
    std::vector<std::string> systemFields;
    // Target columns before store::FirstDataField are collected by name so that source fields of
    // those names are neither mapped nor reported as not taken.
    for (int column = 0; column < store::FirstDataField && column < target.fieldCount(); ++column)
        systemFields.push_back(target.field(column).name);
    const FieldMap map = mapFields(source.fields(), target.fields(), store::FirstDataField, systemFields);
    if (map.pairs.empty())
        throw InterchangeError(QString::fromLatin1(NoCommonFieldText));
    // This pass only reads memo-like data; an engine error here becomes InterchangeError before
    // the sink sees any record.
    try {
        source.scan([&](dbase::Table& record) {
            readFields(map, record);
            return true;
        });
    } catch (const dbase::Error& error) {
        throw InterchangeError(withReason(FileCouldNotBeOpenText, QString::fromStdString(error.what())));
    }
    DbaseImportResult result;
    result.notTaken = map.notTaken;
    // This second scan is not wrapped, so its engine errors pass as they are; read counts every
    // record scanned, while stored is what the sink reports as added.
    source.scan([&](dbase::Table& record) {
        sink.add([&](dbase::Table& added) { copyFields(map, record, added); });
        progress.advanced(++result.read);
        return true;
    });
    sink.finish();
    result.stored = sink.added();
    return result;
}

} // namespace interchange
