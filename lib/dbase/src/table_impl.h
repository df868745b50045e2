#pragma once
// Private to the table's own sources: the state behind dbase::Table and the
// helpers its parts (editing, cursor, index, whole-table files) share.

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

// dBase IV engines lock record n at this offset minus n and the header (for
// appends) at the offset itself, far beyond any data so reads never block.
inline constexpr std::uint64_t kLockBase = 4026531838ULL;
// Shared/exclusive open marker, in a region of our own above kLockBase.
inline constexpr std::uint64_t kOpenMarker = 0xF0000000ULL;
inline constexpr std::chrono::milliseconds kAppendPatience(10000);
inline constexpr std::size_t kScanChunk = 1 << 20;

inline std::uint64_t recordLockOffset(std::uint32_t recno) { return kLockBase - recno; }

// New companion files take the case of the table's own extension.
std::string lowerExtension(const std::string& path, std::string_view lower);
// The table's companion file with this extension, found ignoring case.
std::string companionPath(const std::string& path, std::string_view lowerExt);
void renameFile(const std::string& from, const std::string& to);
void removeFileIfPresent(const std::string& path);
// Opens the table's file and takes its open marker (see table.cpp).
PosixFile lockedTableFile(const std::string& path, LockKind kind);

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
        const std::size_t length = std::min<std::size_t>(bytes.size(), f.length);
        char* const at = buffer.data() + header.offsets[static_cast<std::size_t>(index)];
        std::memmove(at, bytes.data(), length); // bytes may lie in the buffer itself
        std::memset(at + length, ' ', f.length - length);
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
        std::uint64_t live = 0;
        walkLive(1, +1, [&](std::uint32_t) {
            ++live;
            return true;
        });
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
        return memo->read(block, number, fieldAt(index).name);
    }
    std::string memoContents(int index) const { return memoIn(buffer, index, recno, &pendingMemos); }
    void writePendingMemos()
    {
        for (const auto& [index, data] : pendingMemos) {
            if (!memo)
                throw DamagedFile("The memo file of " + path + " is missing");
            const std::uint32_t block = memo->write(data, memoBlock(index));
            const auto reference = detail::memoReference(block);
            writeRaw(index, block == 0 ? std::string_view() : std::string_view(reference.data(), reference.size()));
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

    class KeyRecordView;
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
    // --- tag builds (table_build.cpp) ---
    std::function<void(const BuildProgress&)> buildProgress;
    BuildLimits buildLimits;
    struct TagToBuild {
        int expression;        // position in tagExpressions
        std::size_t keyLength; // what the index expects of its keys
    };
    // Reads the records once, extracting the keys of all these tags, and
    // hands each tag's entries in index order to write (under the index's
    // write lock).
    void buildTags(const std::vector<TagToBuild>& tags,
                   const std::function<void(std::size_t tag, SortedEntries& entries)>& write);
    struct SortedKeys;
    std::unique_ptr<SortedKeys> sortKeys(const std::vector<TagToBuild>& tags) const;
    void reportBuild(BuildProgress::Stage stage, std::uint64_t done, std::uint64_t total) const;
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

// A record's bytes (and memos not yet written) as key expressions read them.
// A memo that cannot be read keys as empty: one damaged memo must not make
// the whole index unusable (reading the record reports it).
class Table::Impl::KeyRecordView : public RecordSource {
public:
    KeyRecordView(const Impl& table, const std::map<int, std::string>* pending) : table_(table), pending_(pending) {}
    void show(std::string_view record, std::uint32_t number)
    {
        record_ = record;
        number_ = number;
    }
    std::string_view rawField(std::size_t field) const override
    {
        return record_.substr(table_.header.offsets[field], table_.header.fields[field].length);
    }
    std::string memoText(std::size_t field) const override
    {
        try {
            return table_.memoIn(record_, static_cast<int>(field), number_, pending_);
        } catch (const DamagedFile&) {
            return {};
        }
    }

private:
    const Impl& table_;
    const std::map<int, std::string>* pending_;
    std::string_view record_;
    std::uint32_t number_ = 0;
};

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

} // namespace dbase
