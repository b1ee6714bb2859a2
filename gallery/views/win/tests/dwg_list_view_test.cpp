// The thumbnail grid under Wine: pictures made on cache hints only, labels,
// selection drawing, and the actions posted for presses and double-clicks.
#include "gallery/views/win/dwg_list_view.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/gallery_messages.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/base/wide_text.h"
#include "tools/dwggen/dwg_sample_writer.h"

namespace dx {
namespace {

using test::CCapture;
using test::Pump;

// This single blue is expected for the thumbnail frame, the bar under the selected label and the
// selected label's text.
constexpr COLORREF kBlue = RGB(41, 117, 230);

// Sample drawings shared by all tests of the process.
const std::vector<std::u16string>& SampleDrawings() {
  // The drawings are built once per process: 40 files in a temporary folder whose name ends in
  // ".lib". Items 9, 19, 29 and 39 are written as the kNoSentinel variant. Item 1 gets a long
  // Chinese name so that its label has to be shortened.
  static const std::vector<std::u16string> paths = [] {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path folder =
        std::filesystem::path(temp) / L"dx_grid_tests" / L"门窗.lib";
    std::filesystem::create_directories(folder);
    std::vector<std::u16string> out;
    for (int i = 0; i < 40; ++i) {
      const bool broken = i % 10 == 9;
      const PreviewPicture picture = MakeDrawingPicture(180, 120, uint32_t(i + 1), i % 7 == 3);
      const std::wstring name = i == 1 ? L"一个名字很长很长的推拉门图块样例.dwg"
                                       : L"block" + std::to_wstring(i) + L".dwg";
      const std::filesystem::path path = folder / name;
      WriteBytesToFile(
          path, BuildDwgSample(picture, broken ? DwgVariant::kNoSentinel : DwgVariant::kGood));
      out.push_back(base::ToU16(path.wstring()));
    }
    return out;
  }();
  return paths;
}

// Every test gets a fresh 760 by 480 host with the grid as control 2213 at 617 by 343 pixels. The
// Pump after Create runs the pending messages before the test body starts.
class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Open(760, 480));
    ASSERT_TRUE(m_grid.Create(m_host.Handle(), 2213, RECT{113, 72, 113 + 617, 72 + 343}));
    Pump();
  }
  void TearDown() override { m_host.EndDialog(0); }

  RECT ItemRect(int index, int part) const {
    RECT area{};
    ListView_GetItemRect(m_grid.Handle(), index, &area, part);
    return area;
  }
  static LPARAM At(LONG x, LONG y) { return MAKELPARAM(x, y); }

  // Only WM_GALLERY_ACTION messages are kept, in the order the host recorded them.
  std::vector<test::PostedMessage> Actions() const {
    std::vector<test::PostedMessage> out;
    for (const test::PostedMessage& m : m_host.posted) {
      if (m.message == gallery::WM_GALLERY_ACTION) out.push_back(m);
    }
    return out;
  }

  test::CHostDialog m_host;
  CDWGListView m_grid{test::GalleryDisplay()};
};

TEST_F(Grid, EmptyListHasNoItemsNoImagesAndMakesNothing) {
  m_grid.SetBlockFiles({});
  Pump();
  EXPECT_EQ(ListView_GetItemCount(m_grid.Handle()), 0);
  // With no content, the image list stays empty as well.
  EXPECT_EQ(ImageList_GetImageCount(m_grid.ImageList()), 0);
  EXPECT_EQ(m_grid.PicturesMade(), 0u);
}

TEST_F(Grid, MakesPicturesOnlyForShownItemsAndEachOnce) {
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(200);
  EXPECT_EQ(ListView_GetItemCount(m_grid.Handle()), 40);
  // The image list has one entry per item even though fewer pictures are made, so its count
  // follows the items and not PicturesMade.
  EXPECT_EQ(ImageList_GetImageCount(m_grid.ImageList()), 40);
  const uint64_t first = m_grid.PicturesMade();
  EXPECT_GT(first, 0u);
  // The bound of 24 allows one screen of items plus whatever the cache hint adds.
  EXPECT_LE(first, 24u) << "only about one screen of items";
  // Repainting the same items makes nothing new.
  ::RedrawWindow(m_grid.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(100);
  EXPECT_EQ(m_grid.PicturesMade(), first);

  // Each image is a 132 x 80 thumbnail with the blue frame.
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(m_grid.ImageList(), 0, &info));
  EXPECT_EQ(info.rcImage.right - info.rcImage.left, 132);
  EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 80);
  {
    base::CWindowDc screen(nullptr);
    base::CBitmap canvas(::CreateCompatibleBitmap(screen.Get(), 132, 80));
    base::CMemoryDc dc(screen.Get());
    base::CSelection selection(dc.Get(), canvas.Get());
    ImageList_Draw(m_grid.ImageList(), 0, dc.Get(), 0, 0, ILD_NORMAL);
    // Pixels (0, 0) and (131, 40) lie on the frame's edges, while (5, 5) lies inside it.
    EXPECT_EQ(::GetPixel(dc.Get(), 0, 0), kBlue);
    EXPECT_EQ(::GetPixel(dc.Get(), 131, 40), kBlue);
    EXPECT_EQ(::GetPixel(dc.Get(), 5, 5), RGB(0, 0, 0));
  }

  ListView_EnsureVisible(m_grid.Handle(), 39, FALSE);
  Pump(200);
  // Scrolling to the last item brings new cache hints. A total of at most 40 shows that no item
  // was made twice.
  EXPECT_GT(m_grid.PicturesMade(), first);
  EXPECT_LE(m_grid.PicturesMade(), 40u);

  // New content starts over: the shown items are made again.
  const uint64_t before = m_grid.PicturesMade();
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(200);
  EXPECT_GT(m_grid.PicturesMade(), before);
}

TEST_F(Grid, LabelsComeFromThePathAndAreFitted) {
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(100);
  wchar_t text[64] = {};
  ListView_GetItemText(m_grid.Handle(), 0, 0, text, 64);
  // The label has the folder and the ".dwg" extension removed.
  EXPECT_STREQ(text, L"block0");
  ListView_GetItemText(m_grid.Handle(), 1, 0, text, 64);
  const std::wstring longLabel = text;
  ASSERT_GE(longLabel.size(), 3u);
  EXPECT_EQ(longLabel.substr(longLabel.size() - 3), L"...");
  // The fitted label is shorter than the full name plus the three dots.
  EXPECT_LT(longLabel.size(), std::wstring(L"一个名字很长很长的推拉门图块样例").size() + 3);
  // A short buffer gets the label cut to its capacity.
  wchar_t small[4] = {};
  ListView_GetItemText(m_grid.Handle(), 0, 0, small, 4);
  // A 4-character buffer holds 3 characters and the terminator.
  EXPECT_STREQ(small, L"blo");
}

TEST_F(Grid, EstimatedWidthDependsOnDoubleAndSingleByteCharacters) {
  base::CWindowDc window(m_grid.Handle());
  HDC dc = window.Get();
  const SIZE ideographs = EstimateTextWidth(dc, u"画画画画", test::GalleryDisplay().NormalFont());
  const SIZE latin = EstimateTextWidth(dc, u"DDDD", test::GalleryDisplay().NormalFont());
  const SIZE one = EstimateTextWidth(dc, u"画", test::GalleryDisplay().NormalFont());
  const SIZE d = EstimateTextWidth(dc, u"D", test::GalleryDisplay().NormalFont());
  // The estimate grows linearly with character count: four ideographs measure exactly four times
  // one.
  EXPECT_EQ(ideographs.cx, 4 * one.cx);
  EXPECT_EQ(latin.cx, 4 * d.cx);
  EXPECT_NE(ideographs.cx, latin.cx);
  EXPECT_EQ(ideographs.cy, one.cy);
}

// There are three actions: 1 for a press on the picture, 3 for a double-click on the picture and 4
// for a double-click on the label. Clicks on empty space must post nothing.
TEST_F(Grid, PressAndDoubleClicksPostActionsByWhereTheyLand) {
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(100);
  const RECT icon = ItemRect(2, LVIR_ICON);
  const RECT label = ItemRect(2, LVIR_LABEL);
  const LONG iconX = (icon.left + icon.right) / 2, iconY = (icon.top + icon.bottom) / 2;
  const LONG labelX = (label.left + label.right) / 2, labelY = (label.top + label.bottom) / 2;
  HWND list = m_grid.Handle();

  m_host.posted.clear();
  // The release is queued first, so the control's drag detection ends at once.
  ::PostMessageW(list, WM_LBUTTONUP, 0, At(iconX, iconY));
  ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(iconX, iconY));
  Pump();
  ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(iconX, iconY));
  ::SendMessageW(list, WM_LBUTTONUP, 0, At(iconX, iconY));
  Pump();
  ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(labelX, labelY));
  ::SendMessageW(list, WM_LBUTTONUP, 0, At(labelX, labelY));
  Pump();
  // Empty space right of the last item of the last row.
  m_grid.SetBlockFiles({SampleDrawings()[0]});
  Pump(100);
  ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(500, 300));
  ::SendMessageW(list, WM_LBUTTONUP, 0, At(500, 300));
  ::PostMessageW(list, WM_LBUTTONUP, 0, At(500, 300));
  ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(500, 300));
  Pump();

  const std::vector<test::PostedMessage> actions = Actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].wParam, gallery::kActionSelectionChanged);
  EXPECT_EQ(actions[0].lParam, 2);
  EXPECT_EQ(actions[1].wParam, gallery::kActionInsertBlock);
  EXPECT_EQ(actions[1].lParam, 2);
  EXPECT_EQ(actions[2].wParam, gallery::kActionLabelDoubleClicked);
  EXPECT_EQ(actions[2].lParam, 2);
}

TEST_F(Grid, SelectedItemGetsTheBlueBarBelowItsLabel) {
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(100);
  ListView_SetItemState(m_grid.Handle(), 5, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  Pump(100);
  const RECT label = ItemRect(5, LVIR_LABEL);
  {
    CCapture shot(m_grid.Handle());
    // The pixel one below the middle of the label's bottom edge belongs to the selection bar.
    EXPECT_EQ(shot((label.left + label.right) / 2, label.bottom + 1), kBlue);
    EXPECT_TRUE(shot.Contains(label, kBlue)) << "blue label text";
  }
  test::SaveShot(m_host.Handle(), L"views_thumbnail_grid");
  ListView_SetItemState(m_grid.Handle(), 5, 0, LVIS_SELECTED);
  Pump(100);
  {
    CCapture shot(m_grid.Handle());
    // Once the item is deselected, the bar is gone.
    EXPECT_NE(shot((label.left + label.right) / 2, label.bottom + 1), kBlue);
  }
  // The overlay sits over the grid's scroll bar.
  EXPECT_TRUE(m_grid.Overlay().IsVisible());
}

TEST_F(Grid, TenThousandItemsMakeOnlyThePicturesShown) {
  std::vector<std::u16string> many;
  many.reserve(10000);
  // Ten thousand items reuse the 40 paths, so each picture is still made from a real file.
  for (int i = 0; i < 10000; ++i) many.push_back(SampleDrawings()[size_t(i % 40)]);
  m_grid.SetBlockFiles(many);
  Pump(200);
  for (int index : {2500, 5000, 9999}) {
    ListView_EnsureVisible(m_grid.Handle(), index, FALSE);
    Pump(150);
  }
  const uint64_t made = m_grid.PicturesMade();
  std::cout << "[ figures ] 10000-item category, scrolled to 2500, 5000 and 9999: " << made
            << " pictures made\n";
  EXPECT_GT(made, 0u);
  // Three jumps of about one screen each, plus the first screen, stay well under 150.
  EXPECT_LT(made, 150u);
  RecordProperty("pictures_made_10000_items", int(made));
}

TEST(GridScale, CellsAndSpacingFollowTheScaleFactor) {
  test::CHostDialog host;
  ASSERT_TRUE(host.Open(760, 480));
  CDWGListView grid(test::GalleryDisplay(1.5f));
  ASSERT_TRUE(grid.Create(host.Handle(), 2213, RECT{0, 0, 700, 400}));
  grid.SetBlockFiles({SampleDrawings()[0], SampleDrawings()[1]});
  Pump(100);
  int width = 0, height = 0;
  ImageList_GetIconSize(grid.ImageList(), &width, &height);
  // At scale 1.5 the 132 by 80 thumbnail becomes 198 by 120. The spacing works out to 148 by 112
  // at scale 1, which gives 222 by 168 here.
  EXPECT_EQ(width, 198);
  EXPECT_EQ(height, 120);
  const DWORD spacing = DWORD(::SendMessageW(grid.Handle(), LVM_GETITEMSPACING, FALSE, 0));
  EXPECT_EQ(LOWORD(spacing), 222);
  EXPECT_EQ(HIWORD(spacing), 168);
  // Both items are on screen, so both pictures are made.
  EXPECT_EQ(grid.PicturesMade(), 2u);
  host.EndDialog(0);
}

TEST_F(Grid, UpdateItemTextIgnoresIndexesPastTheEnd) {
  m_grid.SetBlockFiles(SampleDrawings());
  Pump(100);
  // The contract of UpdateItemText is followed: the path is changed before the call.
  m_grid.Paths()[3] = m_grid.Paths()[3] + u"x";
  m_grid.UpdateItemText(3, u"新名字");
  // Index 40 is one past the end and -1 is before the start; both must leave the item count at 40.
  m_grid.UpdateItemText(40, u"ignored");
  m_grid.UpdateItemText(-1, u"ignored");
  Pump();
  EXPECT_EQ(ListView_GetItemCount(m_grid.Handle()), 40);
}

}  // namespace
}  // namespace dx
