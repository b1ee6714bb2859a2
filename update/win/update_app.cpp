// Process start of the updater: common controls and GDI+, then the window,
// but only for a command line that carries "signal" and the host's fourteen
// markers in order; anything else ends the process without a window.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "framework/app.h"
#include "framework/text.h"
#include "gdiplus_include.h"
#include "renewal_dlg.h"
#include "update_values.h"

namespace update {

class CUpdateApp : public framework::CApp {
 protected:
  bool InitInstance() override {
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    std::u16string commandLine = framework::ToU16(CommandLine());
    UpdateValues values;
    if (commandLine.find(u"signal") != std::u16string::npos &&
        ParseUpdateCommandLine(commandLine, &values)) {
      CRenewalDlg dialog(values);
      SetMainWindow(&dialog);
      dialog.DoModal();
      SetMainWindow(nullptr);
    }
    Gdiplus::GdiplusShutdown(token);
    return false;
  }
};

}  // namespace update

update::CUpdateApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return theApp.Start(instance, commandLine);
}
