#pragma once
// The folder EXPIMP below the home directory that holds the dBase files
// exported and imported, and the names a user may type for them.

#include <QString>
#include <optional>

namespace interchange {

inline constexpr const char* ExpImpFolderName = "EXPIMP";
inline constexpr const char* DbaseExtension = ".DBF";

QString expImpFolder(const QString& homeDir);
// Creates the folder when it is missing; false when it cannot be made.
bool ensureExpImpFolder(const QString& homeDir);

// The base name of a typed name: the text up to its first ".", upper-cased.
// Nothing when it cannot name a file inside the folder: empty (a hidden
// ".DBF"), a wildcard, a path separator or a control character.
std::optional<QString> dbaseBaseName(const QString& typed);

// The folder's file whose name is base + ".DBF" ignoring case; "" when
// there is none.
QString findDbaseFile(const QString& folder, const QString& baseName);

} // namespace interchange
