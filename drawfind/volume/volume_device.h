// The one door Drawfind has to a volume: the NTFS control codes of ntfs_control.h and raw
// reads. Two implementations: the Win32 device (a real volume opened as "\\.\X:") and the NTFS
// image device (an NTFS image file, answering the control codes as the NTFS driver would).
//
// Which one OpenVolumeDevice returns is chosen by the environment variable DRAWFIND_IMAGES:
//   unset or empty          real volumes (Windows only; elsewhere every open fails)
//   "D=C:\img\d.img;E=/tmp/e.img"
//                           drive letters mapped to NTFS image files, ';'-separated; letters
//                           are case-insensitive, paths are native or Windows paths (under Wine
//                           a path starting with '/' is a Linux path). Only the mapped letters
//                           open; every other letter fails with kErrorFileNotFound.
// An image's change journal lives beside it in "<image path>.usnjrnl".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {

class CVolumeDevice {
 public:
  virtual ~CVolumeDevice() = default;
  // One control code, as DeviceIoControl: true on success; on failure *error = Windows error
  // number. bytesReturned may be null.
  virtual bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                       uint32_t* bytesReturned, uint32_t* error) = 0;
  // Raw read of size bytes at a byte offset of the volume. Like a raw volume handle, offset and
  // size must be multiples of the sector size; all or nothing.
  virtual bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) = 0;
};

// Opens drive letter 'A'..'Z' (either case) through the configured device. Null and *error
// (a Windows error number) on failure.
std::unique_ptr<CVolumeDevice> OpenVolumeDevice(char16_t driveLetter, uint32_t* error);

// The upper-case drive letters DRAWFIND_IMAGES maps to images, ascending; empty when real
// volumes are in use. The volume opening uses it instead of the system's drive list, since
// image volumes are neither fixed drives nor NTFS to the system.
std::u16string ImageDriveLetters();

}  // namespace drawfind
