// CDWGListView: the grid of block thumbnails. A virtual icon list: it keeps
// the drawings' paths and makes each picture once, when the list control asks
// to cache the items it is about to show. Clicks and double-clicks go to the
// parent as gallery actions 1 (press), 3 (picture) and 4 (label).
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gallery/controls/win/owner_controls.h"
#include "shared/framework/control.h"

namespace dx {

// Estimated size of a text in `dc` with `font`, from the widths of "画" and "D" and the
// text's ANSI byte count.
SIZE EstimateTextWidth(HDC dc, const std::u16string& text, HFONT font);

// `name` shortened with "..." to the grid's cell width at the display's scale, measured in
// its normal font.
std::u16string FitLabel(const std::u16string& name, const CDisplayValues& display, HDC dc);

class CDWGListView : public framework::CSubclassWnd {
 public:
  // The display must outlive the view.
  explicit CDWGListView(const CDisplayValues& display) : m_display(display) {}
  ~CDWGListView() override;

  // A child of `parent` at the pixel rectangle, with the grid's own styles.
  bool Create(HWND parent, int id, const RECT& area);
  // Replaces the whole content; no picture is made here.
  void SetBlockFiles(const std::vector<std::u16string>& paths);
  // The caller has stored the new path at `index`; shows the new name.
  void UpdateItemText(int index, const std::u16string& text);

  // The path array: the caller may store a renamed item's new path here.
  std::vector<std::u16string>& Paths() { return m_paths; }
  CScrollBarEx& Overlay() { return m_overlay; }
  HIMAGELIST ImageList() const { return m_images; }
  // Pictures made since creation (each item at most once per SetBlockFiles).
  uint64_t PicturesMade() const { return m_picturesMade; }

  bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void MakePictures(int from, int to);
  void AnswerDisplayInfo(NMLVDISPINFOW& info);
  LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
  void InvalidateLabel(int index);
  void PostAction(WPARAM action, int index);
  int ItemAt(POINT point) const;
  HIMAGELIST NewImageList(int grow) const;

  const CDisplayValues& m_display;
  std::vector<std::u16string> m_paths;
  std::vector<int32_t> m_loaded;
  HIMAGELIST m_images = nullptr;
  CScrollBarEx m_overlay;
  uint64_t m_picturesMade = 0;
};

}  // namespace dx
