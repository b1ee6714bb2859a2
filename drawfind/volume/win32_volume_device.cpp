// The Win32 device: a real volume opened as "\\.\X:", control codes through DeviceIoControl.
#include <windows.h>
#include <winioctl.h>

#include "drawfind/volume/volume_setting.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace drawfind {

// Our portable copies must be the SDK's.
static_assert(kFsctlGetNtfsVolumeData == FSCTL_GET_NTFS_VOLUME_DATA);
// Together with the checks below, these compare only the control codes and error numbers against
// the SDK's values.
static_assert(kFsctlGetNtfsFileRecord == FSCTL_GET_NTFS_FILE_RECORD);
static_assert(kFsctlEnumUsnData == FSCTL_ENUM_USN_DATA);
static_assert(kFsctlReadUsnJournal == FSCTL_READ_USN_JOURNAL);
static_assert(kFsctlCreateUsnJournal == FSCTL_CREATE_USN_JOURNAL);
static_assert(kFsctlQueryUsnJournal == FSCTL_QUERY_USN_JOURNAL);
static_assert(kFsctlDeleteUsnJournal == FSCTL_DELETE_USN_JOURNAL);
static_assert(kErrorJournalDeleteInProgress == ERROR_JOURNAL_DELETE_IN_PROGRESS);
static_assert(kErrorJournalNotActive == ERROR_JOURNAL_NOT_ACTIVE);
static_assert(kErrorJournalEntryDeleted == ERROR_JOURNAL_ENTRY_DELETED);
static_assert(kErrorHandleEof == ERROR_HANDLE_EOF);
// The structs are compared by size alone, so a difference in field order or offsets that keeps the
// size equal would pass unnoticed.
static_assert(sizeof(drawfind::NTFS_VOLUME_DATA_BUFFER) == sizeof(::NTFS_VOLUME_DATA_BUFFER));
static_assert(sizeof(drawfind::USN_JOURNAL_DATA) == sizeof(::USN_JOURNAL_DATA));
static_assert(sizeof(drawfind::CREATE_USN_JOURNAL_DATA) == sizeof(::CREATE_USN_JOURNAL_DATA));
static_assert(sizeof(drawfind::DELETE_USN_JOURNAL_DATA) == sizeof(::DELETE_USN_JOURNAL_DATA));
static_assert(sizeof(drawfind::MFT_ENUM_DATA) == sizeof(::MFT_ENUM_DATA));
static_assert(sizeof(drawfind::READ_USN_JOURNAL_DATA) == sizeof(::READ_USN_JOURNAL_DATA));
static_assert(sizeof(drawfind::USN_RECORD_V2) == sizeof(::USN_RECORD));
static_assert(sizeof(drawfind::NTFS_FILE_RECORD_OUTPUT_BUFFER) ==
              sizeof(::NTFS_FILE_RECORD_OUTPUT_BUFFER));

namespace {

// Each CVolumeDevice call becomes one synchronous Win32 call on the volume handle the object
// holds.
class CWin32VolumeDevice : public CVolumeDevice {
 public:
  // The object owns the handle from here on, because the destructor closes it. The handle must not
  // be closed elsewhere or given to a second device.
  explicit CWin32VolumeDevice(HANDLE volume) : m_volume(volume) {}
  ~CWin32VolumeDevice() override { CloseHandle(m_volume); }

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override {
    DWORD returned = 0;
    // The const_cast is needed only because DeviceIoControl declares its input buffer non-const.
    // The null OVERLAPPED makes the call wait for completion.
    BOOL done = DeviceIoControl(m_volume, code, const_cast<void*>(in), inSize, out, outSize,
                                &returned, nullptr);
    // bytesReturned may be null, and when it is given it is written even on failure with whatever
    // count the call reported.
    if (bytesReturned) *bytesReturned = returned;
    // error is dereferenced on failure without a null check, so callers must always pass a valid
    // pointer.
    if (!done) *error = GetLastError();
    return done != FALSE;
  }

  // A positional read (offset in the OVERLAPPED of a synchronous handle), so that threads
  // reading the same volume never move each other's file pointer.
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override {
    OVERLAPPED position = {};
    // The 64-bit offset is split into two halves. For example, 0x100000200 gives Offset 0x200 and
    // OffsetHigh 1.
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(m_volume, buffer, size, &got, &position)) {
      *error = GetLastError();
      return false;
    }
    // A short read counts as end of file. Asking for 4096 bytes with 1024 left fails with
    // kErrorHandleEof, and the buffer is only partly filled.
    if (got != size) {
      *error = kErrorHandleEof;
      return false;
    }
    return true;
  }

 private:
  HANDLE m_volume;
};

}  // namespace

std::u16string ImagePathForHost(const std::u16string& path) {
  // A path such as "C:\img" returns unchanged without any lookup.
  if (path.empty() || path[0] != u'/') return path;
  using ToDosName = wchar_t* (*)(const char*);
  auto toDos = reinterpret_cast<ToDosName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  // This lookup finds nothing outside Wine, so on real Windows every path is returned as given.
  if (!toDos) return path;
  // The Linux path is UTF-8; Wine's converter takes it as bytes and allocates the answer on the
  // process heap.
  wchar_t* dos = toDos(base::Utf16ToUtf8(path).c_str());
  // A failed conversion leaves the Linux path as it was.
  if (!dos) return path;
  std::u16string converted = base::ToU16(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return converted;
}

std::unique_ptr<CVolumeDevice> OpenSystemVolumeDevice(char16_t driveLetter, uint32_t* error) {
  wchar_t path[] = L"\\\\.\\X:";
  // Index 4 is the 'X' in the template.
  path[4] = static_cast<wchar_t>(driveLetter);
  HANDLE volume =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (volume == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  return std::make_unique<CWin32VolumeDevice>(volume);
}

}  // namespace drawfind
