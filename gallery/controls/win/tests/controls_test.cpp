// The owner-drawn controls in a test window under Wine: driven with messages,
// checked by state, posted messages and pixels; one screenshot per control.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gallery/controls/win/owner_controls.h"
#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/skin_button.h"
#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/gallery_messages.h"

namespace dx {
namespace {

using test::CCapture;
using test::Pump;

// These hold the same values as kAccentBlue and kBandColour, written out so that a change to those
// constants fails the pixel checks.
constexpr COLORREF kBlue = RGB(41, 117, 230);
constexpr COLORREF kBand = RGB(242, 243, 245);

// SetUp opens a 760 x 480 host dialog for each test, and TearDown ends it. The host records every
// message at or above WM_USER in posted.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_host.Open(760, 480)); }
  void TearDown() override { m_host.EndDialog(0); }

  framework::ControlSpec Spec(int id, const wchar_t* text, int x, int y, int width, int height) {
    framework::ControlSpec spec;
    spec.id = id;
    spec.text = text;
    spec.x = x;
    spec.y = y;
    spec.width = width;
    spec.height = height;
    return spec;
  }

  // Turns the control's screen rectangle into host client coordinates, so that pixels in a host
  // capture can be read relative to the control.
  static POINT Origin(HWND control, HWND host) {
    RECT area;
    ::GetWindowRect(control, &area);
    POINT origin{area.left, area.top};
    ::ScreenToClient(host, &origin);
    return origin;
  }

  // Sends the move directly, with no real cursor involved. The 20 ms pump lets the repaint and any
  // posted follow-ups run before the test checks state.
  void Hover(HWND control, int x = 5, int y = 5) {
    ::SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    Pump(20);
  }
  void Leave(HWND control) {
    ::SendMessageW(control, WM_MOUSELEAVE, 0, 0);
    Pump(20);
  }
  // The check reads the class cursor and not the current one, because CursorAt sets the cursor at
  // the level of the button class.
  static HCURSOR ClassCursor(HWND control) {
    return reinterpret_cast<HCURSOR>(::GetClassLongPtrW(control, GCLP_HCURSOR));
  }

  test::CHostDialog m_host;
};

TEST_F(Controls, EveryButtonTypeDrawsItsLook) {
  // Fifteen buttons, five to a row, 140 apart across and 50 apart down. For example, index 7 lands
  // at 300, 70. Types 2 and 3 are 16 x 16 with no text. Types 1 and 10 are 30 high, and the others
  // are 24.
  const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 51, 52};
  const SkinCell cells[] = {kCellRecentlyUsed, kCellSearchClear, kCellClose, kCellAddBlock};
  std::vector<std::unique_ptr<CSkinButton>> buttons;
  int i = 0;
  for (int type : types) {
    auto button = std::make_unique<CSkinButton>(test::GalleryDisplay(), type);
    const bool iconOnly = type == 2 || type == 3;
    const int width = iconOnly ? 16 : 110;
    const int height = iconOnly ? 16 : (type == 1 || type == 10 ? 30 : 24);
    // The temporary string lives until the end of this full expression, which covers the Create
    // call.
    ASSERT_TRUE(button->Create(
        m_host.Handle(), Spec(100 + i, iconOnly ? L"" : (L"类型 " + std::to_wstring(type)).c_str(),
                              20 + (i % 5) * 140, 20 + (i / 5) * 50, width, height)));
    // Type 2 gets the search-clear cell, type 3 the close cell and type 4 the add-block cell.
    // Every other type gets the recently-used cell.
    button->SetSkinCell(type == 2   ? cells[1]
                        : type == 3 ? cells[2]
                        : type == 4 ? cells[3]
                                    : cells[0]);
    buttons.push_back(std::move(button));
    ++i;
  }
  // A second row of hovered and selected states, and a disabled type 4.
  auto hovered50 = std::make_unique<CSkinButton>(test::GalleryDisplay(), 50);
  ASSERT_TRUE(hovered50->Create(m_host.Handle(), Spec(200, L"收藏", 20, 200, 80, 24)));
  auto selected1 = std::make_unique<CSkinButton>(test::GalleryDisplay(), 1);
  ASSERT_TRUE(selected1->Create(m_host.Handle(), Spec(201, L"我的收藏", 160, 200, 112, 30)));
  selected1->SetSkinCell(kCellFavourites);
  selected1->SetSelected(true);
  auto disabled4 = std::make_unique<CSkinButton>(test::GalleryDisplay(), 4);
  ASSERT_TRUE(disabled4->Create(m_host.Handle(), Spec(202, L"删除图块", 300, 200, 80, 24)));
  disabled4->SetSkinCell(kCellDeleteBlock);
  disabled4->Enable(false);
  // Only hovered50 gets a move, so it is the only button captured in its hover look.
  Hover(hovered50->Handle());

  CCapture shot(m_host.Handle());
  auto at = [&](const CSkinButton& button, int x, int y) {
    const POINT origin = Origin(button.Handle(), m_host.Handle());
    return shot(origin.x + x, origin.y + y);
  };
  // Backgrounds by type, read at a corner away from text and pictures.
  EXPECT_EQ(at(*buttons[0], 100, 2), RGB(255, 255, 255));  // type 1
  EXPECT_EQ(at(*buttons[2], 0, 0), kBand);                 // type 3 around the close mark
  EXPECT_EQ(at(*buttons[3], 0, 12), RGB(183, 183, 183));   // type 4 outline
  EXPECT_EQ(at(*buttons[3], 100, 12), RGB(255, 255, 255));
  EXPECT_EQ(at(*buttons[5], 2, 2), kBlue);                // type 6
  EXPECT_EQ(at(*buttons[6], 0, 12), RGB(153, 153, 153));  // type 7 outline
  EXPECT_EQ(at(*buttons[6], 3, 3), kBand);
  EXPECT_EQ(at(*buttons[7], 100, 2), kBand);             // type 8
  EXPECT_EQ(at(*buttons[10], 100, 2), kBand);            // type 11
  EXPECT_EQ(at(*buttons[12], 3, 12), kBlue);             // type 50
  EXPECT_EQ(at(*buttons[13], 3, 12), kBand);             // type 51
  EXPECT_EQ(at(*buttons[14], 3, 12), RGB(235, 83, 80));  // type 52
  EXPECT_EQ(at(*hovered50, 3, 12), RGB(1, 106, 195));
  // Pictures from the sprite sheet: the close mark, the selected sidebar icon.
  const POINT closeOrigin = Origin(buttons[2]->Handle(), m_host.Handle());
  // This passes if grey 153 appears in the inner 10 x 10 square or if the centre is not the band
  // colour. It checks only that some picture was drawn.
  EXPECT_TRUE(
      shot.Contains({closeOrigin.x + 3, closeOrigin.y + 3, closeOrigin.x + 13, closeOrigin.y + 13},
                    RGB(153, 153, 153)) ||
      at(*buttons[2], 8, 8) != kBand);
  const POINT iconOrigin = Origin(selected1->Handle(), m_host.Handle());
  bool blueIcon = false;
  // Scans the 15 x 15 icon area from 11, 7 for a strongly blue pixel (blue above 200, red below
  // 120). Selection alone must switch DrawIcon to the second picture.
  for (int y = 7; y < 22 && !blueIcon; ++y) {
    for (int x = 11; x < 26 && !blueIcon; ++x) {
      const COLORREF c = shot(iconOrigin.x + x, iconOrigin.y + y);
      blueIcon = GetBValue(c) > 200 && GetRValue(c) < 120;
    }
  }
  EXPECT_TRUE(blueIcon) << "the selected type 1 button shows its hover picture";
  test::SaveShot(m_host.Handle(), L"controls_button_types");
}

TEST_F(Controls, HoverChangesTheLookAndTheClassCursorUntilTheMouseLeaves) {
  CSkinButton button(test::GalleryDisplay(), 50);
  ASSERT_TRUE(button.Create(m_host.Handle(), Spec(300, L"收藏", 40, 40, 80, 24)));
  const POINT origin = Origin(button.Handle(), m_host.Handle());
  // After the move, the button is hovered, the class cursor is the hand and the fill at 3, 12 is
  // the darker blue. WM_MOUSELEAVE must restore all three.
  Hover(button.Handle());
  EXPECT_TRUE(button.IsHovered());
  EXPECT_EQ(ClassCursor(button.Handle()), ::LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(CCapture(m_host.Handle())(origin.x + 3, origin.y + 12), RGB(1, 106, 195));
  Leave(button.Handle());
  EXPECT_FALSE(button.IsHovered());
  EXPECT_EQ(ClassCursor(button.Handle()), ::LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(CCapture(m_host.Handle())(origin.x + 3, origin.y + 12), kBlue);
  // Attached buttons become owner-drawn.
  HWND plain = ::CreateWindowW(L"BUTTON", L"x", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 40, 60,
                               24, m_host.Handle(), nullptr, nullptr, nullptr);
  CSkinButton attached(test::GalleryDisplay(), 6);
  // The plain button lies at 200, 40 in the host client, so its pixels are read without Origin.
  ASSERT_TRUE(attached.Attach(plain));
  EXPECT_EQ(::GetWindowLongW(plain, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(CCapture(m_host.Handle())(200 + 2, 40 + 2), kBlue);
}

TEST_F(Controls, CategoryTabShowsTheTextAfterDotsUnderlinesWhenSelectedAndPostsDoubleClicks) {
  CSubclassButton plain(test::GalleryDisplay());
  CSubclassButton dotted(test::GalleryDisplay());
  ASSERT_TRUE(plain.Create(m_host.Handle(), Spec(400, L"门窗", 116, 41, 65, 24)));
  ASSERT_TRUE(dotted.Create(m_host.Handle(), Spec(401, L"A..B", 184, 41, 65, 24)));
  // For the loop below to pass, the tab must draw only the text after "..". Any leftover of "A.."
  // would make the two tabs differ somewhere.
  CSubclassButton reference(test::GalleryDisplay());  // "B" alone draws the same pixels as "A..B"
  ASSERT_TRUE(reference.Create(m_host.Handle(), Spec(402, L"B", 252, 41, 65, 24)));
  plain.SetSelected(true);
  {
    CCapture shot(m_host.Handle());
    // Row 23 is the last row of a 24-high tab. Only the selected tab has the blue bar there.
    EXPECT_EQ(shot(116 + 30, 41 + 23), kBlue);  // the bar along the bottom
    EXPECT_EQ(shot(184 + 30, 41 + 23), RGB(255, 255, 255));
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 65; ++x) {
        // ASSERT_EQ ends the test at the first mismatch and reports its x, y, rather than flooding
        // the log with up to 1,560 failures.
        ASSERT_EQ(shot(184 + x, 41 + y), shot(252 + x, 41 + y)) << x << "," << y;
      }
    }
  }
  test::SaveShot(m_host.Handle(), L"controls_category_tabs");
  // Clearing first means only messages caused by the double-click are examined. The lParam must be
  // the C++ button object and not its window handle.
  m_host.posted.clear();
  ::SendMessageW(dotted.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
  Pump();
  bool found = false;
  for (const test::PostedMessage& message : m_host.posted) {
    if (message.message == gallery::WM_GALLERY_ACTION) {
      EXPECT_EQ(message.wParam, gallery::kActionRenameFolder);
      EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(&dotted));
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Controls, LibraryCardsShowRemoveIconOnHoverAndCatalogueCardsTheirFrame) {
  CSelTypeclassButton library(test::GalleryDisplay());
  CSelTypeclassButton catalogue(test::GalleryDisplay());
  ASSERT_TRUE(library.Create(m_host.Handle(), Spec(500, L"建筑图库", 20, 20, 159, 64)));
  library.SetSecondText(L"128 个图块");
  ASSERT_TRUE(catalogue.Create(m_host.Handle(), Spec(501, L"机械图库", 200, 20, 152, 57)));
  catalogue.SetCatalogue(true);
  catalogue.SetSecondText(L"56 MB");
  {
    CCapture shot(m_host.Handle());
    EXPECT_EQ(shot(20 + 5, 20 + 10), RGB(229, 229, 234));
    EXPECT_EQ(shot(20 + 5, 20 + 3), RGB(255, 255, 255));
    // Without hover, no remove-icon red may appear in the 14 x 14 square at the top-right of the
    // library card.
    EXPECT_FALSE(shot.Contains({20 + 138, 20, 20 + 152, 20 + 14}, RGB(235, 83, 80)));
    EXPECT_EQ(shot(200, 20 + 30), RGB(210, 210, 210));
    EXPECT_EQ(shot(200 + 5, 20 + 5), RGB(255, 255, 255));
  }
  // 20, 40 is outside the remove icon, so the cursor stays the arrow. 144, 6 is inside it, so the
  // cursor turns into the hand. A catalogue card shows the hand anywhere.
  Hover(library.Handle(), 20, 40);
  EXPECT_FALSE(library.IsOverRemoveIcon());
  EXPECT_EQ(ClassCursor(library.Handle()), ::LoadCursorW(nullptr, IDC_ARROW));
  Hover(library.Handle(), 144, 6);
  EXPECT_TRUE(library.IsOverRemoveIcon());
  EXPECT_EQ(ClassCursor(library.Handle()), ::LoadCursorW(nullptr, IDC_HAND));
  Hover(catalogue.Handle(), 20, 40);
  EXPECT_EQ(ClassCursor(catalogue.Handle()), ::LoadCursorW(nullptr, IDC_HAND));
  {
    CCapture shot(m_host.Handle());
    bool red = false;
    // The library card never got WM_MOUSELEAVE, so it is expected to still draw hovered, with a
    // reddish icon (red above 180, green below 110) in its top-right square.
    for (int y = 20; y < 34 && !red; ++y) {
      for (int x = 20 + 138; x < 20 + 152 && !red; ++x) {
        const COLORREF c = shot(x, y);
        red = GetRValue(c) > 180 && GetGValue(c) < 110;
      }
    }
    EXPECT_TRUE(red) << "remove icon while hovered";
    // The catalogue card is hovered now, so its inside must change from white to the grey fill.
    EXPECT_EQ(shot(200 + 5, 20 + 5), RGB(229, 229, 234));
  }
  test::SaveShot(m_host.Handle(), L"controls_library_cards");
}

TEST_F(Controls, FolderListPostsTheNotifyMessageRemembersAndHides) {
  ShareSelComboBox list(test::GalleryDisplay());
  ASSERT_TRUE(list.Create(m_host.Handle(), Spec(1002, L"", 150, 100, 98, 200)));
  for (const wchar_t* name : {L"收藏夹1", L"门窗", L"家具"}) {
    ::SendMessageW(list.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  ::SendMessageW(list.Handle(), CB_SETITEMHEIGHT, WPARAM(-1), 16);
  ::SendMessageW(list.Handle(), CB_SETITEMHEIGHT, 0, 16);
  EXPECT_FALSE(list.IsVisible());
  list.Show(SW_SHOW);
  ::SendMessageW(list.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  Pump(100);
  test::SaveShot(m_host.Handle(), L"controls_folder_list");
  ::SendMessageW(list.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  ::SendMessageW(list.Handle(), CB_SETCURSEL, 2, 0);
  m_host.posted.clear();
  ::SendMessageW(m_host.Handle(), WM_COMMAND, MAKEWPARAM(1002, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(list.Handle()));
  Pump();
  EXPECT_EQ(list.ChosenIndex(), 2);
  EXPECT_FALSE(list.IsVisible());
  ASSERT_FALSE(m_host.posted.empty());
  EXPECT_EQ(m_host.posted.back().message, gallery::WM_DIALOG_NOTIFY);
  EXPECT_EQ(m_host.posted.back().wParam, gallery::kNotifyItemPicked);
  EXPECT_EQ(m_host.posted.back().lParam, 0);
}

TEST_F(Controls, ProgressBarRefusesPositionsOutsideItsRangeAndDrawsTheBar) {
  CProgressCtrlOwner bar(test::GalleryDisplay());
  ASSERT_TRUE(bar.Create(m_host.Handle(), Spec(0, L"", 100, 100, 200, 12)));
  bar.Model().SetRange(0, 100);
  // 101 is outside 0..100, so SetPos must return -1 and leave the position at 50.
  EXPECT_EQ(bar.SetPos(50), 0);
  EXPECT_EQ(bar.SetPos(101), -1);
  EXPECT_EQ(bar.Model().Pos(), 50);
  {
    CCapture shot(m_host.Handle());
    // Half of a 200-wide bar is filled, up to about x 100. So x 50 reads the bar colour, x 150
    // reads the track and row 100, the top edge, reads the border.
    EXPECT_EQ(shot(100 + 50, 106), bar.barColour);
    EXPECT_EQ(shot(100 + 150, 106), bar.trackColour);
    EXPECT_EQ(shot(100 + 100, 100), bar.borderColour);
  }
  test::SaveShot(m_host.Handle(), L"controls_progress_bar");
}

TEST_F(Controls, ScrollBarOverlayCoversTheBarAndShowsTheThumbOnlyOnTallBars) {
  // Both list boxes get 200 items, so both scroll. One is 343 high and the other only 44.
  HWND tall = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER,
                                20, 20, 200, 343, m_host.Handle(), nullptr, nullptr, nullptr);
  HWND low = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER,
                               260, 20, 200, 44, m_host.Handle(), nullptr, nullptr, nullptr);
  for (int i = 0; i < 200; ++i) {
    const std::wstring item = L"项目 " + std::to_wstring(i);
    ::SendMessageW(tall, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageW(low, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  CScrollBarEx tallOverlay;
  CScrollBarEx lowOverlay;
  ASSERT_TRUE(tallOverlay.Attach(tall));
  ASSERT_TRUE(lowOverlay.Attach(low));
  Pump();
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetScrollBarInfo(tall, OBJID_VSCROLL, &info));
  RECT overlay;
  ::GetWindowRect(tallOverlay.Handle(), &overlay);
  EXPECT_EQ(overlay.left, info.rcScrollBar.left);
  EXPECT_EQ(overlay.top, info.rcScrollBar.top);
  EXPECT_EQ(overlay.bottom, info.rcScrollBar.bottom);
  EXPECT_TRUE(tallOverlay.IsVisible());
  // The list box must gain WS_CLIPSIBLINGS so that its own painting leaves out the area of the
  // overlay, which is a sibling window.
  EXPECT_NE(::GetWindowLongW(tall, GWL_STYLE) & WS_CLIPSIBLINGS, 0);

  const COLORREF thumb = RGB(220, 221, 225);
  const COLORREF grip = RGB(199, 200, 205);
  {
    CCapture tallShot(tallOverlay.Handle());
    EXPECT_EQ(tallShot(2, tallShot.Height() - 2), kBand);  // bottom cap, far from the thumb
    // The thumb positions from GetScrollBarInfo are relative to the native bar, which shares its
    // top with the overlay. So the grip is looked for within 3 rows of their midpoint.
    const int middle = (info.xyThumbTop + info.xyThumbBottom) / 2;
    EXPECT_TRUE(tallShot.Contains({0, middle - 3, tallShot.Width(), middle + 3}, grip));
    EXPECT_TRUE(tallShot.Contains({0, 0, tallShot.Width(), tallShot.Height()}, thumb));
    CCapture lowShot(lowOverlay.Handle());
    // The 44-high bar must show no thumb colour anywhere, only the band colour.
    EXPECT_FALSE(lowShot.Contains({0, 0, lowShot.Width(), lowShot.Height()}, thumb));
    EXPECT_EQ(lowShot(2, lowShot.Height() / 2), kBand);
  }
  test::SaveShot(m_host.Handle(), L"controls_scroll_bar_overlay");
}

// What a message box showed, read by a step of its modal run before the press.
struct PopTipRun {
  int pressId = 0;
  std::wstring shotName;
  bool secondVisible = false;
  RECT firstButton{};
  bool messageHigh = false;  // text found in the upper message line 64..72
  bool messageLow = false;   // text found in 97..106, where only a second line reaches
};

// The single step reads the dialog while it runs modally. It records whether the second button
// shows and maps the first button's screen rectangle into dialog client coordinates. It looks for
// dark pixels (red below 160) in columns 100 to 246 of both bands, then posts a click on pressId.
// Posting lets the step return before the dialog ends its modal loop.
INT_PTR RunPopTip(CPopTipDlg& dialog, PopTipRun& run) {
  return test::RunWithSteps(
      dialog, {[&] {
        HWND window = dialog.Handle();
        run.secondVisible = ::IsWindowVisible(::GetDlgItem(window, CPopTipDlg::kSecondButtonId));
        ::GetWindowRect(::GetDlgItem(window, CPopTipDlg::kFirstButtonId), &run.firstButton);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&run.firstButton), 2);
        {
          CCapture shot(window);
          auto hasText = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y) {
              for (int x = 100; x < 247; ++x) {
                if (GetRValue(shot(x, y)) < 160) return true;
              }
            }
            return false;
          };
          run.messageHigh = hasText(64, 72);
          run.messageLow = hasText(97, 106);
        }
        test::SaveShot(window, run.shotName);
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(run.pressId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, run.pressId)));
      }});
}

TEST_F(Controls, MessageBoxWithTwoButtonsAndSecondLine) {
  struct Case {
    int pressId;
    INT_PTR result;
  };
  // The first button must end the dialog with IDOK. The second button and the close button must
  // both end it with IDCANCEL.
  const Case cases[] = {{CPopTipDlg::kFirstButtonId, IDOK},
                        {CPopTipDlg::kSecondButtonId, IDCANCEL},
                        {CPopTipDlg::kCloseButtonId, IDCANCEL}};
  for (const Case& c : cases) {
    // A fresh dialog is used for each case. All three cases write the same screenshot name, so the
    // last case's image is the one kept.
    CPopTipDlg dialog(test::GalleryDisplay(), m_host.Handle());
    dialog.Configure(L"收藏图块", true, L"此位置包含同名图块", L"是否替换", L"替换", L"取消");
    PopTipRun run;
    run.pressId = c.pressId;
    run.shotName = L"controls_message_box_two_buttons";
    EXPECT_EQ(RunPopTip(dialog, run), c.result) << c.pressId;
    EXPECT_TRUE(run.secondVisible);
    EXPECT_EQ(run.firstButton.left, 74);
    EXPECT_EQ(run.firstButton.top, 138);
    EXPECT_TRUE(run.messageHigh);
    EXPECT_TRUE(run.messageLow);
  }
}

TEST_F(Controls, MessageBoxWithOneButtonDrawsTheMessageLower) {
  CPopTipDlg dialog(test::GalleryDisplay(), m_host.Handle());
  dialog.Configure(L"Tesselo", false, L"图库下载失败", L"", L"确定", L"");
  PopTipRun run;
  run.pressId = CPopTipDlg::kFirstButtonId;
  run.shotName = L"controls_message_box_one_button";
  EXPECT_EQ(RunPopTip(dialog, run), IDOK);
  EXPECT_FALSE(run.secondVisible);
  // 267 / 2 is 133 in integer arithmetic. The single 80-wide button must start there.
  EXPECT_EQ(run.firstButton.left, 267 / 2);
  EXPECT_EQ(run.firstButton.right - run.firstButton.left, 80);
  // Both bands stay empty, so the one-line message has to be drawn outside them.
  EXPECT_FALSE(run.messageHigh);
  EXPECT_FALSE(run.messageLow);
}

}  // namespace
}  // namespace dx
