// Windows-side tests of the dialog framework, run under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <vector>

#include "shared/framework/app.h"
#include "shared/framework/control.h"
#include "shared/framework/dialog.h"
#include "shared/framework/file_dialog.h"
#include "shared/framework/placement.h"
#include "shared/framework/worker.h"

using framework::CDialog;

namespace {

constexpr UINT kTestDialog = 200;
// The hidden-dialog test expects this template to lack WS_VISIBLE.
constexpr UINT kHiddenDialog = 201;
// A message number private to these tests, in the WM_USER range the system leaves to the program.
constexpr UINT kPrivateMessage = WM_USER + 77;

// Records what reaches it and ends itself from a timer.
class CRecordingDialog : public CDialog {
 public:
  explicit CRecordingDialog(UINT id = kTestDialog) : CDialog(id) {}
  std::vector<UINT_PTR> timers;
  std::vector<WPARAM> privateMessages;
  int returnKeysSeen = 0;
  bool visibleAtInit = false;
  bool ranInit = false;

 protected:
  bool OnInitDialog() override {
    ranInit = true;
    // This is read before the system shows the dialog, so it reflects only the template's own
    // WS_VISIBLE.
    visibleAtInit = (::GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    // Timer 7 starts a sequence that posts the test messages and then arms timer 8 to end the run,
    // so no user input is needed.
    StartTimer(7, 10);
    return true;
  }
  void OnTimer(UINT_PTR id) override {
    timers.push_back(id);
    if (id == 7) {
      StopTimer(7);
      Post(kPrivateMessage, 5, 0);
      // Keystrokes reach PreTranslateMessage before the dialog manager.
      Post(WM_KEYDOWN, VK_RETURN, 0);
      StartTimer(8, 10);
    } else if (id == 8) {
      StopTimer(8);
      // 42 is the value the test expects DoModal to return.
      EndDialog(42);
    }
  }
  bool OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != kPrivateMessage) return false;
    privateMessages.push_back(wParam);
    *result = 1;
    return true;
  }
  bool PreTranslateMessage(MSG* message) override {
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
      ++returnKeysSeen;
      return true;  // consumed: Enter must not end the dialog
    }
    return false;
  }
};

TEST(Dialog, ModalRunDispatchesTimersPrivateMessagesAndResult) {
  CRecordingDialog dialog;
  EXPECT_EQ(dialog.DoModal(), 42);
  EXPECT_TRUE(dialog.ranInit);
  // Timer 7 fires before timer 8, and the private message arrives once with wParam 5. Enter
  // reaches PreTranslateMessage exactly once.
  EXPECT_EQ(dialog.timers, (std::vector<UINT_PTR>{7, 8}));
  EXPECT_EQ(dialog.privateMessages, std::vector<WPARAM>{5});
  EXPECT_EQ(dialog.returnKeysSeen, 1);
  // After the run the window has been destroyed and WM_NCDESTROY unbound the object, so the handle
  // is null.
  EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(Dialog, MissingTemplateFailsWithMinusOne) {
  // No template has id 999, so creation fails and DoModal returns -1 without entering its loop.
  CDialog dialog(999);
  EXPECT_EQ(dialog.DoModal(), -1);
}

// Ends through a quit message: the run ends and the quit reaches the caller.
class CQuitDialog : public CDialog {
 public:
  CQuitDialog() : CDialog(kHiddenDialog) {}
  bool shown = false;

 protected:
  bool OnInitDialog() override {
    ::PostQuitMessage(3);
    return true;
  }
};

TEST(Dialog, QuitMessageEndsModalRunAndIsPostedAgain) {
  CQuitDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The quit message posted again keeps code 3 and is found in this thread's queue.
  EXPECT_EQ(message.wParam, 3u);
}

// An invisible template stays invisible during the modal run.
class CHiddenDialog : public CDialog {
 public:
  CHiddenDialog() : CDialog(kHiddenDialog) {}
  bool visibleDuringRun = true;

 protected:
  bool OnInitDialog() override {
    StartTimer(1, 20);
    return true;
  }
  void OnTimer(UINT_PTR) override {
    StopTimer(1);
    // Checked from inside the run, after the point where the system would have shown a visible
    // template.
    visibleDuringRun = IsVisible();
    EndDialog(IDOK);
  }
};

TEST(Dialog, InvisibleTemplateStaysHidden) {
  CHiddenDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(dialog.visibleDuringRun);
}

// An owner-drawn button reflected to its own object.
class COwnerButton : public framework::CSubclassWnd {
 public:
  int drawCount = 0;
  int clicks = 0;
  // Drawing is accepted with TRUE. A click is counted and consumed, so the dialog's own OnCommand
  // never sees it.
  bool OnReflect(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message == WM_DRAWITEM) {
      ++drawCount;
      *result = TRUE;
      return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      ++clicks;
      return true;
    }
    return false;
  }
};

class CControlDialog : public CDialog {
 public:
  CControlDialog() : CDialog(kTestDialog) {}
  COwnerButton templateButton;
  COwnerButton createdButton;
  int dialogCommands = 0;
  RECT createdRect = {};

 protected:
  bool OnInitDialog() override {
    // Control 1001 comes from the dialog; control 1003 is created here at scale 1.28.
    templateButton.SubclassItem(Handle(), 1001);
    framework::ControlSpec spec;
    spec.text = L"made";
    spec.style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    spec.id = 1003;
    spec.x = 10;
    spec.y = 20;
    spec.width = 65;
    spec.height = 24;
    // The created button's screen rectangle is then mapped into the dialog's client coordinates,
    // to compare with the scaled spec.
    createdButton.Create(Handle(), spec, 1.28f);
    ::GetWindowRect(createdButton.Handle(), &createdRect);
    ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&createdRect), 2);
    StartTimer(1, 30);
    return true;
  }
  void OnCommand(UINT, UINT, HWND) override { ++dialogCommands; }
  void OnTimer(UINT_PTR) override {
    StopTimer(1);
    // BM_CLICK makes the button report BN_CLICKED to the dialog, which reflects it to
    // templateButton.
    templateButton.Send(BM_CLICK);
    ::UpdateWindow(Handle());
    EndDialog(IDOK);
  }
};

TEST(Control, NotificationsAreReflectedToTheControlObject) {
  CControlDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.templateButton.clicks, 1);
  // Zero dialog commands proves that the reflected click stopped at the control object.
  EXPECT_EQ(dialog.dialogCommands, 0);
  // At least one owner-drawn button must have been drawn through reflection.
  EXPECT_GT(dialog.templateButton.drawCount + dialog.createdButton.drawCount, 0);
  // 10 x 1.28 = 12.8 -> 12, 20 x 1.28 = 25.6 -> 25, 65 x 1.28 = 83.2 -> 83, 24 x 1.28 -> 30.
  EXPECT_EQ(dialog.createdRect.left, 12);
  EXPECT_EQ(dialog.createdRect.top, 25);
  EXPECT_EQ(dialog.createdRect.right - dialog.createdRect.left, 83);
  EXPECT_EQ(dialog.createdRect.bottom - dialog.createdRect.top, 30);
  // Destroyed with the dialog: the objects let go of their windows.
  EXPECT_EQ(dialog.templateButton.Handle(), nullptr);
  EXPECT_EQ(dialog.createdButton.Handle(), nullptr);
}

TEST(Placement, ScalesEachValueAndTruncates) {
  // Each value is truncated, not rounded: 75 x 1.5 = 112.5 -> 112, 113 x 1.5 = 169.5 -> 169, 105 x
  // 1.5 = 157.5 -> 157.
  RECT rect = framework::ScaledRect(1, 75, 113, 105, 1.5f);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 112);
  EXPECT_EQ(rect.right, 169);
  EXPECT_EQ(rect.bottom, 157);
}

// Worker threads post numbers; the dialog counts them and ends.
class CWorkerDialog : public CDialog {
 public:
  // The hidden template keeps the window out of sight while the run waits for the worker.
  CWorkerDialog() : CDialog(kHiddenDialog) {}
  framework::CWorkerThread worker;
  LPARAM sum = 0;

 protected:
  bool OnInitDialog() override {
    HWND target = Handle();
    // The worker receives only the window handle, not the dialog object. It posts the numbers 1 to
    // 10, then a stop message with wParam 1.
    worker.Start([target] {
      for (int i = 1; i <= 10; ++i) framework::PostToWindow(target, kPrivateMessage, 0, i);
      framework::PostToWindow(target, kPrivateMessage, 1, 0);
    });
    return true;
  }
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) override {
    if (message != kPrivateMessage) return false;
    if (wParam == 1) {
      EndDialog(IDOK);
    } else {
      sum += lParam;
    }
    return true;
  }
};

TEST(Worker, PostsReachTheDialogInOrder) {
  CWorkerDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // 1 + 2 + ... + 10 = 55, so every number must arrive before the stop message ends the run.
  EXPECT_EQ(dialog.sum, 55);
  EXPECT_TRUE(dialog.worker.Wait(5000));
  EXPECT_FALSE(dialog.worker.IsRunning());
  EXPECT_FALSE(framework::PostToWindow(nullptr, kPrivateMessage, 0, 0));
}

class CTestApp : public framework::CApp {};

TEST(Profile, ValuesLiveUnderCompanyAppAndSection) {
  CTestApp app;
  // CTestApp keeps the base InitInstance, which returns false, so Start returns at once. It still
  // fills AppName, which the key path uses.
  app.Start(::GetModuleHandleW(nullptr), L"");
  EXPECT_EQ(app.GetProfileString(L"options", L"x", L"before key"), L"before key");
  EXPECT_FALSE(app.WriteProfileInt(L"options", L"x", 1));
  app.SetRegistryKey(L"DraftixFrameworkTest");
  EXPECT_EQ(app.SectionKeyPath(L"options"),
            L"Software\\DraftixFrameworkTest\\" + app.AppName() + L"\\options");
  EXPECT_EQ(app.GetProfileString(L"options", L"text", L"-1"), L"-1");
  EXPECT_EQ(app.GetProfileInt(L"options", L"number", -2), -2);
  // Non-ASCII text checks that REG_SZ keeps UTF-16 text intact through a write and a read.
  EXPECT_TRUE(app.WriteProfileString(L"options", L"text", L"中文 1.5"));
  // -7 is stored as a DWORD and must read back as a signed value.
  EXPECT_TRUE(app.WriteProfileInt(L"options", L"number", -7));
  EXPECT_EQ(app.GetProfileString(L"options", L"text", L"-1"), L"中文 1.5");
  EXPECT_EQ(app.GetProfileInt(L"options", L"number", -2), -7);
  // A string where a number is asked reads as the default, and the reverse.
  EXPECT_EQ(app.GetProfileInt(L"options", L"text", 9), 9);
  EXPECT_EQ(app.GetProfileString(L"options", L"number", L"d"), L"d");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DraftixFrameworkTest");
}

// A modeless dialog run by the application's own message loop: keystrokes
// for its controls pass its PreTranslateMessage, a quit ends the loop with
// its code.
class CModelessDialog : public CDialog {
 public:
  CModelessDialog() : CDialog(kTestDialog) {}
  int keysSeen = 0;

 protected:
  bool OnInitDialog() override {
    StartTimer(1, 10);
    return true;
  }
  void OnTimer(UINT_PTR id) override {
    StopTimer(id);
    if (id == 1) {
      ::PostMessageW(Item(1002), WM_KEYDOWN, 'A', 0);  // to a control of the dialog
      StartTimer(2, 10);
    } else {
      ::PostQuitMessage(7);
    }
  }
  bool PreTranslateMessage(MSG* message) override {
    // Returning false lets the key go on to IsDialogMessage and the control. The count shows that
    // the application loop routed a child window's message to the dialog.
    if (message->message == WM_KEYDOWN && message->wParam == 'A') ++keysSeen;
    return false;
  }
};

class CModelessApp : public framework::CApp {
 public:
  CModelessDialog dialog;
  bool created = false;

 protected:
  // Returning true keeps Start in its message loop until the dialog's second timer posts quit code
  // 7.
  bool InitInstance() override {
    created = dialog.CreateModeless();
    SetMainWindow(&dialog);
    return created;
  }
};

TEST(App, RunsTheMessageLoopForModelessDialogsUntilQuit) {
  CModelessApp app;
  // Start returns 7 because ExitInstance passes the quit code through unchanged.
  EXPECT_EQ(app.Start(::GetModuleHandleW(nullptr), L"a b"), 7);
  EXPECT_TRUE(app.created);
  EXPECT_EQ(app.CommandLine(), L"a b");
  EXPECT_EQ(app.MainWindow(), &app.dialog);
  EXPECT_EQ(app.dialog.keysSeen, 1);
  // Ending the loop does not destroy the modeless window.
  EXPECT_TRUE(app.dialog.Exists());
  app.dialog.EndDialog(IDOK);  // modeless: destroys the window
  EXPECT_EQ(app.dialog.Handle(), nullptr);
}

TEST(FileDialog, SplitsSingleAndMultipleResults) {
  // The length counts both zeros: 10 path characters plus 2 zeros make 12. In the next case 5 + 6
  // + 6 + 2 = 19.
  const wchar_t single[] = L"C:\\a\\b.dwg\0";
  EXPECT_EQ(framework::SplitOpenFileResult(single, 12), std::vector<std::wstring>{L"C:\\a\\b.dwg"});
  const wchar_t multiple[] = L"C:\\a\0x.dwg\0y.DWG\0\0";
  EXPECT_EQ(framework::SplitOpenFileResult(multiple, 19),
            (std::vector<std::wstring>{L"C:\\a\\x.dwg", L"C:\\a\\y.DWG"}));
  // With no zero at all, the length bound alone ends the scan and the single part is returned as
  // it stands.
  const wchar_t unterminated[] = {L'a', L'b'};
  EXPECT_EQ(framework::SplitOpenFileResult(unterminated, 2), std::vector<std::wstring>{L"ab"});
}

}  // namespace
