#include "gallery/model/catalogue/library_task.h"

#include "gallery/model/catalogue/library_versions.h"
#include "gallery/model/catalogue/package_check.h"
#include "gallery/net/http_client.h"
#include "gallery/net/zip_package.h"
#include "shared/base/file.h"

namespace gallery {
namespace {

// Unpacks the package beside the library and swaps it in. The installed library is touched
// only once the new one is complete on disk.
bool InstallPackage(const std::u16string& library, const std::u16string& name,
                    const std::u16string& zipPath, CProgressReceiver& progress) {
  std::u16string backup = library + kBackupSuffix;
  std::u16string staging = library + kStagingSuffix;
  // Only a folder is ever replaced (never a file that happens to have the library's name).
  if (base::PathExists(library) && !base::FolderExists(library)) return false;

  base::RemoveFolderTree(staging);
  bool unpacked =
      ExtractZip(zipPath, staging, &progress) && IsLibraryExtractedWhole(zipPath, staging, name);
  // The bar ends full however the entries' percentages fell.
  if (unpacked) progress.Post(kLibraryEntriesExtracted, 100);
  bool installed = false;
  if (unpacked) {
    base::RemoveFolderTree(backup);
    bool hadLibrary = base::FolderExists(library);
    if (!hadLibrary || base::RenamePath(library, backup)) {
      installed = base::RenamePath(staging + u"\\" + name, library);
      if (!installed && hadLibrary) base::RenamePath(backup, library);
    }
    if (installed) base::RemoveFolderTree(backup);
  }
  base::RemoveFolderTree(staging);
  return installed;
}

}  // namespace

bool RunLibraryTask(const LibraryTask& task, CHttpClient& client, CProgressReceiver& progress) {
  progress.Post(kLibraryTaskStarted, 0);
  const CatalogueEntry& entry = task.entry;
  bool done = false;
  if (IsLibraryName(entry.name) && !entry.url.empty()) {
    // A run that stopped between the two renames left the library under its backup name.
    std::u16string library = task.libraryRoot + u"\\" + entry.name;
    if (!base::PathExists(library) && base::FolderExists(library + kBackupSuffix)) {
      base::RenamePath(library + kBackupSuffix, library);
    }
    std::u16string zipPath = LibraryZipPathOf(task.libraryRoot, entry.name);
    base::RemoveFile(zipPath);
    done = client.DownloadToFile(entry.url, zipPath, &progress, kLibraryTaskId) &&
           InstallPackage(library, entry.name, zipPath, progress);
    if (done) WriteInstalledVersion(task.libraryRoot, entry.name, entry.ver);
  }
  progress.Post(kLibraryTaskFinished, done ? 1 : 0);
  return done;
}

}  // namespace gallery
