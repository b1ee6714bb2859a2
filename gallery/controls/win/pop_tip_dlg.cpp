/*
 * Runs the gallery's message box. Configure stores the texts before the dialog runs. OnInitDialog
 * sizes the dialog to 347 x 183 logical pixels, centres it, creates the three skin buttons and
 * places one or two of them. OnCommand ends the dialog with IDOK or IDCANCEL. OnPaint draws the
 * band, frame, title and one or two message lines.
 */
#include "gallery/controls/win/pop_tip_dlg.h"

#include "gallery/controls/win/skin_drawing.h"
#include "shared/framework/placement.h"

namespace dx {

void CPopTipDlg::Configure(const std::wstring& title, bool twoButtons, const std::wstring& message,
                           const std::wstring& secondLine, const std::wstring& firstButton,
                           const std::wstring& secondButton) {
  // These fields are read by OnInitDialog and OnPaint, so Configure must run before the dialog is
  // shown.
  m_title = title;
  m_twoButtons = twoButtons;
  m_message = message;
  m_secondLine = secondLine;
  m_firstButtonText = firstButton;
  m_secondButtonText = secondButton;
}

namespace {

// Centres the dialog over its owner, or on the screen without one.
void SizeAndCentre(HWND dialog, HWND owner, int width, int height) {
  RECT area;
  // Without an owner, or when its rectangle cannot be read, the work area is used. For example, an
  // owner spanning 0 to 1000 and a width of 347 give a left edge of 326.
  if (owner == nullptr || !::GetWindowRect(owner, &area)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool CPopTipDlg::OnInitDialog() {
  const float s = m_display.Scale();
  SizeAndCentre(Handle(), ParentWindow(), m_display.Scaled(347), m_display.Scaled(183));
  framework::ControlSpec spec;
  // The first two buttons are created without a place and are positioned further down, once the
  // button count is known.
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kFirstButtonId;
  spec.text = m_firstButtonText;
  m_firstButton.Create(Handle(), spec);
  spec.id = kSecondButtonId;
  spec.text = m_secondButtonText;
  m_secondButton.Create(Handle(), spec);
  spec.id = kCloseButtonId;
  spec.text.clear();
  // In logical units: x 323 plus a width of 16 leaves 8 pixels to the right edge, and y 7 lies
  // inside the 29-high title band.
  spec.x = 347 - 24;
  spec.y = 7;
  spec.width = spec.height = 16;
  m_closeButton.Create(Handle(), spec);
  m_closeButton.SetSkinCell(kCellClose);

  if (m_twoButtons) {
    // Two buttons sit side by side at x 74 and 184, each 80 x 24, with a gap of 30 between them.
    framework::PlaceWindow(m_firstButton.Handle(), 74, 138, 80, 24, s);
    framework::PlaceWindow(m_secondButton.Handle(), 184, 138, 80, 24, s);
  } else {
    ::MoveWindow(m_firstButton.Handle(), m_display.Scaled(267) / 2, m_display.Scaled(138),
                 m_display.Scaled(80), m_display.Scaled(24), TRUE);
    m_secondButton.Show(SW_HIDE);
  }
  return true;
}

void CPopTipDlg::OnCommand(UINT id, UINT notifyCode, HWND control) {
  switch (id) {
    case kFirstButtonId:
      EndDialog(IDOK);
      return;
    case kSecondButtonId:
    case kCloseButtonId:
      EndDialog(IDCANCEL);
      return;
  }
  // Ids other than the three buttons go to the base dialog.
  framework::CDialog::OnCommand(id, notifyCode, control);
}

bool CPopTipDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    // The braces end the offscreen drawing before EndPaint releases the target DC.
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    FillSolid(dc, client, kWhite);
    // The title band is 29 scaled pixels high and sits inside the 1-pixel frame drawn over it.
    FillSolid(dc, RECT{1, 1, client.right - 1, 1 + m_display.Scaled(29)}, kBandColour);
    DrawFrame(dc, client, RGB(136, 136, 136));
    auto area = [this](int left, int top, int right, int bottom) {
      return RECT{m_display.Scaled(left), m_display.Scaled(top), m_display.Scaled(right),
                  m_display.Scaled(bottom)};
    };
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The title is clipped with an ellipsis to a 96-wide logical area in the band.
    DrawLabel(dc, m_title, area(8, 6, 104, 26), m_display.NormalFont(), kTextColour,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // With a second line, the message moves up to 64–84 and the second line takes 88–108; on its
    // own, the message is centred at 76–96.
    if (!m_secondLine.empty()) {
      DrawLabel(dc, m_message, area(0, 64, 347, 84), m_display.NormalFont(), kTextColour, kCentred);
      DrawLabel(dc, m_secondLine, area(0, 88, 347, 108), m_display.NormalFont(), kTextColour,
                kCentred);
    } else {
      DrawLabel(dc, m_message, area(0, 76, 347, 96), m_display.NormalFont(), kTextColour, kCentred);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
