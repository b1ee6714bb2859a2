// The collect, folder and wait dialogs under Wine, driven by timed steps.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/dialogs/win/collection_dlg.h"
#include "gallery/dialogs/win/domodal_dlg.h"
#include "gallery/dialogs/win/folder_dialogs.h"
#include "gallery/preview/win/thumbnail_win32.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/base/wide_text.h"
#include "tools/dwggen/dwg_sample_writer.h"

namespace dx {
namespace {

using test::CCapture;
using test::RunWithSteps;

// Frame colour expected around the name box after a rejected name; it is sampled at (31, 90).
constexpr COLORREF kErrorColour = RGB(235, 83, 80);
namespace fs = std::filesystem;

class Dialogs : public ::testing::Test {
 protected:
  // The temporary root is wiped and recreated, so every test starts with an empty folder tree.
  void SetUp() override {
    ASSERT_TRUE(m_host.Open(760, 480));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    m_root = fs::path(temp) / L"dx_dialog_tests";
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override {
    m_host.EndDialog(0);
    std::error_code error;
    // The error_code overload keeps a locked or already-missing folder from throwing out of
    // TearDown.
    fs::remove_all(m_root, error);
  }

  // Sets the name box text directly, without keystrokes, so a confirm still needs Press or a
  // posted Enter.
  static void Type(HWND dialog, const wchar_t* text) {
    ::SetWindowTextW(::GetDlgItem(dialog, CFolderNameDlg::kEditId), text);
  }
  // Posted rather than sent, so the click is handled by the dialog's own loop after the step
  // returns; its effect is visible from the next step on.
  static void Press(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
  }
  // Reads the whole file as raw bytes, so copies can be compared exactly.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::CHostDialog m_host;
  fs::path m_root;
};

TEST_F(Dialogs, NewFolderShowsErrorsUntilTheNameIsFreeAndTrimsIt) {
  fs::create_directories(m_root / L"家具");
  CNewFolderDlg dialog(test::GalleryDisplay(), m_host.Handle());
  dialog.SetParentFolder(base::ToU16(m_root.wstring()));
  dialog.SetName(u"收藏夹1");
  HWND window = nullptr;
  bool frameRed = false, frameGreyAfterTyping = false;
  CFolderNameDlg::ErrorState afterDot{}, afterExisting{}, afterTyping{};
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] {
                    window = dialog.Handle();
                    Type(window, L"家具");
                    Press(window, CFolderNameDlg::kConfirmId);
                  },
                  [&] {
                    afterExisting = dialog.Error();
                    // Pixel (31, 90) lies on the name box frame; it must be red while the "exists"
                    // error is shown.
                    frameRed = CCapture(window)(31, 90) == kErrorColour;
                    test::SaveShot(window, L"dialogs_new_folder_error");
                    Type(window, L"a.b");
                    Press(window, CFolderNameDlg::kConfirmId);
                  },
                  [&] {
                    afterDot = dialog.Error();
                    // Only typing here, with no press: the next step checks that editing alone
                    // clears the error and greys the frame.
                    Type(window, L"家具2");
                  },
                  [&] {
                    afterTyping = dialog.Error();
                    frameGreyAfterTyping = CCapture(window)(31, 90) == RGB(183, 183, 183);
                    Type(window, L"  新文件夹  ");
                    Press(window, CFolderNameDlg::kConfirmId);
                  },
              });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(afterExisting, CFolderNameDlg::kNameExists);
  EXPECT_TRUE(frameRed);
  EXPECT_EQ(afterDot, CFolderNameDlg::kSpecialCharacters);
  EXPECT_EQ(afterTyping, CFolderNameDlg::kNoError);
  EXPECT_TRUE(frameGreyAfterTyping);
  // Surrounding spaces are dropped from the accepted name.
  EXPECT_EQ(dialog.Name(), u"新文件夹");
}

TEST_F(Dialogs, RenameToTheSameNameCancelsEmptyNameDoesNothingEscapeIsSwallowed) {
  CModifyFolderDlg dialog(test::GalleryDisplay(), m_host.Handle());
  dialog.SetParentFolder(base::ToU16(m_root.wstring()));
  dialog.SetCurrentName(u"门窗");
  bool openAfterEscape = false, openAfterEmpty = false;
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] {
                    test::SaveShot(dialog.Handle(), L"dialogs_rename");
                    ::PostMessageW(::GetDlgItem(dialog.Handle(), CFolderNameDlg::kEditId),
                                   WM_KEYDOWN, VK_ESCAPE, 0);
                  },
                  [&] {
                    openAfterEscape = ::IsWindow(dialog.Handle()) != FALSE;
                    Type(dialog.Handle(), L"   ");
                    Press(dialog.Handle(), CFolderNameDlg::kConfirmId);
                  },
                  [&] {
                    openAfterEmpty = ::IsWindow(dialog.Handle()) != FALSE;
                    // With its spaces trimmed this equals the current name, so the dialog ends
                    // with IDCANCEL instead of renaming.
                    Type(dialog.Handle(), L" 门窗 ");
                    Press(dialog.Handle(), CFolderNameDlg::kConfirmId);
                  },
              });
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterEmpty);
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Dialogs, RenamingABlockFileChecksTheNameWithItsExtensionAndEnterConfirms) {
  std::ofstream(m_root / L"door.dwg") << "x";
  CModifyFolderDlg dialog(test::GalleryDisplay(), m_host.Handle());
  dialog.SetParentFolder(base::ToU16(m_root.wstring()));
  dialog.SetCurrentName(u"old");
  // With a block file set, a typed name is checked with the file's ".dwg" extension, so "door"
  // collides with door.dwg.
  dialog.SetBlockFile(base::ToU16((m_root / L"old.dwg").wstring()));
  CFolderNameDlg::ErrorState afterExisting{};
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] {
                    Type(dialog.Handle(), L"door");
                    ::PostMessageW(::GetDlgItem(dialog.Handle(), CFolderNameDlg::kEditId),
                                   WM_KEYDOWN, VK_RETURN, 0);
                  },
                  [&] {
                    afterExisting = dialog.Error();
                    Type(dialog.Handle(), L"window");
                    ::PostMessageW(::GetDlgItem(dialog.Handle(), CFolderNameDlg::kEditId),
                                   WM_KEYDOWN, VK_RETURN, 0);
                  },
              });
  EXPECT_EQ(afterExisting, CFolderNameDlg::kNameExists);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.Name(), u"window");
}

TEST_F(Dialogs, RenamingNeverCutsALongName) {
  // 80 characters, unchanged: confirming returns IDCANCEL. The 70-character new name below must
  // come back whole in Name().
  const std::u16string longOld(80, u'旧');
  CModifyFolderDlg unchanged(test::GalleryDisplay(), m_host.Handle());
  unchanged.SetParentFolder(base::ToU16(m_root.wstring()));
  unchanged.SetCurrentName(longOld);
  EXPECT_EQ(
      RunWithSteps(unchanged, {[&] { Press(unchanged.Handle(), CFolderNameDlg::kConfirmId); }}),
      IDCANCEL);

  CModifyFolderDlg renamed(test::GalleryDisplay(), m_host.Handle());
  renamed.SetParentFolder(base::ToU16(m_root.wstring()));
  renamed.SetCurrentName(u"短");
  const INT_PTR result = RunWithSteps(renamed, {[&] {
                                        Type(renamed.Handle(), std::wstring(70, L'新').c_str());
                                        Press(renamed.Handle(), CFolderNameDlg::kConfirmId);
                                      }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(renamed.Name(), std::u16string(70, u'新'));
}

class Collect : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    m_favourites = m_root / L"Blocara" / L"我的收藏";
    m_source = m_root / L"Door.dwg";
    // A generated 180×120 drawing stands in as the block to collect. Its preview is read back in
    // Run for the thumbnail.
    WriteBytesToFile(m_source,
                     BuildDwgSample(MakeDrawingPicture(180, 120, 4, false), DwgVariant::kGood));
  }

  // Runs the dialog for the block "Door"; `steps` run after the first look.
  INT_PTR Run(CCollectiondlg& dialog, std::vector<std::function<void()>> steps) {
    dialog.SetDataFolder(base::ToU16(m_root.wstring()));
    dialog.SetBlockName(u"Door");
    dialog.SetSourcePath(base::ToU16(m_source.wstring()));
    // The preview bitmap is a local of Run, so it lives for the whole RunWithSteps call that shows
    // it.
    base::CWindowDc screen(nullptr);
    base::CBitmap preview(ReadDwgPreview(screen.Get(), m_source.c_str()));
    dialog.SetThumbnail(preview.Get());
    return RunWithSteps(dialog, std::move(steps));
  }

  fs::path m_favourites;
  fs::path m_source;
};

TEST_F(Collect, CopiesIntoThePickedFolderUnderTheLowerCaseName) {
  fs::create_directories(m_favourites / L"F");
  fs::create_directories(m_favourites / L"G");
  CCollectiondlg dialog(test::GalleryDisplay(), m_host.Handle());
  std::u16string firstSelected;
  int entries = 0;
  bool nameBoxBlue = false, listOpened = false;
  const INT_PTR result = Run(
      dialog, {
                  [&] {
                    // Hovering the name box outlines it in blue.
                    ::SendMessageW(dialog.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 70));
                    // The mouse is moved to (200, 70) inside the name box, and the colour is
                    // sampled on its outline at (164, 70).
                    nameBoxBlue = CCapture(dialog.Handle())(164, 70) == RGB(41, 117, 230);
                    // A press in the folder box opens the folder list.
                    HWND list = ::GetDlgItem(dialog.Handle(), CCollectiondlg::kFolderListId);
                    RECT box;
                    ::GetWindowRect(list, &box);
                    ::MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&box), 2);
                    ::SendMessageW(dialog.Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                                   MAKELPARAM(box.left + 5, box.top + 5));
                    listOpened = ::IsWindowVisible(list) != FALSE;
                    ::SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
                  },
                  [&] {
                    firstSelected = dialog.SelectedFolder();
                    HWND list = ::GetDlgItem(dialog.Handle(), CCollectiondlg::kFolderListId);
                    entries = int(::SendMessageW(list, CB_GETCOUNT, 0, 0));
                    test::SaveShot(dialog.Handle(), L"dialogs_collect");
                    // Pick the entry that is not selected yet.
                    const int other = firstSelected == u"F" ? 1 : 0;
                    ::SendMessageW(list, CB_SETCURSEL, other, 0);
                    ::SendMessageW(dialog.Handle(), WM_COMMAND,
                                   MAKEWPARAM(CCollectiondlg::kFolderListId, CBN_SELENDOK),
                                   reinterpret_cast<LPARAM>(list));
                  },
                  [&] { Press(dialog.Handle(), CCollectiondlg::kCollectId); },
              });
  EXPECT_EQ(entries, 2);
  EXPECT_TRUE(nameBoxBlue);
  EXPECT_TRUE(listOpened);
  EXPECT_EQ(result, IDOK);
  EXPECT_NE(dialog.SelectedFolder(), firstSelected);
  // The block named "Door" is stored as the lower-case "door.dwg".
  const fs::path stored = m_favourites / base::ToWide(dialog.SelectedFolder()) / L"door.dwg";
  EXPECT_TRUE(fs::exists(stored));
  EXPECT_EQ(Read(stored), Read(m_source));
  EXPECT_FALSE(dialog.InvalidName());
}

TEST_F(Collect, ExistingBlockIsReplacedOnlyWhenTheUserAgrees) {
  fs::create_directories(m_favourites / L"F");
  const fs::path target = m_favourites / L"F" / L"door.dwg";
  struct Case {
    int answer;
    INT_PTR result;
    bool replaced;
  };
  // The second button declines the replacement: the old bytes stay and the result is IDCANCEL. The
  // first accepts: the source is copied over and the result is IDOK.
  for (const Case& c : {Case{CPopTipDlg::kSecondButtonId, IDCANCEL, false},
                        Case{CPopTipDlg::kFirstButtonId, IDOK, true}}) {
    // The target is rewritten in each round, so the second case starts from an old block again.
    std::ofstream(target, std::ios::binary) << "older block";
    CCollectiondlg dialog(test::GalleryDisplay(), m_host.Handle());
    bool asked = false;
    const INT_PTR result =
        Run(dialog, {
                        [&] { Press(dialog.Handle(), CCollectiondlg::kCollectId); },
                        [&] {
                          HWND question = test::FindDialogWithChild(CPopTipDlg::kFirstButtonId);
                          // Counts as asked only if the question box is found and the collect
                          // dialog is hidden behind it.
                          asked = question != nullptr && !::IsWindowVisible(dialog.Handle());
                          if (question == nullptr) return;
                          if (c.replaced) test::SaveShot(question, L"dialogs_collect_replace");
                          Press(question, c.answer);
                        },
                    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Read(target) == Read(m_source), c.replaced);
  }
}

TEST_F(Collect, WithoutFavouritesFoldersOffersTheFirstDefaultAndCancelCopiesNothing) {
  CCollectiondlg dialog(test::GalleryDisplay(), m_host.Handle());
  const INT_PTR result = Run(dialog, {[&] { Press(dialog.Handle(), CCollectiondlg::kCancelId); }});
  EXPECT_EQ(result, IDCANCEL);
  // With no favourites folders on disk, the first default name is offered. Cancelling leaves even
  // the favourites folder uncreated.
  EXPECT_EQ(dialog.SelectedFolder(), u"收藏夹1");
  EXPECT_FALSE(fs::exists(m_favourites));
}

TEST_F(Collect, MissingTargetFolderEndsWithCancel) {
  // "收藏夹1" is offered but does not exist: the copy fails.
  CCollectiondlg dialog(test::GalleryDisplay(), m_host.Handle());
  // The same first default is offered here, but collecting into a folder that does not exist
  // fails, so the result is IDCANCEL.
  const INT_PTR result = Run(dialog, {[&] { Press(dialog.Handle(), CCollectiondlg::kCollectId); }});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Dialogs, WaitPostsKeepAliveEveryThirdTickUntilTheAnswerComes) {
  int userId = kUserIdWaiting;
  HWND hostWindow = m_host.Handle();
  CDomodalDlg wait(m_host.Handle(), userId, hostWindow);
  bool invisible = false;
  std::vector<std::function<void()>> steps;
  steps.push_back([&] { invisible = !::IsWindowVisible(wait.Handle()); });
  // About 2.6 s of waiting, then the host's answer.
  for (int i = 0; i < 16; ++i) steps.push_back([] {});
  // Changing the shared userId is the host's answer; the dialog reads it by reference and ends
  // with IDOK.
  steps.push_back([&] { userId = 7; });
  m_host.posted.clear();
  const DWORD start = ::GetTickCount();
  const INT_PTR result = RunWithSteps(wait, std::move(steps));
  const DWORD elapsed = ::GetTickCount() - start;
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(invisible);
  // Upper bound on the whole wait, so an answer that is never noticed fails the test instead of
  // hanging it.
  EXPECT_LT(elapsed, 5000u);
  int keepAlives = 0;
  for (const test::PostedMessage& m : m_host.posted) {
    // Only WM_USER + 104 counts as a keep-alive. Over this wait exactly one must be posted,
    // carrying the host handle and 14.
    if (m.message != WM_USER + 104) continue;
    ++keepAlives;
    EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(m_host.Handle()));
    EXPECT_EQ(m.lParam, 14);
  }
  EXPECT_EQ(keepAlives, 1);
}

TEST_F(Dialogs, WaitEndsAtTheFirstTickWhenTheHostIsGone) {
  int userId = kUserIdWaiting;
  // A null host window means no host to wait for: DoModal returns at once with IDOK, and nothing
  // is posted.
  HWND hostWindow = nullptr;
  CDomodalDlg wait(m_host.Handle(), userId, hostWindow);
  m_host.posted.clear();
  EXPECT_EQ(wait.DoModal(), IDOK);
  EXPECT_TRUE(m_host.posted.empty());
}

}  // namespace
}  // namespace dx
