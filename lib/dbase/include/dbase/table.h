#pragma once
// A handle on a dBase table: its .dbf file, its memo file (.dbt) and its
// production index (.mdx). Each handle has its own file descriptors and
// locks, so two handles exclude each other exactly like two processes.
//
// The cursor walks the records that are not deleted, in natural (physical)
// order or, with an index tag set, in the tag's order within the current
// range. Record numbers (bookmarks) are physical, counted from 1.

#include "dbase/field.h"
#include "dbase/index_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbase {

enum class OpenMode { Shared, Exclusive };
enum class EditState { Browse, Edit, Insert };

// The keys of a tag build are sorted within this much memory. A table whose
// keys need more is sorted in runs of this size, spilled to a scratch file
// and merged, so a build's memory never grows with the table: 64 MB holds
// the keys of a whole title tag of about 500,000 records (the usual
// database never touches the disk) and is small beside the page cache that
// holds the records being read.
inline constexpr std::size_t kBuildMemoryBudget = std::size_t{64} << 20;

// How tag builds use the machine: the defaults suit every caller; tests
// shrink them to reach the paths of huge tables and of a single core.
struct BuildLimits {
    std::size_t memoryBudget = kBuildMemoryBudget;
    unsigned workers = 0; // threads extracting keys; 0: one per core
};

// How far a tag build has come: first the records read (of all records),
// then the index entries written into pages (of all entries of the tags).
struct BuildProgress {
    enum class Stage { ReadingRecords, WritingPages };
    Stage stage = Stage::ReadingRecords;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

class Table {
public:
    using Handler = std::function<void(Table&)>;

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // --- Whole tables (each refuses with TableInUse while any handle has the
    // table open, because replacing or removing files under other users
    // would lose their writes) ---

    // Creates an empty table (and its memo file when it has memo fields),
    // replacing any table of that name.
    static void create(const std::string& path, const Schema& schema);
    static bool exists(const std::string& path);
    // Copies the table with its memo and index files, replacing dest.
    static void copy(const std::string& source, const std::string& dest);
    // Renames the table with its memo and index files; dest must not exist.
    static void rename(const std::string& source, const std::string& dest);
    static void remove(const std::string& path);
    // The memo and index files that belong to the table (found ignoring
    // case), whether they exist or not.
    static std::string memoPathFor(const std::string& path);
    static std::string indexPathFor(const std::string& path);

    // --- Opening ---
    // Throws FileMissing, TableInUse (opened exclusively elsewhere, or any
    // open elsewhere when mode is Exclusive) or DamagedFile.
    void open(const std::string& path, OpenMode mode = OpenMode::Shared);
    // Posts a pending edit first; releases every lock.
    void close();
    bool isOpen() const;
    bool isExclusive() const;
    bool isReadOnly() const; // the files could only be opened for reading
    const std::string& path() const;

    // --- Layout ---
    const Schema& fields() const;
    int fieldCount() const;
    const FieldDef& field(int index) const;
    int fieldIndex(std::string_view name) const; // -1 when there is none

    // --- Cursor (moving while editing posts the edit first) ---
    void first();
    void last();
    void next();
    void prior();
    // Moves up to |count| records; returns how many it moved.
    std::int64_t moveBy(std::int64_t count);
    bool eof() const; // moved past the last record (or the table is empty)
    bool bof() const; // moved before the first record (or the table is empty)
    // Records that are not deleted, in the current range.
    std::uint64_t recordCount();
    // Physical record number of the current record, 0 when there is none.
    std::uint32_t recNo() const;
    // Goes to a record by its physical number; RecordDeleted when it is
    // deleted or does not exist.
    void gotoRecNo(std::uint32_t recno);
    // The current record's place (from 0) in the tag's order within the
    // range: its rank in the counted tag, a few page reads. None when it
    // lies outside the range, there is no current record or no tag is set.
    std::optional<std::uint64_t> position();

    // Visits every record that is not deleted, in natural order, reading
    // the file in large chunks: the fast way to search or export a whole
    // table. The table is positioned on each record in turn (fields read as
    // usual); visit returns false to stop there. Not while editing.
    void scan(const std::function<bool(Table&)>& visit);

    // --- Editing ---
    EditState state() const;
    // Starts a new blank record (Insert state) and fires the after-insert
    // handler; the record is written by post().
    void append();
    // Takes the record's lock (RecordLocked when another handle holds it)
    // and re-reads the record from disk.
    void edit();
    // Fires the before-post handler, then writes the record and its memos.
    void post();
    // Drops a pending edit or insert and releases the record's lock.
    void cancel();
    // Marks the current record deleted ("*"): it leaves every count, cursor
    // and index tag. Locks the record for the moment (RecordLocked).
    void deleteRecord();
    // Writes every change through to the disk.
    void flush();

    void setAfterInsert(Handler handler);
    Handler afterInsert() const;
    void setBeforePost(Handler handler);
    Handler beforePost() const;

    // --- Fields of the current record, by position ---
    // Text: C fields without trailing spaces; N as written; D as YYYYMMDD;
    // M as its text; L as "T"/"F"/"".
    std::string asString(int field) const;
    // Cut to the field's width at a character boundary (C); parsed (N, D);
    // stored in the memo file (M, B).
    void setString(int field, std::string_view value);
    double asNumber(int field) const;
    void setNumber(int field, double value);
    // Day number (see date.h); 0 for a blank date.
    double asDate(int field) const;
    void setDate(int field, double days);
    bool isNull(int field) const;
    // Memo text as lines (split at CR LF); stored joined with CR LF.
    std::vector<std::string> memoLines(int field) const;
    void setMemoLines(int field, const std::vector<std::string>& lines);
    // Bytes of an M or B field, exactly as stored.
    std::string blob(int field) const;
    void setBlob(int field, std::string_view bytes);
    // Copies a value from another table's field (memos and pictures too).
    void assign(int field, const Table& source, int sourceField);
    void clear(int field);
    // The field's bytes exactly as in the .dbf record.
    std::string_view raw(int field) const;

    // --- Index tags of the production index ---
    // Tag definitions in order of creation (empty without an index file).
    std::vector<TagDef> indexTags() const;
    // Builds a new tag from every record (exclusive open). ExpressionError
    // for a bad expression, UsageError for a 48th tag or a name in use.
    void addIndex(const std::string& name, const std::string& expression, bool descending = false);
    // Builds several tags in one pass over the records, as addIndex does
    // each (the key lengths of tags are worked out here). Every tag is
    // checked before the records are read.
    void addIndexes(const std::vector<TagDef>& tags);
    void deleteIndex(const std::string& name); // exclusive open
    // Orders the cursor by a tag ("" for natural order) and goes to the
    // first record; cancels the range. UsageError for an unknown tag.
    void setIndex(const std::string& name);
    const std::string& indexName() const;
    // Restricts the cursor to keys from low to high, both key prefixes and
    // inclusive, whatever their order; goes to the first record.
    void setRange(std::string_view low, std::string_view high);
    void cancelRange();
    // Goes to the first record whose key equals key (padded with spaces);
    // false, without moving, when there is none in the range.
    bool findKey(std::string_view key);
    // The current tag's key for a record holding these values (field
    // position -> value as setString() takes it), other fields blank.
    std::string keyFor(const std::vector<std::pair<int, std::string>>& values) const;
    // The current record's key in the current tag.
    std::string currentKey() const;
    // Rebuilds every tag from the records (exclusive open), in one pass over
    // the records.
    void regenerateIndexes();
    // Called on this handle's thread while tags are built (adding a tag,
    // regenerating, repairing an index a writer left half-done), often
    // enough to keep a progress window moving. An exception it throws
    // abandons the build.
    void setBuildProgress(std::function<void(const BuildProgress&)> handler);
    void setBuildLimits(const BuildLimits& limits);
    // Checks every tag against the records; throws DamagedFile saying what
    // differs.
    void verifyIndexes();

    // Holds the table's append lock and one index batch across many
    // appends and edits, so bulk loads do not pay for locking every record.
    // Other handles that need those locks meanwhile wait a few seconds,
    // then fail with TableInUse: keep batches short (a thousand records).
    // After a failed change no further record is written and commit()
    // throws; the index is then rebuilt by its next user.
    class Batch {
    public:
        explicit Batch(Table& table);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        Table& table_;
        bool done_ = false;
    };

    // Appends every record of source that is not deleted, in its natural
    // order: the fields byte for byte, the memos and pictures copied into
    // this table's memo file (one the source cannot read is left empty).
    // The fast copy between two tables of the same layout (UsageError
    // otherwise): records are read and written in large pieces, posted as
    // usual (the before-post handler fires for each) in batches of a
    // thousand. Returns how many records were appended.
    std::uint64_t appendAllFrom(Table& source);

    // --- Maintenance on an exclusive open ---
    // Removes every record (the files shrink to their headers).
    void empty();
    // Rewrites the table without its deleted records and the memo file
    // without dead blocks; rebuilds the index.
    void pack();

private:
    // Requires an open table; posts a pending edit first (moving, ranges
    // and tag changes all end the edit like this).
    void postPending();

    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Joins memo lines with CR LF, and splits memo text at CR LF (a lone LF
// also ends a line).
std::string joinMemoLines(const std::vector<std::string>& lines);
std::vector<std::string> splitMemoLines(std::string_view text);

} // namespace dbase
