/*
 * Wraps a table's append and post in engine batches, taking each new record's number from a
 * RecordNumbers object. prepare is called each time a batch opens, and finish once at the end,
 * either from finish() or from the destructor. The handlers saved at construction are put back
 * when the sink is destroyed.
 */
#include "interchange/record_sink.h"

#include <dbase/errors.h>
#include <store/record_layout.h>

#include <typeinfo>

namespace interchange {
namespace {

// Failures after which the table takes no further record: the batch is
// broken or the files cannot be written.
bool endsTheImport(const std::exception& error)
{
    // dynamic_cast also matches classes derived from these four. The bare dbase::Error matches
    // only by its exact type, so any other subclass of it counts as one refused record and the
    // import goes on.
    return dynamic_cast<const dbase::DiskFull*>(&error) || dynamic_cast<const dbase::IoError*>(&error)
        || dynamic_cast<const dbase::DamagedFile*>(&error) || dynamic_cast<const dbase::TableInUse*>(&error)
        || typeid(error) == typeid(dbase::Error);
}

} // namespace

RecordSink::RecordSink(dbase::Table& target, RecordNumbers& numbers, Mark mark)
    : target_(target), numbers_(numbers), afterInsert_(target.afterInsert()), beforePost_(target.beforePost())
{
    // Emptied for the sink's whole life; the destructor puts back the handler kept in
    // afterInsert_.
    target_.setAfterInsert({});
    if (mark) {
        // The mark is moved into the handler, so the handler does not depend on the constructor's
        // argument.
        target_.setBeforePost([mark = std::move(mark)](dbase::Table& posted) {
            posted.setString(store::FilterMarkColumn, mark(posted));
        });
    }
}

RecordSink::~RecordSink()
{
    try {
        // A record left in insert or edit by a throw out of add() is dropped before the batch
        // ends.
        if (target_.isOpen() && target_.state() != dbase::EditState::Browse)
            target_.cancel();
        batch_.reset(); // keeps what was posted
        // finished_ keeps numbers_.finish() to one call when finish() already ran.
        if (!finished_)
            numbers_.finish();
    } catch (...) {
        // What was stored stays; nothing more can be reported from here.
    }
    target_.setAfterInsert(afterInsert_);
    target_.setBeforePost(beforePost_);
}

bool RecordSink::add(const std::function<void(dbase::Table&)>& fill)
{
    if (!batch_) {
        // prepare runs before the Batch is opened, so no batch holds the table while numbers are
        // taken.
        numbers_.prepare(BatchRecords);
        batch_.emplace(target_);
        inBatch_ = 0;
    }
    bool stored = false;
    try {
        target_.append();
        target_.setNumber(store::RecordNumberColumn, numbers_.next());
        fill(target_);
        target_.post();
        ++added_;
        stored = true;
    } catch (const std::exception& error) {
        if (target_.state() != dbase::EditState::Browse)
            target_.cancel();
        if (endsTheImport(error))
            throw;
        ++failed_;
    }
    // A refused record counts too, so a batch closes after 1000 attempts, not after 1000 stored
    // records.
    if (++inBatch_ >= BatchRecords) {
        dbase::Table::Batch& batch = *batch_;
        batch.commit();
        batch_.reset();
    }
    return stored;
}

void RecordSink::finish()
{
    if (batch_) {
        dbase::Table::Batch& batch = *batch_;
        batch.commit();
        batch_.reset();
    }
    // Set before numbers_.finish(), so if that throws, the destructor does not call it a second
    // time.
    finished_ = true;
    numbers_.finish();
}

} // namespace interchange
