#pragma once
// Salvaging a damaged database: what can be read of its table goes into a
// new table made from the record template, and the user is told what was
// recovered and lost. Opening a damaged database and the repair command
// both use it; neither shows a window from here.

#include <dbase/salvage.h>

#include <QString>
#include <string>

namespace store {

// Copies the template "data.dbf" (with its index) of programDir to
// newPath and fills it with the readable records of the damaged table at
// damagedPath (dbase::salvageRecords), holding the new table exclusively
// meanwhile. On failure the new table is removed and the error thrown
// (dbase::DamagedFile when the damaged header cannot be read).
dbase::SalvageReport salvageInto(const std::string& damagedPath, const std::string& newPath, const QString& programDir);

// What the user is told: the records recovered, the memos left empty (by
// the record numbers of their records in the new table at newPath) and
// where the damaged files were kept.
QString salvageMessage(const dbase::SalvageReport& report, const std::string& newPath, const QString& keptAs);

} // namespace store
