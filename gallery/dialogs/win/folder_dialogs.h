// CNewFolderDlg and CModifyFolderDlg (dialog template 137): ask for the name
// of a new favourites folder, or a new name for a folder or block file. On OK
// the caller creates or renames; the dialogs only check the name.
#pragma once

#include <string>

#include "gallery/dialogs/win/skin_dialog.h"

namespace dx {

inline constexpr UINT kFolderDialogTemplate = 137;

class CFolderNameDlg : public CSkinDialog {
 public:
  enum : int { kCloseId = 2000, kConfirmId = 2001, kCloseButtonId = 2002, kEditId = 2010 };
  enum ErrorState { kNoError = 0, kNameExists = 1, kSpecialCharacters = 2 };

  // Folder whose children the name must not repeat.
  void SetParentFolder(const std::u16string& folder) { m_parentFolder = folder; }
  // In: the name shown first. Out (on OK): the name entered, trimmed.
  void SetName(const std::u16string& name) { m_name = name; }
  const std::u16string& Name() const { return m_name; }
  ErrorState Error() const { return m_error; }

 protected:
  CFolderNameDlg(const CDisplayValues& display, HWND parent, std::wstring title,
                 std::wstring confirmText);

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

  std::wstring m_title;
  std::wstring m_confirmText;
  std::u16string m_parentFolder;
  std::u16string m_name;
  ErrorState m_error = kNoError;
  CSkinButton m_confirmButton{m_display, 50};
  CSkinButton m_closeTextButton{m_display, 51};
};

class CNewFolderDlg : public CFolderNameDlg {
 public:
  explicit CNewFolderDlg(const CDisplayValues& display, HWND parent = nullptr)
      : CFolderNameDlg(display, parent, L"新建文件夹", L"新建") {}
};

class CModifyFolderDlg : public CFolderNameDlg {
 public:
  explicit CModifyFolderDlg(const CDisplayValues& display, HWND parent = nullptr)
      : CFolderNameDlg(display, parent, L"重命名", L"重命名") {}

  // The current name; also remembered as the old name.
  void SetCurrentName(const std::u16string& name) {
    SetName(name);
    m_oldName = name;
  }
  // A block file instead of a folder: `path` gives the extension (its last
  // four characters, ".dwg").
  void SetBlockFile(const std::u16string& path) {
    m_isFolder = false;
    m_extension = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  }

 protected:
  std::wstring Label() const override { return m_isFolder ? L"文件夹名：" : L"图块名"; }
  const std::u16string* OldName() const override { return &m_oldName; }
  std::u16string Extension() const override { return m_isFolder ? std::u16string() : m_extension; }

 private:
  std::u16string m_oldName;
  bool m_isFolder = true;
  std::u16string m_extension;
};

}  // namespace dx
