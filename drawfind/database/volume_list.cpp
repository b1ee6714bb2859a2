#include "drawfind/database/database.h"
#include "drawfind/database/system_volumes.h"

namespace drawfind {

std::vector<VolumeCandidate> ListNtfsVolumes() {
  std::u16string images = ImageDriveLetters();
  if (images.empty()) return ListSystemNtfsVolumes();
  std::vector<VolumeCandidate> volumes;
  // Image volumes carry no label the system could tell.
  for (char16_t letter : images) volumes.push_back({letter, u"NTFS"});
  return volumes;
}

}  // namespace drawfind
