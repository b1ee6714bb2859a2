#include "gallery/app/tessel_app.h"

#include <commctrl.h>
#include <gdiplus.h>

#include <memory>

#include "gallery/app/core/launch_markup.h"
#include "gallery/app/tessel_dlg.h"
#include "gallery/gallery_messages.h"
#include "shared/base/wide_text.h"

namespace {

constexpr wchar_t kSingleInstanceEvent[] = L"Tilevo{305AADE852844C42823ED29E8D307C90}";

// Lets the host's commands through the user interface privilege filter on
// systems that have one.
void AllowHostCommandMessage() {
  using ChangeFilterFunction = BOOL(WINAPI*)(UINT, DWORD);
  HMODULE user32 = ::LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return;
  auto changeFilter = reinterpret_cast<ChangeFilterFunction>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")));
  ::FreeLibrary(user32);  // user32 stays loaded: the program links it
  if (changeFilter != nullptr) changeFilter(gallery::WM_HOST_COMMAND, 1 /* MSGFLT_ADD */);
}

// A crash goes to the system's default handling.
LONG WINAPI ContinueSearch(EXCEPTION_POINTERS*) {
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool CTesselApp::InitInstance() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
  ::InitCommonControlsEx(&controls);
  AllowHostCommandMessage();
  ::SetUnhandledExceptionFilter(ContinueSearch);
  SetRegistryKey(L"Draftix");

  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no callback, own thread
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);

  std::wstring commandLine = CommandLine();

  m_singleInstance = ::CreateEventW(nullptr, FALSE, FALSE, kSingleInstanceEvent);
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return false;
  if (commandLine.empty()) return false;

  auto dialog = std::make_unique<CTesselDlg>();
  dialog->SetLaunchParameters(gallery::ParseLaunchCommandLine(base::ToU16(commandLine)));
  SetMainWindow(dialog.get());
  dialog->DoModal();
  SetMainWindow(nullptr);
  return false;
}
