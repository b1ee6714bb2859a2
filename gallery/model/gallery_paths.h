// Names and places of the gallery's data below the data folder, and the two
// path helpers every part of the model uses.
#pragma once

#include <string>
#include <vector>

namespace gallery {

inline constexpr char16_t kRootName[] = u"Blocara";
inline constexpr char16_t kFavouritesName[] = u"我的收藏";
inline constexpr char16_t kFirstFavouritesFolder[] = u"收藏夹1";

inline std::u16string LibraryRootOf(const std::u16string& dataFolder) {
  return dataFolder + u"\\" + kRootName;
}
inline std::u16string FavouritesPathOf(const std::u16string& libraryRoot) {
  return libraryRoot + u"\\" + kFavouritesName;
}
inline std::u16string ShowListPathOf(const std::u16string& libraryRoot) {
  return libraryRoot + u"\\Show.xml";
}
inline std::u16string RecentlyUsedPathOf(const std::u16string& libraryRoot) {
  return libraryRoot + u"\\RecentlyUse.xml";
}
inline std::u16string VersionIniPathOf(const std::u16string& libraryRoot) {
  return libraryRoot + u"\\version.ini";
}

// The text after the last backslash; without keepExtension also without the
// part from the last dot on (when a dot follows that backslash). A path
// without backslash comes back whole.
std::u16string NameFromPath(const std::u16string& path, bool keepExtension);

// True when the last four characters, lower-cased, are ".dwg".
bool HasDwgExtension(const std::u16string& name);

// Full paths (folder + "\" + name) of the sub-folders, or of the ".dwg"
// files, of a folder, in the order the file system gives them; empty when
// the folder cannot be read.
std::vector<std::u16string> ListFolder(const std::u16string& folder, bool wantFolders);

// True when a was created later than b; false when a time cannot be read.
bool CompareNewerFirst(const std::u16string& a, const std::u16string& b);
// Sorts paths newest first by the order of CompareNewerFirst, reading each file's time once.
void SortNewerFirst(std::vector<std::u16string>& paths);

}  // namespace gallery
