// Outside Windows there are no raw NTFS volumes to open; images come through DRAWFIND_IMAGES.
#include "drawfind/volume/volume_setting.h"

namespace drawfind {

std::u16string ImagePathForHost(const std::u16string& path) {
  return path;
}

std::unique_ptr<CVolumeDevice> OpenSystemVolumeDevice(char16_t, uint32_t* error) {
  *error = kErrorNotSupported;
  return nullptr;
}

}  // namespace drawfind
