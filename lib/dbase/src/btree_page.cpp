/*
 * Computes a 32-bit checksum over page bytes, seals a page by storing its page number at byte 4
 * and the checksum of everything from byte 4 on at byte 0, and checks that seal. NodeEditor edits
 * a node page in place. init zeroes the page and writes its header: the type at byte 8, the level
 * at byte 9 and the key length at bytes 12-13. insertAt, removeAt and append move fixed-size
 * entries with memmove or memcpy and then update the entry count.
 */
#include "dbase/btree_page.h"

#include <cstring>

namespace dbase::btree {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t mixLane(std::uint64_t lane, std::uint64_t word)
{
    return rotl(lane + word * kPrime2, 31) * kPrime1;
}

} // namespace

std::uint32_t checksum(const unsigned char* data, std::size_t size)
{
    // Four independent lanes keep the multiplier pipeline busy.
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t pos = 0;
    // Whole 32-byte blocks feed the four lanes 8 bytes each. The bytes left over go through the
    // 8-byte loop and then the single-byte loop below.
    for (; pos + 32 <= size; pos += 32)
        for (int l = 0; l < 4; ++l)
            lanes[l] = mixLane(lanes[l], load64(data + pos + 8 * l));
    std::uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
    for (; pos + 8 <= size; pos += 8)
        h = rotl(h ^ mixLane(0, load64(data + pos)), 27) * kPrime1;
    for (; pos < size; ++pos)
        h = rotl(h ^ (data[pos] * kPrime1), 11) * kPrime2;
    // Folding in the length and then the shift-multiply rounds spreads every input bit over the 64
    // bits before they are folded down to 32.
    h ^= size;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

void sealPage(PageBuffer& page, std::uint32_t pageNumber)
{
    store32(page.data() + 4, pageNumber);
    // The number is stored first because the checksum covers it. A page written into another
    // page's slot therefore fails isSealedAs on both counts.
    store32(page.data(), checksum(page.data() + 4, kPageSize - 4));
}

bool isSealedAs(const PageBuffer& page, std::uint32_t pageNumber)
{
    return load32(page.data() + 4) == pageNumber && load32(page.data()) == checksum(page.data() + 4, kPageSize - 4);
}

NodeEditor NodeEditor::init(unsigned char* page, std::uint16_t keyLength, int level)
{
    std::memset(page, 0, kPageSize);
    page[8] = static_cast<unsigned char>(level == 0 ? PageType::Leaf : PageType::Interior);
    page[9] = static_cast<unsigned char>(level);
    store16(page + 12, keyLength);
    return NodeEditor(page, keyLength);
}

void NodeEditor::insertAt(std::size_t i, const unsigned char* entryBytes)
{
    const std::size_t n = count();
    // Shifts entries i to n-1 up by one slot. The page must have room for n+1 entries. With i
    // equal to n nothing moves, so the new entry is added at the end.
    std::memmove(entry(i + 1), entry(i), (n - i) * entrySize_);
    std::memcpy(entry(i), entryBytes, entrySize_);
    setCount(n + 1);
}

void NodeEditor::removeAt(std::size_t i)
{
    const std::size_t n = count();
    // Requires i < n. For i = n-1 the byte count is zero, so only the count drops.
    std::memmove(entry(i), entry(i + 1), (n - i - 1) * entrySize_);
    setCount(n - 1);
}

void NodeEditor::append(const NodeView& other, std::size_t from, std::size_t n)
{
    const std::size_t have = count();
    // The byte count uses this node's entrySize_, so other must hold entries of the same size.
    std::memcpy(entry(have), other.entry(from), n * entrySize_);
    setCount(have + n);
}

} // namespace dbase::btree
