#pragma once
// The Favorites folder: a tree of shortcut files, one per site, in
// sub-folders that may stand for categories. The folder's place is a
// setting of the user ("favorites.dat" in the home directory); the import
// walks the tree, the export writes a shortcut per record. Neither changes
// the working directory nor follows a symbolic link to a folder.

#include "interchange/progress.h"
#include "interchange/site_record.h"

#include <QString>
#include <cstdint>

namespace interchange {

class RecordWalk;

inline constexpr const char* FavoritesSettingName = "favorites.dat";
inline constexpr const char* FavoritesCategory = "Favorites";
inline constexpr const char* FavoritesNotFoundText = "Favorites folder not found: ";
inline constexpr const char* ErrorCreatingFavoritesText = "Error creating Favorites!";
inline constexpr const char* ErrorExportingFavoritesText = "Error Exporting To Favorites!";

// The folder the user chose last (one UTF-8 line of the setting), else
// "Favorites" in the user's home folder. Only an absolute path counts.
QString favoritesFolder(const QString& homeDir);
// Remembers the folder; false when the setting could not be written.
bool saveFavoritesFolder(const QString& homeDir, const QString& folder);

struct FavoritesReadOptions {
    bool foldersAsCategories = false;
    std::string startCategory;
};

// Walks the folder: in each, its files sorted by name, then its
// sub-folders sorted by name, to any depth. A file is a site when it is a
// shortcut (shortcut_file.h), whatever its extension; with folders as
// categories its category is its folder's name ("Favorites" at the top).
// Links to folders, anything not a regular file, names that are not UTF-8
// and what cannot be read are passed over. InterchangeError
// ("Favorites folder not found: " and the path) when the folder is
// missing. Finishes the import.
SiteImportResult importFavorites(const QString& folder, const FavoritesReadOptions& options, SiteImport& import);

struct FavoritesExportResult {
    std::uint64_t written = 0;
    // Records whose shortcut (or its category's folder) could not be
    // written, and the first such file or folder.
    std::uint64_t failed = 0;
    QString firstFailure;
};

// Writes a shortcut per record of the walk into the folder (made with its
// parents when missing) or, with folders as categories, into the folder of
// its Category 1 below it (made when missing; a blank category means the
// folder itself). A title given twice gets " (2)", " (3)"... A file is
// written beside its name and renamed over it, so a link in its place is
// replaced, never followed. InterchangeError ("Error creating Favorites!")
// when the folder can neither be found nor made; a record that cannot be
// written is passed over and counted.
FavoritesExportResult exportFavorites(const QString& folder, bool foldersAsCategories, RecordWalk& walk,
                                      Progress& progress);

// "Error Exporting To Favorites!" with the first failure on a second line
// ("" when nothing failed).
QString favoritesFailureText(const FavoritesExportResult& result);

} // namespace interchange
