#pragma once
// The header of an index file (its first kHeaderSize bytes): identification,
// page bookkeeping, the change counter and dirty flag that coordinate
// handles, and the tag directory.

#include "dbase/btree.h"
#include "dbase/index_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dbase::btree {

inline constexpr std::size_t kMaxExpressionLength = 288;
inline constexpr std::size_t kMaxTagNameLength = 10;

struct TagRecord {
    TagDef def;
    TreeRoot tree;
};

struct FileHeader {
    std::uint32_t pageCount = kHeaderPages;
    std::uint32_t firstFreeTrunk = 0;
    std::uint64_t changeCounter = 0;
    bool dirty = false;
    std::vector<TagRecord> tags;
};

std::vector<unsigned char> encodeHeader(const FileHeader& header);
// Strict: DamagedFile (naming `fileName`) for anything out of place.
FileHeader decodeHeader(const unsigned char* bytes, std::size_t size, const std::string& fileName);
// Lenient: the tag definitions that still look sound, in order.
std::vector<TagDef> salvageTagDefinitions(const unsigned char* bytes, std::size_t size);

} // namespace dbase::btree
