// CCollectiondlg (dialog template 143): copies a block into one of the
// user's favourites folders, asking before it replaces a block of that name.
// OK when the file was copied; the caller then reads the chosen folder.
#pragma once

#include <string>

#include "gallery/controls/win/owner_controls.h"
#include "gallery/dialogs/win/skin_dialog.h"
#include "shared/base/gdi_object_win32.h"

namespace dx {

inline constexpr UINT kCollectTemplate = 143;

class CCollectiondlg : public CSkinDialog {
 public:
  enum : int {
    kNameEditId = 1001,
    kFolderListId = 1002,
    kCollectId = 1003,
    kCancelId = 1004,
    kCloseId = 1005
  };

  explicit CCollectiondlg(const CDisplayValues& display, HWND parent = nullptr);
  ~CCollectiondlg() override;

  // Makes the dialog's 80 x 80 (logical) thumbnail from the block's preview,
  // or from the no-preview picture when `preview` is null. The preview stays
  // the caller's.
  void SetThumbnail(HBITMAP preview);
  void SetBlockName(const std::u16string& name) { m_blockName = name; }
  void SetSourcePath(const std::u16string& path) { m_sourcePath = path; }
  // The data folder holding "\Blocara\我的收藏\".
  void SetDataFolder(const std::u16string& folder) { m_dataFolder = folder; }
  const std::u16string& SelectedFolder() const { return m_selectedFolder; }
  bool InvalidName() const { return m_invalidName; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  bool OnPaint() override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  std::u16string FavouritesFolder() const;
  void FillFolderList();
  void Collect();
  RECT FolderBox() const;
  RECT NameBox() const;
  void PaintThumbnail(HDC dc) const;

  std::u16string m_blockName;
  std::u16string m_sourcePath;
  std::u16string m_dataFolder;
  std::u16string m_selectedFolder;
  base::CBitmap m_thumbnail;
  bool m_overFolderBox = false;
  bool m_overNameBox = false;
  bool m_invalidName = false;
  int m_labelWidth = 0;  // estimated width of the "收藏到" label, in pixels
  ShareSelComboBox m_folderList{m_display};
  CSkinButton m_collectButton{m_display, 50};
  CSkinButton m_cancelButton{m_display, 51};
};

}  // namespace dx
