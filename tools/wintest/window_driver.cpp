// wintest-drive: steers a running program's window from a script (the demo).
//   wintest-drive "<window title>" <action>...
// Actions, run in order:
//   settext <control id> <text>   set a control's text (as typed)
//   command <id>                  send WM_COMMAND with that id
//   select <control id> <index>   select a combo box entry and notify the window
//   wait <milliseconds>
//   shot <png path>               screenshot of the window
//   close                         post WM_CLOSE
//   rows <list id>                print the list's rows, first three columns
//                                 tab-separated, one per line (UTF-8)
// Exit code 0 when the window was found and every action worked.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>

#include "tools/wintest/wintest/program_under_test.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  HWND window = wintest::WaitForAnyWindow(argv[1], nullptr, 20000);
  if (!window) return 1;
  for (int i = 2; i < argc; ++i) {
    const std::wstring action = argv[i];
    const bool hasOne = i + 1 < argc, hasTwo = i + 2 < argc;
    if (action == L"settext" && hasTwo) {
      SendMessageW(GetDlgItem(window, _wtoi(argv[i + 1])), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(argv[i + 2]));
      i += 2;
    } else if (action == L"command" && hasOne) {
      SendMessageW(window, WM_COMMAND, _wtoi(argv[++i]), 0);
    } else if (action == L"select" && hasTwo) {
      const int id = _wtoi(argv[i + 1]);
      HWND combo = GetDlgItem(window, id);
      SendMessageW(combo, CB_SETCURSEL, _wtoi(argv[i + 2]), 0);
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
      i += 2;
    } else if (action == L"wait" && hasOne) {
      Sleep(_wtoi(argv[++i]));
    } else if (action == L"shot" && hasOne) {
      wintest::Settle(window);
      if (!wintest::SaveScreenshot(window, argv[++i])) return 1;
    } else if (action == L"rows" && hasOne) {
      HWND list = GetDlgItem(window, _wtoi(argv[++i]));
      const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      for (int row = 0; row < count; ++row) {
        const std::wstring line = wintest::ListViewText(list, row, 0) + L"\t" +
                                  wintest::ListViewText(list, row, 1) + L"\t" +
                                  wintest::ListViewText(list, row, 2) + L"\n";
        char utf8[4096];
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8,
                                sizeof utf8, nullptr, nullptr);
        fwrite(utf8, 1, bytes, stdout);
      }
      fflush(stdout);
    } else if (action == L"close") {
      PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
      return 2;
    }
    wintest::Settle(window, 50);
  }
  return 0;
}
