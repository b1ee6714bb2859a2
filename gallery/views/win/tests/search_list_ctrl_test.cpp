// The online result list under Wine: rows drawn in every state, the hot row and button, the
// actions sent for presses, double-clicks and cache hints.
#include "gallery/views/win/search_list_ctrl.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/gallery_messages.h"

namespace dx {
namespace {

using test::CCapture;
using test::Pump;

constexpr COLORREF kBlue = RGB(41, 117, 230);
constexpr COLORREF kGreyFrame = RGB(153, 153, 153);

struct Row {
  std::u16string name, library, category;
  int32_t state;
  int32_t progress;
};

// The main dialog's part in miniature: it draws the rows of control 1007.
class CRowHost : public test::CHostDialog {
 public:
  std::vector<Row> rows;
  CSearchListCtrl* list = nullptr;

 protected:
  bool OnDrawItem(UINT id, DRAWITEMSTRUCT* item) override {
    if (id != 1007 || item->itemID >= rows.size()) return false;
    const Row& row = rows[item->itemID];
    SearchRowLook look;
    look.name = row.name;
    look.library = row.library;
    look.category = row.category;
    look.state = row.state;
    look.progress = row.progress;
    look.selected = (item->itemState & ODS_SELECTED) != 0;
    look.hoveredButton = list->HotRow() == int(item->itemID) ? list->HotButton() : 0;
    DrawSearchResultRow(item->hDC, item->rcItem, look, test::GalleryDisplay());
    return true;
  }
};

class SearchList : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.list = &m_list;
    m_host.rows = {
        {u"门1.dwg", u"01..门窗", u"平开门", 0, 0},
        {u"门2.DWG", u"我的收藏", u"收藏夹1", 1, 0},
        {u"推拉窗.dwg", u"门窗", u"窗", 2, 40},
        {u"转角沙发-一个很长很长很长很长很长很长很长的名字.dwg", u"家具", u"沙发", 3, 0},
        {u"餐桌.dwg", u"家具", u"桌", 4, 0},
        {u"楼梯.dwg", u"建筑", u"楼梯", 5, 0},
        {u"a.dwg", u"L", u"C", 5, 0},
    };
    ASSERT_TRUE(m_host.Open(760, 480));
    ASSERT_TRUE(m_list.Create(m_host.Handle(), 1007, RECT{118, 72, 118 + 612, 72 + 343}));
    m_list.SetRowCount(int(m_host.rows.size()));
    m_list.Show(SW_SHOW);
    Pump(100);
  }
  void TearDown() override { m_host.EndDialog(0); }

  RECT RowRect(int row) const {
    RECT area{};
    ListView_GetItemRect(m_list.Handle(), row, &area, LVIR_BOUNDS);
    return area;
  }
  // A point of `row` at (x, y) from its top left.
  LPARAM At(int row, int x, int y) const {
    const RECT area = RowRect(row);
    return MAKELPARAM(area.left + x, area.top + y);
  }
  std::vector<test::PostedMessage> Actions() const {
    std::vector<test::PostedMessage> out;
    for (const test::PostedMessage& m : m_host.posted) {
      if (m.message == gallery::WM_GALLERY_ACTION) out.push_back(m);
    }
    return out;
  }
  // The left edge of a row button's frame in `colour`, give or take the list's own pixel.
  bool FrameAt(const CCapture& shot, int row, int x, COLORREF colour) const {
    const RECT area = RowRect(row);
    return shot.Contains(RECT{area.left + x - 2, area.top + 29, area.left + x + 3, area.top + 31},
                         colour);
  }
  void Press(LPARAM point) {
    // The release is queued first, so the control's drag detection ends at once.
    ::PostMessageW(m_list.Handle(), WM_LBUTTONUP, 0, point);
    ::SendMessageW(m_list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    Pump();
  }

  CRowHost m_host;
  CSearchListCtrl m_list{test::GalleryDisplay()};
};

TEST_F(SearchList, RowsAreSixtyOnePixelsHighAndShowTheButtonsOfTheirState) {
  EXPECT_GE(RowRect(1).top - RowRect(0).top, 61);
  EXPECT_EQ(ListView_GetColumnWidth(m_list.Handle(), 0), 595);
  ListView_SetItemState(m_list.Handle(), 4, LVIS_SELECTED, LVIS_SELECTED);
  Pump(100);
  test::SaveShot(m_host.Handle(), L"search_online_rows");
  CCapture shot(m_list.Handle());
  auto pixel = [&](int row, int x, int y) {
    const RECT area = RowRect(row);
    return shot(area.left + x, area.top + y);
  };
  auto frameAt = [&](int row, int x, COLORREF colour) { return FrameAt(shot, row, x, colour); };
  // State 0: both buttons framed grey; state 1: the second only.
  EXPECT_TRUE(frameAt(0, 444, kGreyFrame));
  EXPECT_TRUE(frameAt(0, 514, kGreyFrame));
  EXPECT_FALSE(frameAt(1, 444, kGreyFrame));
  EXPECT_TRUE(frameAt(1, 514, kGreyFrame));
  // State 2: no buttons; the bar's blue fill covers 40 % of its width.
  EXPECT_FALSE(frameAt(2, 514, kGreyFrame));
  EXPECT_EQ(pixel(2, 444 + 40, 37), kBlue);
  EXPECT_EQ(pixel(2, 444 + 60, 37), RGB(193, 193, 193));
  // State 3: the failure text in red, no buttons.
  EXPECT_TRUE(shot.Contains(RECT{RowRect(3).left + 424, RowRect(3).top + 17,
                                 RowRect(3).left + 594, RowRect(3).top + 41},
                            RGB(235, 83, 80)));
  EXPECT_FALSE(frameAt(3, 514, kGreyFrame));
  // The selected row's background.
  EXPECT_EQ(pixel(4, 590, 5), RGB(242, 243, 245));
  EXPECT_EQ(pixel(5, 590, 5), RGB(255, 255, 255));
  // The picture: the no-preview picture fills 90 x 60 at the left.
  EXPECT_NE(pixel(0, 45, 30), RGB(255, 255, 255));
}

TEST_F(SearchList, TheHotButtonIsFramedBlueUntilTheMouseLeaves) {
  ::SendMessageW(m_list.Handle(), WM_MOUSEMOVE, 0, At(0, 540, 30));
  Pump();
  EXPECT_EQ(m_list.HotRow(), 0);
  EXPECT_EQ(m_list.HotButton(), 2);
  {
    CCapture shot(m_list.Handle());
    EXPECT_TRUE(FrameAt(shot, 0, 514, kBlue));
    EXPECT_TRUE(FrameAt(shot, 0, 444, kGreyFrame));
  }
  ::SendMessageW(m_list.Handle(), WM_MOUSEMOVE, 0, At(0, 470, 30));
  Pump();
  EXPECT_EQ(m_list.HotButton(), 1);
  ::SendMessageW(m_list.Handle(), WM_MOUSEMOVE, 0, At(1, 300, 30));
  Pump();
  EXPECT_EQ(m_list.HotRow(), 1);
  EXPECT_EQ(m_list.HotButton(), 0);
  {
    CCapture shot(m_list.Handle());
    EXPECT_TRUE(FrameAt(shot, 0, 444, kGreyFrame));
    EXPECT_FALSE(FrameAt(shot, 0, 444, kBlue));
  }
  ::SendMessageW(m_list.Handle(), WM_MOUSELEAVE, 0, 0);
  Pump();
  EXPECT_EQ(m_list.HotRow(), -1);
}

TEST_F(SearchList, PressesAndDoubleClicksSendActionsForTheirRow) {
  m_host.posted.clear();
  Press(At(1, 470, 30));   // first button: collect
  Press(At(2, 540, 20));   // second button: use
  Press(At(3, 509, 30));   // between the buttons: nothing
  Press(At(0, 300, 5));    // no button: nothing
  ::SendMessageW(m_list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(4, 45, 30));  // picture
  ::SendMessageW(m_list.Handle(), WM_LBUTTONUP, 0, At(4, 45, 30));
  ::SendMessageW(m_list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 430, 30));  // right of 420
  ::SendMessageW(m_list.Handle(), WM_LBUTTONUP, 0, At(5, 430, 30));
  Pump();
  std::vector<std::pair<WPARAM, LPARAM>> actions;
  for (const test::PostedMessage& m : Actions()) {
    if (m.wParam != gallery::kActionLoadResultThumbnail) actions.emplace_back(m.wParam, m.lParam);
  }
  EXPECT_EQ(actions, (std::vector<std::pair<WPARAM, LPARAM>>{
                         {gallery::kActionCollectResult, 1},
                         {gallery::kActionInsertResult, 2},
                         {gallery::kActionInsertResult, 4},
                     }));
}

TEST_F(SearchList, CacheHintsAskForEveryRowOfTheirRangeInOrder) {
  m_host.posted.clear();
  NMLVCACHEHINT hint{};
  hint.hdr.hwndFrom = m_list.Handle();
  hint.hdr.idFrom = 1007;
  hint.hdr.code = LVN_ODCACHEHINT;
  hint.iFrom = 2;
  hint.iTo = 5;
  ::SendMessageW(m_host.Handle(), WM_NOTIFY, 1007, reinterpret_cast<LPARAM>(&hint));
  std::vector<LPARAM> rows;
  for (const test::PostedMessage& m : Actions()) {
    if (m.wParam == gallery::kActionLoadResultThumbnail) rows.push_back(m.lParam);
  }
  EXPECT_EQ(rows, (std::vector<LPARAM>{2, 3, 4, 5}));
  // New rows: the list starts over without a hot row.
  m_list.SetRowCount(2);
  EXPECT_EQ(ListView_GetItemCount(m_list.Handle()), 2);
}

}  // namespace
}  // namespace dx
