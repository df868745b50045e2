#include "dbase/salvage.h"

#include "table_impl.h"

namespace dbase {
namespace {

// Records read from the damaged file at a time.
constexpr std::size_t kChunkRecords = 4096;
// Appends held in one batch of the target.
constexpr std::uint64_t kBatchRecords = 1000;

DbfHeader readHeader(const PosixFile& file, const std::string& path)
{
    std::string prefix(32, '\0');
    if (file.readAt(0, prefix.data(), prefix.size()) < prefix.size())
        throw DamagedFile("The table " + path + " is damaged: the header is cut short");
    const std::uint16_t headerLength = static_cast<std::uint16_t>(
        static_cast<unsigned char>(prefix[8]) | (static_cast<unsigned char>(prefix[9]) << 8));
    std::string bytes(std::max<std::size_t>(headerLength, 33), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return DbfHeader::parse(bytes, path);
}

// The memo block a reference names; nullopt when it is not a number.
std::optional<std::uint32_t> memoBlockOf(std::string_view reference)
{
    std::uint32_t block = 0;
    for (const char c : reference) {
        if (c == ' ' || c == '\0')
            continue;
        if (c < '0' || c > '9' || block > 429496728u)
            return std::nullopt;
        block = block * 10 + std::uint32_t(c - '0');
    }
    return block;
}

// How a field of the damaged table reaches the target.
struct FieldCopy {
    int target = 0;
    const FieldDef* source = nullptr;
    std::uint16_t offset = 0;
    // Text of the same width: the bytes go over as they are unless they
    // hold a NUL (those at the end become spaces).
    bool sameText = false;
};

class Salvager {
public:
    Salvager(const std::string& path, Table& target) : path_(path), file_(path), target_(target)
    {
        header_ = readHeader(file_, path);
        if (header_.hasMemo()) {
            const std::string memoPath = companionPath(path, ".dbt");
            try {
                if (detail::fileExists(memoPath))
                    memo_ = std::make_unique<MemoFile>(memoPath, header_.dBase3Memos());
            } catch (const Error&) {
                memo_.reset(); // every memo of the table is lost
            }
            // The records are read in chunks; their memos, mostly in the
            // order of the file, in windows.
            if (memo_)
                memo_->setReadAhead(true);
        }
        for (int t = 0; t < target.fieldCount(); ++t) {
            const int s = findField(header_.fields, target.field(t).name);
            if (s >= 0) {
                const FieldDef& source = header_.fields[std::size_t(s)];
                const bool sameText = source.type == FieldType::Character
                                   && target.field(t).type == FieldType::Character
                                   && source.length == target.field(t).length;
                copies_.push_back({t, &source, header_.offsets[std::size_t(s)], sameText});
            }
        }
    }

    SalvageReport run()
    {
        const std::uint64_t length = file_.size();
        const std::uint64_t recordLength = header_.recordLength;
        std::string chunk;
        std::uint32_t recno = 0;
        std::uint64_t inBatch = 0;
        std::optional<Table::Batch> batch;
        for (std::uint64_t at = header_.headerLength; at < length;) {
            const std::uint64_t records = std::min<std::uint64_t>(kChunkRecords, (length - at) / recordLength);
            if (records == 0) {
                // A record cut off by the end of the file, unless it is the end mark.
                if (!(length - at == 1 && readByte(at) == detail::kEndOfFile))
                    ++report_.unreadable;
                break;
            }
            chunk.resize(std::size_t(records * recordLength));
            chunk.resize(file_.readAt(at, chunk.data(), chunk.size()));
            for (std::size_t offset = 0; offset + recordLength <= chunk.size(); offset += recordLength) {
                const std::string_view record(chunk.data() + offset, recordLength);
                ++recno;
                // The end mark ends the table where the header's count
                // does; within the counted records it is damage, and the
                // records after it are still there.
                if (record[0] == detail::kEndOfFile && recno > header_.recordCount)
                    return finish(batch);
                if (record[0] == detail::kDeletedFlag)
                    continue;
                if (record[0] != ' ') {
                    ++report_.unreadable;
                    continue;
                }
                if (!batch)
                    batch.emplace(target_);
                copyRecord(record, recno);
                if (++inBatch == kBatchRecords) {
                    batch->commit();
                    batch.reset();
                    inBatch = 0;
                }
            }
            at += records * recordLength;
        }
        return finish(batch);
    }

private:
    char readByte(std::uint64_t at) const
    {
        char byte = 0;
        file_.readAt(at, &byte, 1);
        return byte;
    }

    SalvageReport finish(std::optional<Table::Batch>& batch)
    {
        if (batch)
            batch->commit();
        return std::move(report_);
    }

    void copyRecord(std::string_view record, std::uint32_t recno)
    {
        const std::size_t lostBefore = report_.lostMemos.size();
        target_.append();
        for (const FieldCopy& copy : copies_) {
            const std::string_view raw = record.substr(copy.offset, copy.source->length);
            if (copy.source->isMemoLike()) {
                copyMemo(copy, raw, recno);
                continue;
            }
            if (copy.sameText && std::memchr(raw.data(), '\0', raw.size()) == nullptr) {
                target_.setString(copy.target, raw);
                continue;
            }
            std::string_view text = raw;
            while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
                text.remove_suffix(1);
            if (copy.source->type != FieldType::Character) {
                while (!text.empty() && (text.front() == ' ' || text.front() == '\0'))
                    text.remove_prefix(1);
            }
            try {
                target_.setString(copy.target, text);
            } catch (const Error&) {
                // A value the target cannot read stays blank.
            }
        }
        target_.post();
        for (std::size_t lost = lostBefore; lost < report_.lostMemos.size(); ++lost)
            report_.lostMemos[lost].targetRecord = target_.recNo();
        ++report_.recovered;
    }

    void copyMemo(const FieldCopy& copy, std::string_view reference, std::uint32_t recno)
    {
        const std::optional<std::uint32_t> block = memoBlockOf(reference);
        if (block == 0)
            return;
        try {
            if (!block || !memo_ || !target_.field(copy.target).isMemoLike())
                throw DamagedFile("unreadable memo");
            target_.setBlob(copy.target, memo_->read(*block, recno, copy.source->name));
        } catch (const DamagedFile&) {
            report_.lostMemos.push_back({recno, 0, copy.source->name});
        } catch (const IoError&) {
            report_.lostMemos.push_back({recno, 0, copy.source->name});
        }
    }

    std::string path_;
    PosixFile file_;
    Table& target_;
    DbfHeader header_;
    std::unique_ptr<MemoFile> memo_;
    std::vector<FieldCopy> copies_;
    SalvageReport report_;
};

} // namespace

SalvageReport salvageRecords(const std::string& damagedPath, Table& target)
{
    if (!detail::fileExists(damagedPath))
        throw FileMissing("The table does not exist: " + damagedPath);
    return Salvager(damagedPath, target).run();
}

} // namespace dbase
