#include "gallery_paths.h"

#include "file_system.h"

namespace gallery {

std::u16string NameFromPath(const std::u16string& path, bool keepExtension) {
  size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return path;
  std::u16string name = path.substr(slash + 1);
  if (!keepExtension) {
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
  }
  return name;
}

bool HasDwgExtension(const std::u16string& name) {
  if (name.size() < 4) return false;
  static constexpr char16_t kExtension[] = u".dwg";
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = name[name.size() - 4 + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kExtension[i]) return false;
  }
  return true;
}

std::vector<std::u16string> ListFolder(const std::u16string& folder, bool wantFolders) {
  std::vector<std::u16string> paths;
  std::vector<fs::FolderEntry> entries;
  if (!fs::ListEntries(folder, entries)) return paths;
  for (const fs::FolderEntry& entry : entries) {
    bool wanted = wantFolders ? entry.isFolder : !entry.isFolder && HasDwgExtension(entry.name);
    if (wanted) paths.push_back(folder + u"\\" + entry.name);
  }
  return paths;
}

bool CompareNewerFirst(const std::u16string& a, const std::u16string& b) {
  int64_t timeA = 0;
  int64_t timeB = 0;
  if (!fs::CreationTime(a, timeA) || !fs::CreationTime(b, timeB)) return false;
  return timeA > timeB;
}

}  // namespace gallery
