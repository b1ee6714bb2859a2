#include "update/win/update_worker.h"

#include <commctrl.h>
#include <shellapi.h>
#include <wininet.h>

#include <vector>

#include "shared/base/wide_text.h"
#include "shared/framework/worker.h"
#include "update/core/download_progress.h"
#include "update/core/product_table.h"
#include "update/update_messages.h"
#include "update/win/internet_handle.h"
#include "update/win/update_platform.h"

namespace update {

namespace {

using base::ToWide;

std::wstring InternetErrorText(DWORD error) {
  return ErrorText(error, GetModuleHandleW(L"wininet.dll"));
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

CUpdateWorker::CUpdateWorker(const UpdateValues& values, HWND window, HWND progress)
    : m_values(values),
      m_installerPath(ToWide(InstallerPath(values))),
      m_temporaryPath(m_installerPath + L".Tmp"),
      m_errorFile(ToWide(ErrorFilePath(values))),
      m_window(window),
      m_progress(progress) {
  if (const ProductRow* row = FindProduct(values.productKey)) {
    m_installerName = ToWide(std::u16string(row->installerFile));
  }
}

void CUpdateWorker::Run() {
  if (InstallerIsCurrent()) {
    StepThroughPresentInstaller();
  } else if (Download() != DownloadResult::kDone) {
    return;
  }
  Install();
}

bool CUpdateWorker::InstallerIsCurrent() const {
  std::wstring version;
  return FileExists(m_installerPath) && ReadProductVersion(m_installerPath, &version) &&
         version == ToWide(m_values.newestVersion);
}

void CUpdateWorker::StepThroughPresentInstaller() const {
  SendMessageW(m_progress, PBM_SETRANGE32, 0, kProgressRangeMax);
  for (int position : {25, 50, 75, 100}) {
    SetProgress(position);
    if (position < 100) Sleep(1000);
  }
}

CUpdateWorker::DownloadResult CUpdateWorker::Download() const {
  CInternetHandle session(
      InternetOpenW(L"Update", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.get()) {
    Fail(L"IEError", InternetErrorText(GetLastError()));
    return DownloadResult::kFailed;
  }
  CInternetHandle transfer(InternetOpenUrlW(
      session.get(), ToWide(m_values.installerUrl).c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 0));
  if (!transfer.get()) {
    Fail(L"IEError", InternetErrorText(GetLastError()));
    return DownloadResult::kFailed;
  }
  // An error page is not an installer.
  DWORD status = StatusCode(transfer.get());
  if (status >= 400) {
    Fail(L"IEError", L"HTTP status " + std::to_wstring(status));
    return DownloadResult::kFailed;
  }
  int64_t length = ContentLength(transfer.get());

  HANDLE file = CreateFileW(m_temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail(L"FileError", ErrorText(GetLastError()));
    return DownloadResult::kFailed;
  }
  SendMessageW(m_progress, PBM_SETRANGE32, 0, kProgressRangeMax);
  std::vector<char> buffer(kDownloadReadSize);
  uint64_t received = 0;
  const wchar_t* failedSection = nullptr;
  std::wstring failure;
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(transfer.get(), buffer.data(), kDownloadReadSize, &got)) {
      failedSection = L"IEError";
      failure = InternetErrorText(GetLastError());
      break;
    }
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(file, buffer.data(), got, &written, nullptr) || written != got) {
      failedSection = L"FileError";
      failure = ErrorText(GetLastError());
      break;
    }
    received += got;
    SetProgress(DownloadPercent(received, length));
  }
  // A connection that ends before the announced length is a broken transfer,
  // not a smaller installer.
  if (!failedSection && length >= 0 && received < static_cast<uint64_t>(length)) {
    failedSection = L"IEError";
    failure = InternetErrorText(ERROR_INTERNET_CONNECTION_RESET);
  }
  CloseHandle(file);
  if (failedSection) {
    DeleteFileW(m_temporaryPath.c_str());
    Fail(failedSection, failure);
    return DownloadResult::kFailed;
  }
  BOOL copied = CopyFileW(m_temporaryPath.c_str(), m_installerPath.c_str(), FALSE);
  DeleteFileW(m_temporaryPath.c_str());
  if (!copied) {
    // The window keeps its downloading view; its links still work.
    WriteErrorEntry(m_errorFile, L"CopyError", L"Fail");
    return DownloadResult::kCopyFailed;
  }
  return DownloadResult::kDone;
}

void CUpdateWorker::Install() const {
  std::wstring parameters = ToWide(InstallerParameters(m_values));
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"open";
  run.lpFile = m_installerPath.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run)) {
    Fail(L"InstallError", ErrorText(GetLastError()));
    return;
  }
  // Wait for the process we started, then for any process of the same name
  // (an installer may hand over to a copy of itself), so that even a very
  // quick installer leads to the restart of the host.
  if (run.hProcess) {
    WaitForSingleObject(run.hProcess, INFINITE);
    CloseHandle(run.hProcess);
  }
  while (!m_installerName.empty() && IsProcessRunning(m_installerName)) Sleep(1000);
  SetProgress(100);
  OpenWithShell(ToWide(HostProgramPath(m_values, m_values.executableAfterUpdate)),
                ToWide(m_values.hostArguments));
  ExitProcess(0);
}

void CUpdateWorker::SetProgress(int position) const {
  SendMessageW(m_progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CUpdateWorker::Fail(const wchar_t* section, const std::wstring& message) const {
  WriteErrorEntry(m_errorFile, section, message);
  framework::PostToWindow(m_window, WM_UPDATE_FAILED, 0, 0);
}

}  // namespace update
