/*
 * Turns folder listings into full paths and orders them. Names are cut from paths at the last
 * backslash, only .dwg files in any ASCII case are kept as blocks, and files are put newest first
 * by creation time. The sort reads each time once and is stable, so files with equal times keep
 * the order of the listing.
 */
#include "gallery/model/gallery_paths.h"

#include <algorithm>
#include <cstdint>

#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {

std::u16string NameFromPath(const std::u16string& path, bool keepExtension) {
  size_t slash = path.rfind(u'\\');
  // C:\a\b.dwg gives b.dwg, or b without keepExtension.
  if (slash == std::u16string::npos) return path;
  std::u16string name = path.substr(slash + 1);
  if (!keepExtension) {
    size_t dot = name.rfind(u'.');
    // a.b.dwg gives a.b; a name without a dot stays whole.
    if (dot != std::u16string::npos) name.resize(dot);
  }
  return name;
}

bool HasDwgExtension(const std::u16string& name) {
  if (name.size() < 4) return false;
  static constexpr char16_t kExtension[] = u".dwg";
  return base::EqualsIgnoringAsciiCase(std::u16string_view(name).substr(name.size() - 4),
                                       kExtension);
}

std::vector<std::u16string> ListFolder(const std::u16string& folder, bool wantFolders) {
  std::vector<std::u16string> paths;
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return paths;
  for (const base::FolderEntry& entry : entries) {
    bool wanted = wantFolders ? entry.isFolder : !entry.isFolder && HasDwgExtension(entry.name);
    if (wanted) paths.push_back(folder + u"\\" + entry.name);
  }
  return paths;
}

bool CompareNewerFirst(const std::u16string& a, const std::u16string& b) {
  base::FileTimes timesA;
  base::FileTimes timesB;
  // Either time being unreadable makes a and b compare as neither newer, in both orders.
  if (!base::GetFileTimes(a, &timesA) || !base::GetFileTimes(b, &timesB)) return false;
  return timesA.created > timesB.created;
}

void SortNewerFirst(std::vector<std::u16string>& paths) {
  // Each file's time is read once, not once per comparison. A file whose time cannot be
  // read counts as the oldest, which keeps the order a strict one.
  struct Entry {
    std::u16string path;
    int64_t created;
  };
  std::vector<Entry> entries;
  entries.reserve(paths.size());
  for (std::u16string& path : paths) {
    base::FileTimes times;
    int64_t created = base::GetFileTimes(path, &times) ? times.created : INT64_MIN;
    entries.push_back({std::move(path), created});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.created > b.created; });
  // The paths were moved out into entries, so every slot is filled again here in sorted order.
  for (size_t i = 0; i < entries.size(); ++i) paths[i] = std::move(entries[i].path);
}

}  // namespace gallery
