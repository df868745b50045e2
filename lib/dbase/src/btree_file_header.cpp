/*
 * Converts the index file's header between bytes and a FileHeader. The header holds a signature,
 * format version, a checksum over everything from byte 16 to the header's end, page size and
 * count, the first free-list trunk, a dirty flag, a change counter and a directory of fixed-size
 * tag slots. decodeHeader checks signature, version and checksum before trusting any field, then
 * rejects values that cannot fit the file. salvageTagDefinitions recovers tag definitions from a
 * header that fails those checks, keeping whichever slots still parse.
 */
#include "dbase/btree_file_header.h"

#include "dbase/errors.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace dbase::btree {

namespace {

constexpr char kMagic[8] = {'N', 'K', 'I', 'D', 'X', '\r', '\n', '\x1a'};
constexpr std::uint32_t kVersion = 1;
// The checksum field lies below kChecksummedFrom, so it never covers its own bytes; signature and
// version are checked on their own.
constexpr std::size_t kChecksumOffset = 12;
constexpr std::size_t kChecksummedFrom = 16;
constexpr std::size_t kTagDirectoryOffset = 64;
// Within a slot: name from 0, flags at 11, key length at 12, expression length at 14, root page at
// 16, entry count at 24 and the expression from kTagExpressionOffset.
constexpr std::size_t kTagSlotSize = 320;
constexpr std::size_t kTagExpressionOffset = 32;
constexpr unsigned char kDescendingFlag = 1;

// Keeps the largest directory inside the header and the longest expression inside its slot.
static_assert(kTagDirectoryOffset + IndexFile::kMaxTags * kTagSlotSize <= kHeaderSize);
static_assert(kTagExpressionOffset + kMaxExpressionLength <= kTagSlotSize);

// The definition stored in a tag slot, or nothing when it cannot be sound.
std::optional<TagDef> readTagDef(const unsigned char* slot)
{
    const auto* name = reinterpret_cast<const char*>(slot);
    // strnlen reads at most one byte past the longest allowed name, so a name with no zero byte
    // within that reach is rejected as too long.
    const std::size_t nameLength = strnlen(name, kMaxTagNameLength + 1);
    const std::uint16_t keyLength = load16(slot + 12);
    const std::uint16_t expressionLength = load16(slot + 14);
    // Unknown flag bits also make a slot unsound.
    if (nameLength == 0 || nameLength > kMaxTagNameLength || keyLength == 0 || keyLength > kMaxKeyLength
        || expressionLength > kMaxExpressionLength || (slot[11] & ~kDescendingFlag) != 0)
        return std::nullopt;
    TagDef def;
    def.name.assign(name, nameLength);
    def.expression.assign(reinterpret_cast<const char*>(slot + kTagExpressionOffset), expressionLength);
    def.descending = (slot[11] & kDescendingFlag) != 0;
    def.keyLength = keyLength;
    return def;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Lengths must match, and only ASCII letters are folded; other bytes compare exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

std::vector<unsigned char> encodeHeader(const FileHeader& header)
{
    // The buffer starts zero-filled, so unused tag slots and gaps between fields stay zero.
    std::vector<unsigned char> bytes(kHeaderSize, 0);
    unsigned char* b = bytes.data();
    std::memcpy(b, kMagic, sizeof kMagic);
    store32(b + 8, kVersion);
    store32(b + 16, kPageSize);
    store32(b + 20, header.pageCount);
    store32(b + 24, header.firstFreeTrunk);
    store16(b + 28, static_cast<std::uint16_t>(header.tags.size()));
    b[30] = header.dirty ? 1 : 0;
    store64(b + 32, header.changeCounter);
    for (std::size_t t = 0; t < header.tags.size(); ++t) {
        const TagRecord& tag = header.tags[t];
        unsigned char* slot = b + kTagDirectoryOffset + t * kTagSlotSize;
        // Names and expressions longer than their maxima are cut silently here.
        std::memcpy(slot, tag.def.name.data(), std::min(tag.def.name.size(), kMaxTagNameLength));
        slot[11] = tag.def.descending ? kDescendingFlag : 0;
        store16(slot + 12, tag.def.keyLength);
        const std::size_t expressionLength = std::min(tag.def.expression.size(), kMaxExpressionLength);
        store16(slot + 14, static_cast<std::uint16_t>(expressionLength));
        store32(slot + 16, tag.tree.page);
        store64(slot + 24, tag.tree.count);
        std::memcpy(slot + kTagExpressionOffset, tag.def.expression.data(), expressionLength);
    }
    // Computed after every field is in place, over the same range decodeHeader checks.
    store32(b + kChecksumOffset, checksum(b + kChecksummedFrom, kHeaderSize - kChecksummedFrom));
    return bytes;
}

FileHeader decodeHeader(const unsigned char* b, std::size_t size, const std::string& fileName)
{
    const auto damaged = [&](const std::string& what) { return DamagedFile(fileName + ": " + what); };
    if (size < kHeaderSize)
        throw damaged("the header is cut off");
    if (std::memcmp(b, kMagic, sizeof kMagic) != 0)
        throw damaged("not an index file (wrong signature)");
    if (load32(b + 8) != kVersion)
        throw damaged("unknown index file version " + std::to_string(load32(b + 8)));
    if (load32(b + kChecksumOffset) != checksum(b + kChecksummedFrom, kHeaderSize - kChecksummedFrom))
        throw damaged("the header does not match its checksum");
    if (load32(b + 16) != kPageSize)
        throw damaged("unexpected page size " + std::to_string(load32(b + 16)));
    FileHeader header;
    header.pageCount = load32(b + 20);
    header.firstFreeTrunk = load32(b + 24);
    const std::size_t tagCount = load16(b + 28);
    header.dirty = b[30] != 0;
    header.changeCounter = load64(b + 32);
    // A free-list start or a root must lie in [kHeaderPages, pageCount); 0 stands for none.
    if (header.pageCount < kHeaderPages)
        throw damaged("the header claims " + std::to_string(header.pageCount) + " pages");
    const auto pageInFile = [&](std::uint32_t page) { return page >= kHeaderPages && page < header.pageCount; };
    if (header.firstFreeTrunk != 0 && !pageInFile(header.firstFreeTrunk))
        throw damaged("the free-page list starts outside the file");
    if (tagCount > IndexFile::kMaxTags)
        throw damaged("the header claims " + std::to_string(tagCount) + " tags");
    for (std::size_t t = 0; t < tagCount; ++t) {
        const unsigned char* slot = b + kTagDirectoryOffset + t * kTagSlotSize;
        auto def = readTagDef(slot);
        if (!def)
            throw damaged("tag entry " + std::to_string(t + 1) + " is malformed");
        const TreeRoot tree{load32(slot + 16), load64(slot + 24)};
        // Page 0 means an empty tree, so it must come with count 0, and a count of 0 must come
        // with page 0.
        if ((tree.page == 0) != (tree.count == 0) || (tree.page != 0 && !pageInFile(tree.page)))
            throw damaged("tag " + def->name + " has an impossible root");
        // Each name is compared, ignoring case, with all earlier slots.
        for (const TagRecord& earlier : header.tags)
            if (sameNameIgnoringCase(earlier.def.name, def->name))
                throw damaged("tag " + def->name + " appears twice");
        header.tags.push_back({std::move(*def), tree});
    }
    return header;
}

std::vector<TagDef> salvageTagDefinitions(const unsigned char* b, std::size_t size)
{
    std::vector<TagDef> defs;
    // Only the signature is checked here; version, checksum and page fields are not.
    if (size < kTagDirectoryOffset || std::memcmp(b, kMagic, sizeof kMagic) != 0)
        return defs;
    const std::size_t tagCount = std::min<std::size_t>(load16(b + 28), IndexFile::kMaxTags);
    for (std::size_t t = 0; t < tagCount; ++t) {
        const std::size_t offset = kTagDirectoryOffset + t * kTagSlotSize;
        // A slot running past the available bytes ends the scan, while malformed slots and names
        // clashing with an earlier one are skipped, keeping the first.
        if (offset + kTagSlotSize > size)
            break;
        auto def = readTagDef(b + offset);
        const bool clash = def && std::any_of(defs.begin(), defs.end(), [&](const TagDef& earlier) {
                               return sameNameIgnoringCase(earlier.name, def->name);
                           });
        if (def && !clash)
            defs.push_back(std::move(*def));
    }
    return defs;
}

} // namespace dbase::btree
