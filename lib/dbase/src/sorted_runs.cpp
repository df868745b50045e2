#include "sorted_runs.h"

#include "dbase/errors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbase::detail {

namespace {

// An entry as held: length byte, key without its closing spaces, record
// number big-endian.
struct EntryView {
    explicit EntryView(const unsigned char* entry) : length(entry[0]), key(entry + 1) {}
    std::size_t size() const { return 1 + length + 4; }
    const unsigned char* recno() const { return key + length; }

    std::size_t length;
    const unsigned char* key;
};

// Byte `at` of the entry as it compares: the whole key, then the record
// number (zero beyond).
unsigned byteAt(const EntryView& entry, std::size_t keyLength, std::size_t at)
{
    if (at < entry.length)
        return entry.key[at];
    if (at < keyLength)
        return ' ';
    return at < keyLength + 4 ? entry.recno()[at - keyLength] : 0u;
}

int compareEntries(const unsigned char* a, const unsigned char* b, std::size_t keyLength)
{
    const EntryView x(a);
    const EntryView y(b);
    const std::size_t common = std::min(x.length, y.length);
    if (const int c = std::memcmp(x.key, y.key, common); c != 0)
        return c;
    // The shorter key goes on with spaces.
    for (std::size_t i = common; i < std::max(x.length, y.length); ++i) {
        const unsigned xb = byteAt(x, keyLength, i);
        const unsigned yb = byteAt(y, keyLength, i);
        if (xb != yb)
            return xb < yb ? -1 : 1;
    }
    return std::memcmp(x.recno(), y.recno(), 4);
}

// Entries are short: copied a word at a time they cost less than the set-up
// of a block copy.
void copyEntry(unsigned char* out, const unsigned char* in, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        std::memcpy(out + i, &word, 8);
    }
    for (; i < size; ++i)
        out[i] = in[i];
}

// How many leading bytes (up to limit) the two entries share as they compare.
std::size_t commonBytes(const EntryView& a, const EntryView& b, std::size_t keyLength, std::size_t limit)
{
    const std::size_t both = std::min({a.length, b.length, limit});
    std::size_t i = 0;
    while (i < both && a.key[i] == b.key[i])
        ++i;
    if (i < both)
        return i;
    while (i < limit && byteAt(a, keyLength, i) == byteAt(b, keyLength, i))
        ++i;
    return i;
}

struct SortItem {
    std::uint64_t prefix; // eight bytes of the entry from the current depth, big-endian
    std::uint32_t offset; // where the entry starts in the chunk
};

std::uint64_t prefixAt(const unsigned char* entry, std::size_t keyLength, std::size_t depth)
{
    const EntryView view(entry);
    std::uint64_t value = 0;
    if (depth + 8 <= view.length) {
        for (std::size_t i = 0; i < 8; ++i)
            value = (value << 8) | view.key[depth + i];
        return value;
    }
    for (std::size_t i = 0; i < 8; ++i)
        value = (value << 8) | byteAt(view, keyLength, depth + i);
    return value;
}

// Orders the items by their prefixes, a byte at a time from the top
// (in place, bucket by bucket); small buckets by comparison.
void sortByPrefix(SortItem* first, SortItem* last, int shift)
{
    constexpr std::ptrdiff_t kSmall = 256;
    if (last - first < kSmall) {
        std::sort(first, last, [](const SortItem& a, const SortItem& b) { return a.prefix < b.prefix; });
        return;
    }
    const auto digit = [shift](const SortItem& item) { return unsigned(item.prefix >> shift) & 0xFFu; };
    std::array<std::size_t, 256> next {};
    for (const SortItem* item = first; item != last; ++item)
        ++next[digit(*item)];
    if (std::find(next.begin(), next.end(), std::size_t(last - first)) != next.end()) {
        if (shift > 0) // every item has this byte: on to the next one
            sortByPrefix(first, last, shift - 8);
        return;
    }
    std::array<std::size_t, 256> end {};
    std::size_t sum = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        const std::size_t size = next[b];
        next[b] = sum;
        sum += size;
        end[b] = sum;
    }
    // Each item moves straight into its bucket, displacing one that moves on.
    for (unsigned b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
            SortItem moving = first[next[b]];
            for (unsigned d = digit(moving); d != b; d = digit(moving))
                std::swap(moving, first[next[d]++]);
            first[next[b]++] = moving;
        }
    }
    if (shift == 0)
        return;
    for (std::size_t b = 0, from = 0; b < 256; from = end[b++])
        if (end[b] - from > 1)
            sortByPrefix(first + from, first + end[b], shift - 8);
}

// Orders the items by their entries' bytes from `depth` on: eight bytes at
// a time as one integer, so most steps never touch the entries; only items
// that agree on eight bytes are sorted again by the next eight.
void sortByBytes(SortItem* first, SortItem* last, const unsigned char* chunk, std::size_t keyLength,
                 std::size_t depth)
{
    if (depth > 0 && depth < keyLength) {
        // Where the keys have nothing but spaces left, only their record
        // numbers differ: go straight to those.
        std::size_t longest = 0;
        for (const SortItem* item = first; item != last && longest <= depth; ++item)
            longest = std::max(longest, EntryView(chunk + item->offset).length);
        if (longest <= depth)
            depth = keyLength;
    }
    for (SortItem* item = first; item != last; ++item)
        item->prefix = prefixAt(chunk + item->offset, keyLength, depth);
    sortByPrefix(first, last, 56);
    if (depth + 8 >= keyLength + 4)
        return;
    for (SortItem* group = first; group != last;) {
        SortItem* end = group + 1;
        while (end != last && end->prefix == group->prefix)
            ++end;
        if (end - group > 1)
            sortByBytes(group, end, chunk, keyLength, depth + 8);
        group = end;
    }
}

} // namespace

std::uint64_t SpillFile::append(const unsigned char* data, std::size_t size)
{
    std::call_once(opened_, [this] {
        std::string why;
        for (const std::string& directory : directories_) {
            try {
                file_ = PosixFile::createUnnamed(directory);
                return;
            } catch (const Error& e) {
                why = e.what();
            }
        }
        throw IoError("No room for the scratch file of sorting: " + why);
    });
    const std::uint64_t at = end_.fetch_add(size);
    file_.writeAt(at, data, size);
    return at;
}

void SpillFile::read(std::uint64_t offset, unsigned char* data, std::size_t size) const
{
    if (file_.readAt(offset, data, size) != size)
        throw IoError("The scratch file of sorting " + file_.path() + " was cut short");
}

RunCollector::RunCollector(std::size_t keyLength, std::size_t budget, SpillFile& spill)
    : keyLength_(keyLength), budget_(std::min<std::size_t>(budget, UINT32_MAX)), spill_(spill)
{
}

void RunCollector::add(std::string_view key, std::uint32_t recno)
{
    if (key.size() != keyLength_)
        throw UsageError("a key of " + std::to_string(key.size()) + " bytes where the tag has "
                         + std::to_string(keyLength_));
    std::size_t length = key.find_last_not_of(' ') + 1; // npos + 1 is 0: all spaces
    const std::size_t size = 1 + length + 4;
    // Sorting needs the chunk twice (as collected and sorted) and an item per entry.
    if (count_ > 0 && 2 * (chunk_.size() + size) + sizeof(SortItem) * (count_ + 1) > budget_) {
        sortChunk();
        const std::uint64_t offset = spill_.append(chunk_.data(), chunk_.size());
        runs_.push_back({count_, chunk_.size(), {}, offset});
        chunk_.clear();
        count_ = 0;
    }
    if (chunk_.capacity() == 0) // address space: pages are only taken as they are written
        chunk_.reserve(budget_ / 2);
    const std::size_t at = chunk_.size();
    chunk_.resize(at + size);
    unsigned char* entry = chunk_.data() + at;
    entry[0] = static_cast<unsigned char>(length);
    copyEntry(entry + 1, reinterpret_cast<const unsigned char*>(key.data()), length);
    for (std::size_t i = 0; i < 4; ++i)
        entry[1 + length + i] = static_cast<unsigned char>(recno >> (24 - 8 * i));
    ++count_;
}

// Sorting in one piece would read the entries in random order from all of
// the chunk, far more than the processor's caches hold. So the entries are
// first spread by the first byte in which they differ (reading the chunk in
// order, writing each part in order), then each part, mostly small enough
// for the caches, is sorted on its own.
void RunCollector::sortChunk()
{
    const unsigned char* const chunkEnd = chunk_.data() + chunk_.size();
    const EntryView first(chunk_.data());
    std::size_t shared = keyLength_ + 4;
    for (const unsigned char* e = chunk_.data(); e != chunkEnd && shared > 0; e += EntryView(e).size())
        shared = commonBytes(first, EntryView(e), keyLength_, shared);
    const auto partOf = [&](const unsigned char* e) { return byteAt(EntryView(e), keyLength_, shared); };

    std::array<std::size_t, 256> partBytes {};
    std::array<std::size_t, 256> partEntries {};
    for (const unsigned char* e = chunk_.data(); e != chunkEnd; e += EntryView(e).size()) {
        partBytes[partOf(e)] += EntryView(e).size();
        ++partEntries[partOf(e)];
    }
    std::array<std::size_t, 256> partStart {};
    for (std::size_t b = 1; b < 256; ++b)
        partStart[b] = partStart[b - 1] + partBytes[b - 1];
    std::vector<unsigned char>& parted = scratch_;
    parted.resize(chunk_.size());
    std::array<std::size_t, 256> fill = partStart;
    for (const unsigned char* e = chunk_.data(); e != chunkEnd; e += EntryView(e).size()) {
        const std::size_t size = EntryView(e).size();
        copyEntry(parted.data() + fill[partOf(e)], e, size);
        fill[partOf(e)] += size;
    }

    std::vector<SortItem> items;
    items.reserve(*std::max_element(partEntries.begin(), partEntries.end()));
    // Each part is sorted back into the chunk, whose entries are all in `parted` now.
    for (std::size_t b = 0; b < 256; ++b) {
        if (partEntries[b] == 0)
            continue;
        const unsigned char* const part = parted.data() + partStart[b];
        items.resize(partEntries[b]);
        std::size_t offset = 0;
        for (SortItem& item : items) {
            item.offset = std::uint32_t(offset);
            offset += EntryView(part + offset).size();
        }
        // Within a part the entries agree up to the byte that parted them.
        sortByBytes(items.data(), items.data() + items.size(), part, keyLength_, shared + 1);
        constexpr std::size_t kAhead = 16; // entries come in random order: ask for them a little ahead
        unsigned char* out = chunk_.data() + partStart[b];
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i + kAhead < items.size())
                __builtin_prefetch(part + items[i + kAhead].offset);
            const unsigned char* entry = part + items[i].offset;
            const std::size_t size = EntryView(entry).size();
            copyEntry(out, entry, size);
            out += size;
        }
    }
}

std::vector<SortedRun> RunCollector::finish()
{
    if (count_ > 0) {
        sortChunk();
        const std::uint64_t bytes = chunk_.size();
        runs_.push_back({count_, bytes, std::move(chunk_), 0});
        count_ = 0;
    }
    chunk_ = {};
    scratch_ = {};
    return std::move(runs_);
}

RunMerger::RunMerger(std::size_t keyLength, std::vector<SortedRun> runs, const SpillFile& spill,
                     std::size_t readBytes)
    : keyLength_(keyLength), spill_(spill), key_(keyLength, ' ')
{
    const auto spilled = std::count_if(runs.begin(), runs.end(), [](const SortedRun& r) { return r.entries.empty(); });
    // A piece always holds a whole entry of the longest kind.
    if (spilled > 0)
        readBytes_ = std::max<std::size_t>(4096, readBytes / std::size_t(spilled));
    cursors_.reserve(runs.size());
    for (SortedRun& run : runs) {
        if (run.count == 0)
            continue;
        total_ += run.count;
        Cursor& cursor = cursors_.emplace_back();
        cursor.run = std::move(run);
        if (cursor.run.entries.empty()) {
            cursor.unread = cursor.run.bytes;
            cursor.readOffset = cursor.run.offset;
            refill(cursor);
        } else {
            cursor.at = cursor.run.entries.data();
            cursor.end = cursor.at + cursor.run.entries.size();
        }
        heap_.push_back(cursors_.size() - 1);
    }
    for (std::size_t i = heap_.size() / 2; i-- > 0;)
        siftDown(i);
}

bool RunMerger::before(std::size_t a, std::size_t b) const
{
    return compareEntries(cursors_[a].at, cursors_[b].at, keyLength_) < 0;
}

void RunMerger::siftDown(std::size_t hole)
{
    const std::size_t moving = heap_[hole];
    for (;;) {
        std::size_t child = 2 * hole + 1;
        if (child >= heap_.size())
            break;
        if (child + 1 < heap_.size() && before(heap_[child + 1], heap_[child]))
            ++child;
        if (!before(heap_[child], moving))
            break;
        heap_[hole] = heap_[child];
        hole = child;
    }
    heap_[hole] = moving;
}

// Reads the next piece of a spilled run behind what is left of the last one
// (the start of an entry cut off at its end).
bool RunMerger::refill(Cursor& cursor)
{
    const std::size_t left = std::size_t(cursor.end - cursor.at);
    if (cursor.unread == 0)
        return false;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(cursor.unread, readBytes_));
    std::vector<unsigned char>& piece = cursor.buffer;
    if (left > 0) // the cut entry lies within the same buffer
        std::memmove(piece.data(), cursor.at, left);
    piece.resize(left + n);
    spill_.read(cursor.readOffset, piece.data() + left, n);
    cursor.readOffset += n;
    cursor.unread -= n;
    cursor.at = cursor.buffer.data();
    cursor.end = cursor.at + cursor.buffer.size();
    return true;
}

bool RunMerger::advance(Cursor& cursor)
{
    cursor.at += EntryView(cursor.at).size();
    const auto whole = [&] {
        return cursor.at < cursor.end && EntryView(cursor.at).size() <= std::size_t(cursor.end - cursor.at);
    };
    while (!whole()) {
        if (!refill(cursor)) {
            if (cursor.at != cursor.end)
                throw IoError("The scratch file of sorting ends inside an entry");
            cursor.run.entries = {}; // give the memory back as soon as a run is used up
            cursor.buffer = {};
            return false;
        }
    }
    return true;
}

bool RunMerger::next(std::string_view& key, std::uint32_t& recno)
{
    if (handedOut_) {
        handedOut_ = false;
        if (!advance(cursors_[heap_.front()])) {
            heap_.front() = heap_.back();
            heap_.pop_back();
        }
        if (!heap_.empty())
            siftDown(0);
    }
    if (heap_.empty())
        return false;
    const EntryView entry(cursors_[heap_.front()].at);
    copyEntry(reinterpret_cast<unsigned char*>(key_.data()), entry.key, entry.length);
    std::fill(key_.begin() + std::ptrdiff_t(entry.length), key_.end(), ' ');
    const unsigned char* r = entry.recno();
    recno = std::uint32_t{r[0]} << 24 | std::uint32_t{r[1]} << 16 | std::uint32_t{r[2]} << 8 | std::uint32_t{r[3]};
    key = key_;
    handedOut_ = true;
    return true;
}

} // namespace dbase::detail
