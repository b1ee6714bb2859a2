#pragma once
// The download-and-install worker. Runs on its own thread and reports to the window only by
// posting the messages of update/update_messages.h: progress, failure, the start of the
// installation, its end and a stop on the window's request. It runs only an installer that
// passed the check, holding it from the check until it has started. After a completed
// installation it starts the host again; the window then ends the program.
#include <windows.h>

#include <memory>
#include <string>

#include "update/core/cancellation.h"
#include "update/core/update_values.h"
#include "update/win/internet_handle.h"
#include "update/win/update_platform.h"

namespace base {
class CFile;
}

namespace update {

class CUpdateWorker {
 public:
  // `values` must name a product of the table.
  CUpdateWorker(const UpdateValues& values, HWND window,
                std::shared_ptr<CCancellation> cancellation);
  void Run();

 private:
  enum class Outcome { kReady, kFailed, kStopped };
  // An entry of the error file.
  struct Failure {
    const wchar_t* section = L"";
    std::wstring key;
  };

  bool HoldCurrentInstaller(base::CFile* installer) const;
  Outcome StepThroughPresentInstaller() const;
  // `lengthKnown` tells whether the server announced the installer's length.
  Outcome Download(bool* lengthKnown) const;
  Outcome Transfer(base::CFile* file, bool* lengthKnown, Failure* failure) const;
  Outcome Receive(HINTERNET session, CInternetHandle* transfer, base::CFile* file,
                  bool* lengthKnown, Failure* failure) const;
  Outcome HoldDownloadedInstaller(base::CFile* installer, bool lengthKnown) const;
  // `keepInstaller`: the installer stays in the work folder for a later run; otherwise it goes
  // once the installation has ended.
  void Install(base::CFile* installer, bool keepInstaller) const;

  void Post(UINT message, WPARAM wParam = 0) const;
  void SetProgress(int position) const;
  // Records the failure in the error file and switches the window to its failure view.
  void Fail(const Failure& failure) const;
  // Tells the window that the work stopped as it asked, with nothing left behind.
  Outcome Stop() const;

  UpdateValues m_values;
  std::wstring m_installerPath;
  std::wstring m_temporaryPath;
  std::wstring m_errorFile;
  std::wstring m_installerName;
  HWND m_window;
  std::shared_ptr<CCancellation> m_cancellation;
};

}  // namespace update
