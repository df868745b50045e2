/*
 * Holds a table file under an exclusive open marker, retrying while another handle has it in use,
 * and swaps a prepared table into the held table's name. The Impl keeps the path and the locked
 * file. swapIn stages every rename of the table and its memo and index companions in one
 * FileReplacement, which is committed only at the end. It then moves the fresh file's lock into
 * this hold, so the hold continues under the old name.
 */
#include "dbase/table_hold.h"

#include "table_impl.h"

#include <optional>
#include <tuple>

namespace dbase {

class TableHold::Impl {
public:
    std::string path;
    PosixFile file;
};

TableHold::TableHold(const std::string& path, std::chrono::milliseconds patience) : impl_(std::make_unique<Impl>())
{
    impl_->path = path;
    // The deadline is fixed once. With a patience of 100 ms the attempt repeats every 20 ms, about
    // six tries, before the TableInUse escapes.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        try {
            // Any replacement left pending on this path is settled before the existence check, so
            // the check and the lock see the file that replacement leaves.
            detail::FileReplacement::finishPending(path);
            if (!detail::fileExists(path))
                throw FileMissing("The table does not exist: " + path);
            impl_->file = lockedTableFile(path, LockKind::Exclusive);
            return;
        } catch (const TableInUse&) {
            // Only TableInUse is retried; FileMissing and every other error leave at once.
            if (std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        ::usleep(20000);
    }
}

TableHold::~TableHold() = default;

const std::string& TableHold::path() const { return impl_->path; }

void TableHold::swapIn(TableHold& prepared, const std::string& keepAs)
{
    Impl& held = *impl_;
    Impl& fresh = *prepared.impl_;
    if (!held.file.isOpen() || !fresh.file.isOpen())
        throw UsageError("Swapping tables needs both held");
    // The companion paths come from the names as they stand, before any rename is staged.
    const std::string heldMemo = Table::memoPathFor(held.path);
    const std::string heldIndex = Table::indexPathFor(held.path);
    const std::string freshMemo = Table::memoPathFor(fresh.path);
    const std::string freshIndex = Table::indexPathFor(fresh.path);

    std::optional<TableHold> keptHold;
    detail::FileReplacement replacement(held.path);
    // An empty keepAs replaces the held table without keeping it under a second name.
    if (!keepAs.empty()) {
        detail::FileReplacement::finishPending(keepAs);
        if (detail::fileExists(keepAs))
            keptHold.emplace(keepAs); // nobody may be reading the table it replaces
        // The held table gets its second name first: its own name stays
        // until the fresh table takes it over.
        const std::string keptTemp = detail::temporaryPathFor(keepAs);
        replacement.link(held.path, keptTemp);
        for (const auto& [own, kept] : {std::pair{heldMemo, Table::memoPathFor(keepAs)},
                                        std::pair{heldIndex, Table::indexPathFor(keepAs)}}) {
            // A missing companion removes the one already kept under keepAs, so the kept table is
            // never paired with a companion of an earlier table.
            if (detail::fileExists(own))
                replacement.replace(own, kept);
            else
                replacement.remove(kept);
        }
        replacement.replace(keptTemp, keepAs);
    }
    // A fresh companion takes the held table's existing companion name, or else a new one cased
    // like the held table's extension. A fresh table without one removes the held table's, so it
    // inherits nothing.
    for (const auto& [own, extension, next] : {std::tuple{freshMemo, ".dbt", heldMemo}, std::tuple{freshIndex, ".mdx", heldIndex}}) {
        if (detail::fileExists(own))
            replacement.replace(own, detail::fileExists(next) ? next : lowerExtension(held.path, extension));
        else
            replacement.remove(next);
    }
    // The table file is staged last, after its companions.
    replacement.replace(fresh.path, held.path);
    replacement.commit();

    // fresh.path is cleared so the prepared hold no longer names a table.
    held.file = std::move(fresh.file);
    held.file.renamedTo(held.path);
    fresh.path.clear();
}

} // namespace dbase
