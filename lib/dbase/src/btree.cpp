/*
 * Keeps a B+ tree of fixed-length keys, each paired with a record number, in pages read and
 * written through the pager. Leaves hold (key, recno) entries in ascending order, and interior
 * entries add a child page and the number of entries beneath it. Those counts let countBelow,
 * countPrefixBelow and at work by rank without visiting siblings. Inserts split full pages upward
 * and may add a root, erases release emptied pages, merge sparse neighbours and collapse
 * single-child roots, and build writes a whole tree bottom-up from sorted input. Each mutation
 * updates root_, the root page and entry count the caller stores, and takes a FreeList that
 * supplies and receives pages.
 */
#include "dbase/btree.h"

#include "dbase/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

namespace dbase::btree {

namespace {

using EntryBytes = std::array<unsigned char, kMaxKeyLength + 16>;

// Orders an entry of a page against (key, recno).
int compareEntry(const NodeView& node, std::size_t i, std::string_view key, std::uint32_t recno)
{
    // Only key.size() bytes of the stored key take part, so a full-length key compares whole;
    // equal keys fall back to the record number, which gives every (key, recno) pair its own place
    // in the order.
    if (const int c = std::memcmp(node.key(i).data(), key.data(), key.size()); c != 0)
        return c;
    const std::uint32_t own = node.recno(i);
    return own < recno ? -1 : (own > recno ? 1 : 0);
}

// Same ordering as compareEntry for two pairs held outside any page, reduced to -1, 0 or 1.
int compareBound(std::string_view aKey, std::uint32_t aRecno, std::string_view bKey, std::uint32_t bRecno)
{
    if (const int c = aKey.compare(bKey); c != 0)
        return c < 0 ? -1 : 1;
    return aRecno < bRecno ? -1 : (aRecno > bRecno ? 1 : 0);
}

// Number of entries in [from, count) for which `below` holds, given that it
// holds for a prefix of them.
template <class Below>
std::size_t partitionPoint(const NodeView& node, std::size_t from, Below below)
{
    // Binary search: low only moves past entries that are below and high only onto one that is
    // not, so low ends at the first entry not below. Example: count 6, from 1, entries 1 to 3
    // below gives low 4 and a result of 3.
    std::size_t low = from;
    std::size_t high = node.count();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (below(node, mid))
            low = mid + 1;
        else
            high = mid;
    }
    return low - from;
}

void encodeEntry(unsigned char* out, std::string_view key, std::uint32_t recno)
{
    // A leaf entry is the key bytes followed by a 4-byte record number; interior entries extend
    // this layout.
    std::memcpy(out, key.data(), key.size());
    store32(out + key.size(), recno);
}

void encodeChild(unsigned char* out, std::string_view key, std::uint32_t recno, std::uint32_t child,
                 std::uint64_t below)
{
    encodeEntry(out, key, recno);
    // In interior entries the 4-byte child page follows the record number, then the 8-byte count
    // of entries in that child's subtree.
    store32(out + key.size() + 4, child);
    store64(out + key.size() + 8, below);
}

std::uint64_t entriesBelow(const NodeView& node)
{
    // Leaves count their own entries, while interior pages sum the counts stored for their
    // children, giving the entries of the whole subtree.
    if (node.isLeaf())
        return node.count();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < node.count(); ++i)
        sum += node.below(i);
    return sum;
}

} // namespace

// State shared across one verify pass: the pages already met, to catch a page reached twice, and
// the last leaf entry seen, to check strict order across leaf boundaries.
struct BTree::VerifyState {
    std::unordered_set<std::uint32_t> seen;
    std::optional<Bound> last;
};

BTree::BTree(Pager& pager, std::uint16_t keyLength, TreeRoot& root, std::string name)
    : pager_(pager), keyLength_(keyLength), root_(root), name_(std::move(name))
{
}

// Builds the error for a bad tree page, naming the file, the tag and the page.
DamagedFile BTree::damage(std::uint32_t page, const std::string& what) const
{
    return DamagedFile(pager_.fileName() + ": tag " + name_ + ", page " + std::to_string(page) + " " + what);
}

// Reads a page and rejects it unless it is a tree page whose kind, level, key length and entry
// count fit. An expectedLevel of -1 skips the level check, which is how the root is read. A count
// of zero is damage, so the tree must never keep an empty page.
BTree::Node BTree::load(std::uint32_t page, int expectedLevel) const
{
    auto data = pager_.read(page);
    const unsigned char* bytes = data->data();
    const auto type = static_cast<PageType>(bytes[8]);
    const int level = bytes[9];
    if (type != PageType::Leaf && type != PageType::Interior)
        throw damage(page, "is not a tree page");
    if ((type == PageType::Leaf) != (level == 0))
        throw damage(page, "has a level that does not fit its kind");
    if (expectedLevel >= 0 && level != expectedLevel)
        throw damage(page, "lies at level " + std::to_string(level) + " instead of " + std::to_string(expectedLevel));
    if (load16(bytes + 12) != keyLength_)
        throw damage(page, "has key length " + std::to_string(load16(bytes + 12)) + " instead of "
                               + std::to_string(keyLength_));
    const NodeView view(bytes, keyLength_);
    if (view.count() == 0 || view.count() > entryCapacity(view.entrySize()))
        throw damage(page, "claims " + std::to_string(view.count()) + " entries");
    // The page data travels with the view, so the bytes the view reads stay alive as long as the
    // Node does.
    return {std::move(data), view};
}

template <class Below>
std::uint64_t BTree::countWhere(Below below) const
{
    std::uint64_t rank = 0;
    std::uint32_t page = root_.page;
    // Level -1 lets the root be any height; each step down then expects exactly one level less, so
    // a child at the wrong level is reported.
    int level = -1;
    while (page != 0) {
        const Node node = load(page, level);
        const NodeView& view = node.view;
        if (view.isLeaf())
            return rank + partitionPoint(view, 0, below);
        // The first entry's bound is never consulted: its child takes
        // everything below the second entry's bound.
        const std::size_t child = partitionPoint(view, 1, below);
        // Entries 1 to child hold bounds below the target, so child is the index of the page to
        // enter, and every subtree to its left lies wholly below and joins the rank. Example:
        // counts 40, 35 and 50 with child 2 add 75.
        for (std::size_t i = 0; i < child; ++i)
            rank += view.below(i);
        page = view.child(child);
        level = view.level() - 1;
    }
    return rank;
}

std::uint64_t BTree::countBelow(std::string_view key, std::uint32_t recno) const
{
    // The number of entries ordered before (key, recno), which is the zero-based rank that pair
    // holds or would take.
    return countWhere([&](const NodeView& node, std::size_t i) { return compareEntry(node, i, key, recno) < 0; });
}

std::uint64_t BTree::countPrefixBelow(std::string_view prefix, bool inclusive) const
{
    // With inclusive false this counts keys whose first prefix.size() bytes sort before prefix;
    // with true it also counts keys starting with prefix, so the two results differ by the number
    // of keys with that prefix.
    return countWhere([&](const NodeView& node, std::size_t i) {
        const int c = std::memcmp(node.key(i).data(), prefix.data(), prefix.size());
        return c < 0 || (inclusive && c == 0);
    });
}

// Finds the entry of a zero-based rank by subtracting the counts of the children it passes over. A
// rank at or past the number of entries ends the walk with the damage error.
IndexEntry BTree::at(std::uint64_t rank) const
{
    std::uint32_t page = root_.page;
    int level = -1;
    while (page != 0) {
        const Node node = load(page, level);
        const NodeView& view = node.view;
        if (view.isLeaf()) {
            if (rank >= view.count())
                break;
            return {std::string(view.key(rank)), view.recno(rank)};
        }
        std::size_t child = 0;
        // Example: counts 40 and 35 with rank 50 skip the first child and continue into the second
        // with rank 10.
        while (child < view.count() && rank >= view.below(child))
            rank -= view.below(child++);
        if (child == view.count())
            break;
        page = view.child(child);
        level = view.level() - 1;
    }
    throw damage(page, "holds fewer entries than its parent counts");
}

void BTree::insert(FreeList& freeList, std::string_view key, std::uint32_t recno)
{
    EntryBytes entry;
    // An empty tree gets a single leaf as its root with the count set to 1 here, which is why this
    // path returns before the increment at the end.
    if (root_.page == 0) {
        const std::uint32_t page = freeList.allocate();
        NodeEditor leaf = NodeEditor::init(pager_.create(page).data(), keyLength_, 0);
        encodeEntry(entry.data(), key, recno);
        leaf.insertAt(0, entry.data());
        root_ = {page, 1};
        return;
    }
    const std::optional<Split> split = insertInto(freeList, root_.page, -1, key, recno);
    if (split) {
        // The old root has split, so a new root one level up points at it and at the new right
        // page. The old root keeps the old count plus the new entry minus what moved right: 200
        // entries, one inserted and 101 moved, leave 100.
        const Node oldRoot = load(root_.page, -1);
        const std::uint32_t page = freeList.allocate();
        NodeEditor root = NodeEditor::init(pager_.create(page).data(), keyLength_, oldRoot.view.level() + 1);
        encodeChild(entry.data(), oldRoot.view.key(0), oldRoot.view.recno(0), root_.page,
                    root_.count + 1 - split->count);
        root.insertAt(0, entry.data());
        encodeChild(entry.data(), split->key, split->recno, split->page, split->count);
        root.insertAt(1, entry.data());
        root_.page = page;
    }
    ++root_.count;
}

// Inserts into the subtree at page and returns the entry its parent must add when the page split.
std::optional<BTree::Split> BTree::insertInto(FreeList& freeList, std::uint32_t page, int level,
                                              std::string_view key, std::uint32_t recno)
{
    const Node node = load(page, level);
    const NodeView& view = node.view;
    EntryBytes entry;
    if (view.isLeaf()) {
        const std::size_t position = partitionPoint(
            view, 0, [&](const NodeView& n, std::size_t i) { return compareEntry(n, i, key, recno) < 0; });
        // A pair already present is refused here, before any page has changed.
        if (position < view.count() && compareEntry(view, position, key, recno) == 0)
            throw UsageError("tag " + name_ + " already holds this key for record " + std::to_string(recno));
        encodeEntry(entry.data(), key, recno);
        return place(freeList, page, position, entry.data());
    }
    // Bounds equal to the pair count as below here, because a child's bound is the lowest pair
    // that child may hold.
    const std::size_t child = partitionPoint(
        view, 1, [&](const NodeView& n, std::size_t i) { return compareEntry(n, i, key, recno) <= 0; });
    const std::optional<Split> split = insertInto(freeList, view.child(child), view.level() - 1, key, recno);
    NodeEditor editor(pager_.modify(page).data(), keyLength_);
    // The child gained one entry and lost split->count to its new sibling: 120 entries with 61
    // moved away leave 60.
    editor.setBelow(child, editor.below(child) + 1 - (split ? split->count : 0));
    if (!split)
        return std::nullopt;
    encodeChild(entry.data(), split->key, split->recno, split->page, split->count);
    // The sibling's entry goes right after the child it came from and may in turn split this page.
    return place(freeList, page, child + 1, entry.data());
}

// Inserts an encoded entry at position, splitting a full page into itself and a new right page at
// the same level. The returned Split names the right page by its first pair.
std::optional<BTree::Split> BTree::place(FreeList& freeList, std::uint32_t page, std::size_t position,
                                         const unsigned char* entry)
{
    NodeEditor left(pager_.modify(page).data(), keyLength_);
    const std::size_t size = left.entrySize();
    const std::size_t capacity = entryCapacity(size);
    if (left.count() < capacity) {
        left.insertAt(position, entry);
        return std::nullopt;
    }
    // Laying out all capacity + 1 entries in order first lets the split point fall anywhere,
    // including on the new entry.
    std::vector<unsigned char> all((capacity + 1) * size);
    std::memcpy(all.data(), left.entry(0), position * size);
    std::memcpy(all.data() + position * size, entry, size);
    std::memcpy(all.data() + (position + 1) * size, left.entry(position), (capacity - position) * size);
    // Appending at the end of a page (growing record numbers) keeps the left
    // page full instead of leaving half-empty pages behind.
    const std::size_t total = capacity + 1;
    // With capacity 100, a new last entry (position 100) keeps 100 on the left and moves only
    // itself right; any other position keeps 50 and moves 51.
    const std::size_t keep = position == capacity ? capacity : total / 2;

    const std::uint32_t rightPage = freeList.allocate();
    NodeEditor right = NodeEditor::init(pager_.create(rightPage).data(), keyLength_, left.level());
    std::memcpy(left.entry(0), all.data(), keep * size);
    left.setCount(keep);
    std::memcpy(right.entry(0), all.data() + keep * size, (total - keep) * size);
    right.setCount(total - keep);
    // The right page's first pair becomes its bound in the parent, and entriesBelow supplies the
    // parent's count for it.
    return Split{std::string(right.key(0)), right.recno(0), rightPage, entriesBelow(right)};
}

void BTree::erase(FreeList& freeList, std::string_view key, std::uint32_t recno)
{
    // Erasing from an empty tree means the tree and its caller disagree, so it is reported as
    // damage to the file.
    if (root_.page == 0)
        throw DamagedFile(pager_.fileName() + ": tag " + name_ + " is empty but should hold record "
                          + std::to_string(recno));
    // When the root itself empties, its page goes back to the free list and the tree becomes page
    // 0 with count 0.
    if (eraseFrom(freeList, root_.page, -1, key, recno)) {
        freeList.release(root_.page);
        root_ = {};
        return;
    }
    --root_.count;
    // Removals and merges can leave a root with a single child, which collapseRoot then removes.
    collapseRoot(freeList);
}

bool BTree::eraseFrom(FreeList& freeList, std::uint32_t page, int level, std::string_view key, std::uint32_t recno)
{
    const Node node = load(page, level);
    const NodeView& view = node.view;
    if (view.isLeaf()) {
        const std::size_t position = partitionPoint(
            view, 0, [&](const NodeView& n, std::size_t i) { return compareEntry(n, i, key, recno) < 0; });
        // The pair must be present; if it is missing, that is reported as damage to the file.
        if (position == view.count() || compareEntry(view, position, key, recno) != 0)
            throw DamagedFile(pager_.fileName() + ": tag " + name_ + " lacks its entry for record "
                              + std::to_string(recno));
        NodeEditor editor(pager_.modify(page).data(), keyLength_);
        editor.removeAt(position);
        // An emptied page is reported to the parent to release, because load refuses pages with no
        // entries.
        return editor.count() == 0;
    }
    const std::size_t child = partitionPoint(
        view, 1, [&](const NodeView& n, std::size_t i) { return compareEntry(n, i, key, recno) <= 0; });
    const std::uint32_t childPage = view.child(child);
    const bool childEmptied = eraseFrom(freeList, childPage, view.level() - 1, key, recno);
    NodeEditor editor(pager_.modify(page).data(), keyLength_);
    // An emptied child is released and its entry removed outright; that entry's count goes with
    // it, so no count update is needed.
    if (childEmptied) {
        freeList.release(childPage);
        editor.removeAt(child);
        return editor.count() == 0;
    }
    // Otherwise the child lost one entry and may now be sparse. Each level repeats this for the
    // child it descended into, so merges can follow the path up.
    editor.setBelow(child, editor.below(child) - 1);
    mergeSparseChild(freeList, editor, child);
    return false;
}

void BTree::mergeSparseChild(FreeList& freeList, NodeEditor& parent, std::size_t child)
{
    const int level = parent.level() - 1;
    const Node sparse = load(parent.child(child), level);
    const std::size_t capacity = entryCapacity(sparse.view.entrySize());
    // A child is merged only when it holds fewer than a quarter of capacity and has a sibling.
    // With capacity 100, a child of 20 merges with a neighbour of 70 but not with one of 85, since
    // 105 would not fit.
    if (sparse.view.count() >= capacity / 4 || parent.count() < 2)
        return;
    // Pairs the child with its right neighbour, or with its left one when it is the last child;
    // the right page of the pair is then emptied into the left.
    const std::size_t leftIndex = child + 1 < parent.count() ? child : child - 1;
    const std::uint32_t leftPage = parent.child(leftIndex);
    const std::uint32_t rightPage = parent.child(leftIndex + 1);
    const Node right = load(rightPage, level);
    const std::size_t leftCount = load(leftPage, level).view.count();
    if (leftCount + right.view.count() > capacity)
        return;
    NodeEditor left(pager_.modify(leftPage).data(), keyLength_);
    left.append(right.view, 0, right.view.count());
    // encodeEntry rewrites only the key and record number, so the appended child page and count
    // stay.
    if (level > 0) {
        // The right page's first bound was never consulted and may be stale;
        // its parent's bound is the true one.
        encodeEntry(left.entry(leftCount), parent.key(leftIndex + 1), parent.recno(leftIndex + 1));
    }
    // The left child takes both counts, and the right page loses its parent entry and returns to
    // the free list.
    parent.setBelow(leftIndex, parent.below(leftIndex) + parent.below(leftIndex + 1));
    parent.removeAt(leftIndex + 1);
    freeList.release(rightPage);
}

// Replaces an interior root that has a single child by that child, repeating until the root is a
// leaf or has two or more entries; the entry count stays the same.
void BTree::collapseRoot(FreeList& freeList)
{
    for (;;) {
        const Node root = load(root_.page, -1);
        if (root.view.isLeaf() || root.view.count() > 1)
            return;
        const std::uint32_t only = root.view.child(0);
        freeList.release(root_.page);
        root_.page = only;
    }
}

namespace {

// Writes a tree bottom-up while its entries arrive in order. The number of
// entries is known in advance, so every level is split into pages as evenly
// as possible from the start and only one page per level is held.
class TreeWriter {
public:
    // Plans every level before any entry arrives: a level's pages are its items divided by the
    // fill and rounded up, and those pages become the next level's items. Example: 1000 entries
    // with a fill of 90 need 12 leaves, and if 12 fit in one interior page that page is the root.
    TreeWriter(Pager& pager, FreeList& freeList, std::uint16_t keyLength, std::uint64_t total)
        : pager_(pager), freeList_(freeList), keyLength_(keyLength)
    {
        std::uint64_t items = total;
        for (int height = 0;; ++height) {
            const std::size_t entrySize = height == 0 ? leafEntrySize(keyLength) : interiorEntrySize(keyLength);
            // Pages are filled to 90% so that the first inserts do not split them all.
            const std::uint64_t fill = std::max<std::size_t>(2, entryCapacity(entrySize) * 9 / 10);
            // A fill of at least 2 leaves each level with fewer pages than items, so the loop
            // reaches a single page.
            const std::uint64_t pages = (items + fill - 1) / fill;
            levels_.push_back(std::make_unique<Level>(height, items, pages));
            if (pages == 1)
                break;
            items = pages;
        }
    }

    // Leaf entries count one each toward the level's total.
    void addEntry(std::string_view key, std::uint32_t recno) { add(0, key, recno, 0, 1); }
    // The root page is known only once the last entry has been added; until then this is 0.
    std::uint32_t root() const { return root_; }

private:
    // One level under construction: its planned items and pages, and the page being filled. For
    // runOfCurrent, 1000 items over 12 pages give 83 each with 4 left over, so the first four
    // pages take 84.
    struct Level {
        Level(int levelHeight, std::uint64_t levelItems, std::uint64_t levelPages)
            : height(levelHeight), items(levelItems), pages(levelPages)
        {
        }
        // Items of the page being filled: the first pages take one more
        // when the items do not divide evenly.
        std::uint64_t runOfCurrent() const { return items / pages + (written < items % pages ? 1 : 0); }

        int height;
        std::uint64_t items;
        std::uint64_t pages;
        std::uint64_t written = 0; // pages written so far
        // Entries already placed in the page being filled.
        std::size_t inPage = 0;
        std::uint64_t below = 0; // entries under the page being filled
        // The first pair of the page being filled, which becomes that page's bound one level up.
        std::string firstKey;
        std::uint32_t firstRecno = 0;
        PageBuffer buffer {};
    };

    // Adds an entry to a level. When the page reaches its planned run it is written out and
    // becomes an entry one level up, carrying its first pair, page number and subtree count, so
    // one call can close a whole chain of pages.
    void add(std::size_t index, std::string_view key, std::uint32_t recno, std::uint32_t child, std::uint64_t count)
    {
        Level& level = *levels_[index];
        if (level.inPage == 0) {
            NodeEditor::init(level.buffer.data(), keyLength_, level.height);
            level.firstKey.assign(key);
            level.firstRecno = recno;
            level.below = 0;
        }
        NodeEditor node(level.buffer.data(), keyLength_);
        if (level.height == 0)
            encodeEntry(node.entry(level.inPage), key, recno);
        else
            encodeChild(node.entry(level.inPage), key, recno, child, count);
        ++level.inPage;
        level.below += count;
        if (level.inPage < level.runOfCurrent())
            return;
        node.setCount(level.inPage);
        const std::uint32_t page = freeList_.allocate();
        pager_.writeThrough(page, level.buffer);
        ++level.written;
        level.inPage = 0;
        // The top level is planned with a single page, so the one page it writes is the root.
        if (index + 1 == levels_.size())
            root_ = page;
        else
            add(index + 1, level.firstKey, level.firstRecno, page, level.below);
    }

    Pager& pager_;
    FreeList& freeList_;
    std::uint16_t keyLength_;
    std::vector<std::unique_ptr<Level>> levels_;
    std::uint32_t root_ = 0;
};

} // namespace

// Replaces the tree with one built from sorted. The input must yield exactly size() entries of the
// tag's key length in strictly ascending (key, recno) order, and any breach throws UsageError
// through refuse.
void BTree::build(FreeList& freeList, SortedEntries& sorted)
{
    // root_ is set only after the last check, so a refusal midway leaves the tree empty.
    root_ = {};
    const std::uint64_t total = sorted.size();
    const auto refuse = [&](const std::string& why) { throw UsageError("tag " + name_ + ": " + why); };
    std::string_view key;
    std::uint32_t recno = 0;
    if (total == 0) {
        if (sorted.next(key, recno))
            refuse("more entries than announced");
        return;
    }
    TreeWriter writer(pager_, freeList, keyLength_, total);
    std::string previousKey;
    std::uint32_t previousRecno = 0;
    for (std::uint64_t i = 0; i < total; ++i) {
        if (!sorted.next(key, recno))
            refuse("fewer entries than announced");
        if (key.size() != keyLength_)
            refuse("a key of " + std::to_string(key.size()) + " bytes where the tag has "
                   + std::to_string(keyLength_));
        // Equal pairs are refused too, since compareBound gives 0 for them.
        if (i > 0 && compareBound(previousKey, previousRecno, key, recno) >= 0)
            refuse("record " + std::to_string(recno) + " is out of order or given twice with the same key");
        previousKey.assign(key);
        previousRecno = recno;
        writer.addEntry(key, recno);
    }
    // An entry beyond the announced total is refused as well.
    if (sorted.next(key, recno))
        refuse("more entries than announced");
    root_ = {writer.root(), total};
}

// Calls visit on each page of the tree, parents before children, after checking that the page lies
// inside the file. Pages known to be at level 0 are not loaded; the root, whose level is unknown,
// is loaded, and the walk stops there if it is a leaf.
void BTree::visitPages(const std::function<void(std::uint32_t)>& visit) const
{
    const std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t page, int level) {
        if (page < kHeaderPages || page >= pager_.pageCount())
            throw damage(page, "lies outside the file");
        visit(page);
        if (level == 0)
            return;
        const Node node = load(page, level);
        if (node.view.isLeaf())
            return;
        for (std::size_t i = 0; i < node.view.count(); ++i)
            walk(node.view.child(i), node.view.level() - 1);
    };
    if (root_.page != 0)
        walk(root_.page, -1);
}

// Walks the whole tree and throws DamagedFile at the first breach; the entries found must equal
// the count stored with the root.
void BTree::verify() const
{
    VerifyState state;
    const std::uint64_t found = root_.page == 0 ? 0 : verifyNode(root_.page, -1, nullptr, nullptr, state);
    if (found != root_.count)
        throw DamagedFile(pager_.fileName() + ": tag " + name_ + " holds " + std::to_string(found)
                          + " entries but its directory says " + std::to_string(root_.count));
}

// Checks one subtree and returns its entry count. Each leaf entry must follow the previous one in
// the whole walk, be at or above lower and lie below upper.
std::uint64_t BTree::verifyNode(std::uint32_t page, int level, const Bound* lower, const Bound* upper,
                                VerifyState& state) const
{
    if (!state.seen.insert(page).second)
        throw damage(page, "is used twice");
    const Node node = load(page, level);
    const NodeView& view = node.view;
    if (view.isLeaf()) {
        for (std::size_t i = 0; i < view.count(); ++i) {
            const std::string_view key = view.key(i);
            const std::uint32_t recno = view.recno(i);
            if (state.last && compareBound(state.last->key, state.last->recno, key, recno) >= 0)
                throw damage(page, "is out of order at entry " + std::to_string(i));
            if ((lower && compareBound(key, recno, lower->key, lower->recno) < 0)
                || (upper && compareBound(key, recno, upper->key, upper->recno) >= 0))
                throw damage(page, "holds entry " + std::to_string(i) + " outside its parent's bounds");
            state.last = Bound{std::string(key), recno};
        }
        return view.count();
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < view.count(); ++i) {
        const Bound childLower{std::string(view.key(i)), view.recno(i)};
        std::optional<Bound> childUpper;
        if (i + 1 < view.count())
            childUpper = Bound{std::string(view.key(i + 1)), view.recno(i + 1)};
        // The first child inherits the parent's lower bound, since the first entry's own bound is
        // never consulted, and the last child inherits the upper one. Each child's real count must
        // equal the count stored for it.
        const std::uint64_t below = verifyNode(view.child(i), view.level() - 1, i == 0 ? lower : &childLower,
                                               childUpper ? &*childUpper : upper, state);
        if (below != view.below(i))
            throw damage(page, "counts " + std::to_string(view.below(i)) + " entries below entry "
                                   + std::to_string(i) + " where there are " + std::to_string(below));
        total += below;
    }
    return total;
}

} // namespace dbase::btree
