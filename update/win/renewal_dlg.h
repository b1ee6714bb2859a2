#pragma once
// CRenewalDlg: the updater's only window. Borderless and custom-painted; it
// shows the update notes with update now / not now, the progress bar while
// the worker downloads and installs, and a failure view after a failed
// transfer.
#include <windows.h>

#include <array>
#include <memory>

#include "framework/dialog.h"
#include "framework/worker.h"
#include "renewal_button.h"
#include "renewal_layout.h"
#include "update_config.h"
#include "update_values.h"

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

 private:
  enum FontIndex { kButtonFont, kNoteFont, kSmallFont, kHeaderFont, kTitleFont, kFontCount };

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
  void DeclineUpdate();
  void OpenProductPage() const;
  void OpenCustomerService();
  void ShowFailureView();
  void ShowNormalView();
  void Place(HWND control, const PixelRect& rect) const;

  UpdateValues values_;
  UpdateConfig config_;
  double scale_ = 1.0;
  RenewalLayout layout_;
  bool failureView_ = false;
  std::array<HFONT, kFontCount> fonts_{};
  CRenewalButton updateNow_, notNow_, manualDownload_, customerService_, failureDownload_, back_;
  std::unique_ptr<Gdiplus::Bitmap> failurePicture_;
  HBITMAP headerPicture_ = nullptr;
  bool serviceOpened_ = false;
  DWORD serviceOpenedAt_ = 0;
  framework::CWorkerThread worker_;
};

}  // namespace update
