// The production index of a table: keeping its tags, building and checking them, batches.

#include "table_impl.h"

#include <strings.h>

namespace dbase {

// The tag's compiled expression reads the record through a KeyRecordView, where pending memo texts
// take precedence over the record's memo references.
std::string Table::Impl::keyOf(std::string_view record, std::uint32_t number, int tagIndex,
                               const std::map<int, std::string>* pending) const
{
    KeyRecordView view(*this, pending);
    view.show(record, number);
    return tagExpressions[std::size_t(tagIndex)].key(view);
}

// Keys come out in tagExpressions order, which parallels tagDefs.
std::vector<std::string> Table::Impl::keysOf(std::string_view record, std::uint32_t number,
                                             const std::map<int, std::string>* pending) const
{
    std::vector<std::string> keys;
    keys.reserve(tagExpressions.size());
    for (std::size_t t = 0; t < tagExpressions.size(); ++t)
        keys.push_back(keyOf(record, number, int(t), pending));
    return keys;
}

// A tag that no longer compiles against the table's fields is reported as a damaged index.
// tagExpressions then holds only the tags before it.
void Table::Impl::compileTags()
{
    tagExpressions.clear();
    for (const TagDef& def : tagDefs) {
        try {
            tagExpressions.push_back(Expression::compile(def.expression, header.fields));
        } catch (const ExpressionError& e) {
            throw DamagedFile("The index of " + path + " is damaged: tag " + def.name + " cannot be used ("
                              + e.what() + ")");
        }
    }
}

// Every piece of index and cursor-tag state is cleared first, so a table without an index file
// ends up in natural order with no tags.
void Table::Impl::loadIndex()
{
    indexFile.reset();
    tagDefs.clear();
    tagExpressions.clear();
    tag = -1;
    tagName.clear();
    ranged = false;
    const std::string indexPath = companionPath(path, ".mdx");
    if (!detail::fileExists(indexPath))
        return; // no index file: no tags
    // Only damage to the index file itself is mended by rebuilding it; a
    // tag that does not fit the table is reported as it is.
    try {
        // Damage found while opening the file or reading its tags is mended by a rebuild.
        // compileTags runs outside this try, so a tag that does not fit is thrown as it is.
        indexFile = std::make_unique<IndexFile>(indexPath);
        const auto lock = indexFile->lockForRead();
        tagDefs = indexFile->tags();
    } catch (const DamagedFile&) {
        rebuildDamagedIndex(indexPath);
        return;
    }
    compileTags();
    try {
        // The call is made only for its repair of a dirty index; the returned lock is dropped at
        // the end of the block.
        const auto repaired = readIndex(); // rebuilds the tags if a writer died half-way
    } catch (const DamagedFile&) {
        rebuildDamagedIndex(indexPath);
    }
}

void Table::Impl::rebuildDamagedIndex(const std::string& indexPath)
{
    indexFile.reset();
    tagDefs.clear();
    tagExpressions.clear();
    // The definitions are recovered from the damaged file; with none readable there is nothing to
    // rebuild from.
    const std::vector<TagDef> defs = IndexFile::readTagDefinitions(indexPath);
    if (defs.empty())
        throw DamagedFile("The index " + indexPath + " is damaged and its tags cannot be read");
    // Replacing the file is only safe while nobody else uses the table.
    const bool wasShared = mode == OpenMode::Shared;
    // Getting the open marker exclusively shows no other handle has the table open. A shared
    // handle takes it back as shared afterwards, ignoring whether that succeeds.
    if (!dbf.tryLock(kOpenMarker, 1, LockKind::Exclusive))
        throw DamagedFile("The index " + indexPath
                          + " is damaged; it is rebuilt when the table is next opened by one user alone");
    const auto backToShared = [&] {
        if (wasShared)
            dbf.tryLock(kOpenMarker, 1, LockKind::Shared);
    };
    // The new index is built beside the damaged one and replaces it only
    // when it is whole, so a failure keeps at least the tag definitions.
    const std::string temp = detail::temporaryPathFor(indexPath);
    try {
        // fitted takes each key length from the compiled expression, so the rebuilt tags expect
        // the keys built for them.
        std::vector<TagDef> fitted = defs;
        tagDefs = defs;
        compileTags();
        for (std::size_t t = 0; t < fitted.size(); ++t)
            fitted[t].keyLength = static_cast<std::uint16_t>(tagExpressions[t].keyLength());
        {
            // The inner block closes the temporary index before it is renamed over the damaged
            // one.
            IndexFile::create(temp);
            IndexFile rebuilt(temp);
            auto lock = rebuilt.lockForWrite();
            std::vector<TagToBuild> all;
            for (std::size_t t = 0; t < fitted.size(); ++t)
                all.push_back({int(t), fitted[t].keyLength});
            buildTags(all, [&](std::size_t t, SortedEntries& entries) { rebuilt.addTag(fitted[t], entries); });
            lock.commit();
        }
        renameFile(temp, indexPath);
        indexFile = std::make_unique<IndexFile>(indexPath);
        const auto lock = indexFile->lockForRead();
        tagDefs = indexFile->tags();
    } catch (...) {
        removeFileIfPresent(temp);
        indexFile.reset();
        tagDefs.clear();
        tagExpressions.clear();
        backToShared();
        throw;
    }
    backToShared();
}

// A dirty index outside a batch means a writer stopped mid-change. The read lock is dropped for
// the write lock, and dirtiness is tested again because another handle may have repaired it in
// between. Then the read lock is taken anew. Inside a batch the index is left as it is.
std::optional<IndexFile::ReadLock> Table::Impl::readIndex()
{
    std::optional<IndexFile::ReadLock> lock;
    lock.emplace(indexFile->lockForRead());
    if (indexFile->isDirty() && !inBatch) {
        // A writer died half-way: rebuild every tag before anyone reads.
        lock.reset();
        auto repair = indexFile->lockForWrite();
        if (indexFile->isDirty())
            rebuildTags();
        repair.commit();
        lock.emplace(indexFile->lockForRead());
    }
    return lock;
}

// With no tags the result is empty; otherwise a dirty index is rebuilt under the write lock first,
// except inside a batch.
std::optional<IndexFile::WriteLock> Table::Impl::writeIndex()
{
    std::optional<IndexFile::WriteLock> lock;
    if (!hasTags())
        return lock;
    lock.emplace(indexFile->lockForWrite());
    if (indexFile->isDirty() && !inBatch)
        rebuildTags();
    return lock;
}

void Table::Impl::rebuildTags()
{
    // Under the index's write lock.
    refreshCount();
    // The count is refreshed first so that appends by other handles are included; all tags are
    // built from one pass over the records.
    std::vector<TagToBuild> all;
    for (std::size_t t = 0; t < tagDefs.size(); ++t)
        all.push_back({int(t), tagDefs[t].keyLength});
    buildTags(all, [&](std::size_t t, SortedEntries& entries) { indexFile->rebuildTag(int(t), entries); });
}

// --- index tags ---

std::vector<TagDef> Table::indexTags() const
{
    impl_->requireOpen();
    return impl_->tagDefs;
}

void Table::addIndex(const std::string& name, const std::string& expression, bool descending)
{
    // The key length 0 is replaced in addIndexes by the compiled expression's length.
    addIndexes({TagDef {name, expression, descending, 0}});
}

void Table::addIndexes(const std::vector<TagDef>& tags)
{
    Impl& d = *impl_;
    d.requireExclusive("Adding an index tag");
    // An edit in progress is posted first, so its record is on disk when the tags are built.
    if (d.state != EditState::Browse)
        post();
    if (tags.empty())
        return;
    // Every tag is checked before the records are read: a build is not
    // wasted on a name that a later tag of the same call takes again.
    std::vector<Expression> compiled;
    std::vector<TagDef> defs;
    for (const TagDef& tag : tags) {
        compiled.push_back(Expression::compile(tag.expression, d.header.fields));
        defs.push_back({tag.name, tag.expression, tag.descending, static_cast<std::uint16_t>(compiled.back().keyLength())});
        // Names are compared ignoring case, so "Name" and "NAME" in one call clash.
        for (std::size_t other = 0; other + 1 < defs.size(); ++other) {
            if (strcasecmp(defs[other].name.c_str(), tag.name.c_str()) == 0)
                throw UsageError("The tag name " + tag.name + " is given twice for " + d.path);
        }
        if (d.indexFile && d.indexFile->findTag(tag.name) >= 0)
            throw UsageError("The table " + d.path + " has an index tag " + tag.name + " already");
    }
    // The limit counts the existing tags and the new ones together.
    if (d.tagDefs.size() + defs.size() > std::size_t(IndexFile::kMaxTags))
        throw UsageError("The index of " + d.path + " already holds " + std::to_string(d.tagDefs.size())
                         + " tags; it holds at most " + std::to_string(IndexFile::kMaxTags));
    const std::string indexPath = companionPath(d.path, ".mdx");
    // The index file is created with the first tag added.
    if (!d.indexFile) {
        IndexFile::create(indexPath);
        d.indexFile = std::make_unique<IndexFile>(indexPath);
    }
    auto lock = d.indexFile->lockForWrite();
    // A dirty index is rebuilt before new tags join it, and the count is refreshed so the build
    // reads every record.
    if (d.indexFile->isDirty())
        d.rebuildTags();
    d.refreshCount();
    // New expressions follow the existing ones. With 2 existing and 3 new tags they sit at
    // positions 2, 3 and 4, while the write callback gets 0 to 2 to pick from defs.
    const std::size_t first = d.tagExpressions.size();
    std::vector<Impl::TagToBuild> build;
    for (std::size_t t = 0; t < defs.size(); ++t) {
        d.tagExpressions.push_back(compiled[t]);
        build.push_back({int(first + t), defs[t].keyLength});
    }
    try {
        d.buildTags(build, [&](std::size_t t, SortedEntries& entries) { d.indexFile->addTag(defs[t], entries); });
        lock.commit();
    } catch (...) {
        // The write lock is left uncommitted, and tagExpressions goes back to its old length.
        d.tagExpressions.erase(d.tagExpressions.begin() + std::ptrdiff_t(first), d.tagExpressions.end());
        throw;
    }
    // The file's own tag list replaces ours, and the expressions are recompiled to stay parallel
    // to it.
    d.tagDefs = d.indexFile->tags();
    d.compileTags();
    if (d.tag >= 0) // positions may have moved
        d.tag = d.indexFile->findTag(d.tagName);
}

void Table::deleteIndex(const std::string& name)
{
    Impl& d = *impl_;
    d.requireExclusive("Deleting an index tag");
    if (!d.indexFile || d.indexFile->findTag(name) < 0)
        throw UsageError("The table " + d.path + " has no index tag " + name);
    // A dirty index is mended before the drop. The cursor's tag is then found again by name,
    // falling back to natural order if it was the one dropped.
    auto lock = d.indexFile->lockForWrite();
    if (d.indexFile->isDirty())
        d.rebuildTags();
    d.indexFile->dropTag(name);
    lock.commit();
    d.tagDefs = d.indexFile->tags();
    d.compileTags();
    d.tag = d.tagName.empty() ? -1 : d.indexFile->findTag(d.tagName);
    if (d.tag < 0)
        d.tagName.clear();
}

// An empty name selects natural order. tagName takes the spelling stored in tagDefs. Either way
// the range is dropped and the cursor goes to the first record.
void Table::setIndex(const std::string& name)
{
    Impl& d = *impl_;
    postPending();
    if (name.empty()) {
        d.tag = -1;
        d.tagName.clear();
    } else {
        const int found = d.indexFile ? d.indexFile->findTag(name) : -1;
        if (found < 0)
            throw UsageError("The table " + d.path + " has no index tag " + name);
        d.tag = found;
        d.tagName = d.tagDefs[std::size_t(found)].name;
    }
    d.ranged = false;
    d.goFirst();
}

const std::string& Table::indexName() const { return impl_->tagName; }

void Table::setRange(std::string_view low, std::string_view high)
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.tag < 0)
        throw UsageError("A range needs an index tag on " + d.path);
    if (d.state != EditState::Browse)
        post();
    // Bounds given in reverse are swapped: ("M", "C") gives low "C" and high "M".
    d.rangeLow = std::string(std::min(low, high));
    d.rangeHigh = std::string(std::max(low, high));
    d.ranged = true;
    d.goFirst();
}

void Table::cancelRange()
{
    Impl& d = *impl_;
    postPending();
    d.ranged = false;
    d.goFirst();
}

bool Table::findKey(std::string_view key)
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.tag < 0)
        throw UsageError("Finding a key needs an index tag on " + d.path);
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    // The key is cut or space-padded to the tag's key length, so "AB" on a 5-byte tag becomes "AB
    // ".
    std::string padded(key.substr(0, d.tagDefs[std::size_t(d.tag)].keyLength));
    padded.resize(d.tagDefs[std::size_t(d.tag)].keyLength, ' ');
    const auto lock = d.readIndex();
    const Impl::Span s = d.span();
    // The first duplicate in walking order: the lowest rank ascending, the
    // highest descending.
    const std::uint64_t lower = d.indexFile->keyLowerRank(d.tag, padded);
    const std::uint64_t upper = d.indexFile->keyUpperRank(d.tag, padded);
    if (upper <= lower)
        return false;
    // With matching entries at ranks 4 to 6 (lower 4, upper 7), ascending lands on 4 and
    // descending on 6. A miss or an out-of-range rank returns false without moving the cursor.
    const std::uint64_t rank = d.descending() ? upper - 1 : lower;
    if (!s.contains(rank))
        return false;
    return d.settleOnRank(rank);
}

std::string Table::keyFor(const std::vector<std::pair<int, std::string>>& values) const
{
    const Impl& d = *impl_;
    d.requireOpen();
    if (d.tag < 0)
        throw UsageError("A key needs an index tag on " + d.path);
    // A scratch handle state: a blank record in insert state takes the
    // values exactly as setString() stores them.
    Table& self = const_cast<Table&>(*this);
    Impl& w = *self.impl_;
    // The handle's buffer, pending memos and edit state are saved and restored on both success and
    // failure. recno is not touched, and the scratch record keys as number 0.
    const std::string savedBuffer = w.buffer;
    const auto savedPending = w.pendingMemos;
    const EditState savedState = w.state;
    w.buffer.assign(w.header.recordLength, ' ');
    w.pendingMemos.clear();
    w.state = EditState::Insert;
    std::string key;
    try {
        for (const auto& [field, value] : values)
            self.setString(field, value);
        key = w.keyOf(w.buffer, 0, w.tag, &w.pendingMemos);
    } catch (...) {
        w.buffer = savedBuffer;
        w.pendingMemos = savedPending;
        w.state = savedState;
        throw;
    }
    w.buffer = savedBuffer;
    w.pendingMemos = savedPending;
    w.state = savedState;
    return key;
}

std::string Table::currentKey() const { return impl_->currentKey; }

// Every tag is rebuilt under the write lock, whether the index is dirty or not.
void Table::regenerateIndexes()
{
    Impl& d = *impl_;
    d.requireExclusive("Rebuilding the index");
    if (!d.hasTags())
        return;
    auto lock = d.indexFile->lockForWrite();
    d.rebuildTags();
    lock.commit();
}

// Live records are counted once. Then each tag must pass its own check, hold exactly that many
// keys, and hold each live record's key at that record's rank.
void Table::verifyIndexes()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (!d.hasTags())
        return;
    d.refreshCount();
    const auto lock = d.readIndex();
    std::uint64_t live = 0;
    d.forEachLiveRecord([&](std::string_view, std::uint32_t) { ++live; });
    for (std::size_t t = 0; t < d.tagDefs.size(); ++t) {
        const int tagIndex = int(t);
        const std::string& name = d.tagDefs[t].name;
        d.indexFile->verify(tagIndex);
        if (d.indexFile->size(tagIndex) != live)
            throw DamagedFile("Index tag " + name + " holds " + std::to_string(d.indexFile->size(tagIndex))
                              + " keys for " + std::to_string(live) + " records");
        d.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
            const std::string key = d.keyOf(record, number, tagIndex, nullptr);
            // lowerRank finds the first entry not before this key and record number. Any other
            // entry there means the record is missing from the tag.
            const std::uint64_t rank = d.indexFile->lowerRank(tagIndex, key, number);
            if (rank >= d.indexFile->size(tagIndex)) {
                throw DamagedFile("Index tag " + name + " lacks record " + std::to_string(number));
            }
            const IndexEntry entry = d.indexFile->entryAt(tagIndex, rank);
            if (entry.recno != number || entry.key != key)
                throw DamagedFile("Index tag " + name + " lacks the key of record " + std::to_string(number));
        });
    }
}

// The append lock at kLockBase is awaited for up to kAppendPatience. The index write lock is then
// held for the whole batch and the memo file enters its batch. On failure the locks are released
// and inBatch stays false.
Table::Batch::Batch(Table& table) : table_(table)
{
    Impl& d = *table.impl_;
    d.requireOpen();
    if (d.inBatch)
        throw UsageError("A batch is already running on " + d.path);
    if (!d.dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The table " + d.path + " is busy");
    try {
        d.refreshCount();
        if (d.hasTags()) {
            d.batchIndexLock.emplace(d.indexFile->lockForWrite());
            if (d.indexFile->isDirty())
                d.rebuildTags();
        }
        if (d.memo)
            d.memo->beginBatch();
    } catch (...) {
        d.batchIndexLock.reset();
        d.dbf.unlock(kLockBase, 1);
        throw;
    }
    // inBatch is set last, so the refreshCount above still reads the file's count.
    d.inBatch = true;
    d.batchBroken = false;
}

// Writes what the batch holds: memos before the records that point at them.
void Table::Impl::endBatchWrites()
{
    // inBatch is cleared first, so later counts are read from the file again. Both steps always
    // run, and the first failure is rethrown after both, marking the batch broken.
    inBatch = false;
    std::exception_ptr failure;
    try {
        flushAppends();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (memo)
            memo->endBatch(); // drops what it cannot write, under its lock
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        batchBroken = true;
        std::rethrow_exception(failure);
    }
}

namespace {

// Releases a batch's locks on every way out of it; the index batch is only
// committed explicitly, so leaving without that marks the index for
// rebuilding.
struct BatchLocksRelease {
    std::optional<IndexFile::WriteLock>& indexLock;
    PosixFile& dbf;
    ~BatchLocksRelease()
    {
        indexLock.reset();
        if (dbf.isOpen())
            dbf.unlock(kLockBase, 1);
    }
};

} // namespace

// A committed batch skips this. Otherwise the held records are written, and the index lock is
// released uncommitted.
Table::Batch::~Batch()
{
    if (done_)
        return;
    Impl& d = *table_.impl_;
    // The release object is made before the writes, so the locks go even if they fail.
    const BatchLocksRelease release {d.batchIndexLock, d.dbf};
    try {
        d.endBatchWrites(); // records already posted are kept
    } catch (...) {
        // Destructors do not throw; the index stays marked for rebuilding.
    }
}

void Table::Batch::commit()
{
    Impl& d = *table_.impl_;
    // done_ is set first, so the destructor does nothing even when commit throws.
    done_ = true;
    const BatchLocksRelease release {d.batchIndexLock, d.dbf};
    d.endBatchWrites();
    // A broken batch throws before the commit, so the release drops the index lock uncommitted.
    if (d.batchBroken)
        throw DamagedFile("A change in the batch on " + d.path + " failed; the index is rebuilt on next use");
    if (d.batchIndexLock)
        d.batchIndexLock->commit();
}

} // namespace dbase
