// Helpers shared by the image device tests: reading enumeration and journal buffers back into
// plain rows, and walking a mounted image the way ntfs-3g shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "drawfind/volume/volume_device.h"

namespace drawfind::test {

struct CListedRecord {
  uint64_t record = 0;
  uint16_t sequence = 0;
  uint64_t parent = 0;  // record number only
  uint32_t attributes = 0;
  uint32_t reason = 0;
  int64_t usn = 0;
  std::string name;  // UTF-8
  bool IsFolder() const { return (attributes & kFileAttributeDirectory) != 0; }
};

// The records of one output buffer (after the 8-byte head), checking their framing.
std::vector<CListedRecord> ParseRecords(const std::vector<uint8_t>& buffer, uint32_t returned);

// Every record FSCTL_ENUM_USN_DATA gives, call after call with a buffer of bufferSize bytes,
// until the call fails; *lastError receives that failure's error number.
std::vector<CListedRecord> EnumerateAll(CVolumeDevice& device, uint32_t bufferSize,
                                        uint32_t* lastError);

// Every journal record from startUsn with the given mask; *nextUsn the USN after them.
std::vector<CListedRecord> ReadJournal(CVolumeDevice& device, uint64_t journalId, int64_t startUsn,
                                       uint32_t reasonMask, uint32_t bufferSize, int64_t* nextUsn);

bool QueryJournal(CVolumeDevice& device, USN_JOURNAL_DATA* data, uint32_t* error);
bool CreateJournal(CVolumeDevice& device, uint64_t maximumSize, uint64_t delta, uint32_t* error);
bool DeleteJournal(CVolumeDevice& device, uint64_t id, uint32_t flags, uint32_t* error);

// One entry of a mounted image as the file system shows it (inode = record number).
struct CMountedEntry {
  uint64_t inode = 0;
  uint64_t parentInode = 0;
  std::string name;
  bool folder = false;
};
std::vector<CMountedEntry> WalkMount(const std::filesystem::path& root);

}  // namespace drawfind::test
