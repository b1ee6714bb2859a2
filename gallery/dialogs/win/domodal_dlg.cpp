/*
 * Keeps an invisible modal wait open while the host answers. OnInitDialog shrinks the window to
 * zero size and starts an 800 ms timer. Each tick, OnTimer reads the main dialog's user id and
 * host window through the stored references and either keeps waiting or ends the dialog with OK.
 */
#include "gallery/dialogs/win/domodal_dlg.h"

#include "gallery/gallery_messages.h"

namespace dx {
namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 800;

}  // namespace

bool CDomodalDlg::OnInitDialog() {
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  StartTimer(kTickTimer, kTickMilliseconds);
  return false;
}

void CDomodalDlg::OnTimer(UINT_PTR id) {
  if (id != kTickTimer) return;
  // Counted across every wait of the process.
  static unsigned ticks = 0;
  // The wait ends on the first tick that finds the id no longer waiting or the host window gone.
  if (m_userId == kUserIdWaiting && ::IsWindow(m_hostWindow)) {
    if (++ticks % 3 == 0) {
      ::PostMessageW(m_hostWindow, gallery::WM_GALLERY_REQUEST,
                     reinterpret_cast<WPARAM>(m_mainWindow), gallery::kRequestKeepAlive);
    }
    return;
  }
  StopTimer(kTickTimer);
  EndDialog(IDOK);
}

bool CDomodalDlg::PreTranslateMessage(MSG* message) {
  // Enter key-downs are reported handled, so the dialog's default Enter handling never ends the
  // wait.
  return message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
}

}  // namespace dx
