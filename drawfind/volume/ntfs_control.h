// The NTFS control codes Drawfind uses, with their buffers laid out byte for byte as the
// Windows SDK declares them. Portable: both the Win32 device and the NTFS image device speak
// exactly these layouts, and the 32-bit and 64-bit builds see identical sizes (fixed-width
// fields only, 8-byte alignment where the SDK has 64-bit members).
#pragma once

#include <cstddef>
#include <cstdint>

namespace drawfind {

// CTL_CODE(FILE_DEVICE_FILE_SYSTEM = 9, function, method, FILE_ANY_ACCESS).
constexpr uint32_t MakeFsControlCode(uint32_t function, uint32_t method) {
  return (9u << 16) | (function << 2) | method;
}
constexpr uint32_t kMethodBuffered = 0;
constexpr uint32_t kMethodNeither = 3;

constexpr uint32_t kFsctlGetNtfsVolumeData = MakeFsControlCode(25, kMethodBuffered);  // 0x90064
constexpr uint32_t kFsctlGetNtfsFileRecord = MakeFsControlCode(26, kMethodBuffered);  // 0x90068
constexpr uint32_t kFsctlEnumUsnData = MakeFsControlCode(44, kMethodNeither);         // 0x900B3
constexpr uint32_t kFsctlReadUsnJournal = MakeFsControlCode(46, kMethodNeither);      // 0x900BB
constexpr uint32_t kFsctlCreateUsnJournal = MakeFsControlCode(57, kMethodNeither);    // 0x900E7
constexpr uint32_t kFsctlQueryUsnJournal = MakeFsControlCode(61, kMethodBuffered);    // 0x900F4
constexpr uint32_t kFsctlDeleteUsnJournal = MakeFsControlCode(62, kMethodBuffered);   // 0x900F8

// Windows error numbers the devices report (winerror.h values). The constants are named
// after the SDK's macros, in the k-prefixed form, so that this header and <windows.h> can meet
// in one translation unit.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorHandleEof = 38;  // enumeration past the last record
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorUnrecognizedVolume = 1005;
constexpr uint32_t kErrorJournalDeleteInProgress = 1178;
constexpr uint32_t kErrorJournalNotActive = 1179;
constexpr uint32_t kErrorJournalEntryDeleted = 1181;
constexpr uint32_t kErrorFileCorrupt = 1392;
constexpr uint32_t kErrorDiskCorrupt = 1393;

// USN reason bits.
constexpr uint32_t kUsnReasonDataOverwrite = 0x00000001;
constexpr uint32_t kUsnReasonDataExtend = 0x00000002;
constexpr uint32_t kUsnReasonDataTruncation = 0x00000004;
constexpr uint32_t kUsnReasonFileCreate = 0x00000100;
constexpr uint32_t kUsnReasonFileDelete = 0x00000200;
constexpr uint32_t kUsnReasonRenameOldName = 0x00001000;
constexpr uint32_t kUsnReasonRenameNewName = 0x00002000;
constexpr uint32_t kUsnReasonHardLinkChange = 0x00010000;
constexpr uint32_t kUsnReasonClose = 0x80000000;

// DELETE_USN_JOURNAL_DATA.DeleteFlags.
constexpr uint32_t kUsnDeleteFlagDelete = 1;
constexpr uint32_t kUsnDeleteFlagNotify = 2;

// File attribute bits.
constexpr uint32_t kFileAttributeReadonly = 0x0001;
constexpr uint32_t kFileAttributeHidden = 0x0002;
constexpr uint32_t kFileAttributeSystem = 0x0004;
constexpr uint32_t kFileAttributeDirectory = 0x0010;
constexpr uint32_t kFileAttributeArchive = 0x0020;
constexpr uint32_t kFileAttributeNormal = 0x0080;

// Output of kFsctlGetNtfsVolumeData.
struct NTFS_VOLUME_DATA_BUFFER {
  int64_t VolumeSerialNumber;
  int64_t NumberSectors;
  int64_t TotalClusters;
  int64_t FreeClusters;
  int64_t TotalReserved;
  uint32_t BytesPerSector;
  uint32_t BytesPerCluster;
  uint32_t BytesPerFileRecordSegment;
  uint32_t ClustersPerFileRecordSegment;
  int64_t MftValidDataLength;
  int64_t MftStartLcn;
  int64_t Mft2StartLcn;
  int64_t MftZoneStart;
  int64_t MftZoneEnd;
};
static_assert(sizeof(NTFS_VOLUME_DATA_BUFFER) == 96);
static_assert(offsetof(NTFS_VOLUME_DATA_BUFFER, BytesPerCluster) == 44);

// Output of kFsctlQueryUsnJournal (version 0).
struct USN_JOURNAL_DATA {
  uint64_t UsnJournalID;
  int64_t FirstUsn;
  int64_t NextUsn;
  int64_t LowestValidUsn;
  int64_t MaxUsn;
  uint64_t MaximumSize;
  uint64_t AllocationDelta;
};
static_assert(sizeof(USN_JOURNAL_DATA) == 56);

// Input of kFsctlCreateUsnJournal.
struct CREATE_USN_JOURNAL_DATA {
  uint64_t MaximumSize;
  uint64_t AllocationDelta;
};
static_assert(sizeof(CREATE_USN_JOURNAL_DATA) == 16);

// Input of kFsctlDeleteUsnJournal; the SDK's structure ends in 4 bytes of padding.
struct DELETE_USN_JOURNAL_DATA {
  uint64_t UsnJournalID;
  uint32_t DeleteFlags;
  uint32_t Reserved;
};
static_assert(sizeof(DELETE_USN_JOURNAL_DATA) == 16);

// Input of kFsctlEnumUsnData (version 0).
struct MFT_ENUM_DATA {
  uint64_t StartFileReferenceNumber;
  int64_t LowUsn;
  int64_t HighUsn;
};
static_assert(sizeof(MFT_ENUM_DATA) == 24);

// Input of kFsctlReadUsnJournal (version 0).
struct READ_USN_JOURNAL_DATA {
  int64_t StartUsn;
  uint32_t ReasonMask;
  uint32_t ReturnOnlyOnClose;
  uint64_t Timeout;
  uint64_t BytesToWaitFor;
  uint64_t UsnJournalID;
};
static_assert(sizeof(READ_USN_JOURNAL_DATA) == 40);

// One record of kFsctlEnumUsnData and kFsctlReadUsnJournal output. Both outputs start
// with an 8-byte value (next file reference / next USN) followed by records of RecordLength
// bytes each (a multiple of 8). The name is UTF-16LE at FileNameOffset (60), not terminated.
struct USN_RECORD_V2 {
  uint32_t RecordLength;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint64_t FileReferenceNumber;
  uint64_t ParentFileReferenceNumber;
  int64_t Usn;
  int64_t TimeStamp;
  uint32_t Reason;
  uint32_t SourceInfo;
  uint32_t SecurityId;
  uint32_t FileAttributes;
  uint16_t FileNameLength;  // bytes
  uint16_t FileNameOffset;
  char16_t FileName[1];
};
static_assert(sizeof(USN_RECORD_V2) == 64);
static_assert(offsetof(USN_RECORD_V2, FileName) == 60);
constexpr uint32_t kUsnRecordNameOffset = 60;
// RecordLength of a record whose name has nameBytes bytes.
constexpr uint32_t UsnRecordLength(uint32_t nameBytes) {
  return (kUsnRecordNameOffset + nameBytes + 7) & ~7u;
}

// Input and output of kFsctlGetNtfsFileRecord. The record bytes start at offset 12.
struct NTFS_FILE_RECORD_INPUT_BUFFER {
  int64_t FileReferenceNumber;
};
static_assert(sizeof(NTFS_FILE_RECORD_INPUT_BUFFER) == 8);

struct NTFS_FILE_RECORD_OUTPUT_BUFFER {
  int64_t FileReferenceNumber;
  uint32_t FileRecordLength;
  uint8_t FileRecordBuffer[1];
};
static_assert(sizeof(NTFS_FILE_RECORD_OUTPUT_BUFFER) == 16);
constexpr uint32_t kFileRecordOutputHeader = 12;
static_assert(offsetof(NTFS_FILE_RECORD_OUTPUT_BUFFER, FileRecordBuffer) ==
              kFileRecordOutputHeader);

// The low 48 bits of a file reference number are the master file table record number,
// the high 16 bits its sequence number.
constexpr uint64_t kFileReferenceRecordMask = 0x0000FFFFFFFFFFFFull;
constexpr uint64_t kRootRecordNumber = 5;

}  // namespace drawfind
