// Damaged index files: truncated, bit-flipped, overwritten, random, and
// pages altered behind a valid checksum. Every use must end in DamagedFile
// or in results that are at least well-formed; never in a crash (this test
// also runs under AddressSanitizer).

#include "dbase/btree_page.h"
#include "dbase/errors.h"
#include "dbase/index_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace {

using dbase::IndexEntry;
using dbase::IndexFile;
namespace fs = std::filesystem;
namespace bt = dbase::btree;
using Bytes = std::vector<unsigned char>;

// Makes a fresh directory under the system temp directory and removes it, with everything in it,
// on destruction, so each test works on its own files.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "nk-index-fuzz-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is a mutable
        // std::string whose data() is passed.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces build the end-of-stream iterator, so the whole file is read unformatted; a
    // file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& bytes)
{
    // Truncating matters because the same path is reused for every case, and a shorter damaged
    // copy must not keep the tail of a longer earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string randomKey(std::mt19937& random, std::size_t length)
{
    std::string key(length, ' ');
    for (char& c : key)
        c = static_cast<char>('A' + random() % 20);
    return key;
}

// An index with a shallow and a deep tag and some free pages.
Bytes buildSample(const std::string& path)
{
    // A fixed seed makes the sample identical on every run, so a case label from SCOPED_TRACE
    // reproduces the same bytes.
    std::mt19937 random(1);
    IndexFile::create(path);
    IndexFile index(path);
    auto lock = index.lockForWrite();
    // The tags are named TAG12 and TAG240, and each gets 1500 entries.
    for (const std::uint16_t keyLength : {12, 240}) {
        std::vector<IndexEntry> entries;
        for (std::uint32_t recno = 0; recno < 1500; ++recno)
            entries.push_back({randomKey(random, keyLength), recno});
        index.addTag({"TAG" + std::to_string(keyLength), "UPPER(R0)", false, keyLength}, entries);
        // Erasing recnos 0, 3, 6, ... removes 500 of the 1500 entries, leaving partly filled
        // leaves in the sample.
        for (std::uint32_t recno = 0; recno < 1500; recno += 3)
            index.erase(index.findTag("TAG" + std::to_string(keyLength)), entries[recno].key, recno);
    }
    // Adding a 100-byte-key tag and dropping it at once is what leaves the free pages in the file.
    index.addTag({"GONE", "R1", false, 100}, {{std::string(100, 'x'), 1}});
    index.dropTag("GONE");
    // Committing before readAll makes the returned bytes the committed state.
    lock.commit();
    return readAll(path);
}

// Uses the index every way the table does; only DamagedFile may stop it.
void exercise(const std::string& path, std::mt19937& random)
{
    IndexFile index(path);
    // Caps every lock wait at 200 ms, so a case whose lock state was damaged cannot stall the run.
    index.setLockTimeout(std::chrono::milliseconds(200));
    const auto tagCount = static_cast<int>(index.tags().size());
    {
        auto lock = index.lockForRead();
        for (int tag = 0; tag < tagCount; ++tag) {
            const std::uint64_t size = index.size(tag);
            const std::uint16_t keyLength = index.tags()[static_cast<std::size_t>(tag)].keyLength;
            if (size > 0) {
                // Probes the first, the last and a random rank; with size 1 all three are rank 0,
                // and size > 0 keeps the modulo defined.
                for (const std::uint64_t rank : {std::uint64_t{0}, size - 1, random() % size}) {
                    const IndexEntry entry = index.entryAt(tag, rank);
                    // Damage must be reported or must still yield keys of the tag's declared
                    // length.
                    ASSERT_EQ(entry.key.size(), keyLength);
                    // The result is ignored; it only has to return or throw DamagedFile.
                    index.lowerRank(tag, entry.key, entry.recno);
                }
            }
            const std::string key = randomKey(random, keyLength);
            // Only an absurd rank fails here; the slack of one million makes this a sanity bound,
            // not an exact check.
            EXPECT_LE(index.lowerRank(tag, key, 5), size + 1000000);
            // One- and two-byte prefixes drive the prefix range searches on whatever the damaged
            // tree holds.
            index.keyLowerRank(tag, key.substr(0, 1));
            index.keyUpperRank(tag, key.substr(0, 2));
            // Runs the structural checks on the tag, which on damage are expected to throw
            // DamagedFile.
            index.verify(tag);
        }
    }
    auto lock = index.lockForWrite();
    for (int tag = 0; tag < tagCount; ++tag) {
        const std::uint16_t keyLength = index.tags()[static_cast<std::size_t>(tag)].keyLength;
        for (int i = 0; i < 40; ++i) {
            // Recnos go up to 2999 over the same 20-letter alphabet, so an insert can hit an
            // existing entry; UsageError for that duplicate is accepted.
            try {
                index.insert(tag, randomKey(random, keyLength), static_cast<std::uint32_t>(random() % 3000));
            } catch (const dbase::UsageError&) {
                // already there: a valid answer
            }
        }
        if (index.size(tag) > 0) {
            const IndexEntry first = index.entryAt(tag, 0);
            index.erase(tag, first.key, first.recno);
        }
    }
    // Replaces tag 0 with a single all-'R' entry of that tag's key length.
    if (tagCount > 0)
        index.rebuildTag(0, {{std::string(index.tags()[0].keyLength, 'R'), 7}});
    // On the second pass the first pass may already have committed NEW, so it is added only when
    // absent and a slot is free.
    if (tagCount < IndexFile::kMaxTags && index.findTag("NEW") < 0)
        index.addTag({"NEW", "R2", false, 8}, {{"newentry", 1}, {"another1", 2}});
    // If any call above throws, this is skipped and the lock is destroyed without commit.
    lock.commit();
}

// Runs `exercise` on a damaged copy; a second handle then has to cope with
// whatever the first one left. Returns whether the damage was reported.
bool expectDamageHandled(const std::string& path, const Bytes& bytes, std::mt19937& random, const std::string& what)
{
    // Every failure inside, including those in exercise, is labelled with the case description.
    SCOPED_TRACE(what);
    writeAll(path, bytes);
    bool reported = false;
    // An exception other than DamagedFile propagates and fails the test; reported is set if either
    // pass threw DamagedFile.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            exercise(path, random);
        } catch (const dbase::DamagedFile&) {
            reported = true;
        }
    }
    return reported;
}

void resealHeader(Bytes& bytes)
{
    // Recomputes the checksum over header bytes 16 up to kHeaderSize and stores it at offset 12,
    // so an edited header passes the checksum and reaches the deeper checks; a shorter buffer is
    // left as it is.
    if (bytes.size() >= bt::kHeaderSize)
        bt::store32(bytes.data() + 12, bt::checksum(bytes.data() + 16, bt::kHeaderSize - 16));
}

class IndexFileFuzzTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so dir exists before sample and path use it.
    IndexFileFuzzTest() : sample(buildSample(dir.file("sample.mdx"))), path(dir.file("damaged.mdx")) {}

    // Integer division ignores a partial trailing page.
    std::size_t pageCount() const { return sample.size() / bt::kPageSize; }

    TempDir dir;
    Bytes sample;
    std::string path;
    // A fixed seed keeps every damaged case reproducible.
    std::mt19937 random{42};
};

TEST_F(IndexFileFuzzTest, SampleIsSound)
{
    // More than 40 pages gives the random page choices below many targets.
    ASSERT_GT(pageCount(), 40u);
    // The return value is not checked here; the fresh handle below confirms that both passes
    // committed: it must not be dirty and every tag must verify.
    expectDamageHandled(path, sample, random, "untouched");
    IndexFile index(path);
    auto lock = index.lockForRead();
    EXPECT_FALSE(index.isDirty());
    for (int tag = 0; tag < static_cast<int>(index.tags().size()); ++tag)
        index.verify(tag);
}

TEST_F(IndexFileFuzzTest, TruncatedFiles)
{
    for (int i = 0; i < 60; ++i) {
        // length is 0..size-1, so every copy is shorter than the sample, and 0 yields an empty
        // file.
        const std::size_t length = random() % sample.size();
        expectDamageHandled(path, Bytes(sample.begin(), sample.begin() + static_cast<long>(length)), random,
                            "cut at " + std::to_string(length));
    }
}

TEST_F(IndexFileFuzzTest, FlippedBitsAndOverwrittenRuns)
{
    for (int i = 0; i < 150; ++i) {
        Bytes bytes = sample;
        // Even cases flip 1 to 8 single bits at random positions; odd cases overwrite a run of 1
        // to 64 bytes with random values.
        if (i % 2 == 0) {
            for (int flips = 1 + random() % 8; flips > 0; --flips)
                bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
        } else {
            const std::size_t start = random() % bytes.size();
            // std::min clips a run that starts near the end so it stays inside the buffer.
            const std::size_t end = std::min(bytes.size(), start + 1 + random() % 64);
            for (std::size_t p = start; p < end; ++p)
                bytes[p] = static_cast<unsigned char>(random());
        }
        expectDamageHandled(path, bytes, random, "case " + std::to_string(i));
    }
}

TEST_F(IndexFileFuzzTest, RandomFiles)
{
    for (int i = 0; i < 30; ++i) {
        // The size is 0 up to 4 * kPageSize - 1 bytes of noise.
        Bytes bytes(random() % (4 * bt::kPageSize));
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random());
        if (i % 2 == 0 && bytes.size() >= bt::kHeaderSize) // a real signature before the noise
            std::copy(sample.begin(), sample.begin() + 8, bytes.begin());
        expectDamageHandled(path, bytes, random, "random " + std::to_string(i));
    }
}

// Damage that keeps every checksum valid reaches the structural checks.
TEST_F(IndexFileFuzzTest, AlteredPagesWithValidChecksums)
{
    int reported = 0;
    for (int i = 0; i < 200; ++i) {
        Bytes bytes = sample;
        // The page is picked after the header pages, so the header stays intact and only tree or
        // free pages change.
        const std::size_t page = bt::kHeaderPages + random() % (pageCount() - bt::kHeaderPages);
        unsigned char* data = bytes.data() + page * bt::kPageSize;
        // Mostly the 16-byte page header and the first entries, where the
        // counts, levels, child pages and bounds are.
        const std::size_t span = i % 3 == 0 ? bt::kPageSize - 4 : 600;
        for (int changes = 1 + random() % 4; changes > 0; --changes) {
            // Offsets start at 8, so the first 8 bytes of the page are never edited; with span 600
            // they run from 8 to 599.
            const std::size_t offset = 8 + random() % (span - 8);
            // Odd cases write a random byte; even cases add one, wrapping 0xFF to 0, a small
            // change that keeps values near plausible ones.
            data[offset] = i % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(data[offset] + 1);
        }
        bt::PageBuffer buffer;
        std::copy(data, data + bt::kPageSize, buffer.begin());
        // Resealing recomputes the checksum for that page number, so only the structural checks
        // can notice the edit.
        bt::sealPage(buffer, static_cast<std::uint32_t>(page));
        std::copy(buffer.begin(), buffer.end(), data);
        reported += expectDamageHandled(path, bytes, random, "page " + std::to_string(page) + " case " + std::to_string(i));
    }
    // Both outcomes occur, so the cases reach the tree code and the checks.
    EXPECT_GT(reported, 5);
    EXPECT_LT(reported, 195);
}

TEST_F(IndexFileFuzzTest, AlteredHeaderWithValidChecksum)
{
    for (int i = 0; i < 150; ++i) {
        Bytes bytes = sample;
        // Page bookkeeping, then the three tag slots (roots, counts, key lengths).
        const std::size_t offset = i % 3 == 0 ? 16 + random() % 48 : 64 + random() % (3 * 320);
        // Odd cases write a random byte, even cases flip the lowest bit.
        bytes[offset] = i % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(bytes[offset] ^ 1);
        resealHeader(bytes);
        expectDamageHandled(path, bytes, random, "header byte " + std::to_string(offset));
    }
}

// Damage met half-way through a change (here: merging a sparse page into a
// damaged neighbour) must not be committed as if the change had worked.
TEST(IndexFileHalfDoneChange, IsNeverCommitted)
{
    // This test has no fixture, so it makes its own directory.
    TempDir dir;
    const std::string path = dir.file("half.mdx");
    IndexFile::create(path);
    std::vector<IndexEntry> entries;
    for (std::uint32_t recno = 0; recno < 200; ++recno)
        entries.push_back({std::string(97, 'k') + std::to_string(100 + recno), recno});
    {
        IndexFile index(path);
        auto lock = index.lockForWrite();
        index.addTag({"T", "R0", false, 100}, entries); // leaves on pages 2, 3, 4, root on 5
        lock.commit();
    }
    Bytes bytes = readAll(path);
    // Six pages confirms the layout assumed above before page 4 is edited.
    ASSERT_EQ(bytes.size(), 6 * bt::kPageSize);
    bt::PageBuffer rightLeaf;
    std::copy_n(bytes.begin() + 4 * bt::kPageSize, bt::kPageSize, rightLeaf.begin());
    // Offset 12 of the right leaf gets 99, and resealing it as page 4 keeps its checksum valid.
    bt::store16(rightLeaf.data() + 12, 99); // a key length that does not fit the tag
    bt::sealPage(rightLeaf, 4);
    std::copy(rightLeaf.begin(), rightLeaf.end(), bytes.begin() + 4 * bt::kPageSize);
    writeAll(path, bytes);

    IndexFile index(path);
    {
        auto lock = index.lockForWrite();
        bool failed = false;
        // Erases recnos 67..133, the middle stretch, and stops at the first DamagedFile.
        for (std::uint32_t recno = 67; recno < 134 && !failed; ++recno) {
            try {
                index.erase(0, entries[recno].key, recno);
            } catch (const dbase::DamagedFile&) {
                failed = true;
            }
        }
        ASSERT_TRUE(failed) << "the merge never reached the damaged page";
        // After a DamagedFile mid-batch, commit itself has to refuse.
        EXPECT_THROW(lock.commit(), dbase::DamagedFile);
    }
    IndexFile next(path);
    auto lock = next.lockForRead();
    // The fresh handle sees the dirty flag and all 200 entries, so none of the erasures before the
    // failure reached the pages.
    EXPECT_TRUE(next.isDirty());
    EXPECT_EQ(next.size(0), 200u);
}

} // namespace
