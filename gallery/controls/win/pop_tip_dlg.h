// CPopTipDlg: the gallery's message box (dialog template 138), with one or
// two buttons and an optional second line. OK for the first button, Cancel
// for the second and for the close button.
#pragma once

#include <string>

#include "gallery/controls/win/skin_button.h"
#include "shared/framework/dialog.h"

namespace dx {

inline constexpr UINT kPopTipTemplate = 138;

class CPopTipDlg : public framework::CDialog {
 public:
  // The display must outlive the dialog.
  explicit CPopTipDlg(const CDisplayValues& display, HWND parent = nullptr)
      : framework::CDialog(kPopTipTemplate, parent), m_display(display) {}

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
  const CDisplayValues& m_display;
  std::wstring m_title = L"Tesselo";
  bool m_twoButtons = false;
  std::wstring m_message;
  std::wstring m_secondLine;
  std::wstring m_firstButtonText = L"确定";
  std::wstring m_secondButtonText = L"取消";
  CSkinButton m_firstButton{m_display, 50};
  CSkinButton m_secondButton{m_display, 51};
  CSkinButton m_closeButton{m_display, 3};
};

}  // namespace dx
