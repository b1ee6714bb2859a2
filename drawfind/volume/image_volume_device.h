// The NTFS image device: an NTFS image file answering the control codes as the NTFS driver
// answers them on a real volume. The change journal, which an image does not carry in a form
// we maintain, lives in a sidecar file "<image>.usnjrnl": journal id, first and next USN, the
// records, and a snapshot of the file table as the journal last saw it. Whenever the image
// file has changed since (for example a test mounted it with ntfs-3g and created, deleted or
// renamed files), the device appends the records NTFS would have written for the difference.
#pragma once

#include <memory>
#include <string>

#include "drawfind/volume/byte_source.h"
#include "drawfind/volume/volume_device.h"

namespace drawfind {

std::unique_ptr<CVolumeDevice> OpenImageVolumeDevice(const std::u16string& imagePath,
                                                     uint32_t* error);

// The same over image bytes from elsewhere (memory, for fuzzing and tests), with a journal that
// lives as long as the device.
std::unique_ptr<CVolumeDevice> OpenImageVolumeDevice(std::unique_ptr<CByteSource> image,
                                                     uint32_t* error);

}  // namespace drawfind
