#include "update_worker.h"

#include <commctrl.h>
#include <shellapi.h>
#include <wininet.h>

#include <vector>

#include "download_progress.h"
#include "framework/text.h"
#include "framework/worker.h"
#include "internet_handle.h"
#include "product_table.h"
#include "update_platform.h"

namespace update {

namespace {

using framework::ToWide;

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
    : values_(values),
      installerPath_(ToWide(InstallerPath(values))),
      temporaryPath_(installerPath_ + L".Tmp"),
      errorFile_(ToWide(ErrorFilePath(values))),
      window_(window),
      progress_(progress) {
  if (const ProductRow* row = FindProduct(values.product_key)) {
    installerName_ = ToWide(std::u16string(row->installer_file));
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
  return FileExists(installerPath_) && ReadProductVersion(installerPath_, &version) &&
         version == ToWide(values_.newest_version);
}

void CUpdateWorker::StepThroughPresentInstaller() const {
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressRangeMax);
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
      session.get(), ToWide(values_.installer_url).c_str(), nullptr, 0,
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

  HANDLE file = CreateFileW(temporaryPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail(L"FileError", ErrorText(GetLastError()));
    return DownloadResult::kFailed;
  }
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressRangeMax);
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
    DeleteFileW(temporaryPath_.c_str());
    Fail(failedSection, failure);
    return DownloadResult::kFailed;
  }
  BOOL copied = CopyFileW(temporaryPath_.c_str(), installerPath_.c_str(), FALSE);
  DeleteFileW(temporaryPath_.c_str());
  if (!copied) {
    // The window keeps its downloading view; its links still work.
    WriteErrorEntry(errorFile_, L"CopyError", L"Fail");
    return DownloadResult::kCopyFailed;
  }
  return DownloadResult::kDone;
}

void CUpdateWorker::Install() const {
  std::wstring parameters = ToWide(InstallerParameters(values_));
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"open";
  run.lpFile = installerPath_.c_str();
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
  while (!installerName_.empty() && IsProcessRunning(installerName_)) Sleep(1000);
  SetProgress(100);
  OpenWithShell(ToWide(HostProgramPath(values_, values_.executable_after_update)),
                ToWide(values_.host_arguments));
  ExitProcess(0);
}

void CUpdateWorker::SetProgress(int position) const {
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CUpdateWorker::Fail(const wchar_t* section, const std::wstring& message) const {
  WriteErrorEntry(errorFile_, section, message);
  framework::PostToWindow(window_, WM_UPDATE_FAILED, 0, 0);
}

}  // namespace update
