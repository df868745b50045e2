// The production index: counted B+trees compared with a plain ordered set,
// the tag directory, page reuse, and locking between handles and processes.

#include "dbase/errors.h"
#include "dbase/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbase::IndexEntry;
using dbase::IndexFile;
using dbase::TagDef;
using Entry = std::pair<std::string, std::uint32_t>;
namespace fs = std::filesystem;

// Makes a fresh directory under the system temp directory and removes it, with everything in it,
// on destruction.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "nk-index-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

class IndexFileTest : public ::testing::Test {
protected:
    // Every test starts from a newly created, empty index at table.mdx in its own directory.
    IndexFileTest() : path(dir.file("table.mdx")) { IndexFile::create(path); }

    TempDir dir;
    std::string path;
};

TagDef tagDef(std::string name, std::uint16_t keyLength)
{
    // Every tag built this way is ascending, with the expression "UPPER(R0)".
    return {std::move(name), "UPPER(R0)", false, keyLength};
}

// A key of the given length from a small alphabet, so that equal keys and
// shared prefixes are common.
std::string randomKey(std::mt19937& random, std::uint16_t keyLength, int alphabet)
{
    std::string key(keyLength, ' ');
    // Only the first three bytes vary and the rest stay spaces; for key length 1 with alphabet 6
    // there are just six distinct keys.
    const std::size_t significant = std::min<std::size_t>(keyLength, 3);
    for (std::size_t i = 0; i < significant; ++i)
        key[i] = static_cast<char>('A' + random() % alphabet);
    if (keyLength > 3)
        key[keyLength - 1] = static_cast<char>(0xF0 + random() % 3); // high bytes must sort as unsigned
    return key;
}

// Rank of the first element not satisfying `below`, counted in the model.
template <class Below>
std::uint64_t modelCount(const std::set<Entry>& model, Below below)
{
    // count_if walks the whole set, so the result does not depend on the set's own ordering, only
    // on the predicate.
    return static_cast<std::uint64_t>(std::count_if(model.begin(), model.end(), below));
}

// Returns the first `length` bytes, or the whole key when it is shorter.
std::string unsignedPrefix(const std::string& key, std::size_t length) { return key.substr(0, length); }

bool bytesLess(const std::string& a, const std::string& b)
{
    // Compares bytes as unsigned values, so 0xF0 sorts after 'Z' and a proper prefix sorts before
    // any longer key it starts.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool entryLess(const Entry& a, const Entry& b)
{
    // Equal keys are ordered by record number, ascending.
    return bytesLess(a.first, b.first) || (a.first == b.first && a.second < b.second);
}

// Checks every query of one tag against the model.
void expectMatchesModel(const IndexFile& index, int tag, const std::set<Entry>& model, std::mt19937& random,
                        std::uint16_t keyLength)
{
    index.verify(tag);
    std::vector<Entry> ordered(model.begin(), model.end());
    // Re-sorting with entryLess gives the order the index is expected to hold.
    std::sort(ordered.begin(), ordered.end(), entryLess);
    ASSERT_EQ(index.size(tag), ordered.size());
    // Caps the checked ranks at about 300; 3000 entries gives a step of 10.
    const std::size_t step = std::max<std::size_t>(1, ordered.size() / 300);
    for (std::size_t rank = 0; rank < ordered.size(); rank += step) {
        const IndexEntry entry = index.entryAt(tag, rank);
        ASSERT_EQ(entry.key, ordered[rank].first) << "rank " << rank;
        ASSERT_EQ(entry.recno, ordered[rank].second) << "rank " << rank;
        // lowerRank of an entry that is present must return that entry's own rank.
        ASSERT_EQ(index.lowerRank(tag, entry.key, entry.recno), rank);
    }
    if (!ordered.empty()) {
        const IndexEntry last = index.entryAt(tag, ordered.size() - 1);
        EXPECT_EQ(Entry(last.key, last.recno), ordered.back());
    }
    for (int probe = 0; probe < 60; ++probe) {
        const std::string key = randomKey(random, keyLength, 6);
        const std::uint32_t recno = random() % 4000;
        const Entry target(key, recno);
        ASSERT_EQ(index.lowerRank(tag, key, recno),
                  modelCount(model, [&](const Entry& e) { return entryLess(e, target); }));
        // The prefix length ranges from 0 to keyLength; an empty prefix must give keyLowerRank 0
        // and keyUpperRank equal to the size.
        const std::string prefix = unsignedPrefix(key, random() % (keyLength + 1));
        const auto cut = [&](const Entry& e) { return unsignedPrefix(e.first, prefix.size()); };
        // keyLowerRank counts entries whose key, cut to the prefix length, sorts below the prefix.
        ASSERT_EQ(index.keyLowerRank(tag, prefix),
                  modelCount(model, [&](const Entry& e) { return bytesLess(cut(e), prefix); }))
            << "prefix length " << prefix.size();
        // keyUpperRank counts entries whose cut key does not sort above the prefix; for keys AB,
        // AC, BA and prefix A the lower rank is 0 and the upper rank is 2.
        ASSERT_EQ(index.keyUpperRank(tag, prefix),
                  modelCount(model, [&](const Entry& e) { return !bytesLess(prefix, cut(e)); }))
            << "prefix length " << prefix.size();
    }
}

std::vector<IndexEntry> toEntries(const std::set<Entry>& model)
{
    std::vector<IndexEntry> entries;
    for (const auto& [key, recno] : model)
        entries.push_back({key, recno});
    // The fixed seed 7 shuffles the entries the same way on every run, so addTag and rebuildTag
    // get unsorted input that is still reproducible.
    std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
    return entries;
}

// Each instance runs with the key length given by the test parameter.
class IndexModelTest : public IndexFileTest, public ::testing::WithParamInterface<std::uint16_t> {};

// Bulk build, inserts that split pages, erases that empty and merge them, a
// rebuild, emptying the tree and filling it again; after every phase the
// batch is committed and a second handle checks what reached the disk.
TEST_P(IndexModelTest, MatchesAnOrderedSetThroughEveryKindOfChange)
{
    const std::uint16_t keyLength = GetParam();
    // Seeding with the key length gives each instance different but repeatable data.
    std::mt19937 random(keyLength);
    std::set<Entry> model;
    const auto randomEntry = [&] { return Entry(randomKey(random, keyLength, 6), random() % 4000); };
    IndexFile index(path);
    // The second handle shows what was committed to disk rather than what one handle has in
    // memory.
    IndexFile reader(path);
    const auto checkPhase = [&](const char* phase) {
        SCOPED_TRACE(phase);
        {
            // The writing handle is checked under its own read lock first, then the reader, which
            // has to pick up the commit.
            auto lock = index.lockForRead();
            expectMatchesModel(index, 0, model, random, keyLength);
        }
        auto lock = reader.lockForRead();
        expectMatchesModel(reader, 0, model, random, keyLength);
    };

    // The set ignores duplicates, so this stops at exactly 3000 distinct entries.
    while (model.size() < 3000)
        model.insert(randomEntry());
    {
        auto lock = index.lockForWrite();
        index.addTag(tagDef("T", keyLength), toEntries(model));
        lock.commit();
    }
    checkPhase("bulk build");

    {
        auto lock = index.lockForWrite();
        for (int i = 0; i < 3000; ++i) {
            const Entry entry = randomEntry();
            // The index is touched only when the model gained the entry, because inserting a
            // duplicate throws UsageError.
            if (model.insert(entry).second)
                index.insert(0, entry.first, entry.second);
        }
        lock.commit();
    }
    checkPhase("inserts");

    {
        auto lock = index.lockForWrite();
        std::vector<Entry> all(model.begin(), model.end());
        std::shuffle(all.begin(), all.end(), random);
        // Only the first four fifths of the shuffled entries are erased, so 80 percent go in
        // random order.
        all.resize(all.size() * 4 / 5);
        for (std::size_t i = 0; i < all.size(); ++i) {
            index.erase(0, all[i].first, all[i].second);
            model.erase(all[i]);
            // Verifying every 200 erasures catches a structural fault close to the change that
            // caused it.
            if (i % 200 == 0)
                index.verify(0);
        }
        lock.commit();
    }
    checkPhase("erases");

    {
        auto lock = index.lockForWrite();
        for (int i = 0; i < 2000; ++i) {
            const Entry entry = randomEntry();
            // Each random entry toggles: it is erased when present and inserted when absent, in
            // both model and index.
            if (model.erase(entry) == 1)
                index.erase(0, entry.first, entry.second);
            else if (model.insert(entry).second)
                index.insert(0, entry.first, entry.second);
        }
        lock.commit();
    }
    checkPhase("mixed");

    {
        // Erasing runs of neighbouring entries empties whole pages, inserts
        // then land below the first bounds of interior pages, and later runs
        // merge those pages into their neighbours.
        auto lock = index.lockForWrite();
        for (int cycle = 0; cycle < 40; ++cycle) {
            std::vector<Entry> ordered(model.begin(), model.end());
            std::sort(ordered.begin(), ordered.end(), entryLess);
            // The run is 100..499 entries, clipped to the current size, and from is chosen so the
            // run fits.
            const std::size_t run = std::min<std::size_t>(ordered.size(), 100 + random() % 400);
            const std::size_t from = random() % (ordered.size() - run + 1);
            for (std::size_t i = from; i < from + run; ++i) {
                index.erase(0, ordered[i].first, ordered[i].second);
                model.erase(ordered[i]);
            }
            // Puts back every first to eighth entry of the erased run, leaving a thinned gap.
            for (std::size_t i = from; i < from + run; i += 1 + random() % 8) { // back into the gap
                model.insert(ordered[i]);
                index.insert(0, ordered[i].first, ordered[i].second);
            }
            for (int i = 0; i < 150; ++i) {
                const Entry entry = randomEntry();
                if (model.insert(entry).second)
                    index.insert(0, entry.first, entry.second);
            }
            index.verify(0);
        }
        lock.commit();
    }
    checkPhase("churn");

    {
        auto lock = index.lockForWrite();
        for (int i = 0; i < 500; ++i)
            model.insert(randomEntry());
        // The rebuild is given the whole model plus up to 500 new entries and must replace the
        // tree's contents with exactly that set.
        index.rebuildTag(0, toEntries(model));
        lock.commit();
    }
    checkPhase("rebuild");

    {
        // Inserts below the first bound of interior pages make that bound
        // stale; erasing in order then merges such pages into their left
        // neighbours.
        auto lock = index.lockForWrite();
        for (int i = 0; i < 3000; ++i) {
            const Entry entry = randomEntry();
            if (model.insert(entry).second)
                index.insert(0, entry.first, entry.second);
        }
        std::size_t erased = 0;
        // The copy is taken because the model is iterated while the index is emptied entry by
        // entry.
        for (const Entry& entry : std::vector<Entry>(model.begin(), model.end())) {
            index.erase(0, entry.first, entry.second);
            if (++erased % 100 == 0) {
                index.verify(0);
                // After n erasures the index must hold the model's size minus n entries.
                ASSERT_EQ(index.size(0), model.size() - erased);
            }
        }
        model.clear();
        lock.commit();
    }
    checkPhase("emptied");

    {
        auto lock = index.lockForWrite();
        // Every key is the same, so ascending recnos place each insert after all existing entries.
        for (std::uint32_t recno = 1; recno <= 2000; ++recno) { // appends in record order
            const Entry entry(std::string(keyLength, 'K'), recno);
            model.insert(entry);
            index.insert(0, entry.first, entry.second);
        }
        lock.commit();
    }
    checkPhase("appended");
}

// Lengths 1 and 240 are the extremes; 241 is refused in the tag directory test.
INSTANTIATE_TEST_SUITE_P(KeyLengths, IndexModelTest, ::testing::Values(1, 7, 100, 240));

TEST_F(IndexFileTest, EqualKeysAreOrderedByRecordNumber)
{
    IndexFile index(path);
    auto lock = index.lockForWrite();
    const std::string same = "SMITH";
    // The unsorted initial entries check that addTag orders equal keys by recno.
    index.addTag(tagDef("NAME", 5), {{same, 40}, {"ADAMS", 7}, {same, 3}});
    for (const std::uint32_t recno : {25u, 1u, 99u, 0xFFFFFFFFu})
        index.insert(0, same, recno);
    index.insert(0, "ZORRO", 2);

    // Rank 0 is ADAMS, ranks 1..6 are these SMITH recnos, rank 7 is ZORRO.
    const std::vector<std::uint32_t> expected = {1, 3, 25, 40, 99, 0xFFFFFFFF};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IndexEntry entry = index.entryAt(0, i + 1);
        EXPECT_EQ(entry.key, same);
        EXPECT_EQ(entry.recno, expected[i]);
    }
    // keyLowerRank 1 counts only ADAMS; keyUpperRank 7 adds all six SMITH entries.
    EXPECT_EQ(index.keyLowerRank(0, same), 1u);
    EXPECT_EQ(index.keyUpperRank(0, same), 7u);
    // ADAMS and SMITH with recnos 1, 3 and 25 come before SMITH/26, giving rank 4.
    EXPECT_EQ(index.lowerRank(0, same, 26), 4u);
    // Letter ranges: everything from 0x01 up to "S" + 0xFF.
    EXPECT_EQ(index.keyUpperRank(0, "S\xFF") - index.keyLowerRank(0, "S"), 6u);
    EXPECT_EQ(index.keyUpperRank(0, "\xFF"), 8u);
    EXPECT_EQ(index.keyLowerRank(0, "\x01"), 0u);
    // Inserting an entry that is already there is UsageError, while erasing one that is absent
    // throws DamagedFile.
    EXPECT_THROW(index.insert(0, same, 25), dbase::UsageError);
    EXPECT_THROW(index.erase(0, same, 26), dbase::DamagedFile);
    index.erase(0, same, 25);
    index.verify(0);
    lock.commit();

    auto readLock = index.lockForRead();
    // Eight entries minus the one erased leaves 7.
    EXPECT_EQ(index.size(0), 7u);
}

TEST_F(IndexFileTest, TagDirectoryKeepsDefinitionsAndRefusesBadOnes)
{
    // The expression is 25 + 250 = 275 characters, accepted, while the 289-character one below is
    // refused.
    const std::string longExpression = "UPPER(SUBSTR(R0, 1, 99))+" + std::string(250, 'X');
    {
        IndexFile index(path);
        auto lock = index.lockForWrite();
        index.addTag({"IDX0", "STR(RECNO, 20, 4)", false, 20}, {});
        index.addTag({"IdxF1", longExpression, true, 100}, {{std::string(100, 'a'), 1}});
        lock.commit();
    }
    IndexFile index(path);
    const std::vector<TagDef> tags = index.tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].name, "IdxF1");
    EXPECT_EQ(tags[1].expression, longExpression);
    EXPECT_TRUE(tags[1].descending);
    EXPECT_EQ(tags[1].keyLength, 100);
    EXPECT_FALSE(tags[0].descending);
    // Tag lookup ignores case, and an unknown name gives -1.
    EXPECT_EQ(index.findTag("idxf1"), 1);
    EXPECT_EQ(index.findTag("IDX2"), -1);

    auto lock = index.lockForWrite();
    const struct {
        const char* what;
        TagDef def;
        std::vector<IndexEntry> entries;
    } refused[] = {
        {"empty name", {"", "R0", false, 5}, {}},
        {"eleven characters", {"ABCDEFGHIJK", "R0", false, 5}, {}},
        {"name taken in other case", {"idx0", "R0", false, 5}, {}},
        {"key length 0", {"K0", "R0", false, 0}, {}},
        {"key length 241", {"K241", "R0", false, 241}, {}},
        {"expression too long", {"LONG", std::string(289, 'X'), false, 5}, {}},
        {"key of wrong length", {"SHORT", "R0", false, 5}, {{"ABCD", 1}}},
        {"same entry twice", {"TWICE", "R0", false, 5}, {{"ABCDE", 1}, {"ABCDE", 1}}},
    };
    // Each refused definition must throw UsageError and must leave the tag count at two.
    for (const auto& c : refused)
        EXPECT_THROW(index.addTag(c.def, c.entries), dbase::UsageError) << c.what;
    EXPECT_THROW(index.insert(0, "short", 1), dbase::UsageError);
    EXPECT_THROW(index.dropTag("NOSUCH"), dbase::UsageError);
    EXPECT_EQ(index.tags().size(), 2u);
    // Dropping is also case-insensitive, and the remaining tag moves down to index 0.
    index.dropTag("idx0");
    EXPECT_EQ(index.findTag("IdxF1"), 0);
    EXPECT_EQ(index.size(0), 1u);
    lock.commit();
}

TEST_F(IndexFileTest, HoldsFortySevenTagsAndRefusesTheFortyEighth)
{
    IndexFile index(path);
    {
        auto lock = index.lockForWrite();
        // Each of the kMaxTags tags gets one 240-byte key of one letter and recno equal to its
        // number.
        for (int t = 0; t < IndexFile::kMaxTags; ++t)
            index.addTag(tagDef("IDX" + std::to_string(t), 240),
                         {{std::string(240, static_cast<char>('A' + t % 26)), static_cast<std::uint32_t>(t)}});
        EXPECT_THROW(index.addTag(tagDef("IDX47", 240), {}), dbase::UsageError);
        lock.commit();
    }
    IndexFile other(path);
    auto lock = other.lockForRead();
    ASSERT_EQ(other.tags().size(), 47u);
    EXPECT_EQ(other.tags()[46].name, "IDX46");
    // Tag 46, the last one, holds recno 46, so the directory order matches the order of creation.
    EXPECT_EQ(other.entryAt(46, 0).recno, 46u);
    for (int t = 0; t < IndexFile::kMaxTags; ++t)
        other.verify(t);
}

// Dropped tags, rebuilt tags and emptied pages are reused, so repeating the
// same work does not make the file grow.
TEST_F(IndexFileTest, PagesOfDroppedAndEmptiedTreesAreReused)
{
    IndexFile index(path);
    std::vector<IndexEntry> entries;
    for (std::uint32_t recno = 0; recno < 20000; ++recno)
        entries.push_back({std::to_string(1000000 + recno * 7919 % 20000) + std::string(33, '-'), recno});
    const auto round = [&] {
        auto lock = index.lockForWrite();
        index.addTag(tagDef("KEEP", 40), entries);
        index.addTag(tagDef("GONE", 40), entries);
        // Rebuilding KEEP, which is tag 0, with the same entries replaces its whole tree.
        index.rebuildTag(0, entries);
        index.dropTag("GONE");
        // Emptying the tree and putting back every second entry makes pages empty out and then
        // fill again.
        for (const IndexEntry& entry : entries)
            index.erase(0, entry.key, entry.recno);
        for (std::size_t i = 0; i < entries.size(); i += 2)
            index.insert(0, entries[i].key, entries[i].recno);
        index.verify(0);
        // Dropping KEEP leaves no tag, so every page used in the round becomes free.
        index.dropTag("KEEP");
        lock.commit();
    };
    round();
    const auto sizeAfterOne = fs::file_size(path);
    for (int i = 0; i < 4; ++i)
        round();
    // Rounds two to five must fit in the pages freed by earlier rounds.
    EXPECT_LE(fs::file_size(path), sizeAfterOne);
    // Nothing is left in use, so the file shrinks back to its header.
    EXPECT_EQ(fs::file_size(path), 2u * 8192u);
}

TEST_F(IndexFileTest, SecondHandleSeesCommittedChangesAfterLocking)
{
    IndexFile writer(path);
    IndexFile reader(path);
    {
        auto lock = writer.lockForWrite();
        std::vector<IndexEntry> entries;
        for (std::uint32_t recno = 0; recno < 5000; ++recno)
            entries.push_back({std::to_string(100000 + recno), recno});
        writer.addTag(tagDef("NUM", 6), entries);
        lock.commit();
        writer.flush();
    }
    {
        auto lock = reader.lockForRead();
        ASSERT_EQ(reader.findTag("NUM"), 0);
        EXPECT_EQ(reader.entryAt(0, 10).key, "100010"); // now cached by the reader
    }
    {
        auto lock = writer.lockForWrite();
        // "100009" with recno 99999 sorts after "100009" with recno 9, so it takes rank 10, and
        // erasing "100010" keeps the size at 5000.
        writer.insert(0, "100009", 99999);
        writer.erase(0, "100010", 10);
        lock.commit();
    }
    auto lock = reader.lockForRead();
    EXPECT_EQ(reader.size(0), 5000u);
    // The reader must drop what it cached under its earlier lock; a stale page would still give
    // recno 10 here.
    EXPECT_EQ(reader.entryAt(0, 10).recno, 99999u);
    EXPECT_EQ(reader.entryAt(0, 11).key, "100011");
    reader.verify(0);
}

TEST_F(IndexFileTest, HandlesOfOneProcessExcludeEachOther)
{
    IndexFile first(path);
    IndexFile second(path);
    second.setLockTimeout(std::chrono::milliseconds(100));
    {
        // Two read locks from different handles of one process can coexist.
        auto lock = first.lockForRead();
        auto shared = second.lockForRead();
        EXPECT_THROW(second.lockForWrite(), dbase::UsageError); // no upgrade of its own read lock
    }
    auto lock = first.lockForWrite();
    // While first holds the write lock, second gets TableInUse for either lock once its 100 ms
    // timeout passes.
    EXPECT_THROW(second.lockForRead(), dbase::TableInUse);
    EXPECT_THROW(second.lockForWrite(), dbase::TableInUse);
    // Queries need a lock held by the same handle; a lock held by another handle does not count.
    EXPECT_THROW(second.size(0), dbase::UsageError); // no lock held
}

TEST_F(IndexFileTest, BatchWithoutCommitLeavesTheFileDirtyUntilRebuilt)
{
    IndexFile writer(path);
    IndexFile next(path);
    {
        auto lock = writer.lockForWrite();
        writer.addTag(tagDef("A", 3), {{"abc", 1}, {"abd", 2}});
        lock.commit();
    }
    const auto sizeBefore = fs::file_size(path);
    {
        auto lock = writer.lockForWrite();
        EXPECT_FALSE(writer.isDirty());
        // The insert into A and the new tag B are in one batch that is never committed.
        writer.insert(0, "abe", 3);
        std::vector<IndexEntry> many;
        for (std::uint32_t recno = 0; recno < 20000; ++recno)
            many.push_back({std::to_string(100 + recno % 900), recno});
        writer.addTag(tagDef("B", 3), many); // its pages go to disk before commit
        // Destroyed without commit, as when the writer throws.
    }
    // Growth of more than ten pages shows B's pages were written before any commit.
    EXPECT_GT(fs::file_size(path), sizeBefore + 10 * 8192);
    {
        auto lock = next.lockForRead();
        EXPECT_TRUE(next.isDirty());
        EXPECT_EQ(next.tags().size(), 1u);
        EXPECT_EQ(next.size(0), 2u); // the abandoned batch never reached the pages
    }
    {
        auto lock = next.lockForWrite();
        EXPECT_TRUE(next.isDirty());
        // A rebuild under a write lock is what clears the dirty state; the lost insert is supplied
        // here explicitly.
        next.rebuildTag(0, {{"abc", 1}, {"abd", 2}, {"abe", 3}});
        lock.commit();
    }
    // The pages of the lost batch were found unused and given back.
    EXPECT_LE(fs::file_size(path), sizeBefore + 8192);
    auto lock = writer.lockForRead();
    EXPECT_FALSE(writer.isDirty());
    EXPECT_EQ(writer.tags().size(), 1u);
    EXPECT_EQ(writer.size(0), 3u);
    writer.verify(0);
}

// Every recovery rebuilds the tags; the pages of the old trees and of lost
// batches are found and reused, so repeated failures do not grow the file.
TEST_F(IndexFileTest, RepeatedRecoveriesKeepTheFileSize)
{
    std::vector<IndexEntry> entries;
    for (std::uint32_t recno = 0; recno < 20000; ++recno)
        entries.push_back({std::to_string(1000000 + recno * 7919 % 20000) + std::string(13, '-'), recno});
    IndexFile index(path);
    {
        auto lock = index.lockForWrite();
        index.addTag(tagDef("A", 20), entries);
        index.addTag(tagDef("B", 20), entries);
        lock.commit();
    }
    std::uintmax_t sizeAfterFirst = 0;
    // Each iteration abandons a batch that adds LOST and inserts into tag 0, then recovers by
    // rebuilding both tags under a new write lock.
    for (int failure = 0; failure < 5; ++failure) {
        {
            auto lock = index.lockForWrite();
            index.addTag(tagDef("LOST", 20), entries);
            // This batch's lock goes out of scope without commit, which is why the next lock sees
            // the file dirty.
            index.insert(0, std::string(20, 'z'), 1);
        }
        auto lock = index.lockForWrite();
        ASSERT_TRUE(index.isDirty());
        index.rebuildTag(0, entries);
        index.rebuildTag(1, entries);
        lock.commit();
        if (failure == 0)
            sizeAfterFirst = fs::file_size(path);
    }
    // Failures two to five must not grow the file beyond its size after the first recovery.
    EXPECT_LE(fs::file_size(path), sizeAfterFirst);
    auto lock = index.lockForRead();
    EXPECT_FALSE(index.isDirty());
    index.verify(0);
    index.verify(1);
    EXPECT_EQ(index.size(1), entries.size());
}

TEST_F(IndexFileTest, NestedLocksJoinTheOuterOne)
{
    IndexFile index(path);
    IndexFile other(path);
    other.setLockTimeout(std::chrono::milliseconds(50));
    {
        auto outer = index.lockForWrite();
        {
            auto inner = index.lockForWrite();
            index.addTag(tagDef("N", 2), {{"aa", 1}});
            inner.commit(); // only the outer lock writes
            auto read = index.lockForRead();
            EXPECT_EQ(index.size(0), 1u);
        }
        auto readAfterBatch = index.lockForRead();
        // Committing the outer lock ends the batch, so the insert that follows throws UsageError
        // even though a read lock is still held.
        outer.commit(); // writes although a read lock taken inside lives on
        EXPECT_THROW(index.insert(0, "bb", 2), dbase::UsageError);
        EXPECT_EQ(index.size(0), 1u);
        // The read lock taken inside the batch still excludes other handles until it is destroyed.
        EXPECT_THROW(other.lockForRead(), dbase::TableInUse); // still held for that read lock
    }
    auto lock = other.lockForRead();
    // The other handle sees the committed tag and a file that is not dirty.
    EXPECT_FALSE(other.isDirty());
    EXPECT_EQ(other.size(0), 1u);
}

// A child process that holds the write lock until the parent lets it go.
// Closing the parent's end of the pipe (also when an assertion fails) makes
// the child give up without committing.
class LockingChild {
public:
    // Two pipes: ready carries one byte from child to parent, release carries one byte from parent
    // to child. The child closes the ends it does not use and never returns from runChild, while
    // the parent blocks until the child reports that it holds the write lock; if the child exits
    // first, the read returns 0 and the constructor throws.
    explicit LockingChild(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            runChild(path, ready[1], release[0]);
        }
        ::close(ready[1]);
        ::close(release[0]);
        readyFd_ = ready[0];
        releaseFd_ = release[1];
        char byte = 0;
        if (::read(readyFd_, &byte, 1) != 1)
            throw std::runtime_error("the child did not take the lock");
    }
    // Closing the release end gives the child end-of-file instead of a byte, so it exits without
    // committing; wait then reaps it.
    ~LockingChild()
    {
        ::close(readyFd_);
        if (releaseFd_ >= 0)
            ::close(releaseFd_);
        wait();
    }
    // Lets the child commit and end; true when it succeeded.
    bool commitAndEnd()
    {
        const char byte = 'c';
        // Sending the byte lets the child commit; closing the end afterwards and setting it to -1
        // keeps the destructor from closing it again.
        const bool sent = ::write(releaseFd_, &byte, 1) == 1;
        ::close(releaseFd_);
        releaseFd_ = -1;
        // Success needs both the byte delivered and a child exit status of 0.
        return sent && wait() == 0;
    }

private:
    // Runs in the forked child: it takes the write lock, adds tag CHILD, signals ready and commits
    // only when a release byte arrives, exiting with status 0 then and 1 on end-of-file or any
    // exception; _exit leaves without running the parent's atexit handlers or static destructors.
    [[noreturn]] static void runChild(const std::string& path, int readyFd, int releaseFd)
    {
        int status = 1;
        try {
            IndexFile index(path);
            auto lock = index.lockForWrite();
            index.addTag(tagDef("CHILD", 4), {{"kid1", 1}});
            char byte = 'r';
            if (::write(readyFd, &byte, 1) == 1 && ::read(releaseFd, &byte, 1) == 1) {
                lock.commit();
                status = 0;
            }
        } catch (...) {
        }
        ::_exit(status);
    }
    // Reaps the child at most once and keeps the status, so later calls return the cached value; a
    // child killed by a signal gives -1.
    int wait()
    {
        if (pid_ <= 0)
            return exitStatus_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus_;
    }

    pid_t pid_ = 0;
    int readyFd_ = -1;
    int releaseFd_ = -1;
    int exitStatus_ = -1;
};

TEST_F(IndexFileTest, WriteLockHeldByAnotherProcessTimesOut)
{
    IndexFile index(path);
    // The child holds the write lock from here until commitAndEnd.
    LockingChild child(path);
    index.setLockTimeout(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(index.lockForWrite(), dbase::TableInUse);
    // lockForWrite must keep retrying for the whole timeout before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // A read lock is refused as well while the child holds the write lock.
    EXPECT_THROW(index.lockForRead(), dbase::TableInUse);

    ASSERT_TRUE(child.commitAndEnd());
    auto lock = index.lockForWrite();
    // After the child's commit its tag CHILD is the first and only one.
    EXPECT_EQ(index.findTag("CHILD"), 0);
    EXPECT_FALSE(index.isDirty());
}

TEST_F(IndexFileTest, DeadWriterLeavesTheFileDirty)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child exits with _exit while still holding its write lock, so no commit and no lock
    // destructor ever run.
    if (child == 0) {
        IndexFile index(path);
        auto lock = index.lockForWrite();
        index.addTag(tagDef("LOST", 4), {{"lost", 1}});
        ::_exit(0); // dies in the middle of its batch
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The parent's new handle finds the file dirty and the child's tag absent.
    IndexFile index(path);
    auto lock = index.lockForRead();
    EXPECT_TRUE(index.isDirty());
    EXPECT_TRUE(index.tags().empty());
}

TEST_F(IndexFileTest, OpeningReportsMissingAndDamagedFiles)
{
    // A path that does not exist gives FileMissing rather than DamagedFile.
    EXPECT_THROW(IndexFile(dir.file("none.mdx")), dbase::FileMissing);
    {
        IndexFile index(path);
        auto lock = index.lockForWrite();
        index.addTag({"IDX0", "UPPER(R0)", true, 10}, {{"0123456789", 1}});
        index.addTag({"IDXF1", "R_FILTER+UPPER(R0)", false, 11}, {});
        lock.commit();
    }
    // Copies the committed index and overwrites a single byte at the given offset of the copy.
    const auto damagedCopy = [&](const std::string& name, std::size_t offset, char value) {
        const std::string copy = dir.file(name);
        fs::copy_file(path, copy);
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        file.put(value);
        return copy;
    };
    // A byte of the header outside the tag directory: the definitions survive.
    const std::string badChecksum = damagedCopy("sum.mdx", 40, 'x');
    EXPECT_THROW(IndexFile{badChecksum}, dbase::DamagedFile);
    // readTagDefinitions still recovers both definitions where opening the file fails.
    const std::vector<TagDef> salvaged = IndexFile::readTagDefinitions(badChecksum);
    ASSERT_EQ(salvaged.size(), 2u);
    EXPECT_EQ(salvaged[0].name, "IDX0");
    EXPECT_TRUE(salvaged[0].descending);
    EXPECT_EQ(salvaged[1].expression, "R_FILTER+UPPER(R0)");
    EXPECT_EQ(salvaged[1].keyLength, 11);

    // With byte 0 overwritten, readTagDefinitions returns nothing, just as it does for a file that
    // does not exist.
    const std::string badMagic = damagedCopy("magic.mdx", 0, 'Z');
    EXPECT_THROW(IndexFile{badMagic}, dbase::DamagedFile);
    EXPECT_TRUE(IndexFile::readTagDefinitions(badMagic).empty());
    EXPECT_TRUE(IndexFile::readTagDefinitions(dir.file("none.mdx")).empty());

    const std::string cut = dir.file("cut.mdx");
    fs::copy_file(path, cut);
    // Cutting 100 bytes short of three 8192-byte pages leaves a partial page at the end.
    fs::resize_file(cut, 3 * 8192 - 100);
    EXPECT_THROW(IndexFile{cut}, dbase::DamagedFile);
}

TEST_F(IndexFileTest, CreateReplacesAnIndexOthersHaveOpen)
{
    IndexFile old(path);
    {
        auto lock = old.lockForWrite();
        old.addTag(tagDef("OLD", 3), {{"old", 1}});
        lock.commit();
        auto read = old.lockForRead();
        EXPECT_EQ(old.entryAt(0, 0).key, "old");
    }
    // The file is recreated while the handle old is still open on it.
    IndexFile::create(path);
    {
        IndexFile fresh(path);
        auto lock = fresh.lockForWrite();
        fresh.addTag(tagDef("NEW", 3), {{"new", 2}});
        lock.commit();
    }
    // old's next lock must read the new file: tag NEW at index 0 with the key "new".
    auto lock = old.lockForRead();
    ASSERT_EQ(old.findTag("NEW"), 0);
    EXPECT_EQ(old.entryAt(0, 0).key, "new");
}

} // namespace
