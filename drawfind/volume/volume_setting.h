// The DRAWFIND_IMAGES setting (see volume_device.h) and the factories it chooses between.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "drawfind/volume/volume_device.h"

namespace drawfind {

// Image path per drive slot (0 = A ... 25 = Z); empty where no image is mapped.
using CImageDriveMap = std::array<std::u16string, 26>;

// Parses "D=path;E=path". Entries without a letter, '=' or path are ignored; a later entry
// for the same letter wins. Paths are kept as written (spaces included).
CImageDriveMap ParseImageDriveMap(const std::u16string& setting);

// The image path as the file calls of this platform want it: under Wine a path starting with
// '/' names a Linux file and becomes its Windows form; anywhere else it stays as it is.
std::u16string ImagePathForHost(const std::u16string& path);

// A real volume "\\.\X:" (Win32); elsewhere always fails with kErrorNotSupported.
std::unique_ptr<CVolumeDevice> OpenSystemVolumeDevice(char16_t driveLetter, uint32_t* error);

}  // namespace drawfind
