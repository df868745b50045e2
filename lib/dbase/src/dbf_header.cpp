/*
 * Builds, serializes and parses the fixed 32-byte prefix and the field descriptor table of a .dbf
 * table header. forSchema checks a requested schema, upper-cases the names, fixes the widths of
 * date, memo, binary and logical fields, and works out each field's offset within a record after
 * the one-byte deletion flag. serialize writes that layout with today's date and the record count.
 * parse reads it back from disk bytes and throws DamagedFile on any inconsistency. All multi-byte
 * numbers are little-endian.
 */
#include "dbf_header.h"

#include "dbase/errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace dbase::detail {

namespace {

constexpr std::size_t kPrefixLength = 32;
constexpr std::size_t kDescriptorLength = 32;
constexpr char kTerminator = 0x0D;

void putU16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void putU32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::string& in, std::size_t at)
{
    std::uint32_t value = 0;
    // Reads from the highest byte down, shifting as it goes, so the byte at at is the least
    // significant. Bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

std::uint16_t getU16(const std::string& in, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at])
                                      | (static_cast<unsigned char>(in[at + 1]) << 8));
}

bool validName(const std::string& name)
{
    // A name is 1 to 10 characters, starts with a letter and then has only letters, digits or
    // underscores. Even a 10-character name leaves a zero in the 11-byte name area that parse
    // reads.
    if (name.empty() || name.size() > 10 || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool knownType(char type)
{
    // strchr also matches the string's terminating zero, so a zero type byte has to be excluded
    // explicitly.
    return std::strchr("CNDMBLF", type) != nullptr && type != '\0';
}

std::uint8_t fixedLength(FieldType type, std::uint8_t given)
{
    switch (type) {
    // These types have a fixed width whatever the schema asks for. Other types keep the width
    // given.
    case FieldType::Date: return 8;
    case FieldType::Memo:
    case FieldType::Binary: return 10;
    case FieldType::Logical: return 1;
    default: return given;
    }
}

} // namespace

bool DbfHeader::hasMemo() const
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.isMemoLike(); });
}

DbfHeader DbfHeader::forSchema(const Schema& schema)
{
    if (schema.empty() || schema.size() > 255)
        throw UsageError("A table needs between 1 and 255 fields");
    DbfHeader header;
    std::size_t recordLength = 1;
    // field is a copy, so upper-casing its name leaves the caller's schema unchanged.
    for (FieldDef field : schema) {
        std::transform(field.name.begin(), field.name.end(), field.name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (!validName(field.name))
            throw UsageError("Invalid field name: \"" + field.name + "\"");
        // Names are compared after upper-casing, so "name" and "NAME" count as duplicates.
        if (findField(header.fields, field.name) >= 0)
            throw UsageError("Duplicate field name: " + field.name);
        field.length = fixedLength(field.type, field.length);
        if (field.length == 0)
            throw UsageError("Field " + field.name + " has no width");
        // A numeric field is at most 20 wide. With decimals it must also hold the point and one
        // integer digit, so 5 decimals need a width of at least 7.
        if (field.type == FieldType::Numeric
            && (field.length > 20 || (field.decimals > 0 && field.decimals + 2 > field.length)))
            throw UsageError("Field " + field.name + " has more decimals than its width holds");
        // Offsets are cumulative. Widths 10 and 8 give offsets 1 and 11 and a record length of 19.
        header.offsets.push_back(static_cast<std::uint16_t>(recordLength));
        recordLength += field.length;
        header.fields.push_back(field);
    }
    if (recordLength > 65535)
        throw UsageError("Records longer than 65535 bytes");
    header.recordLength = static_cast<std::uint16_t>(recordLength);
    // A 32-byte prefix, one 32-byte descriptor per field and one terminator byte: 3 fields give
    // 129.
    header.headerLength = static_cast<std::uint16_t>(kPrefixLength + kDescriptorLength * schema.size() + 1);
    header.version = header.hasMemo() ? kVersionDBase4Memo : kVersionPlain;
    return header;
}

std::string countAndDate(std::uint32_t recordCount)
{
    std::string out(7, '\0');
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    out[0] = static_cast<char>(local.tm_year % 256); // years since 1900
    out[1] = static_cast<char>(local.tm_mon + 1);
    out[2] = static_cast<char>(local.tm_mday);
    putU32(out, 3, recordCount);
    return out;
}

std::string DbfHeader::serialize() const
{
    // The buffer is zero-filled, so reserved bytes and name padding stay 0.
    std::string out(headerLength, '\0');
    out[0] = static_cast<char>(version);
    const std::string stamp = countAndDate(recordCount);
    std::copy(stamp.begin(), stamp.end(), out.begin() + 1);
    putU16(out, 8, headerLength);
    putU16(out, 10, recordLength);
    // Byte 28 (production index flag) and 29 (language driver) stay 0: the
    // index file is the engine's own, and text is UTF-8.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = kPrefixLength + i * kDescriptorLength;
        std::copy(fields[i].name.begin(), fields[i].name.end(), out.begin() + at);
        out[at + 11] = static_cast<char>(fields[i].type);
        out[at + 16] = static_cast<char>(fields[i].length);
        out[at + 17] = static_cast<char>(fields[i].decimals);
    }
    // The terminator follows the last descriptor. For a header built by forSchema, this is the
    // final byte.
    out[kPrefixLength + fields.size() * kDescriptorLength] = kTerminator;
    return out;
}

DbfHeader DbfHeader::parse(const std::string& bytes, const std::string& path)
{
    const auto damaged = [&path](const std::string& what) {
        return DamagedFile("The table " + path + " is damaged: " + what);
    };
    if (bytes.size() < kPrefixLength + 1)
        throw damaged("the header is cut short");
    DbfHeader header;
    header.version = static_cast<std::uint8_t>(bytes[0]);
    // Accepts any version whose low three bits are 3, such as 0x03, 0x83 and 0x8B, or exactly
    // 0x04.
    if ((header.version & 0x07) != 0x03 && header.version != 0x04)
        throw damaged("unknown version byte " + std::to_string(header.version));
    // The size check above guarantees at least 33 bytes, so reads at offsets 4 to 11 stay in
    // range.
    header.recordCount = getU32(bytes, kRecordCountOffset);
    header.headerLength = getU16(bytes, 8);
    header.recordLength = getU16(bytes, 10);
    // headerLength must fit within the bytes given, which keeps every descriptor read below in
    // range.
    if (header.headerLength < kPrefixLength + 1 || header.headerLength > bytes.size())
        throw damaged("the header length " + std::to_string(header.headerLength) + " is impossible");

    std::size_t recordLength = 1;
    // A terminator at the start of a 32-byte slot ends the list. Running out of headerLength ends
    // it too, as long as the last slot was complete.
    for (std::size_t at = kPrefixLength; at < header.headerLength; at += kDescriptorLength) {
        if (bytes[at] == kTerminator)
            break;
        if (at + kDescriptorLength > header.headerLength)
            throw damaged("the field list has no end marker");
        FieldDef field;
        const char* name = bytes.data() + at;
        // The name ends at the first zero byte, or after 11 bytes if there is none.
        field.name.assign(name, strnlen(name, 11));
        const char type = bytes[at + 11];
        if (!knownType(type))
            throw damaged("field " + std::to_string(header.fields.size() + 1) + " has unknown type");
        field.type = static_cast<FieldType>(type);
        field.length = static_cast<std::uint8_t>(bytes[at + 16]);
        field.decimals = static_cast<std::uint8_t>(bytes[at + 17]);
        if (field.length == 0 || field.name.empty())
            throw damaged("field " + std::to_string(header.fields.size() + 1) + " has no name or width");
        header.offsets.push_back(static_cast<std::uint16_t>(recordLength));
        recordLength += field.length;
        header.fields.push_back(field);
    }
    if (header.fields.empty())
        throw damaged("it declares no fields");
    // The stored record length must equal 1 plus the sum of the field widths.
    if (recordLength != header.recordLength)
        throw damaged("the record length does not match its fields");
    // A plain-version file that declares memo fields is treated as the dBase IV memo version.
    if (header.hasMemo() && header.version == kVersionPlain)
        header.version = kVersionDBase4Memo;
    return header;
}

std::array<char, 10> memoReference(std::uint32_t block)
{
    std::array<char, 10> reference;
    reference.fill(' ');
    // Writes digits from the right, and the break ends the loop after the last one, so block 0
    // gives nine spaces and "0". A uint32 has at most ten digits, so the number always fits: 1234
    // gives six spaces and then 1234.
    for (std::size_t at = reference.size(); at-- > 0;) {
        reference[at] = char('0' + block % 10);
        block /= 10;
        if (block == 0)
            break;
    }
    return reference;
}

} // namespace dbase::detail
