// The updater's window under Wine: its layout and painting at two scales read back from the
// screen, the keys it ignores, declining, the forced update, the web pages it opens and the
// command lines it refuses.
#include "update/res/resource.h"
#include "update/tests/update_test_bed.h"

namespace update::testing {
namespace {

using UpdateWindow = CUpdateTestBed;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHeaderBand = RGB(87, 149, 235);
constexpr COLORREF kFooterBand = RGB(247, 247, 247);
constexpr COLORREF kBorder = RGB(201, 202, 202);
constexpr COLORREF kUpdateButton = RGB(41, 117, 230);

bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
  return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

std::string Colour(COLORREF c) {
  char text[32];
  snprintf(text, sizeof text, "RGB(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The first x from `from` towards `to` (either direction) whose pixel in row y matches.
int FirstMatch(const wintest::CWindowPixels& pixels, int y, int from, int to,
               const std::function<bool(COLORREF)>& matches) {
  for (int x = from; from <= to ? x <= to : x >= to; x += from <= to ? 1 : -1) {
    if (matches(pixels.At(x, y))) return x;
  }
  return -1;
}

TEST_F(UpdateWindow, LaidOutAndPaintedByTheScale) {
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    auto s = [scale](double logical) { return static_cast<int>(logical * scale); };
    m_values[L"ScreenRate"] = scale == 1.0 ? L"1" : L"1.5";
    ASSERT_TRUE(Launch());
    RECT window{};
    GetWindowRect(m_window, &window);
    EXPECT_EQ(window.right - window.left, s(560));
    EXPECT_EQ(window.bottom - window.top, s(420));
    for (auto [id, x, y, width, height] :
         {std::tuple{IDC_UPDATE_NOW, 121, 274, 150, 40}, std::tuple{IDC_NOT_NOW, 291, 274, 150, 40},
          std::tuple{IDC_MANUAL_DOWNLOAD, 490, 373, 60, 13},
          std::tuple{IDC_PROGRESS, 28, 272, 506, 15}}) {
      RECT rect{};
      GetWindowRect(GetDlgItem(m_window, id), &rect);
      MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
      RECT expected{s(x), s(y), s(x) + s(width), s(y) + s(height)};
      EXPECT_TRUE(EqualRect(&rect, &expected)) << id << " at " << rect.left << "," << rect.top;
    }
    EXPECT_TRUE(Visible(IDC_UPDATE_NOW));
    EXPECT_TRUE(Visible(IDC_NOT_NOW));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
    EXPECT_FALSE(Visible(IDC_BACK));
    for (int hidden : {IDC_EDIT_1001, IDC_EDIT_1002, IDC_EDIT_1004, IDC_EDIT_1009}) {
      EXPECT_FALSE(Visible(hidden));
    }
    Screenshot(scale == 1.0 ? L"update-normal-1" : L"update-normal-1.5");

    // What reached the screen: the bands, the body, the border and the two buttons.
    wintest::CWindowPixels pixels;
    ASSERT_TRUE(pixels.Capture(m_window));
    const int width = pixels.Width(), height = pixels.Height();
    struct Spot {
      int x, y;
      COLORREF colour;
    } spots[] = {
        {s(200), s(15), kHeaderBand}, {s(300), s(70), kHeaderBand},  {s(450), s(40), kHeaderBand},
        {s(10), s(390), kFooterBand}, {s(335), s(365), kFooterBand}, {s(340), s(412), kFooterBand},
        {s(540), s(250), kWhite},     {s(300), s(340), kWhite},      {0, s(200), kBorder},
        {width - 2, s(200), kBorder}, {s(300), height - 2, kBorder},
    };
    for (const Spot& spot : spots) {
      COLORREF colour = pixels.At(spot.x, spot.y);
      EXPECT_EQ(Colour(colour), Colour(spot.colour)) << "at " << spot.x << "," << spot.y;
    }
    // Update now is the blue picture over exactly its rectangle; not now's grey outline starts
    // at its left edge.
    auto blue = [](COLORREF c) { return Near(c, kUpdateButton); };
    int middle = s(274) + s(40) / 2, left = s(121), right = s(121) + s(150) - 1;
    EXPECT_NEAR(FirstMatch(pixels, middle, left - 10, left + 10, blue), left, 1);
    EXPECT_NEAR(FirstMatch(pixels, middle, right + 10, right - 10, blue), right, 1);
    int column = left + s(8);
    int top = -1, bottom = -1;
    for (int y = s(274) - 10; y <= s(314) + 10; ++y) {
      if (blue(pixels.At(column, y))) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    EXPECT_NEAR(top, s(274), 1);
    EXPECT_NEAR(bottom, s(274) + s(40) - 1, 1);
    auto notWhite = [](COLORREF c) { return !Near(c, kWhite, 2); };
    EXPECT_NEAR(FirstMatch(pixels, middle, s(291) - 10, s(291) + 10, notWhite), s(291), 1);

    PostMessageW(m_window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(UpdaterEnded(10000));
  }
}

// Enter, Escape, Space and Alt+F4 are swallowed before the dialog sees them. Each would act
// otherwise: Space and Enter press the focused update-now button, Escape and Alt+F4 close the
// window.
TEST_F(UpdateWindow, KeysNeverActOnTheWindow) {
  struct Key {
    const char* name;
    UINT down, up;
    WPARAM key;
    LPARAM alt;
  } keys[] = {{"Space", WM_KEYDOWN, WM_KEYUP, VK_SPACE, 0},
              {"Enter", WM_KEYDOWN, WM_KEYUP, VK_RETURN, 0},
              {"Escape", WM_KEYDOWN, WM_KEYUP, VK_ESCAPE, 0},
              {"Alt+F4", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 1 << 29}};
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    ASSERT_TRUE(Launch());
    HWND button = GetDlgItem(m_window, IDC_UPDATE_NOW);
    PostMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    wintest::Settle(m_window, 100);
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(m_window, nullptr), &focus));
    EXPECT_EQ(focus.hwndFocus, button);
    PostMessageW(button, key.down, key.key, 1 | key.alt);
    PostMessageW(button, key.up, key.key, 1 | key.alt | (1 << 30) | (1u << 31));
    wintest::Settle(m_window, 300);
    EXPECT_FALSE(UpdaterEnded(0));
    EXPECT_TRUE(Visible(IDC_UPDATE_NOW));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(UpdaterEnded(10000));
  }
  EXPECT_EQ(Requests().find("GET /DraftixDraw.exe"), std::string::npos);
}

TEST_F(UpdateWindow, NotNowRestartsTheHostUnlessNoAutoUpdate) {
  ASSERT_TRUE(Launch());
  Click(IDC_NOT_NOW);
  DWORD exitCode = 1;
  ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
  EXPECT_EQ(StartsRecordedIn(m_host),
            std::vector<std::string>{"DraftixHost.exe|" + Utf8(kHostArguments) + "&*NoUpdate*&"});

  DeleteFileW((m_host + L"\\host-starts.log").c_str());
  ASSERT_TRUE(Launch(L" NOAUTOAUPDATE"));
  Click(IDC_NOT_NOW);
  ASSERT_TRUE(UpdaterEnded(10000));
  Sleep(1500);
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());

  // A host executable that leads out of the host folder (here to the browser stand-in, which
  // would record its start) is not started.
  m_values[L"EXEName"] = L"..\\browser\\Browser.exe";
  ASSERT_TRUE(Launch());
  Click(IDC_NOT_NOW);
  ASSERT_TRUE(UpdaterEnded(10000));
  Sleep(1500);
  EXPECT_TRUE(PagesOpened().empty());
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateWindow, ForcedByTheDescriptionHidesNotNow) {
  // Without notes on the command line the description file is read.
  m_values[L"UpdateInfo"] = L"";
  m_values[L"ScreenRate"] = L"1.5";
  std::wstring description =
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root><is_force>1</is_force>"
      L"<curversionnow_title>强制更新</curversionnow_title><num_description>1</num_description>"
      L"<description>安全修复 &amp; 改进</description></root>\r\n";
  ASSERT_TRUE(Launch(L"", description));
  EXPECT_FALSE(Visible(IDC_NOT_NOW));
  RECT button{};
  GetWindowRect(GetDlgItem(m_window, IDC_UPDATE_NOW), &button);
  MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&button), 2);
  RECT expected{307, 411, 457, 451};
  EXPECT_TRUE(EqualRect(&button, &expected)) << button.left << "," << button.top;
  Screenshot(L"update-forced-1.5");
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));

  ASSERT_TRUE(Launch(L" NOAUTOAUPDATE", description));
  EXPECT_TRUE(Visible(IDC_NOT_NOW));
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));
}

TEST_F(UpdateWindow, WebPagesOpenAtMostOnceInThreeSecondsAndOnlyForWebAddresses) {
  ASSERT_TRUE(Launch());
  DWORD firstClick = GetTickCount();
  Click(IDC_CUSTOMER_SERVICE);
  Click(IDC_CUSTOMER_SERVICE);
  ASSERT_TRUE(WaitUntil([&] { return PagesOpened().size() == 1; }, 10000));
  Sleep(1000);
  EXPECT_EQ(PagesOpened(), std::vector<std::string>{Utf8(ServerUrl(L"/service"))});
  DWORD elapsed = GetTickCount() - firstClick;
  if (elapsed < 3300) Sleep(3300 - elapsed);
  Click(IDC_CUSTOMER_SERVICE);
  EXPECT_TRUE(WaitUntil([&] { return PagesOpened().size() == 2; }, 10000));

  // Manual download opens the product page and ends the updater.
  Click(IDC_MANUAL_DOWNLOAD);
  DWORD exitCode = 1;
  ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  ASSERT_TRUE(WaitUntil([&] { return PagesOpened().size() == 3; }, 5000));
  EXPECT_EQ(PagesOpened()[2], Utf8(ServerUrl(L"/page/draw")));
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());

  // Configured pages that are not web addresses never reach the shell: this one is a program
  // that would record its start.
  std::wstring program = m_host + L"\\DraftixHost.exe";
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_SERVICE_URL", program.c_str());
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_PAGE_DraftixDraw", (L"file:///" + program).c_str());
  ASSERT_TRUE(Launch());
  Click(IDC_CUSTOMER_SERVICE);
  Click(IDC_MANUAL_DOWNLOAD);
  ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  Sleep(1500);
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
  EXPECT_EQ(PagesOpened().size(), 3u);
}

TEST_F(UpdateWindow, BadCommandLinesEndWithoutAWindow) {
  const wchar_t* cases[] = {
      L"",
      L"CurPath=C:\\x&EXEName=a.exe",  // no "signal"
      L"signal",
      // every marker, but "&type=" before "&Htdfr="
      L"CurPath=C:\\x&EXEName=a&UpdateEXEName=b&UpdateEXEDownUrl=u&UpdateInfo=i&ScreenRate=1"
      L"&type=DraftixDraw&Htdfr=0&cmdline=&CurVer=1@1&UpdateInfoTitle=t&Fileposition=C:\\w"
      L"&LatestNewVer=1&signal",
  };
  for (const wchar_t* arguments : cases) {
    wintest::CProgramUnderTest updater;
    ASSERT_TRUE(updater.Start(L"Update.exe", arguments));
    DWORD exitCode = 1;
    EXPECT_TRUE(updater.WaitForExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(wintest::WaitForAnyWindow(kTitle, nullptr, 0), nullptr);
  }
}

}  // namespace
}  // namespace update::testing
