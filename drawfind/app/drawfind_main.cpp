// Drawfind start-up: one resident window per user session. A second start
// brings the first window back and ends.
#include <windows.h>
// The SDK headers below need windows.h first.
#include <commctrl.h>
#include <shellapi.h>

#include "drawfind/app/search_dialog.h"
#include "drawfind/drawfind_messages.h"
#include "drawfind/storage/database_store.h"
#include "shared/base/file.h"

namespace {

// Lets programs of a lower integrity level show the window with WM_COPYDATA.
void AllowCopyDataFromLowerIntegrity() {
  using FilterFunction = BOOL(WINAPI*)(UINT, DWORD);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto filter = reinterpret_cast<FilterFunction>(
      reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
  if (filter) filter(WM_COPYDATA, 1 /* MSGFLT_ADD */);
}

void StartCompanionTool() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\') --length;
  lstrcpynW(path + length, L"DrawfindTool.exe", MAX_PATH - length);
  ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_HIDE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  AllowCopyDataFromLowerIntegrity();
  static drawfind::CDatabaseStore store(base::ExecutableFolder());
  if (HWND running = FindWindowW(nullptr, kDrawfindTitle)) {
    SendMessageW(running, drawfind::WM_DRAWFIND_SHOW, 0, 0);
    return 0;
  }
  store.PromoteStagingCopies();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  CoInitialize(nullptr);

  static CDrawfindDlg dialog;
  if (!dialog.Create(instance, &store)) return 1;
  StartCompanionTool();
  ShowWindow(dialog.Window(), SW_SHOW);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dialog.Window(), &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return 0;
}
