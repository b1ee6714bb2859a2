// CCollectiondlg (dialog template 143): copies a block into one of the
// user's favourites folders, asking before it replaces a block of that name.
// OK when the file was copied; the caller then reads the chosen folder.
#pragma once

#include <string>

#include "controls/win/owner_controls.h"
#include "dialogs/win/skin_dialog.h"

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

  explicit CCollectiondlg(HWND parent = nullptr);
  ~CCollectiondlg() override;

  // Makes the dialog's 80 x 80 (logical) thumbnail from the block's preview,
  // or from the no-preview picture when `preview` is null. The preview stays
  // the caller's.
  void SetThumbnail(HBITMAP preview);
  void SetBlockName(const std::u16string& name) { blockName_ = name; }
  void SetSourcePath(const std::u16string& path) { sourcePath_ = path; }
  // The data folder holding "\Blocara\我的收藏\".
  void SetDataFolder(const std::u16string& folder) { dataFolder_ = folder; }
  const std::u16string& SelectedFolder() const { return selectedFolder_; }
  bool InvalidName() const { return invalidName_; }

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

  std::u16string blockName_;
  std::u16string sourcePath_;
  std::u16string dataFolder_;
  std::u16string selectedFolder_;
  HBITMAP thumbnail_ = nullptr;
  bool overFolderBox_ = false;
  bool overNameBox_ = false;
  bool invalidName_ = false;
  int labelWidth_ = 0;  // estimated width of the "收藏到" label, in pixels
  ShareSelComboBox folderList_;
  CSkinButton collectButton_{50};
  CSkinButton cancelButton_{51};
};

}  // namespace dx
