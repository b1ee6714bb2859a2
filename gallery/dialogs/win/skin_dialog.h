// The common look of the gallery's small dialogs: frameless, white body, a
// one-pixel border, a light header band that moves the window when pressed,
// a skinned close button; Enter and Escape do not end them by themselves.
#pragma once

#include <windows.h>

#include <string>

#include "gallery/controls/win/skin_button.h"
#include "shared/framework/dialog.h"

namespace dx {

class CSkinDialog : public framework::CDialog {
 public:
  // The display must outlive the dialog.
  CSkinDialog(const CDisplayValues& display, UINT templateId, HWND parent, int width, int height,
              COLORREF border)
      : framework::CDialog(templateId, parent),
        m_display(display),
        m_width(width),
        m_height(height),
        m_border(border) {}

 protected:
  // Sizes the dialog (logical size times the scale factor), centres it over
  // its owner and creates the close button at the logical place given.
  void SetUpFrame(int closeId, int closeX, int closeY);
  // White body, header band, border; then the title in `titleArea`.
  void PaintFrame(HDC dc, const std::wstring& title, const RECT& titleArea) const;
  // Starts moving the window as if its caption had been pressed.
  void StartDrag() const;
  bool OnEraseBackground(HDC) override { return true; }
  bool PreTranslateMessage(MSG* message) override;
  // Enter inside the dialog; default: swallowed.
  virtual bool OnEnterKey(HWND focus) {
    (void)focus;
    return true;
  }

  HWND Control(int id) const { return ::GetDlgItem(Handle(), id); }
  void Place(HWND control, int left, int top, int right, int bottom) const;

  const CDisplayValues& m_display;
  CSkinButton m_closeButton{m_display, 3};

 private:
  int m_width;
  int m_height;
  COLORREF m_border;
};

}  // namespace dx
