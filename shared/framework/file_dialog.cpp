/*
 * Wraps GetOpenFileNameW. DoModal converts the pipe-separated filter, lets the system fill a fixed
 * buffer, and keeps the paths produced by SplitOpenFileResult until the next run. A cancelled or
 * failed dialog leaves the list empty.
 */
#include "shared/framework/file_dialog.h"

#include <commdlg.h>

namespace framework {

CFileOpenDialog::CFileOpenDialog(std::wstring title, std::wstring filter, bool multiSelect,
                                 size_t bufferChars)
    : m_title(std::move(title)),
      m_filter(std::move(filter)),
      m_multiSelect(multiSelect),
      m_bufferChars(bufferChars < 2 ? 2 : bufferChars) {}

bool CFileOpenDialog::DoModal(HWND owner) {
  m_paths.clear();
  // The system wants the filter parts separated by zeros and ended by two.
  std::wstring filter = m_filter;
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  // The last "|" has become a zero, and this zero completes the double zero: "A|*.a|" becomes
  // "A\0*.a\0\0".
  filter.push_back(L'\0');
  std::vector<wchar_t> buffer(m_bufferChars + 1, L'\0');
  OPENFILENAMEW request = {};
  request.lStructSize = sizeof(request);
  request.hwndOwner = owner;
  request.lpstrFilter = filter.c_str();
  request.lpstrFile = buffer.data();
  request.nMaxFile = static_cast<DWORD>(m_bufferChars);
  request.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                  (m_multiSelect ? OFN_ALLOWMULTISELECT : 0);
  if (!::GetOpenFileNameW(&request)) return false;
  m_paths = SplitOpenFileResult(buffer.data(), buffer.size());
  return !m_paths.empty();
}

// Reads zero-terminated parts until an empty part or the end of the buffer. A single part is
// returned as it is. Several parts are a folder plus names joined by exactly one backslash: C:\a,
// x.dwg and y.DWG give C:\a\x.dwg and C:\a\y.DWG.
std::vector<std::wstring> SplitOpenFileResult(const wchar_t* buffer, size_t bufferChars) {
  std::vector<std::wstring> parts;
  size_t position = 0;
  while (position < bufferChars && buffer[position] != L'\0') {
    size_t end = position;
    while (end < bufferChars && buffer[end] != L'\0') ++end;
    parts.emplace_back(buffer + position, end - position);
    position = end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::wstring folder = parts.front();
  if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
  std::vector<std::wstring> paths;
  for (size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

}  // namespace framework
