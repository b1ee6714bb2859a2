// Rules of sharing the favourites: the category list, the archive and upload addresses, and
// how the progress bar moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gallery/model/gallery_node.h"

namespace dx {

// The top-level categories of the tree in tree order without the favourites; "其他" alone
// when nothing else is there.
std::vector<std::u16string> ShareCategories(const gallery::GalleryNode* root);

// libraryRoot + "\" + category + "_Share.zip"; false when that is not one safe file name
// inside the library root.
bool ShareArchivePath(const std::u16string& libraryRoot, const std::u16string& category,
                      std::u16string* path);

// The service's upload address with the user id as an unsigned decimal number.
std::u16string ShareUploadAddress(const std::u16string& serviceBase, int32_t userId);

// True when the folder holds a file at any depth (links are not followed).
bool FolderHoldsAnyFile(const std::u16string& folder);

// The progress bar of one share: it creeps from 5 to 20 while the archive is made, follows
// the upload between 20 and 90, and reaches 100 only with success.
class CShareProgress {
 public:
  static constexpr int kCreepStart = 5;
  static constexpr int kCreepEnd = 20;
  static constexpr int kUploadLow = 20;
  static constexpr int kUploadHigh = 90;
  static constexpr uint64_t kUploadIntervalMs = 100;

  void StartCreeping() { m_creeping = kCreepStart; }
  // One tick of the half-second timer: the position to show.
  int Creep();
  // An upload report: false when it comes less than 100 ms after the last accepted one,
  // else the position (the percentage held between 20 and 90).
  bool AcceptUpload(int64_t percent, uint64_t nowMs, int* position);

 private:
  int m_creeping = kCreepStart;
  bool m_anyUpload = false;
  uint64_t m_lastUploadMs = 0;
};

}  // namespace dx
