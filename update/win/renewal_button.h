#pragma once
// The updater's owner-drawn button: a picture button drawn from a strip of
// five 150 x 40 frames (styles 1 and 3) or a text link (style 2), with a
// hover state.
#include <windows.h>

#include <string>

#include "shared/base/gdi_object_win32.h"
#include "shared/framework/control.h"

namespace update {

enum class ButtonStyle { kPicture = 1, kLink = 2, kPlainPicture = 3 };

class CRenewalButton : public framework::CSubclassWnd {
 public:
  CRenewalButton() = default;
  ~CRenewalButton() override;

  // Takes over the template's button `id` of `dialog`.
  bool Attach(HWND dialog, int id);
  // Style, strip bitmap (resource id, 0 for links) and the font of its text
  // (owned by the dialog).
  void SetLook(ButtonStyle style, UINT bitmapId, HFONT font);

  bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(const DRAWITEMSTRUCT& item) const;
  void DrawPicture(HDC dc, const RECT& area, bool highlighted) const;
  void DrawLink(HDC dc, const RECT& area, bool pressed) const;
  // The button's text, centred on one line.
  void DrawCaption(HDC dc, RECT area, COLORREF colour) const;

  ButtonStyle m_style = ButtonStyle::kPicture;
  base::CBitmap m_bitmap;
  HFONT m_font = nullptr;
  bool m_hover = false;
};

}  // namespace update
