#pragma once
// The download-and-install worker. Runs on its own thread; it touches the
// window only through the progress bar (sent messages) and the failure
// message it posts. After a completed install it restarts the host and ends
// the process.
#include <windows.h>

#include "update/core/update_values.h"

namespace update {

class CUpdateWorker {
 public:
  CUpdateWorker(const UpdateValues& values, HWND window, HWND progress);
  void Run();

 private:
  enum class DownloadResult { kDone, kFailed, kCopyFailed };

  bool InstallerIsCurrent() const;
  void StepThroughPresentInstaller() const;
  DownloadResult Download() const;
  void Install() const;
  void SetProgress(int position) const;
  // Records the failure in the error file and switches the window to its failure view.
  void Fail(const wchar_t* section, const std::wstring& message) const;

  UpdateValues m_values;
  std::wstring m_installerPath;
  std::wstring m_temporaryPath;
  std::wstring m_errorFile;
  std::wstring m_installerName;
  HWND m_window;
  HWND m_progress;
};

}  // namespace update
