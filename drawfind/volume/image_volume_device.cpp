#include "drawfind/volume/image_volume_device.h"

namespace drawfind {

std::unique_ptr<CVolumeDevice> OpenImageVolumeDevice(const std::u16string&, uint32_t* error) {
  *error = kErrorNotSupported;
  return nullptr;
}

}  // namespace drawfind
