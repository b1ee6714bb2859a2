// The host program against a stand-in gallery window in this test process:
// what the host sends (commands, copy-data) and how it answers the
// gallery's requests.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gallery/gallery_messages.h"
#include "tools/wintest/wintest/program_under_test.h"
#include "tools/wintest/wintest/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  ULONG_PTR dataType;
  std::wstring text;
};

// Points at the running test's vector; it must be set before the window is subclassed, since
// FakeGalleryProc uses it without a null check.
std::vector<Received>* g_received = nullptr;
WNDPROC g_dialogProc = nullptr;

// The stand-in gallery: a dialog-class window titled "Tilevo" that records
// the host's commands and copy-data.
LRESULT CALLBACK FakeGalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == gallery::WM_HOST_COMMAND) {
    g_received->push_back({message, wParam, lParam, 0, L""});
    return 0;
  }
  if (message == WM_COPYDATA) {
    auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The text is read up to its first null, which the host includes in cbData, so the recorded
    // text has no terminator.
    g_received->push_back({message, wParam, 0, data->dwData,
                           data->lpData ? static_cast<const wchar_t*>(data->lpData) : L""});
    // Returning 1 is what the host logs as "result=1" for the copy-data send.
    return 1;
  }
  return ::CallWindowProcW(g_dialogProc, window, message, wParam, lParam);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
  DWORD start = ::GetTickCount();
  while (!condition()) {
    // Unlike the host's WaitUntil, a timeout returns false without checking the condition once
    // more.
    if (::GetTickCount() - start > milliseconds) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  return true;
}

using wintest::Utf8;

TEST(HostProgram, SendsCommandsAndAnswersRequests) {
  std::vector<Received> received;
  g_received = &received;
  // The "#32770" class and the "Tilevo" title are what the host's FindWindowW looks for;
  // WS_VISIBLE lets "wait-window" succeed.
  HWND gallery = ::CreateWindowExW(0, L"#32770", L"Tilevo", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                   nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gallery, nullptr);
  g_dialogProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(gallery, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FakeGalleryProc)));

  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  // One folder per process id, so test processes running at the same time use separate files.
  fs::path folder = fs::path(temp) / (L"host-test-" + std::to_wstring(::GetCurrentProcessId()));
  fs::create_directories(folder);
  fs::path ready = folder / L"ready";
  // "signal" comes after every send, so the ready file means the sent messages have arrived; the
  // expect-request lines keep the host running until this test posts the requests, and the closing
  // sleep lets the answers go out before the host ends.
  std::ofstream(folder / L"script.txt", std::ios::binary)
      << "wait-window 5000\n"
         "command 1\n"
         "command 3\n"
         "command 2 123\n"
         "copydata 412 \"\\我的收藏\\收藏夹 1\"\n"
         "copydata 414 门\n"
         "post-command 4\n"
         "userid 42\n"
         "signal \""
      << Utf8(ready.wstring())
      << "\"\n"
         "expect-request 9 10000\n"
         "expect-request 12 10000\n"
         "expect-request 13 10000\n"
         "sleep 200\n";
  wintest::CProgramUnderTest host;
  ASSERT_TRUE(host.Start(L"DraftixHost.exe", L"--script \"" + (folder / L"script.txt").wstring() +
                                                 L"\" --log \"" + (folder / L"host.log").wstring() +
                                                 L"\""));
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(ready); }, 20000));
  // The posted command may still be queued when the ready file appears, so the test also waits for
  // the count.
  ASSERT_TRUE(PumpUntil([&] { return received.size() >= 6; }, 5000));
  HWND hostWindow = ::FindWindowW(L"DraftixHostWindow", nullptr);
  ASSERT_NE(hostWindow, nullptr);
  LPARAM self = reinterpret_cast<LPARAM>(hostWindow);

  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received[0].wParam, 1u);
  // Without a second argument, a command carries the host's own window as lParam.
  EXPECT_EQ(received[0].lParam, self);
  EXPECT_EQ(received[1].wParam, 3u);
  EXPECT_EQ(received[1].lParam, self);
  EXPECT_EQ(received[2].wParam, 2u);
  EXPECT_EQ(received[2].lParam, 123);
  EXPECT_EQ(received[3].message, static_cast<UINT>(WM_COPYDATA));
  EXPECT_EQ(received[3].dataType, 412u);
  EXPECT_EQ(received[3].text, L"\\我的收藏\\收藏夹 1");
  EXPECT_EQ(received[3].wParam, static_cast<WPARAM>(self));
  EXPECT_EQ(received[4].dataType, 414u);
  EXPECT_EQ(received[4].text, L"门");
  EXPECT_EQ(received[5].message, gallery::WM_HOST_COMMAND);  // posted, after all sent ones
  EXPECT_EQ(received[5].wParam, 4u);
  EXPECT_EQ(received[5].lParam, self);

  // An insert: the gallery sets the host's window text, then posts 9.
  ::SetWindowTextW(hostWindow, L"C:\\图库\\门.dwg");
  ::PostMessageW(hostWindow, gallery::WM_GALLERY_REQUEST, reinterpret_cast<WPARAM>(gallery), 9);
  ::PostMessageW(hostWindow, gallery::WM_GALLERY_REQUEST, reinterpret_cast<WPARAM>(gallery), 12);
  ::PostMessageW(hostWindow, gallery::WM_GALLERY_REQUEST, reinterpret_cast<WPARAM>(gallery), 13);
  // Only requests 12 and 13 get an answer; request 9 is just logged, so two more records are
  // expected.
  ASSERT_TRUE(PumpUntil([&] { return received.size() >= 8; }, 10000));
  for (size_t i = 6; i < 8; ++i) {
    EXPECT_EQ(received[i].message, gallery::WM_HOST_COMMAND);
    EXPECT_EQ(received[i].wParam, 5u);
    EXPECT_EQ(received[i].lParam, 42);
  }
  // Starts as 1 so that a value left unwritten cannot pass as exit code 0.
  DWORD code = 1;
  EXPECT_TRUE(host.WaitForExit(20000, &code));
  EXPECT_EQ(code, 0u);

  std::ifstream logFile(folder / L"host.log", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // For request 9, the host logs its own window text, which the test set just before posting the
  // request.
  EXPECT_NE(log.find("request 9 text=C:\\图库\\门.dwg\n"), std::string::npos) << log;
  EXPECT_NE(log.find("answered 12 with 42\n"), std::string::npos) << log;
  EXPECT_NE(log.find("answered 13 with 42\n"), std::string::npos) << log;
  EXPECT_NE(log.find("got request 13\n"), std::string::npos) << log;
  ::DestroyWindow(gallery);
  logFile.close();
  fs::remove_all(folder);
}

TEST(HostProgram, StartsWithoutAScriptAreRecordedBesideTheProgram) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  fs::path folder = fs::path(temp) / (L"host-starts-" + std::to_wstring(::GetCurrentProcessId()));
  fs::create_directories(folder);
  // The copy gets a new name in its own folder, so host-starts.log is written beside the copy and
  // each line begins with "DraftixHostNew.exe".
  fs::path copy = folder / L"DraftixHostNew.exe";
  ASSERT_TRUE(::CopyFileW((wintest::ProgramFolder() + L"DraftixHost.exe").c_str(),
                          copy.wstring().c_str(), FALSE));
  // Neither argument set contains --script or --log, so each start only appends its line and ends
  // with code 0; the empty set checks that a start without arguments is recorded too.
  for (const wchar_t* arguments : {L"-open \"门 1.dwg\"&*NoUpdate*&", L""}) {
    wintest::CProgramUnderTest host;
    ASSERT_TRUE(host.Start(copy.wstring(), arguments));
    DWORD code = 1;
    EXPECT_TRUE(host.WaitForExit(20000, &code));
    EXPECT_EQ(code, 0u);
  }
  std::ifstream logFile(folder / L"host-starts.log", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // Each line is the executable name, "|" and the arguments as passed, ending in CRLF, in the
  // order of the starts.
  EXPECT_EQ(log, "DraftixHostNew.exe|-open \"门 1.dwg\"&*NoUpdate*&\r\nDraftixHostNew.exe|\r\n");
  logFile.close();
  fs::remove_all(folder);
}

}  // namespace
