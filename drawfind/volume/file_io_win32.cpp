// Win32 side of the file layer. Under Wine a path starting with '/' names a Linux file; it is
// turned into a Windows path through Wine's own converter when that is there.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawfind/volume/file_io.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// wchar_t is 16 bits on Windows, so UTF-16 text passes to the W functions without conversion.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Paths that do not start with '/' come back unchanged. So do '/' paths when the Wine converter is
// absent or returns null.
std::u16string NativePath(const std::u16string& path) {
  if (path.empty() || path[0] != u'/') return path;
  using ToDosName = wchar_t* (*)(const char*);
  // GetProcAddress finds this export only under Wine; elsewhere it yields null and the path is
  // kept.
  auto toDos = reinterpret_cast<ToDosName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!toDos) return path;
  // The Linux path is UTF-8; the converter takes it as bytes.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, Wide(path), -1, nullptr, 0, nullptr, nullptr);
  // The buffer has at least one byte, so data() stays valid when the size query fails.
  std::vector<char> utf8(bytes > 0 ? bytes : 1);
  WideCharToMultiByte(CP_UTF8, 0, Wide(path), -1, utf8.data(), bytes, nullptr, nullptr);
  wchar_t* dos = toDos(utf8.data());
  if (!dos) return path;
  std::u16string converted(reinterpret_cast<const char16_t*>(dos));
  // The converted path is copied first, then the converter's result is freed with HeapFree on the
  // process heap.
  HeapFree(GetProcessHeap(), 0, dos);
  return converted;
}

class CWin32File : public CFile {
 public:
  explicit CWin32File(HANDLE handle) : handle_(handle) {}
  ~CWin32File() override { CloseHandle(handle_); }

  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      // Each chunk gets its own OVERLAPPED carrying the 64-bit offset split into two halves.
      // ReadFile on this handle then reads at that offset.
      OVERLAPPED position = {};
      position.Offset = static_cast<DWORD>(offset);
      position.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      // Zero bytes read means end of file, so a range past the end fails instead of looping.
      if (!ReadFile(handle_, bytes, size, &got, &position) || got == 0) return false;
      bytes += got;
      offset += got;
      size -= got;
    }
    return true;
  }

  uint64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<CFile> CFile::OpenForReading(const std::u16string& path, uint32_t* error) {
  // All three share modes let others write, rename or delete the image while it is open.
  HANDLE handle = CreateFileW(Wide(NativePath(path)), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  return std::make_unique<CWin32File>(handle);
}

bool GetFileStamp(const std::u16string& path, CFileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(NativePath(path)), GetFileExInfoStandard, &data)) return false;
  // Size and last-write time are each rebuilt from two 32-bit halves. The time stays in 100-ns
  // FILETIME units.
  stamp->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp->modified =
      static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool ReadWholeFile(const std::u16string& path, std::string* bytes) {
  uint32_t error = 0;
  std::unique_ptr<CFile> file = CFile::OpenForReading(path, &error);
  if (!file) return false;
  uint64_t size = file->Size();
  // ReadAt takes a 32-bit size, so files of 4 GiB and more are refused.
  if (size > UINT32_MAX) return false;
  bytes->resize(size);
  return size == 0 || file->ReadAt(0, bytes->data(), static_cast<uint32_t>(size));
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
  std::u16string target = NativePath(path);
  std::u16string temporary = target + u".tmp";
  // Share mode 0: nobody else can open the temporary while it is being written.
  HANDLE handle = CreateFileW(Wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    // Chunks are at most 1 GiB, since WriteFile takes a 32-bit count.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(handle, bytes.data() + done, chunk, &put, nullptr) || put == 0) break;
    done += put;
  }
  bool written = done == bytes.size();
  // A failed close counts against success.
  if (!CloseHandle(handle)) written = false;
  // MOVEFILE_REPLACE_EXISTING swaps the target in one rename. On any failure the temporary is
  // deleted and the old file stays.
  if (!written || !MoveFileExW(Wide(temporary), Wide(target), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(Wide(temporary));
    return false;
  }
  return true;
}

std::u16string GetEnvironmentText(const char* name) {
  // Each byte of the name becomes one wide character, which matches for ASCII names.
  std::wstring wideName(name, name + strlen(name));
  // Asked with no buffer, the call returns the length including the terminator, or 0 when the
  // variable is unset.
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0) return std::u16string();
  std::u16string value(length, u'\0');
  length =
      GetEnvironmentVariableW(wideName.c_str(), reinterpret_cast<wchar_t*>(value.data()), length);
  // The second call returns the length without the terminator. For "abc" the first call gives 4
  // and the second 3, so the resize drops the trailing zero.
  value.resize(length);
  return value;
}

}  // namespace drawfind
