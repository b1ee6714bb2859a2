/*
 * Turns standard buttons into skinned, owner-drawn ones. Create or Attach forces BS_OWNERDRAW, the
 * parent reflects WM_DRAWITEM to OnReflect, and that calls Draw on an offscreen buffer. WindowProc
 * tracks hover with TrackMouseEvent and sets the cursor from CursorAt. Draw picks a look from
 * m_type. CSubclassButton draws a category tab, with its label cut by SubclassButtonLabel, and
 * posts a message on double-click. CSelTypeclassButton draws catalogue and library cards, using
 * OnMouseOver and CursorAt to hit-test the remove icon.
 */
#include "gallery/controls/win/skin_button.h"

#include <windowsx.h>

#include "gallery/controls/control_rules.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"

namespace dx {
namespace {

DWORD OwnerDrawStyle(DWORD style) {
  // Only the button-type bits are replaced. For example, BS_PUSHBUTTON | WS_TABSTOP becomes
  // BS_OWNERDRAW | WS_TABSTOP.
  return (style & ~DWORD(BS_TYPEMASK)) | BS_OWNERDRAW;
}

constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr COLORREF kHoverTextBlue = RGB(54, 108, 179);

// Makes the text area start at `left` while keeping the client's other edges.
RECT FromLeft(const RECT& client, int left) {
  return RECT{left, client.top, client.right, client.bottom};
}

}  // namespace

bool CSkinButton::Create(HWND parent, const framework::ControlSpec& spec) {
  framework::ControlSpec ownerDrawn = spec;
  ownerDrawn.className = L"BUTTON";
  ownerDrawn.style = OwnerDrawStyle(spec.style);
  // The spec's position is in logical units and is multiplied by the display scale here.
  return framework::CSubclassWnd::Create(parent, ownerDrawn, m_display.Scale());
}

bool CSkinButton::Attach(HWND button) {
  // If subclassing fails, the control's style is left untouched.
  if (!Subclass(button)) return false;
  ::SetWindowLongW(button, GWL_STYLE, LONG(OwnerDrawStyle(::GetWindowLongW(button, GWL_STYLE))));
  // The repaint shows the skin at once on a control that was already visible.
  Invalidate();
  return true;
}

void CSkinButton::SetSelected(bool selected) {
  m_selected = selected;
  // The repaint happens only when a window exists, so selection can be set before creation.
  if (m_hWnd) Invalidate();
}

bool CSkinButton::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return false;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  {
    COffscreen offscreen(item->hDC, client);
    // Enabled comes from the item state, so disabling the window switches the looks that use the
    // enabled flag.
    Draw(offscreen.Dc(), client, (item->itemState & ODS_DISABLED) == 0);
  }
  *result = TRUE;
  return true;
}

HCURSOR CSkinButton::CursorAt(POINT) {
  // Every point gets the hand cursor; CSelTypeclassButton overrides this per point.
  return ::LoadCursorW(nullptr, IDC_HAND);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // OnMouseOver runs on every move, not only on the first one, so subclasses can hit-test
      // parts of the button.
      OnMouseOver(point);
      if (!m_hovered) {
        m_hovered = true;
        Invalidate();
        // Leave tracking is requested once per entry; without it, WM_MOUSELEAVE never comes and
        // the hover state would stick.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
      }
      // The button class's cursor: every skinned button shows the same one.
      ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(CursorAt(point)));
      break;
    }
    case WM_MOUSELEAVE:
      ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(::LoadCursorW(nullptr, IDC_ARROW)));
      m_hovered = false;
      Invalidate();
      break;
    case WM_ERASEBKGND:
      return TRUE;
  }
  return DefaultProc(message, wParam, lParam);
}

void CSkinButton::DrawIcon(HDC dc, int x, int y, bool second) const {
  // Draws the 15 x 15 scaled icon; `second` selects the hover or selected picture to the right of
  // the normal one.
  DrawSkinCell(dc, m_display, m_cell, second, x, y, m_display.Scaled(15), m_display.Scaled(15));
}

void CSkinButton::Draw(HDC dc, const RECT& client, bool enabled) {
  const std::wstring text = Text();
  const bool active = HoveredOrSelected();
  const float s = m_display.Scale();
  switch (m_type) {
    case 1:
    case 10:
    case 12: {
      FillSolid(dc, client, kWhite);
      // Type 10 puts the icon at x 0. Labelled buttons, and type 12 always, put it at 11. An
      // unlabelled button of type 1 centres the icon at 45,8 and shows selection but not hover.
      if (m_type == 10) {
        DrawIcon(dc, 0, m_display.Scaled(7), active);
      } else if (!text.empty() || m_type == 12) {
        DrawIcon(dc, m_display.Scaled(11), m_display.Scaled(7), active);
      } else {
        DrawIcon(dc, m_display.Scaled(45), m_display.Scaled(8), m_selected);
      }
      if (text.empty()) break;
      // Type 10 starts its text at 23 with no ellipsis; the others start at 34 and end long text
      // with an ellipsis.
      const int left = m_type == 10 ? m_display.Scaled(23) : m_display.Scaled(34);
      const UINT ellipsis = m_type == 10 ? 0 : DT_END_ELLIPSIS;
      // Type 12 keeps blue text in both states and only turns bold when active.
      if (m_type == 12) {
        DrawLabel(dc, text, FromLeft(client, left),
                  active ? m_display.BoldFont() : m_display.NormalFont(), kAccentBlue,
                  kLeftLine | ellipsis);
      } else {
        DrawLabel(dc, text, FromLeft(client, left),
                  active ? m_display.BoldFont() : m_display.NormalFont(),
                  active ? kAccentBlue : RGB(90, 91, 91), kLeftLine | ellipsis);
      }
      break;
    }
    case 2:
    case 3:
      FillSolid(dc, client, m_type == 2 ? kWhite : kBandColour);
      // The skin cell is stretched over the whole client area, and only hovering, not selection,
      // shows the second picture.
      DrawSkinCell(dc, m_display, m_cell, m_hovered, 0, 0, client.right, client.bottom);
      break;
    case 4: {
      // The highlighted border and fill need the button to be both active and enabled.
      const bool highlighted = active && enabled;
      DrawBox(dc, client, highlighted ? kAccentBlue : RGB(183, 183, 183),
              highlighted ? RGB(225, 240, 253) : kWhite);
      // The second picture of this 14 x 14 cell is the disabled one.
      DrawSkinCell(dc, m_display, m_cell, !enabled, m_display.Scaled(9), m_display.Scaled(5),
                   m_display.Scaled(14), m_display.Scaled(14));
      DrawLabel(dc, text, FromLeft(client, m_display.Scaled(25)), m_display.NormalFont(),
                enabled ? kTextColour : RGB(153, 153, 153), kLeftLine);
      break;
    }
    case 5:
    case 8:
      FillSolid(dc, client, m_type == 5 ? kWhite : kBandColour);
      // A link-style label: hovering changes only the blue of the text.
      DrawLabel(dc, text, client, m_display.NormalFont(), m_hovered ? kHoverTextBlue : kAccentBlue,
                kLeftLine);
      break;
    case 6:
      FillSolid(dc, client, kAccentBlue);
      DrawLabel(dc, text, client, m_display.NormalFont(), kWhite, kCentredLine);
      break;
    case 7:
      DrawBox(dc, client, RGB(153, 153, 153), kBandColour);
      DrawLabel(dc, text, client, m_display.NormalFont(), kTextColour, kCentredLine);
      break;
    case 9:
      FillSolid(dc, client, kWhite);
      DrawLabel(dc, text, client, m_display.NormalFont(), active ? kAccentBlue : kTextColour,
                kLeftLine);
      break;
    case 11: {
      FillSolid(dc, client, kBandColour);
      if (text.empty()) {
        DrawIcon(dc, 0, 0, m_selected);
        break;
      }
      // The icon's top is int(s) * s, truncated. Scale 1 gives 1, 1.5 gives 1, and 2 gives 4.
      DrawIcon(dc, 0, int(float(int(s)) * s), active);
      DrawLabel(dc, text, FromLeft(client, m_display.Scaled(22)), m_display.NormalFont(),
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
      // Types 50, 51 and 52 index the looks: blue filled, grey outline on the band colour, and the
      // error colour with the large font. Only type 50 ends long text with an ellipsis.
      const Look& look = looks[m_type - 50];
      FillSolid(dc, client, kWhite);
      DrawBox(dc, client, look.outline, m_hovered ? look.hoverFill : look.fill, 3);
      DrawLabel(dc, text, client, m_type == 52 ? m_display.LargeFont() : m_display.NormalFont(),
                look.text, kCentredLine | (m_type == 50 ? DT_END_ELLIPSIS : 0));
      break;
    }
    default:
      break;  // unknown types draw nothing
  }
}

LRESULT CSubclassButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    ::PostMessageW(::GetParent(m_hWnd), gallery::WM_GALLERY_ACTION, gallery::kActionRenameFolder,
                   reinterpret_cast<LPARAM>(this));
  }
  return CSkinButton::WindowProc(message, wParam, lParam);
}

void CSubclassButton::Draw(HDC dc, const RECT& client, bool) {
  FillSolid(dc, client, kWhite);
  const std::wstring text = Text();
  // The wchar_t text is viewed as char16_t, which holds because both are 16-bit on Windows. The
  // label view points into `text` and is copied into `shown` while `text` still exists.
  const std::u16string_view whole(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
  const std::u16string_view label = SubclassButtonLabel(whole);
  const std::wstring shown(reinterpret_cast<const wchar_t*>(label.data()), label.size());
  const bool active = HoveredOrSelected();
  RECT textArea = client;
  // The bottom 3 scaled pixels are kept free for the selection underline. For example,
  // "Parent..Child" shows "Child".
  textArea.bottom -= m_display.Scaled(3);
  DrawLabel(dc, shown, textArea, active ? m_display.BoldFont() : m_display.NormalFont(),
            active ? kAccentBlue : RGB(0, 0, 0), kCentredLine);
  if (IsSelected()) {
    FillSolid(dc,
              RECT{client.left, client.bottom - m_display.Scaled(3), client.right, client.bottom},
              kAccentBlue);
  }
}

bool CSelTypeclassButton::InRemoveIcon(POINT point) const {
  // Hit area of the 14 x 14 remove icon at the card's top right. At scale 1, x 138 to 151 and y 0
  // to 13 are inside; (140, 5) is a hit.
  return point.x >= m_display.Scaled(138) && point.x < m_display.Scaled(152) && point.y >= 0 &&
         point.y < m_display.Scaled(14);
}

void CSelTypeclassButton::OnMouseOver(POINT point) {
  const bool over = InRemoveIcon(point);
  // A repaint happens only when the pointer crosses the icon's edge, not on every move.
  if (over != m_overRemoveIcon) {
    m_overRemoveIcon = over;
    Invalidate();
  }
}

HCURSOR CSelTypeclassButton::CursorAt(POINT point) {
  // Catalogue cards show the hand everywhere; library cards show it only over the remove icon.
  return ::LoadCursorW(nullptr, m_catalogue || InRemoveIcon(point) ? IDC_HAND : IDC_ARROW);
}

void CSelTypeclassButton::Draw(HDC dc, const RECT& client, bool enabled) {
  const std::wstring name = Text();
  const int W = client.right;
  const int H = client.bottom;
  constexpr UINT kFormat = kCentredLine | DT_END_ELLIPSIS;
  const COLORREF secondColour = RGB(153, 153, 153);
  if (m_catalogue) {
    DrawBox(dc, client, RGB(210, 210, 210), IsHovered() ? RGB(229, 229, 234) : kWhite);
    const std::wstring text = L"+ " + name;
    if (m_secondText.empty()) {
      DrawLabel(dc, text, client, m_display.MediumFont(), kTextColour, kFormat);
    } else {
      // With a second text, the name takes 10–30 and the second text 30–50; otherwise the name is
      // centred in the whole card.
      DrawLabel(dc, text, RECT{0, m_display.Scaled(10), W, m_display.Scaled(30)},
                m_display.MediumFont(), kTextColour, kFormat);
      DrawLabel(dc, m_secondText,
                RECT{0, m_display.Scaled(30), W - m_display.Scaled(7), m_display.Scaled(50)},
                m_display.NormalFont(), secondColour, kFormat);
    }
    return;
  }
  FillSolid(dc, client, kWhite);
  // The grey plate is inset 7 unscaled pixels from the top and the right, leaving the corner where
  // the remove icon sits.
  FillSolid(dc, RECT{0, 7, W - 7, H}, RGB(229, 229, 234));
  if (IsHovered() && enabled) {
    // The remove icon appears only while the card is hovered and enabled; its second picture shows
    // when the pointer is over it.
    DrawSkinCell(dc, m_display, kCellRemoveLibrary, m_overRemoveIcon, m_display.Scaled(138), 0,
                 m_display.Scaled(14), m_display.Scaled(14));
  }
  const COLORREF nameColour = enabled ? kTextColour : RGB(102, 102, 102);
  // Without a second text, the name is centred below the inset; with one, the name takes 17–37 and
  // the second text 37–57.
  if (m_secondText.empty()) {
    DrawLabel(dc, name, RECT{0, m_display.Scaled(7), W - m_display.Scaled(7), H},
              m_display.MediumFont(), nameColour, kFormat);
  } else {
    DrawLabel(dc, name,
              RECT{0, m_display.Scaled(17), W - m_display.Scaled(7), m_display.Scaled(37)},
              m_display.MediumFont(), nameColour, kFormat);
    DrawLabel(dc, m_secondText,
              RECT{0, m_display.Scaled(37), W - m_display.Scaled(7), m_display.Scaled(57)},
              m_display.NormalFont(), secondColour, kFormat);
  }
}

}  // namespace dx
