#pragma once
// Byte layout of the pages of an index file, shared by the page cache, the
// free-page list and the B+tree code. Numbers are stored little-endian so a
// file reads the same on every machine.
//
// Every page starts with a 16-byte header:
//   [0,4)   checksum of bytes [4, kPageSize)
//   [4,8)   the page's own number (catches pages written to the wrong place)
//   [8]     page type
//   [9]     level in its tree (0 = leaf)
//   [10,12) number of entries
//   [12,14) key length of the tree the page belongs to
// Leaf entry:     key, record number (u32)
// Interior entry: key, record number (u32), child page (u32), entries below the child (u64)
// An interior entry's (key, record number) is a lower bound of everything in
// its child and lies above everything in the child before it; the first
// entry's bound is never consulted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dbase::btree {

inline constexpr std::uint32_t kPageSize = 8192;
inline constexpr std::uint32_t kHeaderPages = 2; // the file header fills pages 0 and 1
inline constexpr std::size_t kHeaderSize = std::size_t{kHeaderPages} * kPageSize;
inline constexpr std::size_t kPageHeaderSize = 16;
inline constexpr std::uint16_t kMaxKeyLength = 240;

enum class PageType : std::uint8_t { Leaf = 1, Interior = 2, FreeTrunk = 3 };

using PageBuffer = std::array<unsigned char, kPageSize>;

inline std::uint16_t load16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)
        | (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t load64(const unsigned char* p)
{
    return std::uint64_t{load32(p)} | (std::uint64_t{load32(p + 4)} << 32);
}
inline void store16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void store32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void store64(unsigned char* p, std::uint64_t v)
{
    store32(p, static_cast<std::uint32_t>(v));
    store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// A fast non-cryptographic checksum; it only has to notice damage.
std::uint32_t checksum(const unsigned char* data, std::size_t size);

// Stamps the page number and checksum just before the page goes to disk.
void sealPage(PageBuffer& page, std::uint32_t pageNumber);
bool isSealedAs(const PageBuffer& page, std::uint32_t pageNumber);

inline constexpr std::size_t leafEntrySize(std::uint16_t keyLength) { return keyLength + 4u; }
inline constexpr std::size_t interiorEntrySize(std::uint16_t keyLength) { return keyLength + 16u; }
inline constexpr std::size_t entryCapacity(std::size_t entrySize)
{
    return (kPageSize - kPageHeaderSize) / entrySize;
}

// Read access to a tree page (leaf or interior) whose header was checked.
class NodeView {
public:
    NodeView(const unsigned char* page, std::uint16_t keyLength)
        : page_(page), keyLength_(keyLength),
          entrySize_(isLeaf() ? leafEntrySize(keyLength) : interiorEntrySize(keyLength))
    {
    }
    bool isLeaf() const { return page_[8] == static_cast<unsigned char>(PageType::Leaf); }
    int level() const { return page_[9]; }
    std::size_t count() const { return load16(page_ + 10); }
    std::size_t entrySize() const { return entrySize_; }
    const unsigned char* entry(std::size_t i) const { return page_ + kPageHeaderSize + i * entrySize_; }
    std::string_view key(std::size_t i) const
    {
        return {reinterpret_cast<const char*>(entry(i)), keyLength_};
    }
    std::uint32_t recno(std::size_t i) const { return load32(entry(i) + keyLength_); }
    std::uint32_t child(std::size_t i) const { return load32(entry(i) + keyLength_ + 4); }
    std::uint64_t below(std::size_t i) const { return load64(entry(i) + keyLength_ + 8); }

protected:
    const unsigned char* page_;
    std::uint16_t keyLength_;
    std::size_t entrySize_;
};

// Write access to a tree page held in the cache.
class NodeEditor : public NodeView {
public:
    NodeEditor(unsigned char* page, std::uint16_t keyLength) : NodeView(page, keyLength), data_(page) {}
    // Turns the buffer into an empty page of the given kind.
    static NodeEditor init(unsigned char* page, std::uint16_t keyLength, int level);

    using NodeView::entry;
    unsigned char* entry(std::size_t i) { return data_ + kPageHeaderSize + i * entrySize_; }
    void setCount(std::size_t n) { store16(data_ + 10, static_cast<std::uint16_t>(n)); }
    void setBelow(std::size_t i, std::uint64_t n) { store64(entry(i) + keyLength_ + 8, n); }
    void insertAt(std::size_t i, const unsigned char* entryBytes);
    void removeAt(std::size_t i);
    // Appends entries [from, from + n) of another page of the same kind.
    void append(const NodeView& other, std::size_t from, std::size_t n);

private:
    unsigned char* data_;
};

} // namespace dbase::btree
