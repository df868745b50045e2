/*
 * Builds a recovered table from a damaged one and the text that reports the recovery. salvageInto
 * copies the program's empty data template to the new path, opens the copy exclusively and lets
 * dbase::salvageRecords fill it. salvageMessage then opens that new table again to turn the
 * report's lost memos into record numbers, so it reads what salvageInto produced.
 */
#include "store/salvage.h"

#include "store/record_layout.h"
#include "store/table_access.h"
#include "store/table_names.h"

#include <dbase/errors.h>
#include <dbase/table.h>

#include <QStringList>

namespace store {
namespace {

// The message names this many records; the log names them all.
constexpr int NamedRecords = 20;

} // namespace

dbase::SalvageReport salvageInto(const std::string& damagedPath, const std::string& newPath, const QString& programDir)
{
    // The copy runs outside the try, so a failed copy throws without anything at newPath being
    // removed.
    dbase::Table::copy(tablePath(programDir, QLatin1String(DataTemplateName)).toStdString(), newPath);
    try {
        dbase::Table table;
        table.open(newPath, dbase::OpenMode::Exclusive);
        return dbase::salvageRecords(damagedPath, table);
    } catch (...) {
        // Removing the half-filled copy may fail too; that error is dropped so that the rethrow
        // below carries the first error, whatever its type.
        try {
            dbase::Table::remove(newPath);
        } catch (const dbase::Error&) {
            // The error that stopped the salvage is the one to tell.
        }
        throw;
    }
}

QString salvageMessage(const dbase::SalvageReport& report, const std::string& newPath, const QString& keptAs)
{
    QString text = QStringLiteral("The database was damaged! %1 records were recovered.").arg(report.recovered);
    if (!report.lostMemos.empty()) {
        QStringList numbers;
        try {
            dbase::Table table;
            table.open(newPath);
            for (const dbase::LostMemo& lost : report.lostMemos) {
                table.gotoRecNo(lost.targetRecord);
                const QString number = QString::fromStdString(table.asString(RecordNumberColumn));
                // Only repeats in a row are skipped: several lost memos of one record listed
                // together give its number once, while the same number further apart appears
                // again.
                if (numbers.isEmpty() || numbers.back() != number)
                    numbers.append(number);
            }
        } catch (const dbase::Error&) {
            // The count still tells the user.
        }
        // The count comes from the report, not from the numbers gathered, so it holds even when
        // reading the new table failed part way.
        text += QStringLiteral("\r%1 memos or pictures could not be read and were left empty").arg(report.lostMemos.size());
        if (!numbers.isEmpty()) {
            // Example: 25 numbers give the first 20 followed by ", ..."; exactly 20 give all of
            // them and no ellipsis.
            const bool more = numbers.size() > NamedRecords;
            text += QStringLiteral(" (records ") + numbers.mid(0, NamedRecords).join(QStringLiteral(", "))
                  + (more ? QStringLiteral(", ...") : QString()) + QStringLiteral(")");
        }
        text += u'.';
    }
    return text + QStringLiteral("\rThe damaged files were kept as: ") + keptAs;
}

} // namespace store
