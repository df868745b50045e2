#include "dbase/table.h"

#include "dbase/date.h"
#include "dbase/errors.h"
#include "dbase/expression.h"
#include "dbase/record_source.h"
#include "dbase/text.h"
#include "dbf_header.h"
#include "file_replacement.h"
#include "memo_file.h"
#include "posix_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <cctype>
#include <map>
#include <optional>
#include <type_traits>

#include <unistd.h>

namespace dbase {

using detail::DbfHeader;
using detail::LockKind;
using detail::MemoFile;
using detail::PosixFile;
using detail::RangeLock;

namespace {

// dBase IV engines lock record n at this offset minus n and the header (for
// appends) at the offset itself, far beyond any data so reads never block.
constexpr std::uint64_t kLockBase = 4026531838ULL;
// Shared/exclusive open marker, in a region of our own above kLockBase.
constexpr std::uint64_t kOpenMarker = 0xF0000000ULL;
constexpr std::chrono::milliseconds kAppendPatience(10000);
constexpr std::size_t kScanChunk = 1 << 20;

std::uint64_t recordLockOffset(std::uint32_t recno) { return kLockBase - recno; }

std::string lowerExtension(const std::string& path, std::string_view lower)
{
    // New companion files take the case of the table's own extension.
    const auto dot = path.rfind('.');
    const bool upper = dot != std::string::npos && dot + 1 < path.size()
                    && std::isupper(static_cast<unsigned char>(path[dot + 1]));
    std::string ext(lower);
    if (upper)
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return detail::replaceExtension(path, ext);
}

std::string companionPath(const std::string& path, std::string_view lowerExt)
{
    const std::string wanted = lowerExtension(path, lowerExt);
    return detail::findCaseInsensitive(detail::directoryOf(wanted), detail::fileNameOf(wanted));
}

void renameFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw IoError("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

void removeFileIfPresent(const std::string& path)
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw IoError("Cannot delete " + path + ": " + std::strerror(errno));
}

// Opens the table's file and takes its open marker. A file replaced (by a
// pack or copy elsewhere) between the open and the lock is let go and the
// new one opened, so nobody works on a file that is no longer the table.
PosixFile lockedTableFile(const std::string& path, LockKind kind)
{
    for (int attempt = 0;; ++attempt) {
        PosixFile file(path);
        if (!file.tryLock(kOpenMarker, 1, kind))
            throw TableInUse("The table " + path + " is in use by someone else");
        if (file.isAt(path))
            return file;
        if (attempt == 20)
            throw TableInUse("The table " + path + " keeps being replaced");
    }
}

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

std::string joinMemoLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append("\r\n");
        text.append(lines[i]);
    }
    return text;
}

std::vector<std::string> splitMemoLines(std::string_view text)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    while (true) {
        const auto lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t end = lf;
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.emplace_back(text.substr(start, end - start));
        start = lf + 1;
        if (start == text.size()) // a final line break ends the last line
            break;
    }
    return lines;
}

// ---------------------------------------------------------------------------

class Table::Impl {
public:
    // --- files ---
    std::string path;
    // Mutable: reads first write out records a bulk load still holds.
    mutable PosixFile dbf;
    std::unique_ptr<MemoFile> memo;
    // Mutable: its record count caches the file's and is re-read before
    // every decision; a failed batch write restores it.
    mutable DbfHeader header;
    OpenMode mode = OpenMode::Shared;
    bool open = false;

    // --- cursor ---
    std::uint32_t recno = 0; // current record, 0 when none
    bool atEof = true;
    bool atBof = true;
    std::string buffer;      // the current record's bytes
    EditState state = EditState::Browse;
    bool holdsRecordLock = false;
    std::uint32_t lockedRecno = 0;
    std::map<int, std::string> pendingMemos; // new memo contents until post

    Handler afterInsert;
    Handler beforePost;

    void requireOpen() const
    {
        if (!open)
            throw UsageError("The table is not open");
    }
    void requireExclusive(const char* what) const
    {
        requireOpen();
        if (mode != OpenMode::Exclusive)
            throw TableInUse(std::string(what) + " needs the table " + path + " opened exclusively");
    }
    void requireEditing() const
    {
        if (state == EditState::Browse)
            throw UsageError("The table " + path + " is not being edited");
    }
    const FieldDef& fieldAt(int index) const
    {
        requireOpen();
        if (index < 0 || index >= static_cast<int>(header.fields.size()))
            throw UsageError("No field " + std::to_string(index) + " in " + path);
        return header.fields[static_cast<std::size_t>(index)];
    }
    std::string_view rawField(int index) const
    {
        const FieldDef& f = fieldAt(index);
        if (buffer.empty())
            return std::string_view(blankRecord()).substr(0, 0);
        return std::string_view(buffer).substr(header.offsets[static_cast<std::size_t>(index)], f.length);
    }
    std::string& blankRecord() const
    {
        static thread_local std::string blank;
        blank.assign(header.recordLength, ' ');
        return blank;
    }
    void writeRaw(int index, std::string_view bytes)
    {
        const FieldDef& f = fieldAt(index);
        std::string value(bytes.substr(0, f.length));
        value.resize(f.length, ' ');
        buffer.replace(header.offsets[static_cast<std::size_t>(index)], f.length, value);
    }

    // --- header and records ---
    void refreshCount()
    {
        if (inBatch)
            return; // the batch holds the append lock: only it changes the count
        char bytes[4];
        if (dbf.readAt(detail::kRecordCountOffset, bytes, 4) != 4)
            throw DamagedFile("The table " + path + " is damaged: the header is cut short");
        header.recordCount = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0]))
                           | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8
                           | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16
                           | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
    }
    void readRecord(std::uint32_t number, std::string& into) const
    {
        flushAppends();
        into.resize(header.recordLength);
        if (dbf.readAt(header.recordOffset(number), into.data(), into.size()) != into.size())
            throw DamagedFile("The table " + path + " is damaged: record " + std::to_string(number)
                              + " is cut short");
    }
    // Visits the records that are not deleted from `from` on (step +1 or
    // -1) until visit returns false. Reads the deletion flags in chunks that
    // grow as the walk goes on, so the usual short walk costs one small read.
    template <typename Visit>
    void walkLive(std::int64_t from, int step, Visit&& visit) const
    {
        flushAppends();
        const std::int64_t count = header.recordCount;
        const std::size_t maxChunk = std::max<std::size_t>(1, kScanChunk / header.recordLength);
        std::size_t perChunk = 8;
        std::string chunk;
        for (std::int64_t at = from; at >= 1 && at <= count;) {
            const std::int64_t lo = step > 0 ? at : std::max<std::int64_t>(1, at - std::int64_t(perChunk) + 1);
            const std::int64_t hi = step > 0 ? std::min<std::int64_t>(count, at + std::int64_t(perChunk) - 1) : at;
            chunk.resize(std::size_t(hi - lo + 1) * header.recordLength);
            const std::size_t got = dbf.readAt(header.recordOffset(std::uint32_t(lo)), chunk.data(), chunk.size());
            if (got < chunk.size())
                throw DamagedFile("The table " + path + " is damaged: records end before record "
                                  + std::to_string(hi));
            for (std::int64_t r = at; r >= lo && r <= hi; r += step) {
                if (chunk[std::size_t(r - lo) * header.recordLength] != detail::kDeletedFlag
                    && !visit(static_cast<std::uint32_t>(r)))
                    return;
            }
            at = step > 0 ? hi + 1 : lo - 1;
            perChunk = std::min(perChunk * 8, maxChunk);
        }
    }
    // The first record from `from` on that is not deleted, or 0.
    std::uint32_t findLive(std::int64_t from, int step) const
    {
        std::uint32_t found = 0;
        walkLive(from, step, [&](std::uint32_t r) {
            found = r;
            return false;
        });
        return found;
    }
    std::uint64_t countLive() const
    {
        flushAppends();
        std::uint64_t live = 0;
        const std::size_t perChunk = std::max<std::size_t>(1, kScanChunk / header.recordLength);
        std::string chunk;
        for (std::uint64_t lo = 1; lo <= header.recordCount; lo += perChunk) {
            const std::uint64_t hi = std::min<std::uint64_t>(header.recordCount, lo + perChunk - 1);
            chunk.resize(std::size_t(hi - lo + 1) * header.recordLength);
            if (dbf.readAt(header.recordOffset(std::uint32_t(lo)), chunk.data(), chunk.size()) < chunk.size())
                throw DamagedFile("The table " + path + " is damaged: records end early");
            for (std::size_t at = 0; at < chunk.size(); at += header.recordLength)
                live += chunk[at] != detail::kDeletedFlag;
        }
        return live;
    }
    void settleOn(std::uint32_t number)
    {
        if (number == 0) {
            recno = 0;
            buffer.clear();
            atEof = atBof = true;
            return;
        }
        readRecord(number, buffer);
        recno = number;
        atEof = atBof = false;
    }

    // --- locks ---
    void lockRecord(std::uint32_t number)
    {
        if (!dbf.tryLock(recordLockOffset(number), 1, LockKind::Exclusive))
            throw RecordLocked("Record " + std::to_string(number) + " of " + path
                               + " is locked by another user");
        holdsRecordLock = true;
        lockedRecno = number;
    }
    void releaseRecordLock()
    {
        if (holdsRecordLock)
            dbf.unlock(recordLockOffset(lockedRecno), 1);
        holdsRecordLock = false;
        lockedRecno = 0;
    }

    // --- memos ---
    // The memo block a record's field points at (0: none).
    std::uint32_t memoBlockIn(std::string_view record, int index, std::uint32_t number) const
    {
        const FieldDef& f = fieldAt(index);
        const std::string_view ref = record.substr(header.offsets[std::size_t(index)], f.length);
        std::uint32_t block = 0;
        bool digits = false;
        for (const char c : ref) {
            if (c == ' ' || c == '\0')
                continue;
            if (c < '0' || c > '9' || block > 429496728u)
                throw DamagedFile("The table " + path + " is damaged: the memo reference of record "
                                  + std::to_string(number) + ", field " + f.name + " is invalid");
            block = block * 10 + std::uint32_t(c - '0');
            digits = true;
        }
        return digits ? block : 0;
    }
    std::uint32_t memoBlock(int index) const
    {
        return buffer.empty() ? 0 : memoBlockIn(buffer, index, recno);
    }
    std::string memoIn(std::string_view record, int index, std::uint32_t number,
                       const std::map<int, std::string>* pending) const
    {
        if (pending) {
            const auto it = pending->find(index);
            if (it != pending->end())
                return it->second;
        }
        if (record.empty())
            return {};
        const std::uint32_t block = memoBlockIn(record, index, number);
        if (block == 0)
            return {};
        if (!memo)
            throw DamagedFile("The memo file of " + path + " is missing");
        return memo->read(block, "record " + std::to_string(number) + ", field " + fieldAt(index).name);
    }
    std::string memoContents(int index) const { return memoIn(buffer, index, recno, &pendingMemos); }
    void writePendingMemos()
    {
        for (const auto& [index, data] : pendingMemos) {
            if (!memo)
                throw DamagedFile("The memo file of " + path + " is missing");
            const std::uint32_t block = memo->write(data, memoBlock(index));
            char ref[16];
            std::snprintf(ref, sizeof ref, "%10u", block);
            writeRaw(index, block == 0 ? std::string(10, ' ') : std::string(ref));
        }
        pendingMemos.clear();
    }

    // --- index ---
    std::unique_ptr<IndexFile> indexFile;
    std::vector<TagDef> tagDefs;
    std::vector<Expression> tagExpressions; // compiled, parallel to tagDefs
    int tag = -1;                           // the cursor's tag, -1 for natural order
    std::string tagName;
    bool ranged = false;
    std::string rangeLow;  // key prefixes, low <= high
    std::string rangeHigh;
    std::string currentKey; // the current record's key in the cursor's tag
    std::string original;   // the record as on disk when the edit began
    // Bulk loads (Table::Batch): the append lock and one index batch.
    bool inBatch = false;
    mutable bool batchBroken = false; // a change failed half-way: do not commit the index batch
    std::optional<IndexFile::WriteLock> batchIndexLock;
    // Records appended in a batch and not yet written, from appendFirst on.
    mutable std::string appendBuffer;
    mutable std::uint32_t appendFirst = 0;

    // Writes the records a batch holds: first the memos they point at,
    // then the records, then the header that counts them. When that fails
    // the records are dropped (still under the batch's append lock, so they
    // can never land on records others add later) and the batch is broken.
    void flushAppends() const
    {
        if (appendBuffer.empty())
            return;
        try {
            if (memo)
                memo->flushPending();
            writeAppended(appendFirst, appendBuffer, header.recordCount);
        } catch (...) {
            header.recordCount = appendFirst - 1;
            appendBuffer.clear();
            batchBroken = true;
            throw;
        }
        appendBuffer.clear();
    }

    // Adds whole records at the end: first everything but the first byte,
    // which still holds the old end marker that readers scanning the file
    // stop at; then that byte; then the header's count. A crash before the
    // count leaves a tail beyond it, which the next open cuts off.
    void writeAppended(std::uint32_t firstRecno, const std::string& records, std::uint32_t newCount) const
    {
        const std::uint64_t at = header.recordOffset(firstRecno);
        std::string tail = records.substr(1);
        tail.push_back(detail::kEndOfFile);
        dbf.writeAt(at + 1, tail);
        dbf.writeAt(at, records.data(), 1);
        dbf.writeAt(1, detail::countAndDate(newCount));
    }

    bool hasTags() const { return indexFile && !tagDefs.empty(); }
    bool descending() const { return tag >= 0 && tagDefs[std::size_t(tag)].descending; }

    std::vector<std::string> keysOf(std::string_view record, std::uint32_t number,
                                    const std::map<int, std::string>* pending) const;
    std::string keyOf(std::string_view record, std::uint32_t number, int tagIndex,
                      const std::map<int, std::string>* pending) const;
    void loadIndex();
    void compileTags();
    void rebuildDamagedIndex(const std::string& indexPath);
    std::optional<IndexFile::ReadLock> readIndex();
    std::optional<IndexFile::WriteLock> writeIndex();
    void rebuildTags();
    std::vector<IndexEntry> entriesFor(int tagIndex) const;
    template <typename Visit> void forEachLiveRecord(Visit&& visit) const;

    // --- cursor in tag order ---
    struct Span {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        bool contains(std::uint64_t rank) const { return rank >= lo && rank < hi; }
    };
    Span span() const;
    bool settleOnRank(std::uint64_t rank);
    // Rank of the current entry, or of where it was when it has gone.
    std::uint64_t currentRank(bool& present) const;
    void tagFirst();
    void tagLast();
    void tagStep(bool forward);
    std::int64_t tagMoveBy(std::int64_t count);

    // --- cursor ---
    std::int64_t naturalMoveBy(std::int64_t count);
    void goFirst();
    void goLast();
    void goNext();
    void goPrior();

    void openFiles(const std::string& tablePath, OpenMode openMode);
    void endBatchWrites();
    void commitAfterWrite(std::optional<IndexFile::WriteLock>& indexLock);
    void postInsert();
    void postEdit();
};

void Table::Impl::openFiles(const std::string& tablePath, OpenMode openMode)
{
    PosixFile file = lockedTableFile(tablePath, openMode == OpenMode::Exclusive ? LockKind::Exclusive
                                                                                : LockKind::Shared);

    std::string prefix(32, '\0');
    const std::size_t got = file.readAt(0, prefix.data(), prefix.size());
    if (got < prefix.size())
        throw DamagedFile("The table " + tablePath + " is damaged: the header is cut short");
    const std::uint16_t headerLength = static_cast<std::uint16_t>(
        static_cast<unsigned char>(prefix[8]) | (static_cast<unsigned char>(prefix[9]) << 8));
    std::string bytes(std::max<std::size_t>(headerLength, 33), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    DbfHeader parsed = DbfHeader::parse(bytes, tablePath);
    const std::uint64_t needed = parsed.headerLength + std::uint64_t(parsed.recordCount) * parsed.recordLength;
    if (file.size() < needed)
        throw DamagedFile("The table " + tablePath + " is damaged: the header claims "
                          + std::to_string(parsed.recordCount) + " records but the file holds fewer");

    std::unique_ptr<MemoFile> memoFile;
    if (parsed.hasMemo()) {
        const std::string memoPath = companionPath(tablePath, ".dbt");
        if (!detail::fileExists(memoPath))
            throw DamagedFile("The memo file of " + tablePath + " is missing");
        memoFile = std::make_unique<MemoFile>(memoPath, parsed.dBase3Memos());
        char first[4];
        if (memoFile->file().readAt(0, first, 4) != 4)
            throw DamagedFile("The memo file " + memoPath + " is damaged: its header is cut short");
    }

    // Records a writer left beyond the count when it died are not part of
    // the table; cut them off (only while nobody appends) so that readers
    // scanning to the end marker do not see them either.
    if (file.writable() && file.size() > needed + 1 && file.tryLock(kLockBase, 1, LockKind::Exclusive)) {
        RangeLock appendLock(file, kLockBase, 1);
        char count[4];
        if (file.readAt(detail::kRecordCountOffset, count, 4) == 4
            && std::memcmp(count, bytes.data() + detail::kRecordCountOffset, 4) == 0) {
            file.truncate(needed);
            const char end = detail::kEndOfFile;
            file.writeAt(needed, &end, 1);
        }
    }

    path = tablePath;
    dbf = std::move(file);
    memo = std::move(memoFile);
    header = std::move(parsed);
    mode = openMode;
    open = true;
}

namespace {

// A record's bytes (and memos not yet written) as expressions read them.
class RecordView : public RecordSource {
public:
    using MemoReader = std::function<std::string(int)>;
    RecordView(const DbfHeader& header, std::string_view record, MemoReader memo)
        : header_(header), record_(record), memo_(std::move(memo)) {}
    std::string_view rawField(std::size_t field) const override
    {
        return record_.substr(header_.offsets[field], header_.fields[field].length);
    }
    std::string memoText(std::size_t field) const override { return memo_(static_cast<int>(field)); }

private:
    const DbfHeader& header_;
    std::string_view record_;
    MemoReader memo_;
};

} // namespace

std::string Table::Impl::keyOf(std::string_view record, std::uint32_t number, int tagIndex,
                               const std::map<int, std::string>* pending) const
{
    // A memo that cannot be read keys as empty: one damaged memo must not
    // make the whole index unusable (reading the record reports it).
    const RecordView view(header, record, [&](int field) {
        try {
            return memoIn(record, field, number, pending);
        } catch (const DamagedFile&) {
            return std::string();
        }
    });
    return tagExpressions[std::size_t(tagIndex)].key(view);
}

std::vector<std::string> Table::Impl::keysOf(std::string_view record, std::uint32_t number,
                                             const std::map<int, std::string>* pending) const
{
    std::vector<std::string> keys;
    keys.reserve(tagExpressions.size());
    for (std::size_t t = 0; t < tagExpressions.size(); ++t)
        keys.push_back(keyOf(record, number, int(t), pending));
    return keys;
}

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
        indexFile = std::make_unique<IndexFile>(indexPath);
        const auto lock = indexFile->lockForRead();
        tagDefs = indexFile->tags();
    } catch (const DamagedFile&) {
        rebuildDamagedIndex(indexPath);
        return;
    }
    compileTags();
    try {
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
    const std::vector<TagDef> defs = IndexFile::readTagDefinitions(indexPath);
    if (defs.empty())
        throw DamagedFile("The index " + indexPath + " is damaged and its tags cannot be read");
    // Replacing the file is only safe while nobody else uses the table.
    const bool wasShared = mode == OpenMode::Shared;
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
        std::vector<TagDef> fitted = defs;
        tagDefs = defs;
        compileTags();
        for (std::size_t t = 0; t < fitted.size(); ++t)
            fitted[t].keyLength = static_cast<std::uint16_t>(tagExpressions[t].keyLength());
        {
            IndexFile::create(temp);
            IndexFile rebuilt(temp);
            auto lock = rebuilt.lockForWrite();
            for (std::size_t t = 0; t < fitted.size(); ++t)
                rebuilt.addTag(fitted[t], entriesFor(int(t)));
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

template <typename Visit>
void Table::Impl::forEachLiveRecord(Visit&& visit) const
{
    flushAppends();
    const std::size_t perChunk = std::max<std::size_t>(1, kScanChunk / header.recordLength);
    std::string chunk;
    for (std::uint64_t lo = 1; lo <= header.recordCount; lo += perChunk) {
        const std::uint64_t hi = std::min<std::uint64_t>(header.recordCount, lo + perChunk - 1);
        chunk.resize(std::size_t(hi - lo + 1) * header.recordLength);
        if (dbf.readAt(header.recordOffset(std::uint32_t(lo)), chunk.data(), chunk.size()) < chunk.size())
            throw DamagedFile("The table " + path + " is damaged: records end early");
        for (std::uint64_t r = lo; r <= hi; ++r) {
            const std::string_view record(chunk.data() + std::size_t(r - lo) * header.recordLength,
                                          header.recordLength);
            if (record[0] == detail::kDeletedFlag)
                continue;
            // A visitor may return false to stop the walk.
            if constexpr (std::is_same_v<decltype(visit(record, std::uint32_t(r))), bool>) {
                if (!visit(record, std::uint32_t(r)))
                    return;
            } else {
                visit(record, std::uint32_t(r));
            }
        }
    }
}

std::vector<IndexEntry> Table::Impl::entriesFor(int tagIndex) const
{
    std::vector<IndexEntry> entries;
    forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
        entries.push_back({keyOf(record, number, tagIndex, nullptr), number});
    });
    return entries;
}

void Table::Impl::rebuildTags()
{
    // Under the index's write lock; one tag at a time keeps memory low.
    refreshCount();
    for (std::size_t t = 0; t < tagDefs.size(); ++t)
        indexFile->rebuildTag(int(t), entriesFor(int(t)));
}

Table::Impl::Span Table::Impl::span() const
{
    const std::uint64_t size = indexFile->size(tag);
    if (!ranged)
        return {0, size};
    const std::size_t length = tagDefs[std::size_t(tag)].keyLength;
    const std::string_view low = std::string_view(rangeLow).substr(0, length);
    const std::string_view high = std::string_view(rangeHigh).substr(0, length);
    return {indexFile->keyLowerRank(tag, low), indexFile->keyUpperRank(tag, high)};
}

bool Table::Impl::settleOnRank(std::uint64_t rank)
{
    const IndexEntry entry = indexFile->entryAt(tag, rank);
    std::string bytes;
    readRecord(entry.recno, bytes);
    if (bytes[0] == detail::kDeletedFlag)
        throw DamagedFile("The index of " + path + " is damaged: tag " + tagName + " lists deleted record "
                          + std::to_string(entry.recno));
    buffer = std::move(bytes);
    recno = entry.recno;
    currentKey = entry.key;
    atEof = atBof = false;
    return true;
}

std::uint64_t Table::Impl::currentRank(bool& present) const
{
    const std::uint64_t rank = indexFile->lowerRank(tag, currentKey, recno);
    present = false;
    if (rank < indexFile->size(tag)) {
        const IndexEntry entry = indexFile->entryAt(tag, rank);
        present = entry.recno == recno && entry.key == currentKey;
    }
    return rank;
}

void Table::Impl::tagFirst()
{
    const auto lock = readIndex();
    const Span s = span();
    if (s.lo >= s.hi) {
        settleOn(0);
        return;
    }
    settleOnRank(descending() ? s.hi - 1 : s.lo);
}

void Table::Impl::tagLast()
{
    const auto lock = readIndex();
    const Span s = span();
    if (s.lo >= s.hi) {
        settleOn(0);
        return;
    }
    settleOnRank(descending() ? s.lo : s.hi - 1);
}

void Table::Impl::tagStep(bool forward)
{
    const auto lock = readIndex();
    const Span s = span();
    bool present = false;
    const std::uint64_t rank = currentRank(present);
    // Up the ranks: the next entry after the current one (or the one that
    // took its place when it has gone); down: the entry before it.
    const bool up = forward != descending();
    std::optional<std::uint64_t> target;
    if (up)
        target = present ? rank + 1 : rank;
    else if (rank > 0)
        target = rank - 1;
    if (!target || !s.contains(*target)) {
        (forward ? atEof : atBof) = true;
        return;
    }
    settleOnRank(*target);
}

std::int64_t Table::Impl::tagMoveBy(std::int64_t count)
{
    if (count == 0)
        return 0;
    const bool forward = count > 0;
    if ((forward && atEof) || (!forward && atBof))
        return 0;
    tagStep(forward);
    if ((forward && atEof) || (!forward && atBof))
        return 0;
    // The rest by rank arithmetic, without walking.
    const auto lock = readIndex();
    const Span s = span();
    bool present = false;
    const std::uint64_t rank = currentRank(present);
    const bool up = forward != descending();
    const std::uint64_t remaining = std::uint64_t(forward ? count : -count) - 1;
    const std::uint64_t room = up ? s.hi - 1 - rank : rank - s.lo;
    const std::uint64_t steps = std::min(remaining, room);
    if (steps > 0)
        settleOnRank(up ? rank + steps : rank - steps);
    if (steps < remaining)
        (forward ? atEof : atBof) = true;
    const std::int64_t moved = std::int64_t(steps) + 1;
    return forward ? moved : -moved;
}

std::int64_t Table::Impl::naturalMoveBy(std::int64_t count)
{
    refreshCount();
    const int step = count > 0 ? 1 : -1;
    if (count == 0 || recno == 0 || (step > 0 && atEof) || (step < 0 && atBof))
        return 0;
    const std::int64_t wanted = count > 0 ? count : -count;
    std::int64_t moved = 0;
    std::uint32_t reached = recno;
    walkLive(std::int64_t(recno) + step, step, [&](std::uint32_t r) {
        reached = r;
        return ++moved < wanted;
    });
    if (moved > 0)
        settleOn(reached);
    if (moved < wanted)
        (step > 0 ? atEof : atBof) = true;
    return step * moved;
}

void Table::Impl::goFirst()
{
    refreshCount();
    if (tag >= 0)
        tagFirst();
    else
        settleOn(findLive(1, +1));
}

void Table::Impl::goLast()
{
    refreshCount();
    if (tag >= 0)
        tagLast();
    else
        settleOn(findLive(header.recordCount, -1));
}

void Table::Impl::goNext()
{
    refreshCount();
    if (atEof)
        return;
    if (recno == 0) {
        atEof = true;
        return;
    }
    if (tag >= 0) {
        tagStep(true);
        return;
    }
    const std::uint32_t found = findLive(std::int64_t(recno) + 1, +1);
    if (found == 0)
        atEof = true;
    else
        settleOn(found);
}

void Table::Impl::goPrior()
{
    refreshCount();
    if (atBof)
        return;
    if (recno == 0) {
        atBof = true;
        return;
    }
    if (tag >= 0) {
        tagStep(false);
        return;
    }
    const std::uint32_t found = findLive(std::int64_t(recno) - 1, -1);
    if (found == 0)
        atBof = true;
    else
        settleOn(found);
}

// Once the record is on disk the post has happened: a failure to commit the
// index batch only leaves the index marked dirty, and its next user rebuilds
// it from the records.
void Table::Impl::commitAfterWrite(std::optional<IndexFile::WriteLock>& indexLock)
{
    if (!indexLock)
        return;
    try {
        indexLock->commit();
    } catch (const Error&) {
        indexLock.reset();
    }
}

void Table::Impl::postInsert()
{
    RangeLock headerLock;
    if (!inBatch) {
        if (!dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
            throw TableInUse("The table " + path + " is busy: cannot add a record");
        headerLock = RangeLock(dbf, kLockBase, 1);
    }
    refreshCount();
    const std::uint32_t number = header.recordCount + 1;
    // The index batch marks the index dirty on disk before the table
    // changes, so a crash in between makes the next user rebuild it.
    auto indexLock = writeIndex();
    std::vector<std::string> keys;
    if (indexLock) {
        keys = keysOf(buffer, number, &pendingMemos);
        for (std::size_t t = 0; t < keys.size(); ++t)
            indexFile->insert(int(t), keys[t], number);
    }
    writePendingMemos();
    if (inBatch) {
        if (appendBuffer.empty())
            appendFirst = number;
        appendBuffer.append(buffer);
        header.recordCount = number;
        if (appendBuffer.size() >= kScanChunk)
            flushAppends();
    } else {
        writeAppended(number, buffer, number);
        header.recordCount = number;
    }
    commitAfterWrite(indexLock);
    recno = number;
    currentKey = tag >= 0 ? keys[std::size_t(tag)] : std::string();
    atEof = atBof = false;
}

void Table::Impl::postEdit()
{
    auto indexLock = writeIndex();
    std::vector<std::string> keys;
    if (indexLock) {
        // The old keys come from the record as it is on disk now (a rebuilt
        // index already holds those), not from the copy the edit began with.
        std::string onDisk;
        readRecord(recno, onDisk);
        const std::vector<std::string> oldKeys = keysOf(onDisk, recno, nullptr);
        keys = keysOf(buffer, recno, &pendingMemos);
        for (std::size_t t = 0; t < keys.size(); ++t) {
            if (keys[t] == oldKeys[t])
                continue; // only keys that changed are touched
            indexFile->erase(int(t), oldKeys[t], recno);
            indexFile->insert(int(t), keys[t], recno);
        }
    }
    writePendingMemos();
    dbf.writeAt(header.recordOffset(recno), buffer);
    commitAfterWrite(indexLock);
    if (tag >= 0)
        currentKey = keys[std::size_t(tag)];
}

Table::Table() : impl_(std::make_unique<Impl>()) {}

Table::~Table()
{
    try {
        close();
    } catch (...) {
        // A destructor must not throw; the caller that cared posted already.
    }
}

std::string Table::memoPathFor(const std::string& path) { return companionPath(path, ".dbt"); }
std::string Table::indexPathFor(const std::string& path) { return companionPath(path, ".mdx"); }
bool Table::exists(const std::string& path) { return detail::fileExists(path); }

void Table::create(const std::string& path, const Schema& schema)
{
    const DbfHeader header = DbfHeader::forSchema(schema);
    ExclusiveHold hold(path);
    const std::string memoPath = memoPathFor(path);
    detail::removeStaleTemporaries(path);
    detail::removeStaleTemporaries(memoPath);
    detail::FileReplacement replacement(path);
    if (header.hasMemo()) {
        const std::string tempMemo = detail::temporaryPathFor(memoPath);
        MemoFile::create(tempMemo, detail::fileNameOf(path), false);
        replacement.replace(tempMemo, memoPath);
    } else {
        replacement.remove(memoPath);
    }
    const std::string temp = detail::temporaryPathFor(path);
    {
        PosixFile file = PosixFile::create(temp);
        std::string bytes = header.serialize();
        bytes.push_back(detail::kEndOfFile);
        file.writeAt(0, bytes);
    }
    replacement.replace(temp, path);
    replacement.remove(indexPathFor(path));
    replacement.commit();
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

void Table::open(const std::string& path, OpenMode mode)
{
    close();
    detail::FileReplacement::finishPending(path);
    impl_->openFiles(path, mode);
    try {
        impl_->loadIndex();
    } catch (...) {
        impl_->dbf.close();
        impl_->memo.reset();
        impl_->open = false;
        throw;
    }
    first();
}

void Table::close()
{
    Impl& d = *impl_;
    if (!d.open)
        return;
    if (d.inBatch) {
        // Closing inside a batch keeps what was posted; the index batch is
        // dropped, so the next user rebuilds the tags.
        try {
            d.endBatchWrites();
        } catch (const Error&) {
            // What could not be written was dropped under the batch's locks.
        }
        d.batchIndexLock.reset();
        d.batchBroken = true;
        d.dbf.unlock(kLockBase, 1);
    }
    if (d.state != EditState::Browse) {
        try {
            post();
        } catch (...) {
            cancel();
            d.releaseRecordLock();
            d.dbf.close();
            d.memo.reset();
            d.open = false;
            throw;
        }
    }
    d.releaseRecordLock();
    d.dbf.close();
    d.memo.reset();
    d.open = false;
    d.recno = 0;
    d.buffer.clear();
    d.atEof = d.atBof = true;
}

bool Table::isOpen() const { return impl_->open; }
bool Table::isExclusive() const { return impl_->open && impl_->mode == OpenMode::Exclusive; }
bool Table::isReadOnly() const { return impl_->open && !impl_->dbf.writable(); }
const std::string& Table::path() const { return impl_->path; }
const Schema& Table::fields() const { return impl_->header.fields; }
int Table::fieldCount() const { return static_cast<int>(impl_->header.fields.size()); }
const FieldDef& Table::field(int index) const { return impl_->fieldAt(index); }
int Table::fieldIndex(std::string_view name) const { return findField(impl_->header.fields, name); }

// --- cursor ---

void Table::postPending()
{
    impl_->requireOpen();
    if (impl_->state != EditState::Browse)
        post();
}

void Table::first()
{
    Impl& d = *impl_;
    postPending();
    d.goFirst();
}

void Table::last()
{
    Impl& d = *impl_;
    postPending();
    d.goLast();
}

void Table::next()
{
    Impl& d = *impl_;
    postPending();
    d.goNext();
}

void Table::prior()
{
    Impl& d = *impl_;
    postPending();
    d.goPrior();
}

std::int64_t Table::moveBy(std::int64_t count)
{
    Impl& d = *impl_;
    postPending();
    if (d.tag >= 0) {
        d.refreshCount();
        return d.recno == 0 ? 0 : d.tagMoveBy(count);
    }
    return d.naturalMoveBy(count);
}

bool Table::eof() const { return impl_->atEof; }
bool Table::bof() const { return impl_->atBof; }

void Table::scan(const std::function<bool(Table&)>& visit)
{
    Impl& d = *impl_;
    postPending();
    d.refreshCount();
    bool stopped = false;
    try {
        d.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
            d.buffer.assign(record);
            d.recno = number;
            d.atEof = d.atBof = false;
            d.currentKey.clear();
            stopped = !visit(*this);
            return !stopped;
        });
    } catch (...) {
        d.settleOn(0);
        throw;
    }
    if (!stopped)
        d.settleOn(0); // like walking off the end
    else if (d.tag >= 0)
        d.currentKey = d.keyOf(d.buffer, d.recno, d.tag, nullptr);
}

std::uint64_t Table::recordCount()
{
    Impl& d = *impl_;
    d.requireOpen();
    d.refreshCount();
    if (d.tag >= 0) {
        const auto lock = d.readIndex();
        const Impl::Span s = d.span();
        return s.hi > s.lo ? s.hi - s.lo : 0;
    }
    return d.countLive();
}

std::uint32_t Table::recNo() const
{
    const Impl& d = *impl_;
    return d.state == EditState::Insert ? 0 : d.recno;
}

void Table::gotoRecNo(std::uint32_t recno)
{
    Impl& d = *impl_;
    postPending();
    d.refreshCount();
    if (recno == 0 || recno > d.header.recordCount)
        throw RecordDeleted("There is no record " + std::to_string(recno) + " in " + d.path);
    std::string bytes;
    d.readRecord(recno, bytes);
    if (bytes[0] == detail::kDeletedFlag)
        throw RecordDeleted("Record " + std::to_string(recno) + " of " + d.path + " is deleted");
    d.buffer = std::move(bytes);
    d.recno = recno;
    d.atEof = d.atBof = false;
    d.currentKey = d.tag >= 0 ? d.keyOf(d.buffer, recno, d.tag, nullptr) : std::string();
}

// --- editing ---

EditState Table::state() const { return impl_->state; }

void Table::append()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (!d.dbf.writable())
        throw UsageError("The table " + d.path + " is read-only");
    if (d.state != EditState::Browse)
        post();
    d.buffer.assign(d.header.recordLength, ' ');
    d.pendingMemos.clear();
    d.state = EditState::Insert;
    if (d.afterInsert)
        d.afterInsert(*this);
}

void Table::edit()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state != EditState::Browse)
        return;
    if (d.recno == 0 || (d.atEof && d.atBof))
        throw UsageError("There is no record to edit in " + d.path);
    if (!d.dbf.writable())
        throw UsageError("The table " + d.path + " is read-only");
    d.lockRecord(d.recno);
    try {
        std::string fresh;
        d.readRecord(d.recno, fresh);
        if (fresh[0] == detail::kDeletedFlag)
            throw RecordDeleted("Record " + std::to_string(d.recno) + " of " + d.path + " was deleted");
        d.buffer = fresh;
        d.original = std::move(fresh);
    } catch (...) {
        d.releaseRecordLock();
        throw;
    }
    d.pendingMemos.clear();
    d.state = EditState::Edit;
}

void Table::post()
{
    Impl& d = *impl_;
    d.requireOpen();
    d.requireEditing();
    if (d.inBatch && d.batchBroken)
        throw Error("An earlier change in the batch on " + d.path + " failed; no further records are written");
    if (d.beforePost)
        d.beforePost(*this); // may refuse the record by throwing: nothing has changed yet
    try {
        if (d.state == EditState::Insert)
            d.postInsert();
        else
            d.postEdit();
    } catch (...) {
        // Inside a batch a half-done change must not be committed with it.
        if (d.inBatch)
            d.batchBroken = true;
        throw;
    }
    d.releaseRecordLock();
    d.state = EditState::Browse;
}

void Table::cancel()
{
    Impl& d = *impl_;
    if (d.state == EditState::Browse)
        return;
    d.pendingMemos.clear();
    d.state = EditState::Browse;
    d.releaseRecordLock();
    // The record shown before may be gone (a failed batch drops its records).
    if (d.recno != 0 && d.open && d.recno <= d.header.recordCount) {
        std::string bytes;
        d.readRecord(d.recno, bytes);
        d.buffer = std::move(bytes);
    } else {
        d.settleOn(0);
    }
}

void Table::deleteRecord()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state == EditState::Insert) {
        cancel();
        return;
    }
    if (d.recno == 0 || (d.atEof && d.atBof))
        throw UsageError("There is no record to delete in " + d.path);
    const bool lockedHere = !d.holdsRecordLock;
    if (lockedHere)
        d.lockRecord(d.recno);
    try {
        auto indexLock = d.writeIndex();
        std::string onDisk;
        d.readRecord(d.recno, onDisk);
        if (indexLock) {
            const std::vector<std::string> keys = d.keysOf(onDisk, d.recno, nullptr);
            for (std::size_t t = 0; t < keys.size(); ++t)
                d.indexFile->erase(int(t), keys[t], d.recno);
        }
        const char flag = detail::kDeletedFlag;
        d.dbf.writeAt(d.header.recordOffset(d.recno), &flag, 1);
        d.commitAfterWrite(indexLock);
    } catch (...) {
        if (d.inBatch)
            d.batchBroken = true;
        if (lockedHere)
            d.releaseRecordLock();
        throw;
    }
    d.pendingMemos.clear();
    d.state = EditState::Browse;
    d.releaseRecordLock();
    // Like other engines, the cursor moves on to the next record (or the
    // previous one when the deleted record was the last).
    if (d.tag >= 0) {
        d.atEof = d.atBof = false;
        d.goNext();
        if (d.atEof) {
            d.atEof = false;
            d.goPrior();
            d.atEof = true;
            if (d.atBof)
                d.settleOn(0);
        }
        return;
    }
    const std::uint32_t deleted = d.recno;
    d.refreshCount();
    std::uint32_t found = d.findLive(std::int64_t(deleted) + 1, +1);
    if (found == 0)
        found = d.findLive(std::int64_t(deleted) - 1, -1);
    d.settleOn(found);
    if (found != 0 && found < deleted)
        d.atEof = true;
}

void Table::flush()
{
    Impl& d = *impl_;
    d.requireOpen();
    d.flushAppends();
    d.dbf.sync();
    if (d.memo)
        d.memo->sync();
    if (d.indexFile)
        d.indexFile->flush();
}

void Table::setAfterInsert(Handler handler) { impl_->afterInsert = std::move(handler); }
Table::Handler Table::afterInsert() const { return impl_->afterInsert; }
void Table::setBeforePost(Handler handler) { impl_->beforePost = std::move(handler); }
Table::Handler Table::beforePost() const { return impl_->beforePost; }

// --- fields ---

std::string_view Table::raw(int field) const { return impl_->rawField(field); }

std::string Table::asString(int field) const
{
    const Impl& d = *impl_;
    const FieldDef& f = d.fieldAt(field);
    const std::string_view raw = d.rawField(field);
    switch (f.type) {
    case FieldType::Character: {
        std::string_view text = raw;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
            text.remove_suffix(1);
        return std::string(text);
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Date: {
        const auto start = raw.find_first_not_of(' ');
        return start == std::string_view::npos ? std::string() : std::string(trimRight(raw.substr(start)));
    }
    case FieldType::Logical: {
        const char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return "T";
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return "F";
        return {};
    }
    case FieldType::Memo:
    case FieldType::Binary:
        return d.memoContents(field);
    }
    return {};
}

void Table::setString(int field, std::string_view value)
{
    Impl& d = *impl_;
    d.requireEditing();
    const FieldDef& f = d.fieldAt(field);
    switch (f.type) {
    case FieldType::Character:
        d.writeRaw(field, cutUtf8(value, f.length));
        return;
    case FieldType::Numeric:
    case FieldType::Float: {
        const std::string text(trimRight(value.substr(std::min(value.find_first_not_of(' '), value.size()))));
        if (text.empty()) {
            d.writeRaw(field, "");
            return;
        }
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size())
            throw UsageError("\"" + text + "\" is not a number (field " + f.name + ")");
        setNumber(field, number);
        return;
    }
    case FieldType::Date: {
        const auto days = dateFromDtos(trimRight(value));
        if (!days)
            throw UsageError("\"" + std::string(value) + "\" is not a date YYYYMMDD (field " + f.name + ")");
        setDate(field, *days);
        return;
    }
    case FieldType::Logical:
        d.writeRaw(field, value.empty() ? " " : std::string(1, value[0]));
        return;
    case FieldType::Memo:
    case FieldType::Binary:
        setBlob(field, value);
        return;
    }
}

double Table::asNumber(int field) const
{
    const Impl& d = *impl_;
    const FieldDef& f = d.fieldAt(field);
    if (f.type == FieldType::Date)
        return asDate(field);
    const std::string text = asString(field);
    if (text.empty())
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : value;
}

void Table::setNumber(int field, double value)
{
    Impl& d = *impl_;
    d.requireEditing();
    const FieldDef& f = d.fieldAt(field);
    if (f.type == FieldType::Date) {
        setDate(field, value);
        return;
    }
    if (f.type != FieldType::Numeric && f.type != FieldType::Float)
        throw UsageError("Field " + f.name + " does not hold numbers");
    if (!std::isfinite(value)) {
        d.writeRaw(field, "");
        return;
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%*.*f", int(f.length), int(f.decimals), value);
    if (length < 0 || length > f.length)
        throw UsageError("The number " + std::string(text) + " does not fit field " + f.name);
    d.writeRaw(field, text);
}

double Table::asDate(int field) const
{
    const Impl& d = *impl_;
    const FieldDef& f = d.fieldAt(field);
    if (f.type != FieldType::Date)
        throw UsageError("Field " + f.name + " is not a date");
    return dateFromDtos(d.rawField(field)).value_or(0.0);
}

void Table::setDate(int field, double days)
{
    Impl& d = *impl_;
    d.requireEditing();
    const FieldDef& f = d.fieldAt(field);
    if (f.type != FieldType::Date)
        throw UsageError("Field " + f.name + " is not a date");
    d.writeRaw(field, dateToDtos(days));
}

bool Table::isNull(int field) const
{
    const Impl& d = *impl_;
    const FieldDef& f = d.fieldAt(field);
    if (f.isMemoLike()) {
        const auto pending = d.pendingMemos.find(field);
        if (pending != d.pendingMemos.end())
            return pending->second.empty();
        return d.memoBlock(field) == 0;
    }
    return d.rawField(field).find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

std::vector<std::string> Table::memoLines(int field) const
{
    return splitMemoLines(impl_->memoContents(field));
}

void Table::setMemoLines(int field, const std::vector<std::string>& lines)
{
    setBlob(field, joinMemoLines(lines));
}

std::string Table::blob(int field) const
{
    const FieldDef& f = impl_->fieldAt(field);
    if (!f.isMemoLike())
        throw UsageError("Field " + f.name + " is not a memo");
    return impl_->memoContents(field);
}

void Table::setBlob(int field, std::string_view bytes)
{
    Impl& d = *impl_;
    d.requireEditing();
    const FieldDef& f = d.fieldAt(field);
    if (!f.isMemoLike())
        throw UsageError("Field " + f.name + " is not a memo");
    d.pendingMemos[field] = std::string(bytes);
}

void Table::assign(int field, const Table& source, int sourceField)
{
    const FieldDef& to = impl_->fieldAt(field);
    const FieldDef& from = source.impl_->fieldAt(sourceField);
    if (to.isMemoLike() && from.isMemoLike())
        setBlob(field, source.blob(sourceField));
    else if (to.type == from.type && to.length == from.length && to.decimals == from.decimals)
        impl_->requireEditing(), impl_->writeRaw(field, source.raw(sourceField));
    else if (to.type == FieldType::Date && from.type == FieldType::Date)
        setDate(field, source.asDate(sourceField));
    else if (to.type == FieldType::Numeric && (from.type == FieldType::Numeric || from.type == FieldType::Float))
        setNumber(field, source.asNumber(sourceField));
    else
        setString(field, source.asString(sourceField));
}

void Table::clear(int field)
{
    Impl& d = *impl_;
    d.requireEditing();
    if (d.fieldAt(field).isMemoLike())
        d.pendingMemos[field].clear();
    else
        d.writeRaw(field, "");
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
        std::uint32_t kept = 0;
        std::string chunk;
        std::uint64_t chunkStart = d.header.headerLength;
        d.forEachLiveRecord([&](std::string_view record, std::uint32_t number) {
            std::string copy(record);
            for (int i = 0; i < fieldCount(); ++i) {
                if (!d.header.fields[std::size_t(i)].isMemoLike())
                    continue;
                const std::uint32_t block = d.memoBlockIn(copy, i, number);
                const std::uint32_t newBlock = block == 0 ? 0 : packedMemo->write(d.memoIn(copy, i, number, nullptr), 0);
                char ref[16];
                std::snprintf(ref, sizeof ref, "%10u", newBlock);
                copy.replace(d.header.offsets[std::size_t(i)], 10, newBlock == 0 ? std::string(10, ' ') : std::string(ref));
            }
            chunk.append(copy);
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

namespace dbase {

// --- index tags ---

std::vector<TagDef> Table::indexTags() const
{
    impl_->requireOpen();
    return impl_->tagDefs;
}

void Table::addIndex(const std::string& name, const std::string& expression, bool descending)
{
    Impl& d = *impl_;
    d.requireExclusive("Adding an index tag");
    if (d.state != EditState::Browse)
        post();
    const Expression compiled = Expression::compile(expression, d.header.fields);
    const std::string indexPath = companionPath(d.path, ".mdx");
    if (!d.indexFile) {
        IndexFile::create(indexPath);
        d.indexFile = std::make_unique<IndexFile>(indexPath);
    }
    const TagDef def {name, expression, descending, static_cast<std::uint16_t>(compiled.keyLength())};
    auto lock = d.indexFile->lockForWrite();
    if (d.indexFile->isDirty())
        d.rebuildTags();
    d.refreshCount();
    d.tagExpressions.push_back(compiled);
    try {
        d.indexFile->addTag(def, d.entriesFor(int(d.tagExpressions.size()) - 1));
        lock.commit();
    } catch (...) {
        d.tagExpressions.pop_back();
        throw;
    }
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
    d.inBatch = true;
    d.batchBroken = false;
}

// Writes what the batch holds: memos before the records that point at them.
void Table::Impl::endBatchWrites()
{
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

Table::Batch::~Batch()
{
    if (done_)
        return;
    Impl& d = *table_.impl_;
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
    done_ = true;
    const BatchLocksRelease release {d.batchIndexLock, d.dbf};
    d.endBatchWrites();
    if (d.batchBroken)
        throw DamagedFile("A change in the batch on " + d.path + " failed; the index is rebuilt on next use");
    if (d.batchIndexLock)
        d.batchIndexLock->commit();
}

} // namespace dbase
