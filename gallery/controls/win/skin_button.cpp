#include "controls/win/skin_button.h"

#include <windowsx.h>

#include "controls/control_rules.h"
#include "controls/win/control_messages.h"
#include "controls/win/skin_drawing.h"
#include "preview/win/display_values.h"

namespace dx {
namespace {

DWORD OwnerDrawStyle(DWORD style) {
  return (style & ~DWORD(BS_TYPEMASK)) | BS_OWNERDRAW;
}

constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr COLORREF kHoverTextBlue = RGB(54, 108, 179);

RECT FromLeft(const RECT& client, int left) {
  return RECT{left, client.top, client.right, client.bottom};
}

}  // namespace

bool CSkinButton::Create(HWND parent, const framework::ControlSpec& spec) {
  framework::ControlSpec ownerDrawn = spec;
  ownerDrawn.className = L"BUTTON";
  ownerDrawn.style = OwnerDrawStyle(spec.style);
  return framework::CSubclassWnd::Create(parent, ownerDrawn, SharedDisplay().scale);
}

bool CSkinButton::Attach(HWND button) {
  if (!Subclass(button)) return false;
  ::SetWindowLongW(button, GWL_STYLE, LONG(OwnerDrawStyle(::GetWindowLongW(button, GWL_STYLE))));
  Invalidate();
  return true;
}

void CSkinButton::SetSelected(bool selected) {
  selected_ = selected;
  if (m_hWnd) Invalidate();
}

bool CSkinButton::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return false;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  {
    COffscreen offscreen(item->hDC, client);
    Draw(offscreen.Dc(), client, (item->itemState & ODS_DISABLED) == 0);
  }
  *result = TRUE;
  return true;
}

HCURSOR CSkinButton::CursorAt(POINT) {
  return ::LoadCursorW(nullptr, IDC_HAND);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      OnMouseOver(point);
      if (!hovered_) {
        hovered_ = true;
        Invalidate();
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
      }
      // The button class's cursor: every skinned button shows the same one.
      ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(CursorAt(point)));
      break;
    }
    case WM_MOUSELEAVE:
      ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(::LoadCursorW(nullptr, IDC_ARROW)));
      hovered_ = false;
      Invalidate();
      break;
    case WM_ERASEBKGND:
      return TRUE;
  }
  return DefaultProc(message, wParam, lParam);
}

void CSkinButton::DrawIcon(HDC dc, int x, int y, bool second) const {
  DrawSkinCell(dc, cell_, second, x, y, Scaled(15), Scaled(15));
}

void CSkinButton::Draw(HDC dc, const RECT& client, bool enabled) {
  const std::wstring text = Text();
  const bool active = HoveredOrSelected();
  const float s = SharedDisplay().scale;
  switch (type_) {
    case 1:
    case 10:
    case 12: {
      FillSolid(dc, client, kWhite);
      if (type_ == 10) {
        DrawIcon(dc, 0, Scaled(7), active);
      } else if (!text.empty() || type_ == 12) {
        DrawIcon(dc, Scaled(11), Scaled(7), active);
      } else {
        DrawIcon(dc, Scaled(45), Scaled(8), selected_);
      }
      if (text.empty()) break;
      const int left = type_ == 10 ? Scaled(23) : Scaled(34);
      const UINT ellipsis = type_ == 10 ? 0 : DT_END_ELLIPSIS;
      if (type_ == 12) {
        DrawLabel(dc, text, FromLeft(client, left), active ? BoldFont() : NormalFont(), kAccentBlue,
                  kLeftLine | ellipsis);
      } else {
        DrawLabel(dc, text, FromLeft(client, left), active ? BoldFont() : NormalFont(),
                  active ? kAccentBlue : RGB(90, 91, 91), kLeftLine | ellipsis);
      }
      break;
    }
    case 2:
    case 3:
      FillSolid(dc, client, type_ == 2 ? kWhite : kBandColour);
      DrawSkinCell(dc, cell_, hovered_, 0, 0, client.right, client.bottom);
      break;
    case 4: {
      const bool highlighted = active && enabled;
      DrawBox(dc, client, highlighted ? kAccentBlue : RGB(183, 183, 183),
              highlighted ? RGB(225, 240, 253) : kWhite);
      DrawSkinCell(dc, cell_, !enabled, Scaled(9), Scaled(5), Scaled(14), Scaled(14));
      DrawLabel(dc, text, FromLeft(client, Scaled(25)), NormalFont(),
                enabled ? kTextColour : RGB(153, 153, 153), kLeftLine);
      break;
    }
    case 5:
    case 8:
      FillSolid(dc, client, type_ == 5 ? kWhite : kBandColour);
      DrawLabel(dc, text, client, NormalFont(), hovered_ ? kHoverTextBlue : kAccentBlue, kLeftLine);
      break;
    case 6:
      FillSolid(dc, client, kAccentBlue);
      DrawLabel(dc, text, client, NormalFont(), kWhite, kCentredLine);
      break;
    case 7:
      DrawBox(dc, client, RGB(153, 153, 153), kBandColour);
      DrawLabel(dc, text, client, NormalFont(), kTextColour, kCentredLine);
      break;
    case 9:
      FillSolid(dc, client, kWhite);
      DrawLabel(dc, text, client, NormalFont(), active ? kAccentBlue : kTextColour, kLeftLine);
      break;
    case 11: {
      FillSolid(dc, client, kBandColour);
      if (text.empty()) {
        DrawIcon(dc, 0, 0, selected_);
        break;
      }
      DrawIcon(dc, 0, int(float(int(s)) * s), active);
      DrawLabel(dc, text, FromLeft(client, Scaled(22)), NormalFont(),
                active ? kAccentBlue : kTextColour, kLeftLine | DT_END_ELLIPSIS);
      break;
    }
    case 50:
    case 51:
    case 52: {
      struct Look {
        COLORREF outline, fill, hoverFill, text;
      };
      const Look looks[] = {
          {kAccentBlue, kAccentBlue, RGB(1, 106, 195), kWhite},
          {RGB(193, 193, 194), kBandColour, RGB(215, 217, 219), RGB(0, 0, 0)},
          {kErrorColour, kErrorColour, RGB(207, 73, 71), kWhite},
      };
      const Look& look = looks[type_ - 50];
      FillSolid(dc, client, kWhite);
      DrawBox(dc, client, look.outline, hovered_ ? look.hoverFill : look.fill, 3);
      DrawLabel(dc, text, client, type_ == 52 ? LargeFont() : NormalFont(), look.text,
                kCentredLine | (type_ == 50 ? DT_END_ELLIPSIS : 0));
      break;
    }
    default:
      break;  // unknown types draw nothing
  }
}

LRESULT CSubclassButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    ::PostMessageW(::GetParent(m_hWnd), gallery::WM_GALLERY_ACTION, kActionTabDoubleClicked,
                   reinterpret_cast<LPARAM>(this));
  }
  return CSkinButton::WindowProc(message, wParam, lParam);
}

void CSubclassButton::Draw(HDC dc, const RECT& client, bool) {
  FillSolid(dc, client, kWhite);
  const std::wstring text = Text();
  const std::u16string_view whole(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
  const std::u16string_view label = SubclassButtonLabel(whole);
  const std::wstring shown(reinterpret_cast<const wchar_t*>(label.data()), label.size());
  const bool active = HoveredOrSelected();
  RECT textArea = client;
  textArea.bottom -= Scaled(3);
  DrawLabel(dc, shown, textArea, active ? BoldFont() : NormalFont(),
            active ? kAccentBlue : RGB(0, 0, 0), kCentredLine);
  if (IsSelected()) {
    FillSolid(dc, RECT{client.left, client.bottom - Scaled(3), client.right, client.bottom},
              kAccentBlue);
  }
}

bool CSelTypeclassButton::InRemoveIcon(POINT point) const {
  return point.x >= Scaled(138) && point.x < Scaled(152) && point.y >= 0 && point.y < Scaled(14);
}

void CSelTypeclassButton::OnMouseOver(POINT point) {
  const bool over = InRemoveIcon(point);
  if (over != overRemoveIcon_) {
    overRemoveIcon_ = over;
    Invalidate();
  }
}

HCURSOR CSelTypeclassButton::CursorAt(POINT point) {
  return ::LoadCursorW(nullptr, catalogue_ || InRemoveIcon(point) ? IDC_HAND : IDC_ARROW);
}

void CSelTypeclassButton::Draw(HDC dc, const RECT& client, bool enabled) {
  const std::wstring name = Text();
  const int W = client.right;
  const int H = client.bottom;
  constexpr UINT kFormat = kCentredLine | DT_END_ELLIPSIS;
  const COLORREF secondColour = RGB(153, 153, 153);
  if (catalogue_) {
    DrawBox(dc, client, RGB(210, 210, 210), IsHovered() ? RGB(229, 229, 234) : kWhite);
    const std::wstring text = L"+ " + name;
    if (secondText_.empty()) {
      DrawLabel(dc, text, client, MediumFont(), kTextColour, kFormat);
    } else {
      DrawLabel(dc, text, RECT{0, Scaled(10), W, Scaled(30)}, MediumFont(), kTextColour, kFormat);
      DrawLabel(dc, secondText_, RECT{0, Scaled(30), W - Scaled(7), Scaled(50)}, NormalFont(),
                secondColour, kFormat);
    }
    return;
  }
  FillSolid(dc, client, kWhite);
  FillSolid(dc, RECT{0, 7, W - 7, H}, RGB(229, 229, 234));
  if (IsHovered() && enabled) {
    DrawSkinCell(dc, kCellRemoveLibrary, overRemoveIcon_, Scaled(138), 0, Scaled(14), Scaled(14));
  }
  const COLORREF nameColour = enabled ? kTextColour : RGB(102, 102, 102);
  if (secondText_.empty()) {
    DrawLabel(dc, name, RECT{0, Scaled(7), W - Scaled(7), H}, MediumFont(), nameColour, kFormat);
  } else {
    DrawLabel(dc, name, RECT{0, Scaled(17), W - Scaled(7), Scaled(37)}, MediumFont(), nameColour,
              kFormat);
    DrawLabel(dc, secondText_, RECT{0, Scaled(37), W - Scaled(7), Scaled(57)}, NormalFont(),
              secondColour, kFormat);
  }
}

}  // namespace dx
