#pragma once
// The bookmark file and Favorites kinds of Export and Import: the question
// or form, the file or folder, the work in the core with the progress
// window, and one message for what went wrong or was left out (there is no
// success message).

#include "interchange/interchange_commands.h"

namespace interchange {

inline constexpr const char* DescriptionsQuestionText = "Do you want to include Descriptions in the bookmark file?";
inline constexpr const char* CategoriesAsFoldersQuestionText = "Do you want to use Categories as Folders?";
inline constexpr const char* BookmarkFileFilter = "Bookmark Files (*.HTM *.htm *.html);;All (*)";
inline constexpr const char* OpenBookmarkTitle = "Select Netscape Bookmark File";
inline constexpr const char* SaveBookmarkTitle = "Save As Netscape Bookmark File";
inline constexpr const char* FavoritesFolderTitle = "Favorites Folder";

// Each returns true when it reported an error.
bool exportBookmarkFile(const InterchangeContext& context);
bool importBookmarkFile(const InterchangeContext& context);
bool exportFavoritesFolder(const InterchangeContext& context);
bool importFavoritesFolder(const InterchangeContext& context);

} // namespace interchange
