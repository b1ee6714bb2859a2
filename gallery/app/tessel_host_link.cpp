// The main dialog's side of the host link: the host's commands and copy-data records, the
// insert requests and the modal wait for the host's answers.
#include "gallery/app/core/copy_data.h"
#include "gallery/app/tessel_dlg.h"
#include "gallery/dialogs/win/domodal_dlg.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/recently_used.h"
#include "shared/base/wide_text.h"

// A stored handle whose window is gone counts as no host, so InsertBlock stops and AskHost posts
// nothing.
bool CTesselDlg::HasHost() const {
  return m_hHostWnd != nullptr && ::IsWindow(m_hHostWnd);
}

// Only the low 32 bits are compared: a host handle 0x1A0B2C matches any argument whose low 32 bits
// are 0x1A0B2C, whatever its upper bits hold.
bool CTesselDlg::IsHostHandle(LPARAM argument) const {
  return static_cast<uint32_t>(argument) ==
         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hHostWnd));
}

// Show takes its argument as the new host handle and raises the dialog topmost. Quit, hide and
// clear-operation act only when the argument matches that handle, and quit saves the recently used
// list before posting the quit message.
void CTesselDlg::OnHostCommand(WPARAM command, LPARAM argument) {
  switch (command) {
    case gallery::kHostOpenFavourites:
      if (m_mode == kSearchMode) SetMode(kNormalMode);
      OpenFavourites();
      break;
    case gallery::kHostShow:
      m_hHostWnd = reinterpret_cast<HWND>(argument);
      ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      Show(SW_SHOW);
      ::BringWindowToTop(Handle());
      break;
    case gallery::kHostQuit:
      if (!IsHostHandle(argument)) break;
      SaveRecentlyUsed();
      ::PostQuitMessage(0);
      break;
    case gallery::kHostHide:
      if (IsHostHandle(argument)) Show(SW_HIDE);
      break;
    case gallery::kHostClearOperation:
      if (IsHostHandle(argument)) m_strOper.clear();
      break;
    case gallery::kHostUserId:
      // The id is read as signed 32 bits: argument 7 gives 7, and 0xFFFFFFFF gives -1.
      m_nUserId = static_cast<int32_t>(static_cast<uint32_t>(argument));
      break;
    default:
      break;
  }
}

// Paths starting with the favourites' name are opened relative to the tree's root through the
// favourites; other paths go to OpenFolderPath as given. The two open records answer 1 and count
// as handled, while the operation and search records return false.
bool CTesselDlg::OnCopyData(HWND, const COPYDATASTRUCT* data, LRESULT* result) {
  if (data == nullptr || data->lpData == nullptr) return false;
  // The host's text, read within the record's size.
  const std::u16string text = gallery::ReadCopyDataText(data->lpData, data->cbData);
  const std::u16string& rootPath = m_tree ? m_tree->RootPath() : std::u16string();
  switch (data->dwData) {
    case gallery::kCopyOpenFavouritesFolder:
      if (text.find(gallery::kFavouritesName) != std::u16string::npos) {
        if (m_mode == kSearchMode) SetMode(kNormalMode);
        m_pendingPath = rootPath + text;
        OpenFavourites();
      }
      *result = 1;
      return true;
    case gallery::kCopyOpenPath:
      if (m_mode == kSearchMode) SetMode(kNormalMode);
      if (text.rfind(std::u16string(u"\\") + gallery::kFavouritesName, 0) == 0) {
        m_pendingPath = rootPath + text;
        OpenFavourites();
      } else {
        m_pendingPath = text;
        OpenFolderPath();
      }
      Show(SW_SHOW);
      ::BringWindowToTop(Handle());
      *result = 1;
      return true;
    case gallery::kCopyOperation:
      // The operation text picks the request InsertBlock posts: QZ gives kRequestInsertQz.
      m_strOper = text;
      return false;
    case gallery::kCopySearch:
      SetMode(kSearchMode);
      ::SetWindowTextW(m_searchBox, base::AsWide(text));
      return false;
    default:
      return false;
  }
}

// The block's path is written into the host window's text before the request is posted, so it is
// in place when the host handles the request. A block inserted while the recently used list is
// shown is not added to it again.
void CTesselDlg::InsertBlock(int index) {
  if (Root() == nullptr || !HasHost() || index < 0 || size_t(index) >= m_shownItems.size()) {
    return;
  }
  const gallery::GalleryNode* block = m_shownItems[size_t(index)];
  if (block == nullptr) return;
  ::SetWindowTextW(m_hHostWnd, base::AsWide(block->path));
  ::PostMessageW(m_hHostWnd, gallery::WM_GALLERY_REQUEST, reinterpret_cast<WPARAM>(Handle()),
                 m_strOper == u"QZ" ? gallery::kRequestInsertQz : gallery::kRequestInsert);
  if (!RecentlyUsedSelected()) gallery::AddRecentlyUsed(*Root(), *block);
}

// Hides and disables the dialog, posts the request, then blocks in CDomodalDlg until that wait
// ends. The value returned is m_nUserId as it stands then: set to the waiting value here, and
// replaced by the host's user id command.
int CTesselDlg::AskHost(LPARAM request) {
  m_nUserId = dx::kUserIdWaiting;
  Show(SW_HIDE);
  Enable(false);
  if (HasHost()) {
    ::PostMessageW(m_hHostWnd, gallery::WM_GALLERY_REQUEST, reinterpret_cast<WPARAM>(Handle()),
                   request);
  }
  dx::CDomodalDlg wait(Handle(), m_nUserId, m_hHostWnd);
  wait.DoModal();
  Show(SW_SHOWNORMAL);
  Enable(true);
  return m_nUserId;
}
