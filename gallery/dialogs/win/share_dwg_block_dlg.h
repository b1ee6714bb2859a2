// CShareDWGblockDlg (dialog template 103): shares the whole favourites folder with the
// gallery web service, labelled with a library category. A worker packs the folder into
// "<category>_Share.zip" beside it (the archive takes its place only once complete), a second
// worker uploads it; the dialog shows the progress and ends in success or in failure with a
// retry button. Closing the dialog does not stop a running worker; its messages then find no
// window.
#pragma once

#include <string>
#include <vector>

#include "gallery/controls/win/owner_controls.h"
#include "gallery/dialogs/share_rules.h"
#include "gallery/dialogs/win/skin_dialog.h"
#include "gallery/net/http_client.h"
#include "shared/framework/worker.h"

namespace dx {

inline constexpr UINT kShareTemplate = 103;

class CShareDWGblockDlg : public CSkinDialog {
 public:
  enum : int {
    kShareId = 1001,
    kCancelId = 1002,
    kCategoryListId = 1003,
    kCloseId = 1005,
    kProgressId = 2223
  };
  enum Result : int { kRunning = -1, kFailed = 0, kSucceeded = 1 };

  // The client and the display must outlive the dialog's workers and the dialog.
  CShareDWGblockDlg(const CDisplayValues& display, gallery::CHttpClient& client,
                    HWND parent = nullptr);
  ~CShareDWGblockDlg() override;

  // The category list (ShareCategories); the first entry is chosen first.
  void SetCategories(std::vector<std::u16string> categories) {
    m_categories = std::move(categories);
  }
  // The library root: the favourites are its "我的收藏", the archive goes beside them.
  void SetLibraryRoot(const std::u16string& root) { m_libraryRoot = root; }
  // The upload address with the user id (ShareUploadAddress).
  void SetUploadAddress(const std::u16string& address) { m_uploadAddress = address; }

  const std::u16string& Category() const { return m_category; }
  bool Sharing() const { return m_sharing; }
  int Outcome() const { return m_result; }
  int ProgressPosition() { return m_progress.Model().Pos(); }

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  bool OnPaint() override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void StartSharing();
  void StartUpload();
  void OnSharingEnded(LPARAM outcome);
  RECT CategoryBox() const;
  void Repaint(int left, int top, int right, int bottom) const;
  void PaintStatus(HDC dc) const;

  gallery::CHttpClient& m_client;
  std::vector<std::u16string> m_categories;
  std::u16string m_libraryRoot;
  std::u16string m_uploadAddress;
  std::u16string m_category;
  std::u16string m_archivePath;  // of the running attempt
  bool m_sharing = false;
  int m_result = kRunning;
  bool m_overCategoryBox = false;
  CShareProgress m_creep;
  ShareSelComboBox m_categoryList{m_display};
  CSkinButton m_shareButton{m_display, 50};
  CSkinButton m_cancelButton{m_display, 51};
  CProgressCtrlOwner m_progress{m_display};
  framework::CWorkerThread m_archiveWorker;
  framework::CWorkerThread m_uploadWorker;
};

}  // namespace dx
