/*
 * Adapters that turn the database's, search's and expiry prompt's calls into Win32 messages on the
 * search window's controls. Status text goes to the status bar, errors and the expiry question to
 * message boxes, and volume rows and focus changes go through the dialog so its own thread applies
 * them.
 */
#include "drawfind/app/window_interface.h"

#include <commctrl.h>

#include "shared/base/wide_text.h"

void CWindowInterface::ShowStatus(const std::u16string& text) {
  SendMessageW(m_statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(base::AsWide(text)));
}

void CWindowInterface::ShowError(const std::u16string& text) {
  MessageBoxW(nullptr, base::AsWide(text), L"错误", MB_OK | MB_ICONERROR);
}

// SendMessageW blocks until the dialog has handled the row, so the text pointer passed as lParam
// stays valid for the handler even when the call comes from another thread.
void CWindowInterface::AddVolumeRow(const std::u16string& text, uint32_t rootKey) {
  SendMessageW(m_dialog, drawfind::WM_DRAWFIND_ADD_VOLUME_ROW, rootKey,
               reinterpret_cast<LPARAM>(base::AsWide(text)));
}

void CWindowSearchView::ShowStatus(const std::u16string& text) {
  SendMessageW(m_statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(base::AsWide(text)));
}

void CWindowSearchView::SetItemCount(size_t count) {
  SendMessageW(m_resultList, LVM_SETITEMCOUNT, count, 0);
  InvalidateRect(m_resultList, nullptr, FALSE);
}

void CWindowSearchView::FocusNameBox() {
  // Posted with lParam TRUE, which makes wParam the control to focus; the focus change waits until
  // the dialog's thread runs its queue.
  PostMessageW(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_nameBox), TRUE);
}

bool CWindowExpiryPrompt::AskYesNo(const std::u16string& title, const std::u16string& text) {
  return MessageBoxW(m_dialog, base::AsWide(text), base::AsWide(title),
                     MB_YESNO | MB_ICONINFORMATION) == IDYES;
}
