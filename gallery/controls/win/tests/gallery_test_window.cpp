#include "controls/win/tests/gallery_test_window.h"

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "preview/win/display_values.h"
#include "wintest/program_under_test.h"

namespace dx::test {

bool CHostDialog::Open(int width, int height) {
  if (!CreateModeless()) return false;
  RECT frame{0, 0, width, height};
  ::AdjustWindowRectEx(&frame, DWORD(::GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       DWORD(::GetWindowLongW(Handle(), GWL_EXSTYLE)));
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_SHOWWINDOW);
  Pump();
  return true;
}

bool CHostDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message < WM_USER) return false;
  posted.push_back({message, wParam, lParam});
  *result = 0;
  return true;
}

bool CHostDialog::OnEraseBackground(HDC dc) {
  RECT client;
  ::GetClientRect(Handle(), &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  return true;
}

namespace {

HFONT MakeFont(int height, int weight) {
  return ::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, 2, 0x12, L"微软雅黑");
}

}  // namespace

void UseGalleryDisplay() {
  static DisplayValues prepared = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    DisplayValues values;
    values.normalFont = MakeFont(18, 400);
    values.boldFont = MakeFont(18, 700);
    values.mediumFont = MakeFont(20, 400);
    values.largeFont = MakeFont(22, 400);
    values.titleFont = MakeFont(30, 400);
    const std::wstring sheet = wintest::ProgramFolder() + L"TesselSkin\\images_1.png";
    auto* image = new Gdiplus::Image(sheet.c_str());  // kept for the whole run
    values.spriteSheet = image->GetLastStatus() == Gdiplus::Ok ? image : nullptr;
    return values;
  }();
  SharedDisplay() = prepared;
}

void Pump(DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  do {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (framework::CDialog::RouteMessage(&message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  } while (::GetTickCount() - start < milliseconds);
}

CCapture::CCapture(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(30);
  RECT client;
  ::GetClientRect(window, &client);
  width_ = client.right;
  height_ = client.bottom;
  HDC windowDc = ::GetDC(window);
  dc_ = ::CreateCompatibleDC(windowDc);
  bitmap_ = ::CreateCompatibleBitmap(windowDc, width_, height_);
  previous_ = ::SelectObject(dc_, bitmap_);
  ::BitBlt(dc_, 0, 0, width_, height_, windowDc, 0, 0, SRCCOPY);
  ::ReleaseDC(window, windowDc);
}

CCapture::~CCapture() {
  ::SelectObject(dc_, previous_);
  ::DeleteObject(bitmap_);
  ::DeleteDC(dc_);
}

bool CCapture::Contains(const RECT& area, COLORREF colour) const {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (::GetPixel(dc_, x, y) == colour) return true;
    }
  }
  return false;
}

namespace {

struct StepRun {
  framework::CDialog* dialog;
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};
StepRun* g_stepRun = nullptr;

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (g_stepRun == nullptr || g_stepRun->next >= g_stepRun->steps.size()) return;
  // A slow start (the first dialog of a fresh Wine session) delays the steps.
  if (g_stepRun->next == 0 && g_stepRun->dialog->Handle() == nullptr) return;
  // Advance first: a step may run a nested loop that dispatches more ticks.
  const size_t index = g_stepRun->next++;
  g_stepRun->steps[index]();
}

}  // namespace

INT_PTR RunWithSteps(framework::CDialog& dialog, std::vector<std::function<void()>> steps,
                     UINT interval) {
  StepRun run{&dialog, std::move(steps)};
  g_stepRun = &run;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, interval, RunNextStep);
  const INT_PTR result = dialog.DoModal();
  ::KillTimer(nullptr, timer);
  g_stepRun = nullptr;
  return result;
}

HWND FindDialogWithChild(int childId) {
  struct Search {
    int id;
    HWND found;
  } search{childId, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (::IsWindowVisible(window) && ::GetDlgItem(window, s->id) != nullptr) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void SaveShot(HWND window, const std::wstring& name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(50);
  wintest::SaveScreenshot(window, wintest::ScreenshotFolder() + name + L".png");
}

}  // namespace dx::test
