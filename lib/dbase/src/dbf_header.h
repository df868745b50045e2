#pragma once
// The .dbf header: version, record count, lengths and field descriptors.

#include "dbase/field.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dbase::detail {

constexpr std::uint8_t kVersionPlain = 0x03;     // no memo file
constexpr std::uint8_t kVersionDBase3Memo = 0x83;
constexpr std::uint8_t kVersionDBase4Memo = 0x8B;
constexpr std::size_t kRecordCountOffset = 4;
constexpr char kEndOfFile = 0x1A;
constexpr char kDeletedFlag = '*';

struct DbfHeader {
    std::uint8_t version = kVersionPlain;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    Schema fields;
    std::vector<std::uint16_t> offsets; // of each field within a record (0 is the deletion flag)

    bool hasMemo() const;
    bool dBase3Memos() const { return version == kVersionDBase3Memo; }
    std::uint64_t recordOffset(std::uint32_t recno) const
    {
        return headerLength + std::uint64_t(recno - 1) * recordLength;
    }

    // A header for a new table; throws UsageError for a layout dBase cannot hold.
    static DbfHeader forSchema(const Schema& schema);
    // The whole header as written to disk, dated today.
    std::string serialize() const;
    // Parses headerLength bytes (the caller reads the first 32 to learn it).
    static DbfHeader parse(const std::string& bytes, const std::string& path);
};

// Bytes 1..7: date of last change and record count, as written on append.
std::string countAndDate(std::uint32_t recordCount);

// A memo field's reference to its entry's first block: the number
// right-aligned in ten characters.
std::array<char, 10> memoReference(std::uint32_t block);

} // namespace dbase::detail
