// Support for the gallery's Windows-side tests: a visible host dialog that
// records what its children post, display stores with real fonts and the generated sprite
// sheet, pixel reading and screenshots.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gallery/controls/win/display_values.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/framework/dialog.h"

namespace dx::test {

inline constexpr UINT kHostTemplate = 900;

struct PostedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class CHostDialog : public framework::CDialog {
 public:
  CHostDialog() : framework::CDialog(kHostTemplate) {}
  // Creates the host, visible at (0, 0) with the given client size.
  bool Open(int width, int height);
  std::vector<PostedMessage> posted;

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnEraseBackground(HDC dc) override;
};

// The display store of the tests at scale 1 or 1.5, with real fonts and the generated
// sprite sheet of its band; starts GDI+ on first use.
const CDisplayValues& GalleryDisplay(float scale = 1.0f);

// Lets queued and posted messages run for the given time.
void Pump(DWORD milliseconds = 50);

// The window's client area as it is on screen now, read pixel by pixel.
class CCapture {
 public:
  explicit CCapture(HWND window);
  ~CCapture();
  CCapture(const CCapture&) = delete;
  CCapture& operator=(const CCapture&) = delete;
  COLORREF operator()(int x, int y) const { return ::GetPixel(m_dc->Get(), x, y); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // True when some pixel of the area has the colour.
  bool Contains(const RECT& area, COLORREF colour) const;

 private:
  // Destroyed in reverse: the bitmap leaves the context, the context goes, then the bitmap.
  base::CBitmap m_bitmap;
  std::unique_ptr<base::CMemoryDc> m_dc;
  std::unique_ptr<base::CSelection> m_selection;
  int m_width;
  int m_height;
};

// Runs the dialog modally while a thread timer performs one step every
// `interval` ms once the dialog's window exists; returns the run's result.
// Steps that open another modal window must post, not send, so the next
// steps can still run.
INT_PTR RunWithSteps(framework::CDialog& dialog, std::vector<std::function<void()>> steps,
                     UINT interval = 150);

// A visible top-level window of this thread that has a child with `childId`.
HWND FindDialogWithChild(int childId);

// Saves the window as out/screenshots/<name>.png (or beside the test).
void SaveShot(HWND window, const std::wstring& name);

}  // namespace dx::test
