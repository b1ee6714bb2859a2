// CDomodalDlg (dialog template 145): an invisible modal wait that keeps the
// main dialog blocked while the host answers a request. Every 800 ms it looks
// at the main dialog's user id; while that is -2 (waiting) and the host window
// lives, every third tick posts the keep-alive request 14 to the host.
#pragma once

#include "shared/framework/dialog.h"

namespace dx {

inline constexpr UINT kDomodalTemplate = 145;
inline constexpr int kUserIdWaiting = -2;

class CDomodalDlg : public framework::CDialog {
 public:
  // `userId` and `hostWindow` are the main dialog's members, read on every tick.
  CDomodalDlg(HWND mainWindow, const int& userId, const HWND& hostWindow)
      : framework::CDialog(kDomodalTemplate, mainWindow),
        m_mainWindow(mainWindow),
        m_userId(userId),
        m_hostWindow(hostWindow) {}

 protected:
  bool OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  bool PreTranslateMessage(MSG* message) override;

 private:
  HWND m_mainWindow;
  const int& m_userId;
  const HWND& m_hostWindow;
};

}  // namespace dx
