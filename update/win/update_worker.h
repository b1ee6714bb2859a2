#pragma once
// The download-and-install worker. Runs on its own thread; it touches the
// window only through the progress bar (sent messages) and the failure
// message it posts. After a completed install it restarts the host and ends
// the process.
#include <windows.h>

#include "update_values.h"

namespace update {

// Posted to the window when the update failed; both parameters 0.
inline constexpr UINT WM_UPDATE_FAILED = WM_USER + 100;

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

  UpdateValues values_;
  std::wstring installerPath_;
  std::wstring temporaryPath_;
  std::wstring errorFile_;
  std::wstring installerName_;
  HWND window_;
  HWND progress_;
};

}  // namespace update
