#include "dbase/table.h"

#include "dbase/date.h"
#include "dbase/errors.h"
#include "dbase/text.h"
#include "dbf_header.h"
#include "memo_file.h"
#include "posix_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <map>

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

std::string temporaryPath(const std::string& path)
{
    static std::atomic<unsigned> counter {0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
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

// Holds a table's exclusive open marker for whole-table operations; empty
// when the table does not exist.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::string& path)
    {
        if (!detail::fileExists(path))
            return;
        file_ = PosixFile(path);
        if (!file_.tryLock(kOpenMarker, 1, LockKind::Exclusive))
            throw TableInUse("The table " + path + " is in use by someone else");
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
    PosixFile dbf;
    std::unique_ptr<MemoFile> memo;
    DbfHeader header;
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
        into.resize(header.recordLength);
        if (dbf.readAt(header.recordOffset(number), into.data(), into.size()) != into.size())
            throw DamagedFile("The table " + path + " is damaged: record " + std::to_string(number)
                              + " is cut short");
    }
    // The first record from `from` on (step +1 or -1) that is not deleted,
    // or 0. Reads the deletion flags in chunks that grow while it finds only
    // deleted records, so the usual case (the neighbour is live) costs one
    // small read.
    std::uint32_t findLive(std::int64_t from, int step) const
    {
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
                if (chunk[std::size_t(r - lo) * header.recordLength] != detail::kDeletedFlag)
                    return static_cast<std::uint32_t>(r);
            }
            at = step > 0 ? hi + 1 : lo - 1;
            perChunk = std::min(perChunk * 8, maxChunk);
        }
        return 0;
    }
    std::uint64_t countLive() const
    {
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
    std::uint32_t memoBlock(int index) const
    {
        const std::string_view ref = rawField(index);
        std::uint32_t block = 0;
        bool digits = false;
        for (const char c : ref) {
            if (c == ' ' || c == '\0')
                continue;
            if (c < '0' || c > '9' || block > 429496728u)
                throw DamagedFile("The table " + path + " is damaged: the memo reference of record "
                                  + std::to_string(recno) + ", field " + fieldAt(index).name + " is invalid");
            block = block * 10 + std::uint32_t(c - '0');
            digits = true;
        }
        return digits ? block : 0;
    }
    std::string memoContents(int index) const
    {
        const auto pending = pendingMemos.find(index);
        if (pending != pendingMemos.end())
            return pending->second;
        const std::uint32_t block = memoBlock(index);
        if (block == 0)
            return {};
        if (!memo)
            throw DamagedFile("The memo file of " + path + " is missing");
        return memo->read(block, "record " + std::to_string(recno) + ", field " + fieldAt(index).name);
    }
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

    void openFiles(const std::string& tablePath, OpenMode openMode);
    void postInsert();
    void postEdit();
};

void Table::Impl::openFiles(const std::string& tablePath, OpenMode openMode)
{
    PosixFile file(tablePath);
    const LockKind marker = openMode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
    if (!file.tryLock(kOpenMarker, 1, marker))
        throw TableInUse("The table " + tablePath + " is in use by someone else");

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

    path = tablePath;
    dbf = std::move(file);
    memo = std::move(memoFile);
    header = std::move(parsed);
    mode = openMode;
    open = true;
}

void Table::Impl::postInsert()
{
    if (!dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The table " + path + " is busy: cannot add a record");
    RangeLock headerLock(dbf, kLockBase, 1);
    refreshCount();
    writePendingMemos();
    const std::uint32_t number = header.recordCount + 1;
    // The record goes to disk before the header counts it, so a crash never
    // leaves a header that claims a record that is not whole.
    std::string bytes = buffer;
    bytes.push_back(detail::kEndOfFile);
    dbf.writeAt(header.recordOffset(number), bytes);
    dbf.writeAt(1, detail::countAndDate(number));
    header.recordCount = number;
    recno = number;
    atEof = atBof = false;
}

void Table::Impl::postEdit()
{
    writePendingMemos();
    dbf.writeAt(header.recordOffset(recno), buffer);
}

// ---------------------------------------------------------------------------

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
    if (header.hasMemo()) {
        const std::string tempMemo = temporaryPath(memoPath);
        MemoFile::create(tempMemo, detail::fileNameOf(path), false);
        renameFile(tempMemo, memoPath);
    } else {
        removeFileIfPresent(memoPath);
    }
    removeFileIfPresent(indexPathFor(path));
    const std::string temp = temporaryPath(path);
    {
        PosixFile file = PosixFile::create(temp);
        std::string bytes = header.serialize();
        bytes.push_back(detail::kEndOfFile);
        file.writeAt(0, bytes);
    }
    renameFile(temp, path);
    detail::syncDirectory(detail::directoryOf(path));
}

void Table::copy(const std::string& source, const std::string& dest)
{
    if (source == dest)
        throw UsageError("Cannot copy the table " + source + " onto itself");
    Table from;
    from.open(source, OpenMode::Shared);
    ExclusiveHold hold(dest);
    // Hold the source's header lock so nobody appends while it is copied.
    Impl& src = *from.impl_;
    if (!src.dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
        throw TableInUse("The table " + source + " is busy");
    RangeLock headerLock(src.dbf, kLockBase, 1);
    src.refreshCount();

    struct Piece { const PosixFile* from; std::uint64_t length; std::string target; };
    std::vector<Piece> pieces;
    const std::string destMemo = memoPathFor(dest);
    const std::string destIndex = indexPathFor(dest);
    if (src.memo)
        pieces.push_back({&src.memo->file(), src.memo->file().size(), destMemo});
    const std::string sourceIndex = indexPathFor(source);
    std::unique_ptr<PosixFile> indexFile;
    if (detail::fileExists(sourceIndex)) {
        indexFile = std::make_unique<PosixFile>(sourceIndex);
        pieces.push_back({indexFile.get(), indexFile->size(), destIndex});
    }
    const std::uint64_t dataLength = src.header.headerLength
                                   + std::uint64_t(src.header.recordCount) * src.header.recordLength;
    pieces.push_back({&src.dbf, dataLength, dest}); // the table itself last

    if (!src.memo)
        removeFileIfPresent(destMemo);
    if (!indexFile)
        removeFileIfPresent(destIndex);
    for (const Piece& piece : pieces) {
        const std::string temp = temporaryPath(piece.target);
        {
            PosixFile out = PosixFile::create(temp);
            copyFileBytes(*piece.from, out, piece.length);
            if (piece.from == &src.dbf) {
                const char end = detail::kEndOfFile;
                out.writeAt(piece.length, &end, 1);
            }
        }
        renameFile(temp, piece.target);
    }
    detail::syncDirectory(detail::directoryOf(dest));
}

void Table::rename(const std::string& source, const std::string& dest)
{
    if (!detail::fileExists(source))
        throw FileMissing("The table does not exist: " + source);
    if (detail::fileExists(dest))
        throw UsageError("Cannot rename " + source + ": " + dest + " exists");
    ExclusiveHold hold(source);
    const std::string memoPath = memoPathFor(source);
    const std::string indexPath = indexPathFor(source);
    if (detail::fileExists(memoPath))
        renameFile(memoPath, lowerExtension(dest, ".dbt"));
    if (detail::fileExists(indexPath))
        renameFile(indexPath, lowerExtension(dest, ".mdx"));
    renameFile(source, dest);
    detail::syncDirectory(detail::directoryOf(dest));
}

void Table::remove(const std::string& path)
{
    if (!detail::fileExists(path))
        throw FileMissing("The table does not exist: " + path);
    ExclusiveHold hold(path);
    removeFileIfPresent(memoPathFor(path));
    removeFileIfPresent(indexPathFor(path));
    removeFileIfPresent(path);
}

void Table::open(const std::string& path, OpenMode mode)
{
    close();
    impl_->openFiles(path, mode);
    first();
}

void Table::close()
{
    Impl& d = *impl_;
    if (!d.open)
        return;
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

void Table::first()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    d.settleOn(d.findLive(1, +1));
}

void Table::last()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    d.settleOn(d.findLive(d.header.recordCount, -1));
}

void Table::next()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    if (d.atEof)
        return;
    const std::uint32_t found = d.recno == 0 ? 0 : d.findLive(std::int64_t(d.recno) + 1, +1);
    if (found == 0) {
        d.atEof = true;
        return;
    }
    d.settleOn(found);
}

void Table::prior()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (d.state != EditState::Browse)
        post();
    d.refreshCount();
    if (d.atBof)
        return;
    const std::uint32_t found = d.recno == 0 ? 0 : d.findLive(std::int64_t(d.recno) - 1, -1);
    if (found == 0) {
        d.atBof = true;
        return;
    }
    d.settleOn(found);
}

std::int64_t Table::moveBy(std::int64_t count)
{
    std::int64_t moved = 0;
    for (; count > 0 && !eof(); --count) {
        next();
        if (!eof())
            ++moved;
    }
    for (; count < 0 && !bof(); ++count) {
        prior();
        if (!bof())
            --moved;
    }
    return moved;
}

bool Table::eof() const { return impl_->atEof; }
bool Table::bof() const { return impl_->atBof; }

std::uint64_t Table::recordCount()
{
    Impl& d = *impl_;
    d.requireOpen();
    d.refreshCount();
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
    d.requireOpen();
    if (d.state != EditState::Browse)
        post();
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
        d.buffer = std::move(fresh);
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
    if (d.beforePost)
        d.beforePost(*this);
    if (d.state == EditState::Insert)
        d.postInsert();
    else
        d.postEdit();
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
    if (d.recno != 0 && d.open) {
        std::string bytes;
        d.readRecord(d.recno, bytes);
        d.buffer = std::move(bytes);
    } else {
        d.buffer.clear();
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
        const char flag = detail::kDeletedFlag;
        d.dbf.writeAt(d.header.recordOffset(d.recno), &flag, 1);
    } catch (...) {
        if (lockedHere)
            d.releaseRecordLock();
        throw;
    }
    d.pendingMemos.clear();
    d.state = EditState::Browse;
    d.releaseRecordLock();
    // Like other engines, the cursor moves on to the next record (or the
    // previous one at the end).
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
    d.dbf.sync();
    if (d.memo)
        d.memo->sync();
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
    d.dbf.truncate(d.header.headerLength);
    const char end = detail::kEndOfFile;
    d.dbf.writeAt(d.header.headerLength, &end, 1);
    d.dbf.writeAt(1, detail::countAndDate(0));
    d.header.recordCount = 0;
    if (d.memo) {
        PosixFile& memoFile = d.memo->file();
        memoFile.truncate(MemoFile::kBlockSize);
        const char nextFree[4] = {1, 0, 0, 0};
        memoFile.writeAt(0, nextFree, 4);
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

    // Build the packed files beside the old ones, locked exclusively before
    // they replace them, so no other handle can slip in between.
    const std::string tempTable = temporaryPath(d.path);
    PosixFile packed = PosixFile::create(tempTable);
    if (!packed.tryLock(kOpenMarker, 1, LockKind::Exclusive))
        throw TableInUse("Cannot lock the packed copy of " + d.path);
    std::unique_ptr<MemoFile> packedMemo;
    std::string tempMemo;
    if (d.memo) {
        tempMemo = temporaryPath(d.memo->path());
        MemoFile::create(tempMemo, detail::fileNameOf(d.path), d.header.dBase3Memos());
        packedMemo = std::make_unique<MemoFile>(tempMemo, d.header.dBase3Memos());
    }
    try {
        std::uint32_t kept = 0;
        std::string record;
        for (std::uint32_t r = 1; r <= d.header.recordCount; ++r) {
            d.readRecord(r, record);
            if (record[0] == detail::kDeletedFlag)
                continue;
            d.recno = r;
            d.buffer = record;
            for (int i = 0; i < fieldCount(); ++i) {
                if (!d.header.fields[std::size_t(i)].isMemoLike())
                    continue;
                const std::uint32_t block = d.memoBlock(i);
                std::uint32_t newBlock = 0;
                if (block != 0)
                    newBlock = packedMemo->write(d.memoContents(i), 0);
                char ref[16];
                std::snprintf(ref, sizeof ref, "%10u", newBlock);
                d.writeRaw(i, newBlock == 0 ? std::string(10, ' ') : std::string(ref));
            }
            ++kept;
            packed.writeAt(d.header.recordOffset(kept), d.buffer);
        }
        DbfHeader newHeader = d.header;
        newHeader.recordCount = kept;
        packed.writeAt(0, newHeader.serialize());
        const char end = detail::kEndOfFile;
        packed.writeAt(newHeader.recordOffset(kept + 1), &end, 1);
        if (packedMemo)
            renameFile(tempMemo, d.memo->path());
        renameFile(tempTable, d.path);
        detail::syncDirectory(detail::directoryOf(d.path));
        d.header = newHeader;
    } catch (...) {
        removeFileIfPresent(tempTable);
        if (!tempMemo.empty())
            removeFileIfPresent(tempMemo);
        d.settleOn(0);
        throw;
    }
    if (packedMemo) {
        const std::string memoPath = d.memo->path();
        d.memo = std::make_unique<MemoFile>(memoPath, d.header.dBase3Memos());
    }
    packed.renamedTo(d.path);
    d.dbf = std::move(packed);
    first();
}

} // namespace dbase
