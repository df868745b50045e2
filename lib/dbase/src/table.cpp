// Opening a table, its fields and editing its records.

#include "table_impl.h"

#include <charconv>

namespace dbase {

// Only the first character after the last dot in the whole path is checked. For example,
// "DATA.DBF" with ".dbt" gives ".DBT", while "data.Dbf" also gives ".DBT". A path without a dot,
// or ending in one, keeps the lower-case extension.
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

// Builds the spelling a new companion would get, then returns what findCaseInsensitive gives for
// that file name in that directory.
std::string companionPath(const std::string& path, std::string_view lowerExt)
{
    const std::string wanted = lowerExtension(path, lowerExt);
    return detail::findCaseInsensitive(detail::directoryOf(wanted), detail::fileNameOf(wanted));
}

void renameFile(const std::string& from, const std::string& to)
{
    // std::rename sets errno on failure, and strerror turns it into the reason shown in the
    // IoError.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw IoError("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

void removeFileIfPresent(const std::string& path)
{
    // A file that is already gone (ENOENT) counts as removed; every other failure throws.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw IoError("Cannot delete " + path + ": " + std::strerror(errno));
}

// Opens the table's file and takes its open marker. A file replaced (by a
// pack or copy elsewhere) between the open and the lock is let go and the
// new one opened, so nobody works on a file that is no longer the table.
PosixFile lockedTableFile(const std::string& path, LockKind kind)
{
    // A lock refused by someone else throws at once and is not retried; only a replaced file is
    // retried. Attempts 0 to 20 make 21 opens before giving up.
    for (int attempt = 0;; ++attempt) {
        PosixFile file(path);
        if (!file.tryLock(kOpenMarker, 1, kind))
            throw TableInUse("The table " + path + " is in use by someone else");
        // isAt compares the locked handle with what the path names now, so a handle whose file was
        // swapped after it was opened is dropped on the next loop.
        if (file.isAt(path))
            return file;
        if (attempt == 20)
            throw TableInUse("The table " + path + " keeps being replaced");
    }
}

// Lines are joined with CR LF. For example, {"a", ""} becomes "a\r\n\r\n", which splitMemoLines
// turns back into {"a", ""}; without the extra break it would return only {"a"}. An empty vector
// gives "".
std::string joinMemoLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append("\r\n");
        text.append(lines[i]);
    }
    // splitMemoLines takes a final line break as the end of the last line:
    // a last line that is empty needs one of its own to come back.
    if (!lines.empty() && lines.back().empty())
        text.append("\r\n");
    return text;
}

std::vector<std::string> splitMemoLines(std::string_view text)
{
    std::vector<std::string> lines;
    // Empty text has no lines at all, not one empty line; that is why joinMemoLines of {""} writes
    // "\r\n".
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
        // Only a CR right before an LF is removed; a lone CR elsewhere stays in the line.
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.emplace_back(text.substr(start, end - start));
        start = lf + 1;
        if (start == text.size()) // a final line break ends the last line
            break;
    }
    return lines;
}

void Table::Impl::openFiles(const std::string& tablePath, OpenMode openMode)
{
    // Exclusive mode takes the open marker exclusively; every other mode shares it with other
    // readers.
    PosixFile file = lockedTableFile(tablePath, openMode == OpenMode::Exclusive ? LockKind::Exclusive
                                                                                : LockKind::Shared);

    // The first 32 bytes are read first, only to learn the header length before the whole header
    // is read.
    std::string prefix(32, '\0');
    const std::size_t got = file.readAt(0, prefix.data(), prefix.size());
    if (got < prefix.size())
        throw DamagedFile("The table " + tablePath + " is damaged: the header is cut short");
    // The header length is a little-endian 16-bit value in bytes 8 and 9.
    const std::uint16_t headerLength = static_cast<std::uint16_t>(
        static_cast<unsigned char>(prefix[8]) | (static_cast<unsigned char>(prefix[9]) << 8));
    // At least 33 bytes are asked for even when the stored length is smaller. The string is then
    // cut to what was actually read, so parse sees a short file as short.
    std::string bytes(std::max<std::size_t>(headerLength, 33), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    DbfHeader parsed = DbfHeader::parse(bytes, tablePath);
    // Computed in 64 bits so a large count times the record length cannot wrap. For example, a
    // header of 97 bytes and 10 records of 50 bytes needs 597 bytes.
    const std::uint64_t needed = parsed.headerLength + std::uint64_t(parsed.recordCount) * parsed.recordLength;
    if (file.size() < needed)
        throw DamagedFile("The table " + tablePath + " is damaged: the header claims "
                          + std::to_string(parsed.recordCount) + " records but the file holds fewer");
    // Zeros where the last record belongs (the count reached the disk, the
    // records did not) are damage, not a blank record.
    if (parsed.recordCount > 0) {
        // flag starts at 0, so a read that returns nothing also fails the check below.
        char flag = 0;
        file.readAt(parsed.recordOffset(parsed.recordCount), &flag, 1);
        // A live record starts with a space and a deleted one with kDeletedFlag; any other first
        // byte is taken as damage.
        if (flag != ' ' && flag != detail::kDeletedFlag)
            throw DamagedFile("The table " + tablePath + " is damaged: its last record is not marked as one");
    }

    std::unique_ptr<MemoFile> memoFile;
    if (parsed.hasMemo()) {
        const std::string memoPath = companionPath(tablePath, ".dbt");
        if (!detail::fileExists(memoPath))
            throw DamagedFile("The memo file of " + tablePath + " is missing");
        memoFile = std::make_unique<MemoFile>(memoPath, parsed.dBase3Memos());
        // Reading the first 4 bytes only checks that the memo header is there at all; a shorter
        // memo file is refused at open.
        char first[4];
        if (memoFile->file().readAt(0, first, 4) != 4)
            throw DamagedFile("The memo file " + memoPath + " is damaged: its header is cut short");
    }

    // Records a writer left beyond the count when it died are not part of
    // the table; cut them off (only while nobody appends) so that readers
    // scanning to the end marker do not see them either.
    if (file.writable() && file.size() > needed + 1 && file.tryLock(kLockBase, 1, LockKind::Exclusive)) {
        // The append lock won by tryLock is held by appendLock for the rest of this block. While
        // it is held, no one else can be appending records past the count.
        RangeLock appendLock(file, kLockBase, 1);
        char count[4];
        // The count is read again under the lock. The cut happens only if the count still equals
        // the one parsed at open, because a changed count means the extra records are real.
        if (file.readAt(detail::kRecordCountOffset, count, 4) == 4
            && std::memcmp(count, bytes.data() + detail::kRecordCountOffset, 4) == 0) {
            // The file is cut to exactly the counted records, then the end-of-file byte is written
            // back after them.
            file.truncate(needed);
            const char end = detail::kEndOfFile;
            file.writeAt(needed, &end, 1);
        }
    }

    // The members are set only after every check has passed, so a throw above leaves this Impl as
    // it was.
    path = tablePath;
    dbf = std::move(file);
    memo = std::move(memoFile);
    header = std::move(parsed);
    mode = openMode;
    open = true;
}

// Once the record is on disk the post has happened: a failure to commit the
// index batch only leaves the index marked dirty, and its next user rebuilds
// it from the records.
void Table::Impl::commitAfterWrite(std::optional<IndexFile::WriteLock>& indexLock)
{
    if (!indexLock)
        return;
    // Only Error is caught: the lock is dropped uncommitted. Any other exception still propagates
    // to the caller.
    try {
        indexLock->commit();
    } catch (const Error&) {
        indexLock.reset();
    }
}

void Table::Impl::postInsert()
{
    // Outside a batch, the append byte is locked here and held until the function returns. Inside
    // a batch, the batch already holds it.
    RangeLock headerLock;
    if (!inBatch) {
        if (!dbf.lockWithin(kLockBase, 1, LockKind::Exclusive, kAppendPatience))
            throw TableInUse("The table " + path + " is busy: cannot add a record");
        headerLock = RangeLock(dbf, kLockBase, 1);
    }
    refreshCount();
    // The count is refreshed under the lock, so two writers never take the same number; for
    // example, 41 records on disk gives record 42.
    const std::uint32_t number = header.recordCount + 1;
    // The index batch marks the index dirty on disk before the table
    // changes, so a crash in between makes the next user rebuild it.
    auto indexLock = writeIndex();
    std::vector<std::string> keys;
    if (indexLock) {
        // Keys are made only when an index batch is open. They are built from the new record and
        // its pending memos.
        keys = keysOf(buffer, number, &pendingMemos);
        for (std::size_t t = 0; t < keys.size(); ++t)
            indexFile->insert(int(t), keys[t], number);
    }
    writePendingMemos();
    if (inBatch) {
        // appendFirst remembers the number of the first record in the buffer, so a flush knows
        // where the buffered run starts.
        if (appendBuffer.empty())
            appendFirst = number;
        appendBuffer.append(buffer);
        header.recordCount = number;
        // Buffered records are written once they reach kScanChunk bytes; the rest waits for
        // flushAppends.
        if (appendBuffer.size() >= kScanChunk)
            flushAppends();
    } else {
        writeAppended(number, buffer, number);
        header.recordCount = number;
    }
    commitAfterWrite(indexLock);
    recno = number;
    // The cursor keeps the key of the active tag, so later moves along the tag start from the new
    // record.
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
        // The record is read back from disk under the record lock taken by edit().
        readRecord(recno, onDisk);
        const std::vector<std::string> oldKeys = keysOf(onDisk, recno, nullptr);
        keys = keysOf(buffer, recno, &pendingMemos);
        for (std::size_t t = 0; t < keys.size(); ++t) {
            // A key unchanged by the edit needs no erase and insert, so the index is left alone
            // for that tag.
            if (keys[t] == oldKeys[t])
                continue; // only keys that changed are touched
            indexFile->erase(int(t), oldKeys[t], recno);
            indexFile->insert(int(t), keys[t], recno);
        }
    }
    writePendingMemos();
    // The whole buffer, flag byte included, overwrites the record in place; the record count does
    // not change.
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

void Table::open(const std::string& path, OpenMode mode)
{
    // close() may post a pending edit and may throw before anything new is opened.
    close();
    detail::FileReplacement::finishPending(path);
    impl_->openFiles(path, mode);
    try {
        // If loading the index fails, the table files just opened are closed again, so the table
        // is not left half open.
        impl_->loadIndex();
    } catch (...) {
        impl_->dbf.close();
        impl_->memo.reset();
        impl_->open = false;
        throw;
    }
    // The cursor is placed on the first record of the new table.
    first();
}

void Table::close()
{
    Impl& d = *impl_;
    if (!d.open)
        return;
    // The batch's own lock on kLockBase is given up here, since it was held for the whole batch.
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
        // A failed post still closes the table: the edit is cancelled, the files are let go, and
        // then the error is rethrown.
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
// Read-only follows the data file's handle, not the mode the table was opened in.
bool Table::isReadOnly() const { return impl_->open && !impl_->dbf.writable(); }
const std::string& Table::path() const { return impl_->path; }
const Schema& Table::fields() const { return impl_->header.fields; }
int Table::fieldCount() const { return static_cast<int>(impl_->header.fields.size()); }
const FieldDef& Table::field(int index) const { return impl_->fieldAt(index); }
int Table::fieldIndex(std::string_view name) const { return findField(impl_->header.fields, name); }

// --- editing ---

EditState Table::state() const { return impl_->state; }

void Table::append()
{
    Impl& d = *impl_;
    d.requireOpen();
    if (!d.dbf.writable())
        throw UsageError("The table " + d.path + " is read-only");
    // A pending insert or edit is posted first; if that throws, no new record is begun.
    if (d.state != EditState::Browse)
        post();
    // A record of spaces: byte 0 is the flag (a space means live), and every field starts blank.
    d.buffer.assign(d.header.recordLength, ' ');
    d.pendingMemos.clear();
    d.state = EditState::Insert;
    // afterInsert runs once the state is Insert, so the handler may set fields of the new record.
    if (d.afterInsert)
        d.afterInsert(*this);
}

void Table::edit()
{
    Impl& d = *impl_;
    d.requireOpen();
    // Calling edit while already inserting or editing does nothing; it neither reloads nor locks
    // again.
    if (d.state != EditState::Browse)
        return;
    if (d.recno == 0 || (d.atEof && d.atBof))
        throw UsageError("There is no record to edit in " + d.path);
    if (!d.dbf.writable())
        throw UsageError("The table " + d.path + " is read-only");
    // The record is locked before it is read, so no other writer can change it between this read
    // and post.
    d.lockRecord(d.recno);
    try {
        std::string fresh;
        d.readRecord(d.recno, fresh);
        if (fresh[0] == detail::kDeletedFlag)
            throw RecordDeleted("Record " + std::to_string(d.recno) + " of " + d.path + " was deleted");
        d.buffer = fresh;
        // original keeps the record as read, while buffer takes the changes.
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
    // Once any change in a batch has failed, every later post in it is refused.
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
    // The record lock is released and the state reset only on success. After a failure the edit
    // stays open with its lock, so the caller can retry or cancel.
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
    // An insert not yet posted is only cancelled, because nothing of it is on disk.
    if (d.state == EditState::Insert) {
        cancel();
        return;
    }
    if (d.recno == 0 || (d.atEof && d.atBof))
        throw UsageError("There is no record to delete in " + d.path);
    // lockedHere is true only if this call took the lock, so on failure it releases only its own
    // lock; an edit's lock stays with the edit.
    const bool lockedHere = !d.holdsRecordLock;
    if (lockedHere)
        d.lockRecord(d.recno);
    try {
        auto indexLock = d.writeIndex();
        std::string onDisk;
        d.readRecord(d.recno, onDisk);
        if (indexLock) {
            // Keys are erased using the record as stored, not the edit buffer, since the index
            // holds the stored keys.
            const std::vector<std::string> keys = d.keysOf(onDisk, d.recno, nullptr);
            for (std::size_t t = 0; t < keys.size(); ++t)
                d.indexFile->erase(int(t), keys[t], d.recno);
        }
        // Only the flag byte is written; the record keeps its place and its data.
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
        // When there is no next record, the cursor steps back to the previous one but still
        // reports EOF. If it is at BOF too, the tag has no records left.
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
    // Without a tag, the search goes forward from the next number and then backward. For example,
    // deleting record 10 of 10 with record 9 live settles on 9 and sets atEof, because 9 is below
    // 10.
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
    // Buffered batch appends are written before the sync, so they reach the disk with the rest.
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
        // Character fields lose trailing spaces and NULs, but leading spaces are kept.
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
            text.remove_suffix(1);
        return std::string(text);
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Date: {
        const auto start = raw.find_first_not_of(' ');
        // Numbers and dates lose spaces on both ends; a field of only spaces gives "".
        return start == std::string_view::npos ? std::string() : std::string(trimRight(raw.substr(start)));
    }
    case FieldType::Logical: {
        // T, t, Y and y read as "T"; F, f, N and n read as "F"; anything else, such as a blank,
        // gives "".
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
        // Clamping npos to the size turns an all-space value into "", so it clears the field. For
        // example, "  12.5 " becomes "12.5".
        const std::string text(trimRight(value.substr(std::min(value.find_first_not_of(' '), value.size()))));
        if (text.empty()) {
            d.writeRaw(field, "");
            return;
        }
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // strtod must take the whole text: "12abc" stops at 'a' and is refused.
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
        // Only the first character is stored as given; an empty value stores a blank.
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
    // Text that strtod cannot begin to read gives 0; a partly numeric text gives its leading
    // number.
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
    // NaN and infinities are stored as a blank field.
    if (!std::isfinite(value)) {
        d.writeRaw(field, "");
        return;
    }
    // Right-aligned in the field's width with its decimals, as "%*.*f"
    // prints it.
    char text[640]; // the largest double with 255 decimals
    // For example, a field of width 8 with 2 decimals turns 3.14159 into "3.14", stored as "
    // 3.14"; 123456.789 gives "123456.79", 9 characters, and is refused.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, int(f.decimals));
    const std::size_t length = std::size_t(end - text);
    if (error != std::errc() || length > f.length)
        throw UsageError("The number " + std::string(text, error == std::errc() ? length : 0)
                         + " does not fit field " + f.name);
    char padded[256];
    std::memset(padded, ' ', f.length - length);
    std::memcpy(padded + (f.length - length), text, length);
    d.writeRaw(field, std::string_view(padded, f.length));
}

double Table::asDate(int field) const
{
    const Impl& d = *impl_;
    const FieldDef& f = d.fieldAt(field);
    if (f.type != FieldType::Date)
        throw UsageError("Field " + f.name + " is not a date");
    // A blank or unreadable date reads as 0.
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
        // A memo set in this edit but not yet posted is judged by its pending value, not by the
        // block on disk.
        const auto pending = d.pendingMemos.find(field);
        if (pending != d.pendingMemos.end())
            return pending->second.empty();
        return d.memoBlock(field) == 0;
    }
    // The view is built with length 2 so the NUL counts; a plain " \0" literal would stop at the
    // NUL and test only spaces.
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
    // The bytes wait in pendingMemos until post writes them with writePendingMemos.
    d.pendingMemos[field] = std::string(bytes);
}

void Table::assign(int field, const Table& source, int sourceField)
{
    const FieldDef& to = impl_->fieldAt(field);
    const FieldDef& from = source.impl_->fieldAt(sourceField);
    // Cases are tried in order: memo to memo, then identical definitions copied byte for byte,
    // then date to date, then number to Numeric, and finally anything through text. For example,
    // Character(10) into Character(20) goes through setString.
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

} // namespace dbase
