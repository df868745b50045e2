#pragma once
// The folders of the user accounts below the data root: created with a new
// account (or at its first login), and deleted with it. Deleting removes
// only the regular files of the folder and of its BACKUP, never what a
// symbolic link points to, and is refused while the user's program runs
// or a table of the folder is open anywhere (Linux would delete files in
// use).

#include <QString>

namespace shell {

// Creates dataRoot/dataDir and its BACKUP where missing; false when they
// could not be created.
bool createUserFolders(const QString& dataRoot, const QString& dataDir);

// Why the folder's files cannot be deleted now; empty when they can.
QString userFolderInUse(const QString& dataRoot, const QString& dataDir);

// Deletes the regular files of the folder and of its BACKUP, then the two
// folders when they are empty. What cannot be deleted stays.
void deleteUserFolder(const QString& dataRoot, const QString& dataDir);

} // namespace shell
