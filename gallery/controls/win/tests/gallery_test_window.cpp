/*
 * Provides the support that the control tests run on. CHostDialog is a modeless, topmost host
 * window that records user messages, and GalleryDisplay gives per-scale display stores that live
 * for the whole process. Pump drains the thread's queue for a given time. CCapture repaints a
 * window and then snapshots its client area. RunWithSteps drives a modal dialog through steps that
 * a thread timer fires, passing them through the global g_stepRun, because a TIMERPROC gets no
 * user data.
 */
#include "gallery/controls/win/tests/gallery_test_window.h"

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <memory>

#include "gallery/app/core/display_scale.h"
#include "shared/base/wide_text.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace dx::test {

bool CHostDialog::Open(int width, int height) {
  if (!CreateModeless()) return false;
  // AdjustWindowRectEx grows the frame so that the client area is exactly width x height. The
  // window is made topmost so that no other window covers the pixels that captures read from the
  // screen.
  RECT frame{0, 0, width, height};
  ::AdjustWindowRectEx(&frame, DWORD(::GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       DWORD(::GetWindowLongW(Handle(), GWL_EXSTYLE)));
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_SHOWWINDOW);
  Pump();
  return true;
}

bool CHostDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Messages below WM_USER fall through to the dialog's normal handling. Every other message is
  // recorded and answered with 0.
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

const CDisplayValues& GalleryDisplay(float scale) {
  // GDI+ is started once, before the first sprite sheet is loaded.
  static const bool gdiplusStarted = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  (void)gdiplusStarted;
  // One store per scale for the whole test process, as the program keeps one for its life.
  auto make = [](const char16_t* rate) {
    auto display = std::make_unique<CDisplayValues>();
    display->Apply(gallery::ComputeDisplayScale(rate, 0, 0));
    display->LoadSpriteSheet(base::ToU16(wintest::ProgramFolder()) + u"TesselSkin\\images" +
                             display->SkinSuffix() + u".png");
    return display;
  };
  static const std::unique_ptr<CDisplayValues> atOne = make(u"1");
  static const std::unique_ptr<CDisplayValues> atOneAndAHalf = make(u"1.5");
  // Only exactly 1.5 selects the second store; any other value gets the store for scale 1. The
  // stores are never freed, so buttons holding references to them stay valid.
  return scale == 1.5f ? *atOneAndAHalf : *atOne;
}

void Pump(DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  // The loop runs at least once, even for 0 ms. Subtracting unsigned tick counts stays correct if
  // GetTickCount wraps. For example, Pump(20) runs about four rounds of draining and sleeping for
  // 5 ms.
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
  m_width = client.right;
  m_height = client.bottom;
  base::CWindowDc windowDc(window);
  m_bitmap.Reset(::CreateCompatibleBitmap(windowDc.Get(), m_width, m_height));
  m_dc = std::make_unique<base::CMemoryDc>(windowDc.Get());
  m_selection = std::make_unique<base::CSelection>(m_dc->Get(), m_bitmap.Get());
  ::BitBlt(m_dc->Get(), 0, 0, m_width, m_height, windowDc.Get(), 0, 0, SRCCOPY);
}

CCapture::~CCapture() = default;

// The area is half-open. GetPixel returns CLR_INVALID outside the bitmap, which never equals an
// RGB colour.
bool CCapture::Contains(const RECT& area, COLORREF colour) const {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (::GetPixel(m_dc->Get(), x, y) == colour) return true;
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
  // Ticks keep coming after the last step until KillTimer, so they are ignored here.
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
  // A thread timer has no window, so the modal loop inside DoModal dispatches its WM_TIMER
  // straight to RunNextStep. One of the steps has to end the dialog, or DoModal never returns.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, interval, RunNextStep);
  const INT_PTR result = dialog.DoModal();
  ::KillTimer(nullptr, timer);
  g_stepRun = nullptr;
  return result;
}

// Returns the first visible top-level window of this thread that has a child with the given id, or
// null if there is none.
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
  // The repaint and the 50 ms pump make sure the saved PNG shows the current state.
  Pump(50);
  wintest::SaveScreenshot(window, wintest::ScreenshotFolder() + name + L".png");
}

}  // namespace dx::test
