#pragma once
// Opening the program's tables: quick retries for a table that is briefly
// busy, then the user decides; a lost production index is restored from the
// template next to the program.

#include <dbase/table.h>

#include <QString>

class QWidget;

namespace store {

enum class OpenOutcome {
    Opened,
    Missing, // the file does not exist; nothing was opened
    InUse,   // held by another user in a way that forbids this open
    Damaged, // the files cannot be read as a table
    Failed,  // any other error
};

// The attempts made at once before an exclusive open gives up or a shared
// open asks the user.
inline constexpr int QuickOpenRetries = 10;

// Opens directory/fileName. After the quick retries an exclusive open gives
// up; a shared one asks "Cannot open the file: ...\rRetry?" and tries again
// for every Yes. A damaged table is not asked about: trying again cannot
// mend it.
OpenOutcome openTable(dbase::Table& table, const QString& directory, const QString& fileName,
                      dbase::OpenMode mode = dbase::OpenMode::Shared, QWidget* parent = nullptr);

// Opens the table shared unless it is open. When its production index is
// missing, the template "DATA.MDX" of the program directory is copied next
// to it and every tag is rebuilt from the records before the table is
// opened again (a copied empty index would hide the records).
OpenOutcome ensureOpen(dbase::Table& table, const QString& directory, const QString& fileName,
                const QString& programDir, QWidget* parent = nullptr);

QString tablePath(const QString& directory, const QString& fileName);

} // namespace store
