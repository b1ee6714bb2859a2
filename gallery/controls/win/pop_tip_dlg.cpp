#include "controls/win/pop_tip_dlg.h"

#include "controls/win/skin_drawing.h"
#include "framework/placement.h"
#include "preview/win/display_values.h"

namespace dx {

void CPopTipDlg::Configure(const std::wstring& title, bool twoButtons, const std::wstring& message,
                           const std::wstring& secondLine, const std::wstring& firstButton,
                           const std::wstring& secondButton) {
  title_ = title;
  twoButtons_ = twoButtons;
  message_ = message;
  secondLine_ = secondLine;
  firstButtonText_ = firstButton;
  secondButtonText_ = secondButton;
}

namespace {

// Centres the dialog over its owner, or on the screen without one.
void SizeAndCentre(HWND dialog, HWND owner, int width, int height) {
  RECT area;
  if (owner == nullptr || !::GetWindowRect(owner, &area)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool CPopTipDlg::OnInitDialog() {
  const float s = SharedDisplay().scale;
  SizeAndCentre(Handle(), ParentWindow(), Scaled(347), Scaled(183));
  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kFirstButtonId;
  spec.text = firstButtonText_;
  firstButton_.Create(Handle(), spec);
  spec.id = kSecondButtonId;
  spec.text = secondButtonText_;
  secondButton_.Create(Handle(), spec);
  spec.id = kCloseButtonId;
  spec.text.clear();
  spec.x = 347 - 24;
  spec.y = 7;
  spec.width = spec.height = 16;
  closeButton_.Create(Handle(), spec);
  closeButton_.SetSkinCell(kCellClose);

  if (twoButtons_) {
    framework::PlaceWindow(firstButton_.Handle(), 74, 138, 80, 24, s);
    framework::PlaceWindow(secondButton_.Handle(), 184, 138, 80, 24, s);
  } else {
    ::MoveWindow(firstButton_.Handle(), Scaled(267) / 2, Scaled(138), Scaled(80), Scaled(24), TRUE);
    secondButton_.Show(SW_HIDE);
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
  framework::CDialog::OnCommand(id, notifyCode, control);
}

bool CPopTipDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    FillSolid(dc, client, kWhite);
    FillSolid(dc, RECT{1, 1, client.right - 1, 1 + Scaled(29)}, kBandColour);
    DrawFrame(dc, client, RGB(136, 136, 136));
    auto area = [](int left, int top, int right, int bottom) {
      return RECT{Scaled(left), Scaled(top), Scaled(right), Scaled(bottom)};
    };
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    DrawLabel(dc, title_, area(8, 6, 104, 26), NormalFont(), kTextColour,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (!secondLine_.empty()) {
      DrawLabel(dc, message_, area(0, 64, 347, 84), NormalFont(), kTextColour, kCentred);
      DrawLabel(dc, secondLine_, area(0, 88, 347, 108), NormalFont(), kTextColour, kCentred);
    } else {
      DrawLabel(dc, message_, area(0, 76, 347, 96), NormalFont(), kTextColour, kCentred);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
