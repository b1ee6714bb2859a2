#pragma once
// CRenewalDlg: the updater's only window. Borderless and custom-painted; it
// shows the update notes with update now / not now, the progress bar while
// the worker downloads and installs, and a failure view after a failed
// update. The program ends through it: a close while nothing runs is a decline
// (the host comes back), a close while the download runs stops the worker
// cleanly first, and a close while the installer runs is refused.
#include <windows.h>

#include <array>
#include <memory>

#include "shared/base/gdi_object_win32.h"
#include "shared/framework/dialog.h"
#include "shared/framework/worker.h"
#include "update/core/cancellation.h"
#include "update/core/renewal_layout.h"
#include "update/core/update_config.h"
#include "update/core/update_values.h"
#include "update/win/renewal_button.h"

namespace Gdiplus {
class Bitmap;
}

namespace update {

class CRenewalDlg : public framework::CDialog {
 public:
  // `values` come from the parsed command line; the description file is
  // consulted at initialisation.
  explicit CRenewalDlg(const UpdateValues& values);
  ~CRenewalDlg() override;

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  bool OnPaint() override;
  bool OnEraseBackground(HDC dc) override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool PreTranslateMessage(MSG* message) override;
  // Every way of closing the window (close box, system menu, taskbar, Alt+F4, IDCANCEL) comes
  // here.
  void OnCancel() override;

 private:
  enum FontIndex { kButtonFont, kNoteFont, kSmallFont, kHeaderFont, kTitleFont, kFontCount };
  // Where the update stands, as the worker's messages tell it.
  enum class Phase {
    kIdle,        // normal or failure view: no worker runs
    kPreparing,   // downloading or checking: a close stops the worker first
    kInstalling,  // the installer runs: a close is refused
    kStopping,    // the worker was asked to stop; then kAfterStop happens
  };
  enum class AfterStop { kRestartHost, kOpenProductPage };

  void SettleUpdateValues();
  void AddAboutItem() const;
  void SetIcons() const;
  void PlaceControls();
  void CreateFonts();
  void Paint(HDC dc) const;
  void PaintFooter(HDC dc) const;
  void PaintNotes(HDC dc) const;
  void PaintFailure(HDC dc) const;
  void DrawHeaderPicture(HDC dc) const;
  void DrawTextIn(HDC dc, const std::u16string& text, int font, COLORREF colour, RECT box,
                  UINT alignment) const;
  RECT LogicalBox(double left, double top, double right, double bottom) const;

  void StartUpdate();
  // Asks the worker to stop, then does `after`; false when the installation runs already.
  bool StopUpdate(AfterStop after);
  void OnWorkerStopped();
  void OnManualDownload();
  void DeclineUpdate();
  void OpenProductPage() const;
  void OpenCustomerService();
  void ShowFailureView();
  void ShowNormalView();
  void Place(HWND control, const PixelRect& rect) const;

  UpdateValues m_values;
  UpdateConfig m_config;
  double m_scale = 1.0;
  RenewalLayout m_layout;
  bool m_failureView = false;
  std::array<base::CFont, kFontCount> m_fonts;
  CRenewalButton m_updateNow, m_notNow, m_manualDownload, m_customerService, m_failureDownload,
      m_back;
  std::unique_ptr<Gdiplus::Bitmap> m_failurePicture;
  base::CBitmap m_headerPicture;
  bool m_serviceOpened = false;
  DWORD m_serviceOpenedAt = 0;
  Phase m_phase = Phase::kIdle;
  AfterStop m_afterStop = AfterStop::kRestartHost;
  std::shared_ptr<CCancellation> m_cancellation;
  framework::CWorkerThread m_worker;
};

}  // namespace update
