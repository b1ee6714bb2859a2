/*
 * Does the shared placing and painting for the skinned dialogs, in logical units scaled through
 * m_display. SetUpFrame needs a live window handle, so it belongs in the dialog's init step;
 * PaintFrame belongs in a paint handler before the dialog draws its own content.
 */
#include "gallery/dialogs/win/skin_dialog.h"

#include "gallery/controls/win/skin_drawing.h"

namespace dx {

// The logical right and bottom are scaled first and then turned into a width and height, because
// MoveWindow takes a size, not a far corner.
void CSkinDialog::Place(HWND control, int left, int top, int right, int bottom) const {
  const RECT area = m_display.ScaledRect(left, top, right, bottom);
  ::MoveWindow(control, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CSkinDialog::SetUpFrame(int closeId, int closeX, int closeY) {
  const int width = m_display.Scaled(m_width);
  const int height = m_display.Scaled(m_height);
  RECT owner;
  // With no parent, or a parent whose rectangle can't be read, the dialog is centred on the work
  // area. For example, an owner 1000 wide and a scaled width of 400 give a left edge of 300.
  if (ParentWindow() == nullptr || !::GetWindowRect(ParentWindow(), &owner)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  }
  ::SetWindowPos(Handle(), nullptr, owner.left + (owner.right - owner.left - width) / 2,
                 owner.top + (owner.bottom - owner.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  framework::ControlSpec close;
  close.style = WS_CHILD | WS_VISIBLE;
  close.id = closeId;
  // The close position goes to MoveWindow as given, while its 16×16 size is scaled.
  m_closeButton.Create(Handle(), close);
  ::MoveWindow(m_closeButton.Handle(), closeX, closeY, m_display.Scaled(16), m_display.Scaled(16),
               TRUE);
  m_closeButton.SetSkinCell(kCellClose);
}

void CSkinDialog::PaintFrame(HDC dc, const std::wstring& title, const RECT& titleArea) const {
  RECT client;
  ::GetClientRect(Handle(), &client);
  FillSolid(dc, client, kWhite);
  // The band starts at (1, 1) so the one-pixel border drawn next stays visible around it. Its
  // height is 29 logical units.
  FillSolid(dc, RECT{1, 1, client.right - 1, 1 + m_display.Scaled(29)}, kBandColour);
  DrawFrame(dc, client, m_border);
  DrawLabel(dc, title, titleArea, m_display.NormalFont(), kTextColour,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void CSkinDialog::StartDrag() const {
  ::ReleaseCapture();
  ::SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool CSkinDialog::PreTranslateMessage(MSG* message) {
  if (message->message != WM_KEYDOWN) return false;
  // Escape is consumed so it never reaches the dialog manager. Enter goes to OnEnterKey with the
  // focused window. All other keys pass on.
  if (message->wParam == VK_ESCAPE) return true;
  if (message->wParam == VK_RETURN) return OnEnterKey(::GetFocus());
  return false;
}

}  // namespace dx
