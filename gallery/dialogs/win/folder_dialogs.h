// CNewFolderDlg and CModifyFolderDlg (dialog template 137): ask for the name
// of a new favourites folder, or a new name for a folder or block file. On OK
// the caller creates or renames; the dialogs only check the name.
#pragma once

#include <string>

#include "dialogs/win/skin_dialog.h"

namespace dx {

inline constexpr UINT kFolderDialogTemplate = 137;

class CFolderNameDlg : public CSkinDialog {
 public:
  enum : int { kCloseId = 2000, kConfirmId = 2001, kCloseButtonId = 2002, kEditId = 2010 };
  enum ErrorState { kNoError = 0, kNameExists = 1, kSpecialCharacters = 2 };

  // Folder whose children the name must not repeat.
  void SetParentFolder(const std::u16string& folder) { parentFolder_ = folder; }
  // In: the name shown first. Out (on OK): the name entered, trimmed.
  void SetName(const std::u16string& name) { name_ = name; }
  const std::u16string& Name() const { return name_; }
  ErrorState Error() const { return error_; }

 protected:
  CFolderNameDlg(HWND parent, std::wstring title, std::wstring confirmText);

  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  bool OnPaint() override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnEnterKey(HWND focus) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The label before the edit.
  virtual std::wstring Label() const { return L"文件夹名："; }
  // Renaming: the old name (null for a new folder) and the block extension.
  virtual const std::u16string* OldName() const { return nullptr; }
  virtual std::u16string Extension() const { return {}; }

 private:
  void Confirm();
  void RepaintMessageArea() const;

  std::wstring title_;
  std::wstring confirmText_;
  std::u16string parentFolder_;
  std::u16string name_;
  ErrorState error_ = kNoError;
  CSkinButton confirmButton_{50};
  CSkinButton closeTextButton_{51};
};

class CNewFolderDlg : public CFolderNameDlg {
 public:
  explicit CNewFolderDlg(HWND parent = nullptr) : CFolderNameDlg(parent, L"新建文件夹", L"新建") {}
};

class CModifyFolderDlg : public CFolderNameDlg {
 public:
  explicit CModifyFolderDlg(HWND parent = nullptr) : CFolderNameDlg(parent, L"重命名", L"重命名") {}

  // The current name; also remembered as the old name.
  void SetCurrentName(const std::u16string& name) {
    SetName(name);
    oldName_ = name;
  }
  // A block file instead of a folder: `path` gives the extension (its last
  // four characters, ".dwg").
  void SetBlockFile(const std::u16string& path) {
    isFolder_ = false;
    extension_ = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  }

 protected:
  std::wstring Label() const override { return isFolder_ ? L"文件夹名：" : L"图块名"; }
  const std::u16string* OldName() const override { return &oldName_; }
  std::u16string Extension() const override { return isFolder_ ? std::u16string() : extension_; }

 private:
  std::u16string oldName_;
  bool isFolder_ = true;
  std::u16string extension_;
};

}  // namespace dx
