// The thumbnail grid under Wine: pictures made on cache hints only, labels,
// selection drawing, and the actions posted for presses and double-clicks.
#include "views/win/dwg_list_view.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "controls/win/control_messages.h"
#include "controls/win/tests/gallery_test_window.h"
#include "dwggen/dwg_sample_writer.h"
#include "framework/text.h"
#include "preview/win/display_values.h"

namespace dx {
namespace {

using test::CCapture;
using test::Pump;

constexpr COLORREF kBlue = RGB(41, 117, 230);

// Sample drawings shared by all tests of the process.
const std::vector<std::u16string>& SampleDrawings() {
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
      out.push_back(framework::ToU16(path.wstring()));
    }
    return out;
  }();
  return paths;
}

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseGalleryDisplay();
    ASSERT_TRUE(host_.Open(760, 480));
    ASSERT_TRUE(grid_.Create(host_.Handle(), 2213, RECT{113, 72, 113 + 617, 72 + 343}));
    Pump();
  }
  void TearDown() override { host_.EndDialog(0); }

  RECT ItemRect(int index, int part) const {
    RECT area{};
    ListView_GetItemRect(grid_.Handle(), index, &area, part);
    return area;
  }
  static LPARAM At(LONG x, LONG y) { return MAKELPARAM(x, y); }

  std::vector<test::PostedMessage> Actions() const {
    std::vector<test::PostedMessage> out;
    for (const test::PostedMessage& m : host_.posted) {
      if (m.message == gallery::WM_GALLERY_ACTION) out.push_back(m);
    }
    return out;
  }

  test::CHostDialog host_;
  CDWGListView grid_;
};

TEST_F(Grid, EmptyListHasNoItemsNoImagesAndMakesNothing) {
  grid_.SetBlockFiles({});
  Pump();
  EXPECT_EQ(ListView_GetItemCount(grid_.Handle()), 0);
  EXPECT_EQ(ImageList_GetImageCount(grid_.ImageList()), 0);
  EXPECT_EQ(grid_.PicturesMade(), 0u);
}

TEST_F(Grid, MakesPicturesOnlyForShownItemsAndEachOnce) {
  grid_.SetBlockFiles(SampleDrawings());
  Pump(200);
  EXPECT_EQ(ListView_GetItemCount(grid_.Handle()), 40);
  EXPECT_EQ(ImageList_GetImageCount(grid_.ImageList()), 40);
  const uint64_t first = grid_.PicturesMade();
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, 24u) << "only about one screen of items";
  // Repainting the same items makes nothing new.
  ::RedrawWindow(grid_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(100);
  EXPECT_EQ(grid_.PicturesMade(), first);

  // Each image is a 132 x 80 thumbnail with the blue frame.
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(grid_.ImageList(), 0, &info));
  EXPECT_EQ(info.rcImage.right - info.rcImage.left, 132);
  EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 80);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, 132, 80);
  HGDIOBJ previous = ::SelectObject(dc, canvas);
  ImageList_Draw(grid_.ImageList(), 0, dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(::GetPixel(dc, 0, 0), kBlue);
  EXPECT_EQ(::GetPixel(dc, 131, 40), kBlue);
  EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(0, 0, 0));
  ::SelectObject(dc, previous);
  ::DeleteObject(canvas);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);

  ListView_EnsureVisible(grid_.Handle(), 39, FALSE);
  Pump(200);
  EXPECT_GT(grid_.PicturesMade(), first);
  EXPECT_LE(grid_.PicturesMade(), 40u);

  // New content starts over: the shown items are made again.
  const uint64_t before = grid_.PicturesMade();
  grid_.SetBlockFiles(SampleDrawings());
  Pump(200);
  EXPECT_GT(grid_.PicturesMade(), before);
}

TEST_F(Grid, LabelsComeFromThePathAndAreFitted) {
  grid_.SetBlockFiles(SampleDrawings());
  Pump(100);
  wchar_t text[64] = {};
  ListView_GetItemText(grid_.Handle(), 0, 0, text, 64);
  EXPECT_STREQ(text, L"block0");
  ListView_GetItemText(grid_.Handle(), 1, 0, text, 64);
  const std::wstring longLabel = text;
  ASSERT_GE(longLabel.size(), 3u);
  EXPECT_EQ(longLabel.substr(longLabel.size() - 3), L"...");
  EXPECT_LT(longLabel.size(), std::wstring(L"一个名字很长很长的推拉门图块样例").size() + 3);
  // A short buffer gets the label cut to its capacity.
  wchar_t small[4] = {};
  ListView_GetItemText(grid_.Handle(), 0, 0, small, 4);
  EXPECT_STREQ(small, L"blo");
}

TEST_F(Grid, EstimatedWidthDependsOnDoubleAndSingleByteCharacters) {
  HDC dc = ::GetDC(grid_.Handle());
  const SIZE ideographs = EstimateTextWidth(dc, u"画画画画");
  const SIZE latin = EstimateTextWidth(dc, u"DDDD");
  const SIZE one = EstimateTextWidth(dc, u"画");
  const SIZE d = EstimateTextWidth(dc, u"D");
  ::ReleaseDC(grid_.Handle(), dc);
  EXPECT_EQ(ideographs.cx, 4 * one.cx);
  EXPECT_EQ(latin.cx, 4 * d.cx);
  EXPECT_NE(ideographs.cx, latin.cx);
  EXPECT_EQ(ideographs.cy, one.cy);
}

TEST_F(Grid, PressAndDoubleClicksPostActionsByWhereTheyLand) {
  grid_.SetBlockFiles(SampleDrawings());
  Pump(100);
  const RECT icon = ItemRect(2, LVIR_ICON);
  const RECT label = ItemRect(2, LVIR_LABEL);
  const LONG iconX = (icon.left + icon.right) / 2, iconY = (icon.top + icon.bottom) / 2;
  const LONG labelX = (label.left + label.right) / 2, labelY = (label.top + label.bottom) / 2;
  HWND list = grid_.Handle();

  host_.posted.clear();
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
  grid_.SetBlockFiles({SampleDrawings()[0]});
  Pump(100);
  ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(500, 300));
  ::SendMessageW(list, WM_LBUTTONUP, 0, At(500, 300));
  ::PostMessageW(list, WM_LBUTTONUP, 0, At(500, 300));
  ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(500, 300));
  Pump();

  const std::vector<test::PostedMessage> actions = Actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].wParam, kActionItemPressed);
  EXPECT_EQ(actions[0].lParam, 2);
  EXPECT_EQ(actions[1].wParam, kActionPictureDoubleClicked);
  EXPECT_EQ(actions[1].lParam, 2);
  EXPECT_EQ(actions[2].wParam, kActionLabelDoubleClicked);
  EXPECT_EQ(actions[2].lParam, 2);
}

TEST_F(Grid, SelectedItemGetsTheBlueBarBelowItsLabel) {
  grid_.SetBlockFiles(SampleDrawings());
  Pump(100);
  ListView_SetItemState(grid_.Handle(), 5, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  Pump(100);
  const RECT label = ItemRect(5, LVIR_LABEL);
  {
    CCapture shot(grid_.Handle());
    EXPECT_EQ(shot((label.left + label.right) / 2, label.bottom + 1), kBlue);
    EXPECT_TRUE(shot.Contains(label, kBlue)) << "blue label text";
  }
  test::SaveShot(host_.Handle(), L"views_thumbnail_grid");
  ListView_SetItemState(grid_.Handle(), 5, 0, LVIS_SELECTED);
  Pump(100);
  {
    CCapture shot(grid_.Handle());
    EXPECT_NE(shot((label.left + label.right) / 2, label.bottom + 1), kBlue);
  }
  // The overlay sits over the grid's scroll bar.
  EXPECT_TRUE(grid_.Overlay().IsVisible());
}

TEST_F(Grid, TenThousandItemsMakeOnlyThePicturesShown) {
  std::vector<std::u16string> many;
  many.reserve(10000);
  for (int i = 0; i < 10000; ++i) many.push_back(SampleDrawings()[size_t(i % 40)]);
  grid_.SetBlockFiles(many);
  Pump(200);
  for (int index : {2500, 5000, 9999}) {
    ListView_EnsureVisible(grid_.Handle(), index, FALSE);
    Pump(150);
  }
  const uint64_t made = grid_.PicturesMade();
  std::cout << "[ figures ] 10000-item category, scrolled to 2500, 5000 and 9999: " << made
            << " pictures made\n";
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 150u);
  RecordProperty("pictures_made_10000_items", int(made));
}

TEST(GridScale, CellsAndSpacingFollowTheScaleFactor) {
  test::UseGalleryDisplay();
  SharedDisplay().scale = 1.5f;
  test::CHostDialog host;
  ASSERT_TRUE(host.Open(760, 480));
  CDWGListView grid;
  ASSERT_TRUE(grid.Create(host.Handle(), 2213, RECT{0, 0, 700, 400}));
  grid.SetBlockFiles({SampleDrawings()[0], SampleDrawings()[1]});
  Pump(100);
  int width = 0, height = 0;
  ImageList_GetIconSize(grid.ImageList(), &width, &height);
  EXPECT_EQ(width, 198);
  EXPECT_EQ(height, 120);
  const DWORD spacing = DWORD(::SendMessageW(grid.Handle(), LVM_GETITEMSPACING, FALSE, 0));
  EXPECT_EQ(LOWORD(spacing), 222);
  EXPECT_EQ(HIWORD(spacing), 168);
  EXPECT_EQ(grid.PicturesMade(), 2u);
  host.EndDialog(0);
  SharedDisplay().scale = 1.0f;
}

TEST_F(Grid, UpdateItemTextIgnoresIndexesPastTheEnd) {
  grid_.SetBlockFiles(SampleDrawings());
  Pump(100);
  grid_.Paths()[3] = grid_.Paths()[3] + u"x";
  grid_.UpdateItemText(3, u"新名字");
  grid_.UpdateItemText(40, u"ignored");
  grid_.UpdateItemText(-1, u"ignored");
  Pump();
  EXPECT_EQ(ListView_GetItemCount(grid_.Handle()), 40);
}

}  // namespace
}  // namespace dx
