#include "update/win/update_worker.h"

#include <shellapi.h>

#include <vector>

#include "shared/base/file.h"
#include "shared/base/wide_text.h"
#include "shared/framework/worker.h"
#include "update/core/download_progress.h"
#include "update/core/installation_end.h"
#include "update/core/installer_check.h"
#include "update/core/product_table.h"
#include "update/core/sha256.h"
#include "update/core/update_config.h"
#include "update/update_messages.h"

namespace update {

namespace {

using base::ToU16;
using base::ToWide;

std::wstring InternetErrorText(DWORD error) {
  return ErrorText(error, GetModuleHandleW(L"wininet.dll"));
}

std::wstring FileErrorText() {
  base::FileError error = base::LastFileError();
  std::wstring text = ErrorKey(ToWide(error.message));
  return text.empty() ? L"Error " + std::to_wstring(error.number) : text;
}

// -1 when the server did not announce a length.
int64_t ContentLength(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof text;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
  wchar_t* end = nullptr;
  long long length = wcstoll(text, &end, 10);
  return end != text && length >= 0 ? length : -1;
}

DWORD StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr)) {
    return 0;
  }
  return status;
}

}  // namespace

CUpdateWorker::CUpdateWorker(const UpdateValues& values, HWND window,
                             std::shared_ptr<CCancellation> cancellation)
    : m_values(values),
      m_installerPath(ToWide(InstallerPath(values))),
      m_temporaryPath(m_installerPath + L".Tmp"),
      m_errorFile(ToWide(ErrorFilePath(values))),
      m_window(window),
      m_cancellation(std::move(cancellation)) {
  if (const ProductRow* row = FindProduct(values.productKey)) {
    m_installerName = ToWide(std::u16string(row->installerFile));
  }
}

void CUpdateWorker::Run() {
  // A digest that is no digest is known before anything is downloaded.
  Sha256Digest digest{};
  if (!m_values.installerDigest.empty() && !ParseSha256(m_values.installerDigest, &digest)) {
    Fail({L"IntegrityError", ErrorKey(ToWide(VerdictText(InstallerVerdict::kBadDigestText)))});
    return;
  }
  // Held from its check until it has started: nobody may write, replace or delete it meanwhile.
  base::CFile installer;
  Outcome outcome = Outcome::kReady;
  // A download stays for a later run only when it was proven whole: by the length the server
  // announced, or by the description's digest. Without either, a reply that lost its end can
  // look whole to the transport.
  bool keepInstaller = true;
  if (HoldCurrentInstaller(&installer)) {
    outcome = StepThroughPresentInstaller();
  } else {
    bool lengthKnown = false;
    outcome = Download(&lengthKnown);
    if (outcome == Outcome::kReady) outcome = HoldDownloadedInstaller(&installer, lengthKnown);
    keepInstaller = lengthKnown || !m_values.installerDigest.empty();
  }
  // The last moment a close can stop the update; from here the window refuses it.
  if (outcome == Outcome::kReady && !m_cancellation->Commit()) outcome = Stop();
  if (outcome != Outcome::kReady) {
    installer.Close();
    if (!keepInstaller) base::RemoveFile(ToU16(m_installerPath));
    return;
  }
  Post(WM_UPDATE_INSTALLING);
  Install(&installer, keepInstaller);
}

// An installer already in the work folder is used when it is the newest version and passes
// the check; anything else is downloaded again.
bool CUpdateWorker::HoldCurrentInstaller(base::CFile* installer) const {
  std::wstring version;
  if (!installer->OpenForReadingDenyWrite(ToU16(m_installerPath))) return false;
  bool current =
      ReadProductVersion(m_installerPath, &version) && version == ToWide(m_values.newestVersion) &&
      CheckInstaller(
          [installer](void* buffer, int64_t count) { return installer->Read(buffer, count); },
          uint64_t(installer->Size()), m_values.installerDigest) == InstallerVerdict::kGood;
  if (!current) installer->Close();
  return current;
}

CUpdateWorker::Outcome CUpdateWorker::StepThroughPresentInstaller() const {
  for (int position : {25, 50, 75, 100}) {
    SetProgress(position);
    if (position < 100 && m_cancellation->WaitFor(std::chrono::seconds(1))) return Stop();
  }
  return Outcome::kReady;
}

CUpdateWorker::Outcome CUpdateWorker::Download(bool* lengthKnown) const {
  if (m_cancellation->Requested()) return Stop();
  // Installers come from web servers only: other schemes (ftp, files, shares) answer without a
  // status that could tell an error from an installer.
  if (!IsWebAddress(m_values.installerUrl)) {
    Fail({L"IEError", InternetErrorText(ERROR_INTERNET_UNRECOGNIZED_SCHEME)});
    return Outcome::kFailed;
  }
  const std::u16string temporary = ToU16(m_temporaryPath);
  // A fresh file that only this download writes: whatever lay under its name goes first, and
  // nobody else may write it while it is open.
  base::RemoveFile(temporary);
  base::CFile file;
  Failure failure;
  Outcome outcome = Outcome::kReady;
  if (!file.CreateNew(temporary)) {
    outcome = Outcome::kFailed;
    failure = {L"FileError", FileErrorText()};
  } else {
    outcome = Transfer(&file, lengthKnown, &failure);
    if (outcome == Outcome::kReady && !(file.Flush() && file.Close())) {
      outcome = Outcome::kFailed;
      failure = {L"FileError", FileErrorText()};
    }
    file.Close();
    // Moved, not copied: the installer's name never holds a half-written file.
    if (outcome == Outcome::kReady && !base::RenameReplacing(temporary, ToU16(m_installerPath))) {
      outcome = Outcome::kFailed;
      failure = {L"CopyError", L"Fail"};
    }
    // Gone before the window hears of the outcome.
    if (outcome != Outcome::kReady) base::RemoveFile(temporary);
  }
  if (outcome == Outcome::kStopped) return Stop();
  if (outcome == Outcome::kFailed) Fail(failure);
  return outcome;
}

CUpdateWorker::Outcome CUpdateWorker::Transfer(base::CFile* file, bool* lengthKnown,
                                               Failure* failure) const {
  CInternetHandle session(
      InternetOpenW(L"Update", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.Get()) {
    *failure = {L"IEError", InternetErrorText(GetLastError())};
    return Outcome::kFailed;
  }
  // A close of the window cuts the transfer short: closing the session ends any call that
  // waits on it or on the request it opened.
  HINTERNET sessionHandle = session.Get();
  if (!m_cancellation->SetAbort([sessionHandle] { InternetCloseHandle(sessionHandle); })) {
    return Outcome::kStopped;
  }
  CInternetHandle transfer;
  Outcome outcome = Receive(session.Get(), &transfer, file, lengthKnown, failure);
  if (m_cancellation->ClearAbort()) {
    transfer.Forget();
    session.Forget();
    return Outcome::kStopped;
  }
  return m_cancellation->Requested() ? Outcome::kStopped : outcome;
}

CUpdateWorker::Outcome CUpdateWorker::Receive(HINTERNET session, CInternetHandle* transfer,
                                              base::CFile* file, bool* lengthKnown,
                                              Failure* failure) const {
  transfer->Reset(InternetOpenUrlW(
      session, ToWide(m_values.installerUrl).c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 0));
  if (!transfer->Get()) {
    *failure = {L"IEError", InternetErrorText(GetLastError())};
    return Outcome::kFailed;
  }
  // An error page is not an installer.
  DWORD status = StatusCode(transfer->Get());
  if (status >= 400) {
    *failure = {L"IEError", L"HTTP status " + std::to_wstring(status)};
    return Outcome::kFailed;
  }
  const int64_t length = ContentLength(transfer->Get());
  *lengthKnown = length >= 0;
  std::vector<char> buffer(kDownloadReadSize);
  uint64_t received = 0;
  for (;;) {
    if (m_cancellation->Requested()) return Outcome::kStopped;
    DWORD got = 0;
    if (!InternetReadFile(transfer->Get(), buffer.data(), kDownloadReadSize, &got)) {
      *failure = {L"IEError", InternetErrorText(GetLastError())};
      return Outcome::kFailed;
    }
    if (got == 0) break;
    if (!file->Write(buffer.data(), got)) {
      *failure = {L"FileError", FileErrorText()};
      return Outcome::kFailed;
    }
    received += got;
    SetProgress(DownloadPercent(received, length));
  }
  // A connection that ends before the announced length is a broken transfer, not a smaller
  // installer.
  if (length >= 0 && received != uint64_t(length)) {
    *failure = {L"IEError", InternetErrorText(ERROR_INTERNET_CONNECTION_RESET)};
    return Outcome::kFailed;
  }
  return Outcome::kReady;
}

CUpdateWorker::Outcome CUpdateWorker::HoldDownloadedInstaller(base::CFile* installer,
                                                              bool lengthKnown) const {
  InstallerVerdict verdict = InstallerVerdict::kUnreadable;
  if (installer->OpenForReadingDenyWrite(ToU16(m_installerPath))) {
    verdict = CheckInstaller(
        [installer](void* buffer, int64_t count) { return installer->Read(buffer, count); },
        uint64_t(installer->Size()), m_values.installerDigest);
  }
  if (verdict == InstallerVerdict::kGood) return Outcome::kReady;
  // Nothing that failed the check stays where someone could start it by hand.
  installer->Close();
  base::RemoveFile(ToU16(m_installerPath));
  // Without a length the transport does not always see a cut reply (one without its last chunk
  // can read as complete); an installer that ends before its program or its setup's payload
  // does tells it here.
  if (verdict == InstallerVerdict::kCut && !lengthKnown) {
    Fail({L"IEError", InternetErrorText(ERROR_INTERNET_CONNECTION_ABORTED)});
  } else {
    Fail({L"IntegrityError", ErrorKey(ToWide(VerdictText(verdict)))});
  }
  return Outcome::kFailed;
}

void CUpdateWorker::Install(base::CFile* installer, bool keepInstaller) const {
  std::wstring parameters = ToWide(InstallerParameters(m_values));
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"open";
  run.lpFile = m_installerPath.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  bool started = ShellExecuteExW(&run);
  DWORD error = GetLastError();
  // Once it runs, the system keeps the program's file from being changed.
  installer->Close();
  auto forgetUnverified = [this, keepInstaller] {
    if (!keepInstaller) base::RemoveFile(ToU16(m_installerPath));
  };
  if (!started) {
    forgetUnverified();
    Fail({L"InstallError", ErrorText(error)});
    return;
  }
  FinishInstallation({
      [&run] {
        if (!run.hProcess) return;
        WaitForSingleObject(run.hProcess, INFINITE);
        CloseHandle(run.hProcess);
      },
      [this] { return !m_installerName.empty() && IsProcessRunning(m_installerName); },
      [] { Sleep(1000); },
      [this, &forgetUnverified] {
        forgetUnverified();
        SetProgress(100);
        // A host executable that is no plain file name is not started (HostProgramPath).
        std::wstring host = ToWide(HostProgramPath(m_values, m_values.executableAfterUpdate));
        if (!host.empty()) OpenWithShell(host, ToWide(m_values.hostArguments));
      },
  });
  Post(WM_UPDATE_FINISHED);
}

void CUpdateWorker::Post(UINT message, WPARAM wParam) const {
  framework::PostToWindow(m_window, message, wParam, 0);
}

void CUpdateWorker::SetProgress(int position) const {
  Post(WM_UPDATE_PROGRESS, static_cast<WPARAM>(position));
}

void CUpdateWorker::Fail(const Failure& failure) const {
  WriteErrorEntry(m_errorFile, failure.section, failure.key);
  Post(WM_UPDATE_FAILED);
}

CUpdateWorker::Outcome CUpdateWorker::Stop() const {
  Post(WM_UPDATE_STOPPED);
  return Outcome::kStopped;
}

}  // namespace update
