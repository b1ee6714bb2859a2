/*
 * Holds the rules for sharing the favourites. They cover the category names taken from the gallery
 * tree, the archive path, the upload address, and a recursive check for any file worth sharing.
 * CShareProgress keeps two pieces of state. The first is a creeping position that StartCreeping
 * resets and each Creep advances. The second is the time of the last accepted upload report, which
 * AcceptUpload uses to throttle later reports.
 */
#include "gallery/dialogs/share_rules.h"

#include <algorithm>
#include <string>

#include "gallery/model/gallery_paths.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"

namespace dx {

std::vector<std::u16string> ShareCategories(const gallery::GalleryNode* root) {
  std::vector<std::u16string> names;
  if (root != nullptr) {
    for (const auto& library : root->dirs) {
      if (library->name != gallery::kFavouritesName) names.push_back(library->name);
    }
  }
  // A fixed fallback category is returned when the tree is null or holds only the favourites, so
  // the list is never empty.
  if (names.empty()) names.push_back(u"其他");
  return names;
}

bool ShareArchivePath(const std::u16string& libraryRoot, const std::u16string& category,
                      std::u16string* path) {
  const std::u16string name = category + u"_Share.zip";
  std::u16string joined;
  // Both checks must pass, and `*path` is written only on success, so a failed call leaves the
  // caller's earlier value in place.
  if (!base::IsSafeName(name) || !base::JoinInsideRoot(libraryRoot, name, &joined)) return false;
  *path = std::move(joined);
  return true;
}

std::u16string ShareUploadAddress(const std::u16string& serviceBase, int32_t userId) {
  std::u16string address = serviceBase;
  while (!address.empty() && address.back() == u'/') address.pop_back();
  // The cast to unsigned makes a negative id print without a sign; for example, −1 becomes
  // 4294967295.
  const std::string number = std::to_string(static_cast<uint32_t>(userId));
  return address + u"/oss/mini_uploadfile?user_id=" + std::u16string(number.begin(), number.end());
}

bool FolderHoldsAnyFile(const std::u16string& folder) {
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return false;
  for (const base::FolderEntry& entry : entries) {
    // Links are skipped whether they point to files or folders, which also keeps a looping link
    // from recursing forever.
    if (entry.isLink) continue;
    // Any non-folder entry is a file and answers true at once, while a subfolder counts only if
    // the recursion finds a file in it; a folder that cannot be listed counts as empty.
    if (!entry.isFolder || FolderHoldsAnyFile(folder + u"\\" + entry.name)) return true;
  }
  return false;
}

int CShareProgress::Creep() {
  const int position = m_creeping;
  // The value before the step is returned, so after StartCreeping the first tick shows 5, the
  // sixteenth shows 20, and later ticks stay at 20.
  m_creeping = std::min(m_creeping + 1, kCreepEnd);
  return position;
}

bool CShareProgress::AcceptUpload(int64_t percent, uint64_t nowMs, int* position) {
  // The first report is always taken. A later one less than 100 ms after the last accepted report
  // is refused, and the stored time stays unchanged; for example, after a report at 1000, one at
  // 1050 is refused and one at 1100 is taken.
  if (m_anyUpload && nowMs - m_lastUploadMs < kUploadIntervalMs) return false;
  m_anyUpload = true;
  m_lastUploadMs = nowMs;
  *position = static_cast<int>(std::clamp<int64_t>(percent, kUploadLow, kUploadHigh));
  return true;
}

}  // namespace dx
