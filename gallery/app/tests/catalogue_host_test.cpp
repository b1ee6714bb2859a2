// End to end under Wine: the gallery with the native gallery web service on loopback, driven
// through the host program. The catalogue is fetched at the first start and refreshed in the
// background, a library listed but not on disk is downloaded with the bar moving, a newer
// version published at the service turns on the update indicator and replaces the library,
// and damaged packages, a service that is down and a second task are refused without harm.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gallery/app/tests/blocara_host_fixture.h"

namespace {

namespace fs = std::filesystem;
using blocaratest::LibraryShape;
using blocaratest::MainDialogTest;
using blocaratest::Shot;
using blocaratest::Utf8;
using blocaratest::WaitForGalleryDialog;
using blocaratest::WriteLibrary;

std::wstring Environment(const wchar_t* name) {
  wchar_t value[2048] = {};
  DWORD length = ::GetEnvironmentVariableW(name, value, 2048);
  return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

// A Windows path on Wine's root drive as the native service sees it.
std::wstring UnixPath(const fs::path& path) {
  std::wstring text = path.wstring();
  if (text.size() >= 2 && (text[0] == L'Z' || text[0] == L'z') && text[1] == L':') {
    text.erase(0, 2);
  }
  for (wchar_t& c : text) {
    if (c == L'\\') c = L'/';
  }
  return text;
}

// The progress bar's positions during the last task, from "state progressTrace=8,30,…".
std::vector<int> ProgressTrace(const std::vector<std::string>& log) {
  std::vector<int> trace;
  for (const std::string& line : log) {
    if (line.rfind("state progressTrace=", 0) != 0) continue;
    trace.clear();
    std::istringstream values(line.substr(20));
    for (std::string value; std::getline(values, value, ',');) trace.push_back(std::stoi(value));
  }
  return trace;
}

std::string Joined(const std::vector<int>& values) {
  std::string text;
  for (int value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return text;
}

class CatalogueHostTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    m_serviceUrl = Environment(L"DX_GALLERY_SERVICE_URL");
    m_service = Environment(L"DX_GALLERY_DIR");
    m_tool = Environment(L"DX_GALLERY_TOOL");
    ASSERT_FALSE(m_serviceUrl.empty() || m_service.empty() || m_tool.empty())
        << "run through run_with_gallery_service.sh";
    // Each test starts from a service without libraries or faults.
    std::error_code error;
    fs::remove_all(m_service / L"data", error);
    ASSERT_FALSE(error) << error.message();
    fs::remove_all(m_service / L"sources", error);
    fs::create_directories(m_service / L"data");
  }

  // Publishes `version`, the library's next version at the service, made of `shape`.
  void Publish(const std::wstring& library, int version, const LibraryShape& shape, uint32_t seed) {
    const fs::path source = m_service / L"sources" / library;
    fs::remove_all(source);
    WriteLibrary(source, shape, seed);
    std::wstring commandLine = L"\"" + m_tool + L"\" publish \"" + UnixPath(source) +
                               L"\" --data \"" + UnixPath(m_service / L"data") + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(m_tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process));
    if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
    if (process.hThread != nullptr) ::CloseHandle(process.hThread);
    // Wine runs a native program on its own, without a handle to wait on: its package tells
    // when it is done.
    const fs::path package = PackageFile(library, version);
    for (int waited = 0; waited < 300 && !fs::exists(package); ++waited) ::Sleep(100);
    ASSERT_TRUE(fs::exists(package)) << "publish " << Utf8(library) << " " << version;
    ::Sleep(300);  // the older packages are removed after the new one is in place
  }
  fs::path PackageFile(const std::wstring& library, int version) const {
    return m_service / L"data" / L"packages" / library / (std::to_wstring(version) + L".zip");
  }
  void SetFaults(const std::string& rules) {
    std::ofstream(m_service / L"data" / L"faults.txt", std::ios::binary) << rules;
  }

  std::wstring InstalledVersion(const std::wstring& library) const {
    wchar_t value[25] = {};
    ::GetPrivateProfileStringW(L"version", library.c_str(), L"0", value, 25,
                               (m_folder / L"data\\Blocara\\version.ini").c_str());
    return value;
  }
  bool LibraryHas(const std::wstring& relative) const {
    return fs::exists(m_folder / L"data" / L"Blocara" / relative);
  }

  fs::path m_service;
  std::wstring m_tool;
};

const LibraryShape kVersion1 = {{L"门", {L"单开门", L"双开门", L"推拉门", L"子母门"}},
                                {L"窗", {L"平开窗", L"推拉窗", L"百叶窗", L"天窗"}},
                                {L"楼梯", {L"直跑楼梯", L"双跑楼梯", L"旋转楼梯"}}};
const LibraryShape kVersion2 = {{L"门", {L"单开门", L"卷帘门"}}, {L"家具", {L"沙发", L"书柜"}}};

TEST_F(CatalogueHostTest, TheFirstStartFetchesTheCatalogueAndALibraryIsDownloaded) {
  Publish(L"建筑", 1, kVersion1, 1);
  // Paced, so that the bar is seen moving.
  SetFaults("slow /packages/=4000\n");
  WriteShowList({"建筑"});
  auto log = RunHost(
      "start\nwait-window\nsleep 500\nquery\nget-profile options RequestInet\n"
      "press 2003\nsleep 500\nquery\n@drive\n"
      "press 2151\nwait-state libraryTask=1 10000\nsleep 800\n@drive\n"
      "wait-state libraryTask=2 60000\nsleep 500\nquery\n@drive\n"
      "wait-state taskRunning=0 10000\nquery\nget-profile options FNetUseInet",
      true,
      {[](HWND gallery) { Shot(gallery, L"blocara_download_button"); },
       [](HWND gallery) { Shot(gallery, L"blocara_download_progress"); },
       [](HWND gallery) { Shot(gallery, L"blocara_download_finished"); }});
  // No catalogue file: fetched in the start itself, kept, and no background refresh.
  EXPECT_TRUE(Has(log, "state catalogue=建筑:1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state catalogueRefresh=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "profile RequestInet absent")) << Dump(log);
  EXPECT_NE(ReadData(L"Blocara\\AllGalleryType.xml").find("<name>建筑</name>"), std::string::npos);
  // Listed in Show.xml, not on disk: the download button.
  EXPECT_TRUE(Has(log, "state download=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "reached libraryTask=2")) << Dump(log);
  EXPECT_TRUE(Has(log, "state taskLine=下载完成")) << Dump(log);
  // The bar: 8 at the start, up to 60 while downloading, to 100 while extracting.
  const std::vector<int> trace = ProgressTrace(log);
  ASSERT_FALSE(trace.empty()) << Dump(log);
  EXPECT_EQ(trace.front(), 8) << Joined(trace);
  EXPECT_EQ(trace.back(), 100) << Joined(trace);
  EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end())) << Joined(trace);
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](int p) { return p > 8 && p < 60; }))
      << Joined(trace);
  EXPECT_NE(std::find(trace.begin(), trace.end(), 60), trace.end()) << Joined(trace);
  // The library with its thumbnails, and its version.
  EXPECT_TRUE(Has(log, "state categories:建筑=窗|楼梯|门")) << Dump(log);  // chuang, lou, men
  EXPECT_TRUE(Has(log, "state categoryButtons=窗|楼梯|门")) << Dump(log);
  EXPECT_TRUE(Has(log, "state shown=百叶窗|平开窗|天窗|推拉窗")) << Dump(log);
  EXPECT_TRUE(Has(log, "state download=0")) << Dump(log);
  EXPECT_EQ(InstalledVersion(L"建筑"), L"1");
  EXPECT_TRUE(LibraryHas(L"建筑\\门\\单开门.dwg"));
  EXPECT_FALSE(LibraryHas(L"建筑_tempDel"));
  EXPECT_FALSE(LibraryHas(L"建筑_tempNew"));
  // Timer 1001 ends the result 3 s later.
  EXPECT_TRUE(Has(log, "reached taskRunning=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "state libraryTask=0")) << Dump(log);
  // libcurl's form post cannot reach a service on another port: WinINet did.
  EXPECT_TRUE(Has(log, "profile FNetUseInet=0")) << Dump(log);
}

TEST_F(CatalogueHostTest, ANewerVersionIsAnnouncedAndReplacesTheLibraryAndABadOneIsRefused) {
  Publish(L"建筑", 1, kVersion1, 1);
  WriteShowList({"建筑"});
  const std::string download = "start\nwait-window\nsleep 500\npress 2003\nsleep 500\n";
  auto log = RunHost(download + "press 2151\nwait-state libraryTask=2 60000");
  ASSERT_TRUE(Has(log, "reached libraryTask=2")) << Dump(log);
  ASSERT_EQ(InstalledVersion(L"建筑"), L"1");

  // The service publishes version 2. The next start still knows version 1 and refreshes the
  // catalogue file in the background; the start after it announces the update.
  Publish(L"建筑", 2, kVersion2, 50);
  log = RunHost(download + "query\nsleep 1500");
  EXPECT_TRUE(Has(log, "state catalogue=建筑:1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state catalogueRefresh=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state updateButton=0")) << Dump(log);
  EXPECT_NE(ReadData(L"Blocara\\AllGalleryType.xml").find("<ver>2</ver>"), std::string::npos);

  log = RunHost(download +
                    "wait-state updateButton=1 5000\nquery\n@drive\n"
                    "press 2152\nwait-state libraryTask=2 60000\nsleep 500\nquery",
                true, {[](HWND gallery) { Shot(gallery, L"blocara_update_indicator"); }});
  EXPECT_TRUE(Has(log, "reached updateButton=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state updateNotice=建筑有新内容，")) << Dump(log);
  EXPECT_TRUE(Has(log, "reached libraryTask=2")) << Dump(log);
  EXPECT_TRUE(Has(log, "state taskLine=更新完成")) << Dump(log);
  EXPECT_TRUE(Has(log, "state categories:建筑=家具|门")) << Dump(log);
  EXPECT_EQ(InstalledVersion(L"建筑"), L"2");
  EXPECT_TRUE(LibraryHas(L"建筑\\家具\\沙发.dwg"));
  EXPECT_FALSE(LibraryHas(L"建筑\\窗"));  // replaced, not merged

  // Version 3 arrives damaged: the update fails and version 2 stays as it was.
  Publish(L"建筑", 3, kVersion1, 100);
  std::ofstream(PackageFile(L"建筑", 3), std::ios::binary) << std::string(4096, 'Z');
  fs::remove(m_folder / L"data\\Blocara\\AllGalleryType.xml");  // fetched anew at the start
  log = RunHost(download +
                    "wait-state updateButton=1 5000\npress 2152\n"
                    "wait-state libraryTask=3 60000\nquery\n@drive",
                true, {[](HWND gallery) { Shot(gallery, L"blocara_update_failed"); }});
  EXPECT_TRUE(Has(log, "state catalogue=建筑:3")) << Dump(log);
  EXPECT_TRUE(Has(log, "reached libraryTask=3")) << Dump(log);
  EXPECT_TRUE(Has(log, "state taskLine=更新失败，请检查网络")) << Dump(log);
  EXPECT_TRUE(Has(log, "state categories:建筑=家具|门")) << Dump(log);
  EXPECT_EQ(InstalledVersion(L"建筑"), L"2");
  EXPECT_TRUE(LibraryHas(L"建筑\\家具\\沙发.dwg"));
  EXPECT_FALSE(LibraryHas(L"建筑\\窗"));
}

TEST_F(CatalogueHostTest, ASecondTaskIsRefusedAndAServiceThatIsDownFailsTheDownload) {
  Publish(L"建筑", 1, kVersion1, 1);
  SetFaults("slow /packages/=3000\n");  // long enough to press again
  WriteShowList({"建筑"});
  auto log = RunHost(
      "start\nwait-window\nsleep 500\npress 2003\nsleep 500\npress 2151\n"
      "wait-state libraryTask=1 10000\npress 2151\nsleep 500\nquery\n@drive\nquery",
      true, {[](HWND gallery) {
        HWND tip = WaitForGalleryDialog(gallery, 1000);
        ASSERT_NE(tip, nullptr);
        Shot(tip, L"blocara_download_busy");
        ::PostMessageW(tip, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(tip, 1000)));
      }});
  EXPECT_TRUE(Has(log, "state message=正在下载或更新，请稍候重试")) << Dump(log);
  EXPECT_TRUE(Has(log, "state libraryTask=1")) << Dump(log);  // the first one goes on

  // A catalogue whose service does not answer, and no refresh.
  SetFaults("");
  WriteFile(L"Blocara\\AllGalleryType.xml",
            "<root><item><name>建筑</name><url>http://127.0.0.1:9/packages/建筑.zip</url>"
            "<ver>1</ver><size>1000</size></item></root>");
  fs::remove_all(m_folder / L"data\\Blocara\\建筑");
  log = RunHost(
      "set-profile-int options RequestNetwork 0\nstart\nwait-window\nsleep 500\npress 2003\n"
      "sleep 500\npress 2151\nwait-state libraryTask=3 30000\nquery\n@drive",
      true, {[](HWND gallery) { Shot(gallery, L"blocara_download_failed"); }});
  EXPECT_TRUE(Has(log, "reached libraryTask=3")) << Dump(log);
  EXPECT_TRUE(Has(log, "state taskLine=下载失败，请检查网络")) << Dump(log);
  EXPECT_TRUE(Has(log, "state download=1")) << Dump(log);
  EXPECT_EQ(InstalledVersion(L"建筑"), L"0");
}

}  // namespace
