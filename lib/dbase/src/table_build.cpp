// Building index tags: one pass over the records extracts the keys of every
// tag being built, on every core; the keys are sorted within the memory
// budget and handed to the index in order, tag by tag.

#include "sorted_runs.h"
#include "table_impl.h"

#include <system_error>
#include <thread>

namespace dbase {

namespace {

// Records are read in blocks of about this size; each worker takes the next
// block, so a slow worker (the one that reports progress) holds no one up.
constexpr std::size_t kBuildBlock = std::size_t{4} << 20;
constexpr std::uint64_t kMinBlockRecords = 64;
constexpr std::uint64_t kBlocksPerWorker = 8;
// More threads than this only queue behind the disk and the memory bus.
constexpr unsigned kMaxWorkers = 8;
// Entries written between two reports.
constexpr std::uint64_t kEntriesPerReport = 1 << 14;
// Spilled runs are merged through read buffers that hold this part of the
// budget (an eighth).
constexpr std::size_t kMergeBufferShare = 8;

// Hands the entries on, reporting every so many.
class ReportedEntries : public SortedEntries {
public:
    using Report = std::function<void(std::uint64_t written)>;
    ReportedEntries(SortedEntries& entries, std::uint64_t& written, Report report)
        : entries_(entries), written_(written), report_(std::move(report))
    {
    }
    std::uint64_t size() const override { return entries_.size(); }
    bool next(std::string_view& key, std::uint32_t& recno) override
    {
        if (!entries_.next(key, recno))
            return false;
        if (++written_ % kEntriesPerReport == 0)
            report_(written_);
        return true;
    }

private:
    SortedEntries& entries_;
    std::uint64_t& written_;
    Report report_;
};

std::vector<std::string> scratchDirectories(const std::string& tablePath)
{
    std::vector<std::string> directories {detail::directoryOf(tablePath)};
    if (const char* temp = std::getenv("TMPDIR"); temp && *temp)
        directories.emplace_back(temp);
    directories.emplace_back("/tmp");
    return directories;
}

} // namespace

struct Table::Impl::SortedKeys {
    explicit SortedKeys(std::vector<std::string> directories) : spill(std::move(directories)) {}
    detail::SpillFile spill;
    std::vector<std::vector<detail::SortedRun>> runs; // per tag, of every worker
    std::uint64_t entries = 0;                         // per tag: the records not deleted
};

void Table::Impl::reportBuild(BuildProgress::Stage stage, std::uint64_t done, std::uint64_t total) const
{
    if (buildProgress)
        buildProgress(BuildProgress {stage, done, total});
}

std::unique_ptr<Table::Impl::SortedKeys> Table::Impl::sortKeys(const std::vector<TagToBuild>& tags) const
{
    flushAppends();
    if (memo)
        memo->flushPending(); // the workers read memos; nothing may be pending then
    const std::uint64_t count = header.recordCount;
    const unsigned cores = std::min(kMaxWorkers, buildLimits.workers > 0
                                                     ? buildLimits.workers
                                                     : std::max(1u, std::thread::hardware_concurrency()));
    // Several blocks per worker even in a small table, so that the work
    // evens out; a table of a few dozen records is one block.
    const std::uint64_t perBlock = std::min<std::uint64_t>(
        std::max(count / (std::uint64_t{cores} * kBlocksPerWorker), kMinBlockRecords),
        std::max<std::size_t>(1, kBuildBlock / header.recordLength));
    const std::uint64_t blocks = (count + perBlock - 1) / perBlock;
    const auto workers = unsigned(std::clamp<std::uint64_t>(blocks, 1, cores));

    auto sorted = std::make_unique<SortedKeys>(scratchDirectories(path));
    // The budget holds the workers' blocks of records and one collector per
    // tag and worker, which share the rest equally.
    const std::size_t blockBytes = std::size_t(perBlock) * header.recordLength;
    const std::size_t budget = buildLimits.memoryBudget;
    const std::size_t forKeys = std::max(budget / 2, budget - std::min(budget, workers * blockBytes));
    const std::size_t share = forKeys / (workers * std::max<std::size_t>(1, tags.size()));
    std::vector<std::vector<detail::RunCollector>> collectors(workers);
    for (auto& own : collectors) {
        own.reserve(tags.size());
        for (const TagToBuild& built : tags)
            own.emplace_back(built.keyLength, share, sorted->spill);
    }
    std::vector<std::vector<std::vector<detail::SortedRun>>> finished(workers);
    std::vector<std::exception_ptr> failures(workers);
    std::atomic<std::uint64_t> nextBlock {0};
    std::atomic<std::uint64_t> recordsRead {0};
    std::atomic<std::uint64_t> live {0};
    std::atomic<bool> stop {false};

    const auto work = [&](unsigned worker) {
        try {
            KeyRecordView view(*this, nullptr);
            std::string block;
            std::uint64_t ownLive = 0;
            for (std::uint64_t b; !stop && (b = nextBlock++) < blocks;) {
                const std::uint64_t lo = 1 + b * perBlock;
                const std::uint64_t hi = std::min<std::uint64_t>(count, lo + perBlock - 1);
                block.resize(std::size_t(hi - lo + 1) * header.recordLength);
                if (dbf.readAt(header.recordOffset(std::uint32_t(lo)), block.data(), block.size()) < block.size())
                    throw DamagedFile("The table " + path + " is damaged: records end early");
                for (std::uint64_t r = lo; r <= hi; ++r) {
                    const std::string_view record(block.data() + std::size_t(r - lo) * header.recordLength,
                                                  header.recordLength);
                    if (record[0] == detail::kDeletedFlag)
                        continue;
                    view.show(record, std::uint32_t(r));
                    for (std::size_t t = 0; t < tags.size(); ++t)
                        collectors[worker][t].add(tagExpressions[std::size_t(tags[t].expression)].key(view),
                                                  std::uint32_t(r));
                    ++ownLive;
                }
                const std::uint64_t done = recordsRead += hi - lo + 1;
                if (worker == 0) // progress is reported on the caller's thread only
                    reportBuild(BuildProgress::Stage::ReadingRecords, done, count);
            }
            live += ownLive;
            for (std::size_t t = 0; t < tags.size() && !stop; ++t)
                finished[worker].push_back(collectors[worker][t].finish());
        } catch (...) {
            failures[worker] = std::current_exception();
            stop = true;
        }
    };
    {
        std::vector<std::jthread> helpers; // joined when the block ends
        for (unsigned w = 1; w < workers; ++w) {
            try {
                helpers.emplace_back(work, w);
            } catch (const std::system_error&) {
                break; // no thread to be had: the workers there are take every block
            }
        }
        work(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    reportBuild(BuildProgress::Stage::ReadingRecords, count, count);

    sorted->runs.resize(tags.size());
    for (auto& ofWorker : finished)
        for (std::size_t t = 0; t < ofWorker.size(); ++t)
            for (detail::SortedRun& run : ofWorker[t])
                sorted->runs[t].push_back(std::move(run));
    sorted->entries = live;
    return sorted;
}

void Table::Impl::buildTags(const std::vector<TagToBuild>& tags,
                            const std::function<void(std::size_t tag, SortedEntries& entries)>& write)
{
    const std::unique_ptr<SortedKeys> keys = sortKeys(tags);
    const std::uint64_t total = keys->entries * tags.size();
    std::uint64_t written = 0;
    const auto report = [&](std::uint64_t done) { reportBuild(BuildProgress::Stage::WritingPages, done, total); };
    report(0);
    for (std::size_t t = 0; t < tags.size(); ++t) {
        detail::RunMerger merged(tags[t].keyLength, std::move(keys->runs[t]), keys->spill,
                                 buildLimits.memoryBudget / kMergeBufferShare);
        ReportedEntries reported(merged, written, report);
        write(t, reported);
    }
    report(total);
}

void Table::setBuildProgress(std::function<void(const BuildProgress&)> handler)
{
    impl_->buildProgress = std::move(handler);
}

void Table::setBuildLimits(const BuildLimits& limits) { impl_->buildLimits = limits; }

} // namespace dbase
