/*
 * Builds what one result row shows, and the path the shell is given for a row. Read takes the
 * record from the search and copies its name, folder path and extension under the database's list
 * locks. It then picks the icon and reads the details from the volume after those locks are
 * released. FileIcon asks the icon source at most once per record cache or extension slot, storing
 * what it gets.
 */
#include "drawfind/search/result_rows.h"

#include <cstring>
#include <mutex>

#include "shared/base/path_check.h"

namespace drawfind {

namespace {

// Only an uppercase drive letter followed by a colon and a backslash counts, as in "D:\". A
// lowercase letter or a shorter text fails.
bool IsVolumeRootPath(const std::u16string& path) {
  return path.size() >= 3 && path[0] >= u'A' && path[0] <= u'Z' && path[1] == u':' &&
         path[2] == u'\\';
}

}  // namespace

bool ShellPathOfRow(const CResultRow& row, bool holdingFolder, std::u16string* path) {
  std::u16string text;
  if (holdingFolder) {
    text = row.folderPath;
  } else if (row.isVolumeRoot) {
    text = row.name + u'\\';
  } else {
    text = row.folderPath + row.name;
  }
  if (!IsVolumeRootPath(text)) return false;
  // A bare root is returned as it is. Anything longer goes to base::JoinInsideRoot, which builds
  // the final path from the root and the rest.
  const std::u16string root = text.substr(0, 3);
  if (text.size() == 3) {
    *path = root;
    return true;
  }
  return base::JoinInsideRoot(root, std::u16string_view(text).substr(3), path);
}

bool CResultRows::Read(size_t row, CResultRow* out) {
  bool isFolder = false;
  uint8_t* record = m_search->ResultAt(row, &isFolder);
  if (!record) return false;
  CResultRow shown;
  shown.isFolder = isFolder;
  uint32_t slot = 0, recordNumber = 0, extension = kNoExtension;
  {
    // Folder list lock first, then the file list lock, as every thread takes them.
    std::lock_guard<std::recursive_mutex> folders(m_database->folders().lock());
    if (isFolder) {
      const uint8_t* parent = m_database->FolderParent(record);
      const uint32_t key = FolderRecord::Key(record);
      slot = KeySlot(key);
      recordNumber = key & kRecordNumberMask;
      shown.isVolumeRoot = parent == nullptr;
      shown.name = m_database->FolderName(record);
      shown.folderPath = m_database->FolderPath(parent);
      shown.icon = shown.isVolumeRoot ? m_driveIcon : m_folderIcon;
    } else {
      const uint8_t* parent = m_database->FileParent(record);
      // A file without a parent folder reads its details from slot 0.
      slot = parent ? KeySlot(FolderRecord::Key(parent)) : 0;
      recordNumber = FileRecord::RecordNumber(record);
      shown.folderPath = m_database->FolderPath(parent);
      // Taken inside the folder list lock, keeping the order of folders first, then files.
      std::lock_guard<std::recursive_mutex> files(m_database->files().lock());
      shown.name = m_database->FileName(record);
      extension = FileRecord::ExtensionId(record);
      if (extension != kNoExtension) shown.extension = m_database->exts().Text(extension);
    }
  }
  // Runs after both locks are released, since it may call the icon source with the full path.
  if (!isFolder) shown.icon = FileIcon(record, extension, shown.folderPath + shown.name);
  // The fourth argument is true only for files.
  ReadFileDetails(m_database, slot, recordNumber, !isFolder, &shown.details);
  *out = std::move(shown);
  return true;
}

int CResultRows::FileIcon(uint8_t* file, uint32_t extension, const std::u16string& fullPath) {
  if (extension == kNoExtension) return kNoExtensionIcon;
  // A record's own icon cache is touched by this thread alone.
  if (uint8_t* cache = FileRecord::IconCache(file)) {
    int32_t icon;
    std::memcpy(&icon, cache, sizeof icon);
    // A cached -1 means the icon was never fetched. The fetched value is written back, so later
    // reads of this record skip the icon source.
    if (icon == -1) {
      icon = m_icons->IconOf(fullPath);
      std::memcpy(cache, &icon, sizeof icon);
    }
    return icon;
  }
  // The extension table's rows move when a journal reader adds an extension: read and write
  // the slot under the file list lock, and ask the shell without it.
  CExtTable& exts = m_database->exts();
  std::unique_lock<std::recursive_mutex> files(m_database->files().lock());
  int icon = exts.Icon(extension);
  if (icon != kIconUnfetched) return icon;
  // The lock is released for the shell call and taken again before SetIcon, since the table may
  // have grown in between.
  files.unlock();
  icon = m_icons->IconOf(fullPath);
  files.lock();
  exts.SetIcon(extension, icon);
  return icon;
}

}  // namespace drawfind
