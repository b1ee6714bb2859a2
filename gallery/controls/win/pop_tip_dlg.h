// CPopTipDlg: the gallery's message box (dialog template 138), with one or
// two buttons and an optional second line. OK for the first button, Cancel
// for the second and for the close button.
#pragma once

#include <string>

#include "controls/win/skin_button.h"
#include "framework/dialog.h"

namespace dx {

inline constexpr UINT kPopTipTemplate = 138;

class CPopTipDlg : public framework::CDialog {
 public:
  explicit CPopTipDlg(HWND parent = nullptr) : framework::CDialog(kPopTipTemplate, parent) {}

  void Configure(const std::wstring& title, bool twoButtons, const std::wstring& message,
                 const std::wstring& secondLine, const std::wstring& firstButton,
                 const std::wstring& secondButton);

  enum : int { kFirstButtonId = 1000, kSecondButtonId = 1001, kCloseButtonId = 1002 };

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  bool OnPaint() override;
  bool OnEraseBackground(HDC) override { return true; }

 private:
  std::wstring title_ = L"Tesselo";
  bool twoButtons_ = false;
  std::wstring message_;
  std::wstring secondLine_;
  std::wstring firstButtonText_ = L"确定";
  std::wstring secondButtonText_ = L"取消";
  CSkinButton firstButton_{50};
  CSkinButton secondButton_{51};
  CSkinButton closeButton_{3};
};

}  // namespace dx
