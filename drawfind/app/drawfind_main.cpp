// Drawfind start-up: shows the (still empty) search window modelessly and
// runs the message loop; closing the window ends the program for now.
#include <windows.h>

#include "resource.h"

namespace {

INT_PTR CALLBACK SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HINSTANCE instance = GetModuleHandleW(nullptr);
      auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_DRAWFIND), IMAGE_ICON,
                                                0, 0, LR_DEFAULTSIZE));
      SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_DRAWFIND_DIALOG), nullptr,
                                   SearchDialogProc, 0);
  if (!dialog) return 1;
  ShowWindow(dialog, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return 0;
}
