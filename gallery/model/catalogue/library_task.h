// The library worker: downloads one library's package and puts the library in place of the
// installed one, reporting to the main dialog only through posted progress messages. It
// works on a copy of what it needs, so the dialog's own state is never shared with it.
#pragma once

#include <cstdint>
#include <string>

#include "gallery/model/catalogue/catalogue.h"
#include "gallery/net/net_progress.h"

namespace gallery {

class CHttpClient;

// Codes of WM_DOWNLOAD_PROGRESS (low 16 bits of wParam) that concern the library task.
enum LibraryProgressCode : uint16_t {
  kLibraryBytesReceived = 0,  // lParam: bytes so far (task id 0 in the high 16 bits)
  kLibraryTaskFinished = 1,   // lParam: 1 success, 0 failure
  kLibraryTaskStarted = 4,
  kLibraryTaskIdle = 5,
  kLibraryEntriesExtracted = uint16_t(kExtractProgressCode),  // lParam: percent of entries
};

// The task id of a library download; online result downloads use others.
inline constexpr uint16_t kLibraryTaskId = 0;

// The library's package is kept beside it; the installed library waits under the backup
// name while the new one takes its place; the new one is unpacked in the staging folder.
inline std::u16string LibraryZipPathOf(const std::u16string& libraryRoot,
                                       const std::u16string& name) {
  return libraryRoot + u"\\" + name + u".zip";
}
inline constexpr char16_t kBackupSuffix[] = u"_tempDel";
inline constexpr char16_t kStagingSuffix[] = u"_tempNew";

struct LibraryTask {
  std::u16string libraryRoot;
  CatalogueEntry entry;  // name and url set
};

// The worker's steps: posts kLibraryTaskStarted; downloads the package to the library root
// (progress kLibraryBytesReceived); unpacks it into the staging folder (progress
// kLibraryEntriesExtracted) and checks that the library folder came out whole; only then
// moves the installed library to its backup, the new one into its place, removes the backup
// and records the catalogue version in version.ini. Any failure leaves the installed
// library and version.ini as they were. Posts kLibraryTaskFinished with 1 or 0 and returns
// the same.
bool RunLibraryTask(const LibraryTask& task, CHttpClient& client, CProgressReceiver& progress);

}  // namespace gallery
