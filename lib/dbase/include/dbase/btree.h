#pragma once
// One counted B+tree of (key, record number) entries in ascending order:
// keys compare as unsigned bytes, equal keys by record number. Interior
// entries carry the number of entries below them, so ranks and positions
// cost one root-to-leaf walk. Every page is checked as it is read; a tree
// that contradicts itself raises DamagedFile, never undefined behaviour.

#include "dbase/btree_free_list.h"
#include "dbase/btree_pager.h"
#include "dbase/errors.h"
#include "dbase/index_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbase::btree {

// Where a tree lives; kept in the file header's tag directory.
struct TreeRoot {
    std::uint32_t page = 0; // 0: the tree is empty
    std::uint64_t count = 0;
};

class BTree {
public:
    BTree(Pager& pager, std::uint16_t keyLength, TreeRoot& root, std::string name);

    // Entries below (key, recno); key has the tree's key length.
    std::uint64_t countBelow(std::string_view key, std::uint32_t recno) const;
    // Entries whose key, cut to the prefix's length, is below the prefix
    // (inclusive: below or equal).
    std::uint64_t countPrefixBelow(std::string_view prefix, bool inclusive) const;
    IndexEntry at(std::uint64_t rank) const;
    void verify() const;
    // Calls `visit` for every page of the tree. Leaves are named from their
    // parents and not read.
    void visitPages(const std::function<void(std::uint32_t)>& visit) const;

    // UsageError when the entry is already there.
    void insert(FreeList& freeList, std::string_view key, std::uint32_t recno);
    // DamagedFile when the entry is missing.
    void erase(FreeList& freeList, std::string_view key, std::uint32_t recno);
    // Builds the (empty) tree bottom-up from entries in ascending order,
    // one page per level in memory. UsageError for entries out of order,
    // given twice, of the wrong length or fewer than announced.
    void build(FreeList& freeList, SortedEntries& sorted);

private:
    struct Node {
        std::shared_ptr<const PageBuffer> data;
        NodeView view;
    };
    struct Split { // the new right half of a page that overflowed
        std::string key;
        std::uint32_t recno;
        std::uint32_t page;
        std::uint64_t count;
    };

    Node load(std::uint32_t page, int expectedLevel) const;
    DamagedFile damage(std::uint32_t page, const std::string& what) const;
    template <class Below>
    std::uint64_t countWhere(Below below) const;
    std::optional<Split> insertInto(FreeList& freeList, std::uint32_t page, int level, std::string_view key,
                                    std::uint32_t recno);
    std::optional<Split> place(FreeList& freeList, std::uint32_t page, std::size_t position,
                               const unsigned char* entry);
    bool eraseFrom(FreeList& freeList, std::uint32_t page, int level, std::string_view key, std::uint32_t recno);
    void mergeSparseChild(FreeList& freeList, NodeEditor& parent, std::size_t child);
    void collapseRoot(FreeList& freeList);
    struct Bound {
        std::string key;
        std::uint32_t recno;
    };
    struct VerifyState;
    std::uint64_t verifyNode(std::uint32_t page, int level, const Bound* lower, const Bound* upper,
                             VerifyState& state) const;

    Pager& pager_;
    std::uint16_t keyLength_;
    TreeRoot& root_;
    std::string name_;
};

} // namespace dbase::btree
