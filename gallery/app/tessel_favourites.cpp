// The main dialog's favourites tools, the renaming actions and the recently used list.
#include "gallery/app/tessel_dlg.h"
// After windows.h, which the dialog's header brings.
#include <commctrl.h>

#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/dialogs/win/folder_dialogs.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/favourites.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/recently_used.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/wide_text.h"
#include "shared/framework/file_dialog.h"

// Returns the node at m_currentPath only when it is a folder: no tree, an empty path, a path with
// no node or a path naming a block all give null.
gallery::GalleryNode* CTesselDlg::CurrentFolder() const {
  if (Root() == nullptr || m_currentPath.empty()) return nullptr;
  gallery::GalleryNode* folder = gallery::FindNodeByPath(Root(), m_currentPath);
  return folder != nullptr && !folder->IsBlock() ? folder : nullptr;
}

// The two block-adding ids first ask the host for the user id through AskHost, which hides the
// dialog and waits modally. Only a result above zero goes on to AddBlocks, and any other id is
// ignored.
void CTesselDlg::OnFavouritesTool(UINT id) {
  switch (id) {
    case 2100:
    case 2150:
      if (AskHost(gallery::kRequestUserId) > 0) AddBlocks();
      break;
    case 2101:
      NewFavouritesFolder();
      break;
    case 2102:
      DeleteSelectedBlock();
      break;
    case 2103:
      ShareFavourites();
      break;
    default:
      break;
  }
}

// Blocks only go into a folder directly under the favourites that still exists on disk. In any
// other case the favourites button is clicked again with m_forceReselect set, and no file dialog
// opens.
void CTesselDlg::AddBlocks() {
  if (Root() == nullptr || m_currentPath.empty()) return;
  gallery::GalleryNode* folder = CurrentFolder();
  gallery::GalleryNode* favourites = m_tree->Favourites();
  if (folder == nullptr || favourites == nullptr || folder->parent != favourites ||
      !base::FolderExists(folder->path)) {
    m_forceReselect = true;
    ClickSidebarButton(m_favouritesButton);
    return;
  }
  framework::CFileOpenDialog dialog(L"添加图块", L"图纸(*.DWG;*.dwg)|*.DWG;*.dwg|", true, 5200);
  if (!dialog.DoModal(Handle())) return;
  std::vector<std::u16string> files;
  for (const std::wstring& path : dialog.Paths()) files.push_back(base::ToU16(path));
  // A zero result leaves the grid as shown. Otherwise the selected category, if any, is clicked
  // again with m_forceReselect so the grid is rebuilt with the new blocks.
  if (gallery::AddBlocksToFolder(*folder, files) == 0) return;
  m_forceReselect = true;
  if (m_selectedCategory >= 0) ClickCategoryButton(size_t(m_selectedCategory));
}

// A folder is only created while one directly under the favourites is open. With no current
// folder, the selected sidebar button, if any, is clicked again to rebuild the view.
void CTesselDlg::NewFavouritesFolder() {
  if (Root() == nullptr || m_currentPath.empty()) return;
  gallery::GalleryNode* folder = CurrentFolder();
  if (folder == nullptr) {
    if (m_selectedButton != nullptr) {
      m_forceReselect = true;
      ClickSidebarButton(*m_selectedButton);
    }
    return;
  }
  gallery::GalleryNode* favourites = m_tree->Favourites();
  if (favourites == nullptr || folder->parent != favourites) return;
  // At kMaxFavouritesFolders folders a tip is shown and nothing is created; the end-to-end test
  // reaches this branch with 18 folders.
  if (favourites->dirs.size() >= gallery::kMaxFavouritesFolders) {
    dx::CPopTipDlg limit(m_display, Handle());
    limit.Configure(L"Tesselo", true, L"已达到分类上限", L"", L"确定", L"取消");
    limit.DoModal();
    return;
  }
  dx::CNewFolderDlg dialog(m_display, Handle());
  dialog.SetParentFolder(favourites->path);
  dialog.SetName(gallery::ProposeFavouritesFolderName(*favourites));
  if (dialog.DoModal() != IDOK) return;
  gallery::GalleryNode* made = gallery::CreateFavouritesFolder(*favourites, dialog.Name());
  if (made == nullptr) return;
  // The name is copied before SortFoldersByPath reorders the favourites' folders, and nothing
  // after the sort reads through made.
  const std::u16string name = made->name;
  gallery::SortFoldersByPath(*favourites);
  if (favourites->dirs.size() >= gallery::kMaxFavouritesFolders) SetNewFolderEnabled(false);
  // The pending path is relative to the library root, for instance \我的收藏\收藏夹2, and OpenFolderPath
  // opens it with a forced reselect.
  m_pendingPath = std::u16string(u"\\") + gallery::kFavouritesName + u"\\" + name;
  m_forceReselect = true;
  OpenFolderPath();
}

// The first selected grid row is used directly as an index into m_shownItems, so the two must list
// blocks in the same order. No selection, no open folder or a row past the list changes nothing.
void CTesselDlg::DeleteSelectedBlock() {
  const int index = ListView_GetNextItem(m_grid.Handle(), -1, LVNI_SELECTED);
  gallery::GalleryNode* folder = CurrentFolder();
  gallery::GalleryNode* favourites = m_tree ? m_tree->Favourites() : nullptr;
  if (index < 0 || folder == nullptr || favourites == nullptr ||
      size_t(index) >= m_shownItems.size()) {
    return;
  }
  // The block shown at that place of the grid, and only a file inside the favourites.
  const gallery::GalleryNode* block = m_shownItems[size_t(index)];
  m_shownItems.erase(m_shownItems.begin() + index);
  if (!gallery::DeleteFavouriteBlock(*folder, *block, favourites->path)) return;
  m_forceReselect = true;
  if (m_selectedCategory >= 0) ClickCategoryButton(size_t(m_selectedCategory));
}

void CTesselDlg::ShareFavourites() {
  if (m_tree == nullptr) return;
  if (!gallery::HoldsAnyFile(gallery::FavouritesPathOf(m_tree->RootPath()))) {
    dx::CPopTipDlg failed(m_display, Handle());
    failed.Configure(L"分享收藏", true, L"分享失败", L"请先添加收藏文件，再次尝试", L"确定",
                     L"取消");
    failed.DoModal();
  }
  // Sharing itself comes with the share dialog.
}

void CTesselDlg::RenameFavouritesFolder(LPARAM buttonArgument) {
  if (Root() == nullptr || m_currentPath.find(gallery::kFavouritesName) == std::u16string::npos) {
    return;
  }
  const auto* button = reinterpret_cast<const dx::CSubclassButton*>(buttonArgument);
  // The button is matched by address, and index stays at size() when none matches. m_categoryPaths
  // is read at the same index, so it must run parallel to m_categoryButtons.
  size_t index = m_categoryButtons.size();
  for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
    if (m_categoryButtons[i].get() == button) index = i;
  }
  if (index == m_categoryButtons.size()) return;
  gallery::GalleryNode* folder = gallery::FindNodeByPath(Root(), m_categoryPaths[index]);
  if (folder == nullptr || folder->parent == nullptr) return;
  dx::CModifyFolderDlg dialog(m_display, Handle());
  dialog.SetParentFolder(folder->parent->path);
  dialog.SetCurrentName(folder->name);
  if (dialog.DoModal() != IDOK || dialog.Name() == folder->name) return;
  if (!gallery::RenameFavouritesFolder(*folder, dialog.Name())) return;
  m_categoryPaths[index] = folder->path;
  m_categoryButtons[index]->SetText(base::ToWide(folder->name));
  SetToolTip(m_categoryButtons[index]->Handle(), base::ToWide(folder->name));
  m_currentPath = folder->path;
  // Only a folder directly under the favourites is re-sorted and reopened. Renaming 收藏夹2 to 安
  // gives the pending path \我的收藏\安 and the order 安|收藏夹1|收藏夹3 that the test checks.
  if (folder->parent == m_tree->Favourites()) {
    gallery::SortFoldersByPath(*folder->parent);
    m_pendingPath = std::u16string(u"\\") + gallery::kFavouritesName + u"\\" + folder->name;
    m_forceReselect = true;
    OpenFolderPath();
  }
}

void CTesselDlg::RenameFavouriteBlock(int index) {
  if (m_currentPath.find(gallery::kFavouritesName) == std::u16string::npos || index < 0 ||
      size_t(index) >= m_shownItems.size()) {
    return;
  }
  gallery::GalleryNode* block = m_shownItems[size_t(index)];
  if (block == nullptr || !block->IsBlock() || block->parent == nullptr) return;
  dx::CModifyFolderDlg dialog(m_display, Handle());
  dialog.SetBlockFile(block->path);
  dialog.SetParentFolder(block->parent->path);
  dialog.SetCurrentName(block->name);
  if (dialog.DoModal() != IDOK || dialog.Name() == block->name) return;
  if (!gallery::RenameFavouriteBlock(*block, dialog.Name())) return;
  // The grid's own path list is only written where it is long enough to hold index. The row label,
  // that path and m_selectedName all take the renamed block's new name.
  if (size_t(index) < m_grid.Paths().size()) m_grid.Paths()[size_t(index)] = block->path;
  m_grid.UpdateItemText(index, block->name);
  m_selectedName = block->name;
  Repaint(9, 424, 540, 450);
}

// Saves the recently used list under the tree's root path; the host's quit command calls this
// before posting the quit message.
void CTesselDlg::SaveRecentlyUsed() {
  if (Root() != nullptr) gallery::SaveRecentlyUsed(*Root(), m_tree->RootPath());
}
