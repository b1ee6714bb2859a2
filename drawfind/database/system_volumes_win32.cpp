/*
 * Lists the fixed drives whose file system reports NTFS, pairing each upper-cased drive letter
 * with its volume label, in the order the system lists drive roots.
 */
#include <windows.h>

#include "drawfind/database/system_volumes.h"

namespace drawfind {

std::vector<VolumeCandidate> ListSystemNtfsVolumes() {
  std::vector<VolumeCandidate> volumes;
  wchar_t drives[105] = {};
  DWORD length = GetLogicalDriveStringsW(105, drives);
  // Zero means the call failed, and a length above the buffer size means the list did not fit;
  // either way the result is empty.
  if (length == 0 || length > 105) return volumes;
  for (const wchar_t* drive = drives; *drive; drive += wcslen(drive) + 1) {
    wchar_t letter = *drive >= L'a' && *drive <= L'z' ? *drive - 32 : *drive;
    if (letter < L'A' || letter > L'Z' || GetDriveTypeW(drive) != DRIVE_FIXED) continue;
    wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(drive, label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                               MAX_PATH + 1) ||
        wcsncmp(fileSystem, L"NTFS", 4) != 0) {
      continue;
    }
    volumes.push_back({static_cast<char16_t>(letter), reinterpret_cast<const char16_t*>(label)});
  }
  return volumes;
}

}  // namespace drawfind
