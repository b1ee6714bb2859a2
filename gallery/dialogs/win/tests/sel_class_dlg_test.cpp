// The library selector under Wine: its rows of cards, the limit of eight libraries, Show.xml
// written on "完成", and the reload offered while the catalogue is empty.
#include "gallery/dialogs/win/sel_class_dlg.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/dialogs/sel_class_rules.h"
#include "shared/base/wide_text.h"

namespace dx {
namespace {

using test::CCapture;
using test::RunWithSteps;
namespace fs = std::filesystem;

// Colour of the "更多图库" section bar, sampled at x = 32.
constexpr COLORREF kSectionBar = RGB(195, 197, 199);

// Builds libraries 图库1..图库N with descriptions 说明1..说明N. A count of 0 gives an empty catalogue.
std::vector<SelectorLibrary> Catalogue(int count) {
  std::vector<SelectorLibrary> out;
  for (int i = 1; i <= count; ++i) {
    out.push_back({u"图库" + base::ToU16(std::to_wstring(i)), u"说明" + base::ToU16(std::to_wstring(i))});
  }
  return out;
}

class Selector : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Open(1000, 700));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    m_root = fs::path(temp) / L"dx_selector_tests";
    // The root is removed but not recreated, so a test that writes no Show.xml starts with no file
    // at all.
    fs::remove_all(m_root);
    m_showList = m_root / L"Blocara" / L"Show.xml";
  }
  void TearDown() override {
    m_host.EndDialog(0);
    std::error_code error;
    fs::remove_all(m_root, error);
  }
  // Show.xml listing the first `count` libraries of the catalogue.
  void WriteShowList(int count) {
    std::vector<std::u16string> names;
    for (const SelectorLibrary& library : Catalogue(count)) names.push_back(library.name);
    ASSERT_TRUE(dx::WriteShowList(base::ToU16(m_showList.wstring()), names));
  }
  void Prepare(CSelClassDlg& dialog, int catalogueSize) {
    dialog.SetShowListPath(base::ToU16(m_showList.wstring()));
    dialog.SetCatalogue(Catalogue(catalogueSize));
  }
  static void Press(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
  }
  static RECT ChildRect(HWND dialog, int id) {
    RECT area{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &area);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    return area;
  }
  static bool Visible(HWND dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE;
  }
  // A visible top-level window of this thread other than the ones named.
  static HWND OtherWindow(HWND a, HWND b) {
    struct Search {
      HWND a, b, found;
    } search{a, b, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (window == s->a || window == s->b || !::IsWindowVisible(window)) return TRUE;
          s->found = window;
          // Returning FALSE stops EnumThreadWindows at the first visible window that is neither of
          // the two given.
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  test::CHostDialog m_host;
  fs::path m_root;
  fs::path m_showList;
};

TEST_F(Selector, FourLibrariesFillOneRowFiveTakeASecondAndMoveTheRestDown) {
  struct Case {
    int libraries;
    int moreBarY;         // the "更多图库" bar, 236 + m
    int firstCatalogueY;  // 274 + m
  };
  // A fifth chosen library opens a second row and moves the bar and the catalogue down by 60. For
  // example, the bar moves from 240 to 300 and the first catalogue card from 274 to 334.
  for (const Case& c : {Case{4, 240, 274}, Case{5, 300, 334}}) {
    WriteShowList(c.libraries);
    CSelClassDlg dialog(test::GalleryDisplay(), m_host.Handle());
    Prepare(dialog, 9);
    RECT sixth{}, seventh{}, catalogue{}, done{};
    bool seventhShown = false, barThere = false, firstCatalogueShown = true;
    const INT_PTR result = RunWithSteps(
        dialog, {[&] {
          HWND window = dialog.Handle();
          // Ids 1006 and 1007 are the sixth and seventh chosen-library slots. The sixth stays on
          // row one at 31 + 5 × 155 = 806; the seventh is shown only once there is a second row.
          sixth = ChildRect(window, 1006);
          seventh = ChildRect(window, 1007);
          seventhShown = Visible(window, 1007);
          // The chosen libraries' cards are not offered again.
          firstCatalogueShown = Visible(window, CSelClassDlg::kFirstCatalogueId);
          // The first `libraries` catalogue cards are hidden because they are already chosen. The
          // card after them is the first one shown, and it must sit at the catalogue's left edge.
          catalogue = ChildRect(window, CSelClassDlg::kFirstCatalogueId + c.libraries);
          done = ChildRect(window, CSelClassDlg::kDoneId);
          barThere = CCapture(window)(32, c.moreBarY) == kSectionBar;
          if (c.libraries == 5) test::SaveShot(window, L"selector_two_rows");
          Press(window, CSelClassDlg::kCloseId);
        }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.SecondRow(), c.libraries == 5);
    EXPECT_EQ(sixth.left, 31 + 5 * 155);
    EXPECT_EQ(sixth.top, 146);
    EXPECT_EQ(seventhShown, c.libraries == 5);
    if (c.libraries == 5) {
      EXPECT_EQ(seventh.left, 31);
      EXPECT_EQ(seventh.top, 218);
      EXPECT_EQ(seventh.right - seventh.left, 152);
      EXPECT_EQ(seventh.bottom - seventh.top, 67);
    }
    EXPECT_TRUE(barThere) << c.libraries;
    EXPECT_FALSE(firstCatalogueShown);
    EXPECT_EQ(catalogue.left, 31);
    EXPECT_EQ(catalogue.top, c.firstCatalogueY);
    EXPECT_EQ(catalogue.right - catalogue.left, 145);
    // The done button stays at (410, 523) whether there are one or two rows.
    EXPECT_EQ(done.left, 410);
    EXPECT_EQ(done.top, 523);
  }
}

TEST_F(Selector, ANinthLibraryIsRefusedWithTheLimitMessage) {
  WriteShowList(8);
  // Show.xml bytes before the attempt; a refused ninth library must leave them unchanged.
  const std::string before = [&] {
    std::ifstream in(m_showList, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  CSelClassDlg dialog(test::GalleryDisplay(), m_host.Handle());
  Prepare(dialog, 10);
  HWND message = nullptr;
  bool ninthStillOffered = false;
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] { Press(dialog.Handle(), CSelClassDlg::kFirstCatalogueId + 8); },
                  [&] {
                    message = OtherWindow(dialog.Handle(), m_host.Handle());
                    if (message == nullptr) return;
                    test::SaveShot(message, L"selector_limit_message");
                    Press(message, CPopTipDlg::kFirstButtonId);
                  },
                  [&] {
                    // The refused card stays in the catalogue instead of moving to the chosen row.
                    ninthStillOffered = Visible(dialog.Handle(), CSelClassDlg::kFirstCatalogueId + 8);
                    Press(dialog.Handle(), CSelClassDlg::kCloseId);
                  },
              });
  EXPECT_NE(message, nullptr);
  EXPECT_TRUE(ninthStillOffered);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.ShownList().size(), 8u);
  std::ifstream in(m_showList, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(Selector, DoneWritesTheChoiceAndQuickSecondPressesCountOnce) {
  WriteShowList(3);
  CSelClassDlg dialog(test::GalleryDisplay(), m_host.Handle());
  Prepare(dialog, 6);
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] {
                    // Remove "图库2" (the second chosen card), then add 图库5 and, within
                    // half a second, 图库6.
                    Press(dialog.Handle(), 1004);
                    Press(dialog.Handle(), CSelClassDlg::kFirstCatalogueId + 4);
                    // This press comes within half a second of the one before, so 图库6 is not
                    // added.
                    Press(dialog.Handle(), CSelClassDlg::kFirstCatalogueId + 5);
                  },
                  [] {},
                  [] {},
                  [] {},
                  [&] { Press(dialog.Handle(), CSelClassDlg::kDoneId); },
              });
  EXPECT_EQ(result, IDOK);
  // 图库2 is removed, 图库5 is added and 图库6 is ignored, giving the list that Done writes.
  EXPECT_EQ(ReadShowList(base::ToU16(m_showList.wstring())),
            (std::vector<std::u16string>{u"图库1", u"图库3", u"图库5"}));
}

TEST_F(Selector, AnEmptyCatalogueOffersReloadUntilItBringsLibraries) {
  CSelClassDlg dialog(test::GalleryDisplay(), m_host.Handle());
  dialog.SetShowListPath(base::ToU16(m_showList.wstring()));
  int reloads = 0;
  // The first reload returns nothing; the second returns three libraries. The count also shows the
  // final press did not reload again.
  dialog.SetReload([&] {
    ++reloads;
    return reloads == 1 ? std::vector<SelectorLibrary>{} : Catalogue(3);
  });
  std::wstring buttonBefore, buttonAfterFailure, buttonAfter;
  bool notePainted = false, noteAfter = true, stillOpen = false, cardAfter = false;
  auto text = [&](int id) {
    wchar_t buffer[32] = {};
    ::GetWindowTextW(::GetDlgItem(dialog.Handle(), id), buffer, 32);
    return std::wstring(buffer);
  };
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] {
                    buttonBefore = text(CSelClassDlg::kDoneId);
                    // While the catalogue is empty, a note is painted in this grey at (40, 280).
                    // It must be gone once libraries arrive.
                    notePainted = CCapture(dialog.Handle())(40, 280) == RGB(242, 243, 245);
                    test::SaveShot(dialog.Handle(), L"selector_no_catalogue");
                    Press(dialog.Handle(), CSelClassDlg::kDoneId);
                  },
                  [&] {
                    buttonAfterFailure = text(CSelClassDlg::kDoneId);
                    // The button still reads "重新加载" after a failed reload, so this press retries.
                    Press(dialog.Handle(), CSelClassDlg::kDoneId);
                  },
                  [&] {
                    stillOpen = ::IsWindow(dialog.Handle()) != FALSE;
                    buttonAfter = text(CSelClassDlg::kDoneId);
                    cardAfter = Visible(dialog.Handle(), CSelClassDlg::kFirstCatalogueId + 2);
                    noteAfter = CCapture(dialog.Handle())(40, 280) == RGB(242, 243, 245);
                    // Now labelled "完成", this press ends the dialog. With no library chosen it
                    // writes an empty Show.xml.
                    Press(dialog.Handle(), CSelClassDlg::kDoneId);
                  },
              });
  EXPECT_EQ(buttonBefore, L"重新加载");
  EXPECT_TRUE(notePainted);
  EXPECT_EQ(buttonAfterFailure, L"重新加载");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(buttonAfter, L"完成");
  EXPECT_TRUE(cardAfter);
  EXPECT_FALSE(noteAfter);
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(fs::exists(m_showList));
  EXPECT_TRUE(ReadShowList(base::ToU16(m_showList.wstring())).empty());
}

}  // namespace
}  // namespace dx
