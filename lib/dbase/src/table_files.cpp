// Whole-table operations: create, copy, rename, remove, empty and pack.

#include "table_impl.h"
#include "file_replacement.h"

namespace dbase {

namespace {

// Holds a table's exclusive open marker for whole-table operations; empty
// when the table does not exist. A replacement a dead process left half
// done is finished first.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::string& path)
    {
        detail::FileReplacement::finishPending(path);
        if (detail::fileExists(path))
            file_ = lockedTableFile(path, LockKind::Exclusive);
    }
    bool holds() const { return file_.isOpen(); }

private:
    PosixFile file_;
};

void copyFileBytes(const PosixFile& from, PosixFile& to, std::uint64_t length)
{
    std::string chunk(kScanChunk, '\0');
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length - at));
        const std::size_t got = from.readAt(at, chunk.data(), want);
        if (got == 0)
            break;
        to.writeAt(at, chunk.data(), got);
        at += got;
    }
}

} // namespace

void Table::create(const std::string& path, const Schema& schema)
{
    const DbfHeader header = DbfHeader::forSchema(schema);
    ExclusiveHold hold(path);
    const std::string memoPath = memoPathFor(path);
    detail::removeStaleTemporaries(path);
    detail::removeStaleTemporaries(memoPath);
    detail::FileReplacement replacement(path);
    const std::string tempMemo = detail::temporaryPathFor(memoPath);
    const std::string temp = detail::temporaryPathFor(path);
    try {
        if (header.hasMemo()) {
            MemoFile::create(tempMemo, detail::fileNameOf(path), false);
            replacement.replace(tempMemo, memoPath);
        } else {
            replacement.remove(memoPath);
        }
        {
            PosixFile file = PosixFile::create(temp);
            std::string bytes = header.serialize();
            bytes.push_back(detail::kEndOfFile);
            file.writeAt(0, bytes);
        }
        replacement.replace(temp, path);
        replacement.remove(indexPathFor(path));
        replacement.commit();
    } catch (...) {
        // A full disk leaves no half-written files behind.
        std::remove(tempMemo.c_str());
        std::remove(temp.c_str());
        throw;
    }
}

void Table::copy(const std::string& source, const std::string& dest)
{
    if (source == dest)
        throw UsageError("Cannot copy the table " + source + " onto itself");
    Table from;
    from.open(source, OpenMode::Shared);
    ExclusiveHold hold(dest);
    // The source's append lock and index read lock keep appends and indexed
    // changes out while it is copied. The table goes first: memo blocks its
    // records point at are never reused, so the memo copied after it holds
    // them all.
    Impl& src = *from.impl_;
    if (!src.dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The table " + source + " is busy");
    RangeLock headerLock(src.dbf, kLockBase, 1);
    src.refreshCount();
    const auto indexLock = src.indexFile ? src.readIndex() : std::nullopt;

    const std::string destMemo = memoPathFor(dest);
    const std::string destIndex = indexPathFor(dest);
    const std::string sourceIndex = indexPathFor(source);
    for (const std::string* final : {&dest, &destMemo, &destIndex})
        detail::removeStaleTemporaries(*final);
    std::vector<std::string> temporaries;
    detail::FileReplacement replacement(dest);
    const auto copyInto = [&](const PosixFile& piece, std::uint64_t length, const std::string& final, bool endMarker) {
        const std::string temp = detail::temporaryPathFor(final);
        temporaries.push_back(temp);
        PosixFile out = PosixFile::create(temp);
        copyFileBytes(piece, out, length);
        if (endMarker) {
            const char end = detail::kEndOfFile;
            out.writeAt(length, &end, 1);
        }
        replacement.replace(temp, final);
    };
    try {
        copyInto(src.dbf, src.header.headerLength + std::uint64_t(src.header.recordCount) * src.header.recordLength,
                 dest, true);
        if (src.memo)
            copyInto(src.memo->file(), src.memo->file().size(), destMemo, false);
        else
            replacement.remove(destMemo);
        if (detail::fileExists(sourceIndex)) {
            const PosixFile indexBytes(sourceIndex);
            copyInto(indexBytes, indexBytes.size(), destIndex, false);
        } else {
            replacement.remove(destIndex);
        }
        replacement.commit();
    } catch (...) {
        for (const std::string& temp : temporaries)
            std::remove(temp.c_str());
        throw;
    }
}

void Table::rename(const std::string& source, const std::string& dest)
{
    if (!detail::fileExists(source))
        throw FileMissing("The table does not exist: " + source);
    ExclusiveHold hold(source);
    detail::FileReplacement::finishPending(dest);
    if (detail::fileExists(dest))
        throw UsageError("Cannot rename " + source + ": " + dest + " exists");
    // The companions get their new names as second links first; renaming
    // the table is then the one step that moves the whole table, and the
    // old names are dropped after it.
    std::vector<std::string> oldNames;
    for (const auto& [oldPath, extension] : {std::pair{memoPathFor(source), ".dbt"}, std::pair{indexPathFor(source), ".mdx"}}) {
        if (!detail::fileExists(oldPath))
            continue;
        const std::string newPath = lowerExtension(dest, extension);
        removeFileIfPresent(newPath); // left by an earlier attempt: no table owns it
        if (::link(oldPath.c_str(), newPath.c_str()) == 0) {
            oldNames.push_back(oldPath);
        } else {
            // A file system without hard links: plain renames, companions first.
            renameFile(oldPath, newPath);
        }
    }
    renameFile(source, dest);
    detail::syncDirectory(detail::directoryOf(dest));
    for (const std::string& oldPath : oldNames)
        removeFileIfPresent(oldPath);
}

void Table::remove(const std::string& path)
{
    if (!detail::fileExists(path))
        throw FileMissing("The table does not exist: " + path);
    ExclusiveHold hold(path);
    const std::string memoPath = memoPathFor(path);
    const std::string indexPath = indexPathFor(path);
    // The table itself first: what a crash leaves behind is then no table
    // at all, not a table without its memo.
    removeFileIfPresent(path);
    removeFileIfPresent(memoPath);
    removeFileIfPresent(indexPath);
}

// --- bulk copy ---

std::uint64_t Table::appendAllFrom(Table& source)
{
    Impl& d = *impl_;
    Impl& s = *source.impl_;
    d.requireOpen();
    s.requireOpen();
    const auto sameField = [](const FieldDef& a, const FieldDef& b) {
        return a.type == b.type && a.length == b.length && a.decimals == b.decimals;
    };
    if (&source == this
        || !std::equal(d.header.fields.begin(), d.header.fields.end(), s.header.fields.begin(), s.header.fields.end(),
                       sameField))
        throw UsageError("Cannot copy the records of " + s.path + " into " + d.path + ": the layouts differ");
    source.postPending();
    s.refreshCount();
    std::vector<int> memoFields;
    for (int i = 0; i < fieldCount(); ++i) {
        if (d.header.fields[std::size_t(i)].isMemoLike())
            memoFields.push_back(i);
    }
    // The records come in chunks of a megabyte; their memos, mostly in the
    // order of the file, come from a window of the same size.
    const detail::MemoReadAhead readAhead(s.memo.get());
    constexpr std::uint64_t kBatchRecords = 1000;
    std::uint64_t appended = 0;
    std::optional<Batch> batch;
    s.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
        if (!batch)
            batch.emplace(*this);
        append();
        d.buffer.assign(record);
        d.buffer[0] = ' ';
        for (const int field : memoFields) {
            d.writeRaw(field, {}); // the reference is the source's; the copy gets its own
            try {
                std::string data = s.memoIn(record, field, number, nullptr);
                if (!data.empty())
                    d.pendingMemos[field] = std::move(data);
            } catch (const Error&) {
                // Left empty, as reading the record would report.
            }
        }
        post();
        if (++appended % kBatchRecords == 0) {
            batch->commit();
            batch.reset();
        }
    });
    if (batch)
        batch->commit();
    return appended;
}

// --- maintenance ---

void Table::empty()
{
    Impl& d = *impl_;
    d.requireExclusive("Emptying");
    cancel();
    // The index batch marks the index dirty first; the count drops to 0
    // before the file shrinks, so a crash never leaves a header that claims
    // records the file no longer holds.
    std::optional<IndexFile::WriteLock> indexLock;
    if (d.hasTags())
        indexLock.emplace(d.indexFile->lockForWrite());
    d.dbf.writeAt(1, detail::countAndDate(0));
    d.header.recordCount = 0;
    d.dbf.truncate(d.header.headerLength);
    const char end = detail::kEndOfFile;
    d.dbf.writeAt(d.header.headerLength, &end, 1);
    if (d.memo) {
        PosixFile& memoFile = d.memo->file();
        const char nextFree[4] = {1, 0, 0, 0};
        memoFile.writeAt(0, nextFree, 4);
        memoFile.truncate(MemoFile::kBlockSize);
    }
    if (indexLock) {
        d.rebuildTags();
        indexLock->commit();
    }
    d.settleOn(0);
}

void Table::pack()
{
    Impl& d = *impl_;
    d.requireExclusive("Packing");
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    detail::removeStaleTemporaries(d.path);

    // The packed files are built beside the old ones; the packed table is
    // locked exclusively before it replaces the old one, so no other handle
    // can slip in between.
    const std::string tempTable = detail::temporaryPathFor(d.path);
    std::string tempMemo;
    std::vector<std::string> temporaries {tempTable};
    PosixFile packed = PosixFile::create(tempTable);
    if (!packed.tryLock(kOpenMarker, 1, LockKind::Exclusive))
        throw TableInUse("Cannot lock the packed copy of " + d.path);
    const std::string memoPath = d.memo ? d.memo->path() : std::string();
    std::unique_ptr<MemoFile> packedMemo;
    if (d.memo) {
        detail::removeStaleTemporaries(memoPath);
        tempMemo = detail::temporaryPathFor(memoPath);
        temporaries.push_back(tempMemo);
        MemoFile::create(tempMemo, detail::fileNameOf(d.path), d.header.dBase3Memos());
        packedMemo = std::make_unique<MemoFile>(tempMemo, d.header.dBase3Memos());
        packedMemo->beginBatch();
    }
    DbfHeader newHeader = d.header;
    // Marks the index dirty before any file is replaced: its record numbers
    // are wrong from then on until it is rebuilt below.
    std::optional<IndexFile::WriteLock> indexLock;
    try {
        // Ends with this block, before the memo file is replaced.
        const detail::MemoReadAhead readAhead(d.memo.get());
        std::uint32_t kept = 0;
        std::string chunk;
        std::uint64_t chunkStart = d.header.headerLength;
        d.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
            const std::size_t start = chunk.size();
            chunk.append(record);
            for (int i = 0; i < fieldCount(); ++i) {
                if (!d.header.fields[std::size_t(i)].isMemoLike())
                    continue;
                const std::uint32_t block = d.memoBlockIn(record, i, number);
                const std::uint32_t newBlock = block == 0 ? 0 : packedMemo->write(d.memoIn(record, i, number, nullptr), 0);
                char* const reference = chunk.data() + start + d.header.offsets[std::size_t(i)];
                if (newBlock == 0)
                    std::memset(reference, ' ', 10);
                else
                    std::memcpy(reference, detail::memoReference(newBlock).data(), 10);
            }
            ++kept;
            if (chunk.size() >= kScanChunk) {
                packed.writeAt(chunkStart, chunk);
                chunkStart += chunk.size();
                chunk.clear();
            }
        });
        chunk.push_back(detail::kEndOfFile);
        packed.writeAt(chunkStart, chunk);
        newHeader.recordCount = kept;
        packed.writeAt(0, newHeader.serialize());
        packed.sync();
        if (packedMemo) {
            packedMemo->endBatch();
            packedMemo->sync();
        }
        if (d.hasTags())
            indexLock.emplace(d.indexFile->lockForWrite());
        detail::FileReplacement replacement(d.path);
        if (packedMemo)
            replacement.replace(tempMemo, memoPath);
        replacement.replace(tempTable, d.path);
        replacement.commit();
    } catch (...) {
        packedMemo.reset();
        for (const std::string& temp : temporaries)
            std::remove(temp.c_str());
        d.settleOn(0);
        throw;
    }
    d.header = newHeader;
    if (packedMemo)
        d.memo = std::make_unique<MemoFile>(memoPath, d.header.dBase3Memos());
    packed.renamedTo(d.path);
    d.dbf = std::move(packed);
    if (indexLock) {
        d.rebuildTags();
        indexLock->commit();
    }
    first();
}

} // namespace dbase
