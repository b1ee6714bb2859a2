// CFileOpenDialog: the system's open-file dialog.
//
//   CFileOpenDialog dialog(L"添加图块", L"图纸(*.DWG;*.dwg)|*.DWG;*.dwg|", true, 5200);
//   if (dialog.DoModal(owner)) for (auto& path : dialog.Paths()) ...
//
// The filter is written as pairs "description|patterns|", each part ended by
// "|". The chosen files must exist. With multiple selection every chosen file
// is returned as a full path; names that do not fit into the buffer
// (bufferChars characters) make the dialog fail and return false.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace framework {

class CFileOpenDialog {
 public:
  CFileOpenDialog(std::wstring title, std::wstring filter, bool multiSelect, size_t bufferChars);

  bool DoModal(HWND owner);
  const std::vector<std::wstring>& Paths() const { return m_paths; }

 private:
  std::wstring m_title;
  std::wstring m_filter;
  bool m_multiSelect;
  size_t m_bufferChars;
  std::vector<std::wstring> m_paths;
};

// Splits the dialog's result buffer: either one full path, or (multiple
// selection) the folder followed by file names, each zero-terminated, ended
// by an empty string. Exposed for tests.
std::vector<std::wstring> SplitOpenFileResult(const wchar_t* buffer, size_t bufferChars);

}  // namespace framework
