/*
 * Reads DRAWFIND_IMAGES into a map from drive slot to image path. ImageDriveLetters lists the
 * mapped letters, and OpenVolumeDevice uses the map to choose between the system volume and an
 * image device. The environment is read again on every call, so nothing is cached.
 */
#include "drawfind/volume/volume_setting.h"

#include "drawfind/volume/image_volume_device.h"
#include "shared/base/file.h"

namespace drawfind {
namespace {

constexpr char kImageSettingName[] = "DRAWFIND_IMAGES";

// Example: 'd' and 'D' both give slot 3; anything outside a-z and A-Z gives -1.
int DriveSlot(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  return letter >= u'A' && letter <= u'Z' ? letter - u'A' : -1;
}

}  // namespace

// Splits the setting on ';' and skips leading spaces. An entry counts only with a letter, '=' and
// at least one path character; the path is not trimmed. A later entry for the same letter replaces
// an earlier one. The test start <= size lets the last piece, even an empty one, be read.
CImageDriveMap ParseImageDriveMap(const std::u16string& setting) {
  CImageDriveMap map;
  size_t start = 0;
  while (start <= setting.size()) {
    size_t end = setting.find(u';', start);
    if (end == std::u16string::npos) end = setting.size();
    std::u16string entry = setting.substr(start, end - start);
    size_t first = entry.find_first_not_of(u' ');
    if (first != std::u16string::npos && first + 2 < entry.size() && entry[first + 1] == u'=') {
      int slot = DriveSlot(entry[first]);
      std::u16string path = entry.substr(first + 2);
      if (slot >= 0 && !path.empty()) map[slot] = path;
    }
    start = end + 1;
  }
  return map;
}

std::u16string ImageDriveLetters() {
  CImageDriveMap map = ParseImageDriveMap(base::GetEnvironmentText(kImageSettingName));
  std::u16string letters;
  for (int slot = 0; slot < 26; ++slot) {
    if (!map[slot].empty()) letters += static_cast<char16_t>(u'A' + slot);
  }
  return letters;
}

std::unique_ptr<CVolumeDevice> OpenVolumeDevice(char16_t driveLetter, uint32_t* error) {
  int slot = DriveSlot(driveLetter);
  // A bad letter fails before the environment is read. An empty setting sends every letter to the
  // system device; with any setting, unmapped letters fail.
  if (slot < 0) {
    *error = kErrorInvalidParameter;
    return nullptr;
  }
  std::u16string setting = base::GetEnvironmentText(kImageSettingName);
  if (setting.empty()) return OpenSystemVolumeDevice(static_cast<char16_t>(u'A' + slot), error);
  CImageDriveMap map = ParseImageDriveMap(setting);
  if (map[slot].empty()) {
    *error = kErrorFileNotFound;
    return nullptr;
  }
  return OpenImageVolumeDevice(map[slot], error);
}

}  // namespace drawfind
