// Process start of the updater: common controls and GDI+, then the window,
// but only for a command line that carries "signal" and the host's fourteen
// markers in order; anything else ends the process without a window.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "shared/base/wide_text.h"
#include "shared/framework/app.h"
#include "update/core/update_values.h"
#include "update/win/gdiplus_include.h"
#include "update/win/renewal_dlg.h"

namespace update {

class CUpdateApp : public framework::CApp {
 protected:
  bool InitInstance() override {
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    std::u16string commandLine = base::ToU16(CommandLine());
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
