/*
 * Recognises a failure caused by a full disk: either the engine's DiskFull, or a filesystem_error
 * whose code means no space or an exceeded quota. It also builds the line that says so and inserts
 * that line as the second line of a message.
 */
#include "store/disk_full.h"

#include <dbase/errors.h>

#include <QDir>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace store {

bool isDiskFull(const std::exception& error)
{
    if (dynamic_cast<const dbase::DiskFull*>(&error))
        return true;
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::error_code code = fileError->code();
        // std::errc has no quota entry, so EDQUOT is compared by its raw value; a full quota
        // counts as a full disk.
        return code == std::errc::no_space_on_device || code.value() == EDQUOT;
    }
    return false;
}

QString diskFullLine(const QString& folder)
{
    return QStringLiteral("The disk is full: no space is left in ") + QDir::toNativeSeparators(folder)
         + QStringLiteral(".");
}

QString withDiskFullLine(const QString& message, const QString& folder)
{
    if (folder.isEmpty())
        return message;
    // For "A\rB" the result is "A\r<line>\rB". A one-line "A" becomes "A\r<line>".
    const qsizetype firstBreak = message.indexOf(u'\r');
    if (firstBreak < 0)
        return message + u'\r' + diskFullLine(folder);
    return message.left(firstBreak + 1) + diskFullLine(folder) + u'\r' + message.mid(firstBreak + 1);
}

} // namespace store
