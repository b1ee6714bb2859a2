// NTFS images held in memory, read by the image device as it reads image files: fuzzing and
// tests that change image bytes on purpose use them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drawfind/volume/volume_device.h"

namespace drawfind::test {

// The image device over `image`; its change journal lives as long as the device. Null and
// *error when the bytes are not an NTFS volume the device can read.
std::unique_ptr<CVolumeDevice> OpenMemoryImageVolume(std::string image, uint32_t* error);

}  // namespace drawfind::test
