#include "window_interface.h"

#include <commctrl.h>

namespace {
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
}  // namespace

void CWindowInterface::ShowStatus(const std::u16string& text) {
  SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

void CWindowInterface::ShowError(const std::u16string& text) {
  MessageBoxW(nullptr, Wide(text), L"错误", MB_OK | MB_ICONERROR);
}

void CWindowInterface::AddVolumeRow(const std::u16string& text, uint32_t rootKey) {
  SendMessageW(dialog_, kAddVolumeRowMessage, rootKey, reinterpret_cast<LPARAM>(Wide(text)));
}

void CWindowSearchView::ShowStatus(const std::u16string& text) {
  SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

void CWindowSearchView::SetItemCount(size_t count) {
  SendMessageW(resultList_, LVM_SETITEMCOUNT, count, 0);
  InvalidateRect(resultList_, nullptr, FALSE);
}

void CWindowSearchView::FocusNameBox() { PostMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(nameBox_), TRUE); }

bool CWindowExpiryPrompt::AskYesNo(const std::u16string& title, const std::u16string& text) {
  return MessageBoxW(dialog_, Wide(text), Wide(title), MB_YESNO | MB_ICONINFORMATION) == IDYES;
}
