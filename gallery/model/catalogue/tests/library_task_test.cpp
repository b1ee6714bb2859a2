// The library worker against the gallery web service on loopback: real packages made by the
// service's publish command, real downloads through the libcurl transport, real extraction.
#include "gallery/model/catalogue/library_task.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "gallery/model/catalogue/library_downloads.h"
#include "gallery/model/catalogue/library_versions.h"
#include "gallery/net/curl_transport.h"
#include "gallery/net/http_client.h"
#include "gallery/net/tests/net_test_support.h"
#include "tools/gallery_service/gallery_service.h"
#include "tools/gallery_service/gallery_store.h"

namespace gallery {
namespace {

namespace stdfs = std::filesystem;
using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::RunPython;
using nettest::WriteText;

// Files below a folder: relative path → content.
using FolderContent = std::map<std::string, std::string>;

// Walks a folder tree into a map from relative, slash-separated path to file content, with
// "<folder>" for each directory. Any error ends the walk, so a missing folder gives an empty map.
FolderContent ContentOf(const std::string& folder) {
  FolderContent content;
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(folder, error);
       !error && it != stdfs::recursive_directory_iterator(); it.increment(error)) {
    // generic_string keeps the keys slash-separated on every platform, so they match the literal
    // keys used below.
    std::string relative = stdfs::relative(it->path(), folder).generic_string();
    content[relative] = it->is_directory() ? "<folder>" : ReadText(it->path().string());
  }
  return content;
}

// Holds the transport setting in memory. It is atomic because both the worker thread and the test
// thread can reach it through the shared client.
class CSetting : public CTransportSetting {
 public:
  int Read() override { return m_value.load(); }
  void Write(int transport) override { m_value.store(transport); }

 private:
  std::atomic<int> m_value{kTransportNotStored};
};

// Posts from the worker, waited for by the test's thread (the dialog's part).
class CPostQueue : public CProgressReceiver {
 public:
  // Runs on the worker's thread. The lock guards the deque, and notify_one wakes a Next that is
  // waiting.
  void Post(uint64_t wParam, int64_t lParam) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_posts.emplace_back(wParam, lParam);
    m_arrived.notify_one();
  }
  // Blocks until a post arrives, then returns the oldest one, so posts come out in the order they
  // were sent.
  std::pair<uint64_t, int64_t> Next() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_arrived.wait(lock, [&] { return !m_posts.empty(); });
    auto post = m_posts.front();
    m_posts.pop_front();
    return post;
  }
  // Drains whatever has arrived, without waiting.
  std::vector<std::pair<uint64_t, int64_t>> TakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<uint64_t, int64_t>> posts(m_posts.begin(), m_posts.end());
    m_posts.clear();
    return posts;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<std::pair<uint64_t, int64_t>> m_posts;
};

// The fixture runs a gallery service on loopback with its own data folder, an HTTP client that
// uses the libcurl transport, and an empty library root.
class LibraryTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    galleryservice::ServiceSettings settings;
    settings.dataFolder = m_folder.Wide("data");
    settings.logFile = m_folder.Wide("requests.log");
    m_service = std::make_unique<galleryservice::CGalleryService>(settings);
    std::string error;
    // Start has to succeed before any request is made; the error text explains a failure.
    ASSERT_TRUE(m_service->Start(&error)) << error;
    // The form post of the catalogue goes to the default port: routed to the service.
    m_curl = std::make_unique<CCurlTransport>(
        CurlTestRoute{"127.0.0.1:80:127.0.0.1:" + std::to_string(m_service->Port()), ""});
    // Only the third transport slot is filled, so every request goes through libcurl.
    m_client = std::make_unique<CHttpClient>(
        std::array<CHttpTransport*, 3>{nullptr, nullptr, m_curl.get()}, m_setting);
    ASSERT_TRUE(base::CreateFolders(Root()));
  }
  void TearDown() override { m_service->Stop(); }

  std::u16string Root() const { return m_folder.Wide("root"); }
  // Joins with "/" under the root; with no argument it returns the root itself.
  std::string RootPath(const std::string& relative = "") const {
    return m_folder.Path("root") + (relative.empty() ? "" : "/" + relative);
  }
  std::u16string ServiceUrl() const { return base::Utf8ToUtf16(m_service->BaseUrl()); }

  // Publishes the next version of a library made of `files` (relative path → content).
  void Publish(const std::string& library, const FolderContent& files) {
    // The source folder is cleared first, so files of the previous version cannot leak into the
    // next package.
    std::string source = m_folder.Path("sources/" + library);
    std::filesystem::remove_all(source);
    for (const auto& [path, content] : files) ASSERT_TRUE(WriteText(source + "/" + path, content));
    galleryservice::CGalleryStore store(m_folder.Wide("data"));
    // Publishes straight through the store on disk, not over HTTP. Each call yields the next
    // version: 1, then 2, in the tests below.
    ASSERT_TRUE(store.Publish(base::Utf8ToUtf16(source), u"", nullptr).published);
  }
  // The newest package file of a library at the service.
  std::string PackageFile(const std::string& library) {
    galleryservice::CGalleryStore store(m_folder.Wide("data"));
    galleryservice::LibraryPackage package;
    EXPECT_TRUE(store.FindLibrary(base::Utf8ToUtf16(library), &package));
    // Tests overwrite the file at this path to break the package the worker will download.
    return base::Utf16ToUtf8(base::HostPath(package.path));
  }
  // The service reads its rules from faults.txt in the data folder; writing an empty text clears
  // them.
  void SetFaults(const std::string& rules) { WriteText(m_folder.Path("data/faults.txt"), rules); }

  // Each call fetches the catalogue over HTTP, stores it in the root's catalogue file and picks
  // the named entry. The entry therefore always carries the newest url and version.
  CatalogueEntry Entry(const std::u16string& name) {
    std::u16string reply;
    EXPECT_TRUE(FetchCatalogue(*m_client, ServiceUrl(), &reply));
    std::vector<CatalogueEntry> catalogue;
    LoadCatalogue(CatalogueFilePathOf(Root()), reply, &catalogue);
    return FindCatalogueEntry(catalogue, name);
  }
  // Runs the worker synchronously on the test thread, posting into the given receiver.
  bool Run(const std::u16string& name, CProgressReceiver& progress) {
    return RunLibraryTask(LibraryTask{Root(), Entry(name)}, *m_client, progress);
  }
  bool Run(const std::u16string& name) {
    nettest::CProgressRecorder ignored;
    return Run(name, ignored);
  }

  CScratchFolder m_folder;
  std::unique_ptr<galleryservice::CGalleryService> m_service;
  CSetting m_setting;
  std::unique_ptr<CCurlTransport> m_curl;
  std::unique_ptr<CHttpClient> m_client;
};

// Version 2 changes the door, drops the window category and adds stairs, so an update that merged
// instead of replacing would show.
const FolderContent kVersion1 = {{"门/单开门.dwg", "AC1015 door"},
                                 {"窗/平开窗.dwg", "AC1015 window"}};
const FolderContent kVersion2 = {{"门/单开门.dwg", "AC1015 door v2"},
                                 {"楼梯/直跑楼梯.dwg", "AC1015 stairs"}};

// Adds a "<folder>" entry for each file's parent, as ContentOf reports it; for example,
// "门/单开门.dwg" also adds "门". Only one level is added, which is enough for these files.
FolderContent Installed(const FolderContent& files) {
  FolderContent content;
  for (const auto& [path, bytes] : files) {
    content[path] = bytes;
    content[stdfs::path(path).parent_path().generic_string()] = "<folder>";
  }
  return content;
}

TEST_F(LibraryTaskTest, ADownloadInstallsTheLibraryAndAnUpdateReplacesIt) {
  Publish("建筑", kVersion1);
  nettest::CProgressRecorder progress;
  ASSERT_TRUE(Run(u"建筑", progress));
  EXPECT_EQ(ContentOf(RootPath("建筑")), Installed(kVersion1));
  EXPECT_EQ(ReadInstalledVersion(Root(), u"建筑"), u"1");
  // The worker's posts: started, bytes of task 0, entries, the full bar, finished.
  ASSERT_GE(progress.posts.size(), 4u);
  EXPECT_EQ(progress.posts.front(), (std::pair<uint64_t, int64_t>{kLibraryTaskStarted, 0}));
  // Value 1 of the finish code marks success.
  EXPECT_EQ(progress.posts.back(), (std::pair<uint64_t, int64_t>{kLibraryTaskFinished, 1}));
  bool sawBytes = false, sawEntries = false;
  // Both a positive byte count and a partial extraction count have to appear among the posts.
  for (auto [code, value] : progress.posts) {
    sawBytes |= code == kLibraryBytesReceived && value > 0;
    sawEntries |= code == kLibraryEntriesExtracted && value < 100;
  }
  EXPECT_TRUE(sawBytes && sawEntries);
  // The post just before the finish is extraction at 100, the full bar.
  EXPECT_EQ(progress.posts[progress.posts.size() - 2],
            (std::pair<uint64_t, int64_t>{kLibraryEntriesExtracted, 100}));

  Publish("建筑", kVersion2);
  ASSERT_TRUE(Run(u"建筑"));
  // Replaced, not merged: the category gone from the package is gone from disk.
  EXPECT_EQ(ContentOf(RootPath("建筑")), Installed(kVersion2));
  EXPECT_EQ(ReadInstalledVersion(Root(), u"建筑"), u"2");
  // The package stays beside the library; nothing else is left behind.
  EXPECT_EQ(ContentOf(RootPath()).count("建筑.zip"), 1u);
  EXPECT_FALSE(stdfs::exists(stdfs::u8path(RootPath("建筑_tempDel"))));
  EXPECT_FALSE(stdfs::exists(stdfs::u8path(RootPath("建筑_tempNew"))));
}

// Every way a download or a package can go wrong leaves the installed library and
// version.ini as they were.
TEST_F(LibraryTaskTest, AFailedDownloadOrABadPackageKeepsTheInstalledLibrary) {
  // Installs version 1 and then publishes 2, so every case below attempts an update over an
  // installed library.
  Publish("建筑", kVersion1);
  ASSERT_TRUE(Run(u"建筑"));
  Publish("建筑", kVersion2);
  const FolderContent before = ContentOf(RootPath());
  std::string package = PackageFile("建筑");
  // Kept so that the package can be restored after each case.
  const std::string goodPackage = ReadText(package);

  // A stored zip whose data no longer matches its CRC, and archives that do not hold the
  // library folder; Python writes them, so none of our code made them.
  auto writeZip = [&](const std::string& entries, bool damage) {
    // The script writes a zip at the package path, holding the given entry lines.
    std::string script =
        "import zipfile\n"
        "with zipfile.ZipFile('" +
        package + "', 'w') as z:\n" + entries;
    // Flips one byte a third of the way into the file. With a single stored entry of 100000 bytes,
    // that byte lies within the entry data.
    if (damage) {
      script += "data = bytearray(open('" + package +
                "', 'rb').read())\n"
                "data[len(data) // 3] ^= 0x55\n"
                "open('" +
                package + "', 'wb').write(bytes(data))\n";
    }
    // The script is expected to print nothing.
    ASSERT_EQ(RunPython(script), "");
  };
  const std::string large = "    z.writestr('建筑/门/单开门.dwg', 'x' * 100000)\n";
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  // The fault rules make the package path answer with server errors, a cut body or a reset
  // connection. The remaining cases rewrite the package itself.
  const Case cases[] = {
      {"500", [&] { SetFaults("fail /packages/\n"); }},
      {"503", [&] { SetFaults("unavailable /packages/\n"); }},
      {"cut short", [&] { SetFaults("cut /packages/\n"); }},
      {"reset", [&] { SetFaults("reset /packages/\n"); }},
      {"not a zip", [&] { WriteText(package, std::string(5000, 'A')); }},
      {"truncated zip", [&] { WriteText(package, goodPackage.substr(0, goodPackage.size() / 2)); }},
      {"damaged data", [&] { writeZip(large, true); }},
      {"other folder", [&] { writeZip("    z.writestr('其他/门/a.dwg', 'AC1015')\n", false); }},
      {"empty zip", [&] { writeZip("    pass\n", false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    nettest::CProgressRecorder progress;
    EXPECT_FALSE(Run(u"建筑", progress));
    // Every failure still ends with the finish code and value 0.
    EXPECT_EQ(progress.posts.back(), (std::pair<uint64_t, int64_t>{kLibraryTaskFinished, 0}));
    // Only the package that failed and the catalogue fetched for the task may differ.
    FolderContent after = ContentOf(RootPath()), expected = before;
    // The zip and the catalogue file are dropped from both maps before they are compared.
    for (FolderContent* content : {&after, &expected}) {
      content->erase("建筑.zip");
      content->erase("AllGalleryType.xml");
    }
    EXPECT_EQ(after, expected);
    EXPECT_EQ(ReadInstalledVersion(Root(), u"建筑"), u"1");
    // Clears the faults and restores the good package, so each case starts from the same state.
    SetFaults("");
    WriteText(package, goodPackage);
  }
  // With the service back, the update goes through.
  ASSERT_TRUE(Run(u"建筑"));
  EXPECT_EQ(ContentOf(RootPath("建筑")), Installed(kVersion2));
}

// Only entries under the library's own folder get extracted.
TEST_F(LibraryTaskTest, APackageWritesNothingBesideItsLibraryFolder) {
  Publish("建筑", kVersion1);
  std::string package = PackageFile("建筑");
  // Besides one entry under the library folder, the zip holds a root-level file, another top
  // folder and an entry that climbs out of the root.
  ASSERT_EQ(RunPython("import zipfile\n"
                      "with zipfile.ZipFile('" +
                      package +
                      "', 'w') as z:\n"
                      "    z.writestr('建筑/门/a.dwg', 'AC1015 a')\n"
                      "    z.writestr('Show.xml', '<root/>')\n"
                      "    z.writestr('我的收藏/收藏夹1/x.dwg', 'AC1015 x')\n"
                      "    z.writestr('../outside.dwg', 'AC1015 o')\n"),
            "");
  // Written beforehand so the test can show that the package's Show.xml did not overwrite it.
  WriteText(RootPath("Show.xml"), "<root><item>建筑</item></root>");
  ASSERT_TRUE(Run(u"建筑"));
  EXPECT_EQ(ContentOf(RootPath("建筑")),
            (FolderContent{{"门", "<folder>"}, {"门/a.dwg", "AC1015 a"}}));
  EXPECT_EQ(ReadText(RootPath("Show.xml")), "<root><item>建筑</item></root>");
  EXPECT_FALSE(stdfs::exists(stdfs::u8path(RootPath("我的收藏"))));
  // This path is where "../outside.dwg" would land relative to the root.
  EXPECT_FALSE(stdfs::exists(stdfs::u8path(m_folder.Path("outside.dwg"))));
}

TEST_F(LibraryTaskTest, WhatIsNotALibraryFolderIsNeverReplaced) {
  Publish("建筑", kVersion1);
  // A file with the library's name stays a file.
  WriteText(RootPath("建筑"), "a file");
  // The task fails rather than replace a plain file.
  EXPECT_FALSE(Run(u"建筑"));
  EXPECT_EQ(ReadText(RootPath("建筑")), "a file");
  // No version is recorded for the library, so the reading gives "0".
  EXPECT_EQ(ReadInstalledVersion(Root(), u"建筑"), u"0");
  // Entries with names that are no library folder never reach the task.
  nettest::CProgressRecorder progress;
  // A name of ".." fails, and so does an entry with an empty url. The plain file named after the
  // library is still there afterwards.
  EXPECT_FALSE(RunLibraryTask(LibraryTask{Root(), {u"..", Entry(u"建筑").url, u"1", u"", u""}},
                              *m_client, progress));
  EXPECT_FALSE(
      RunLibraryTask(LibraryTask{Root(), {u"建筑", u"", u"1", u"", u""}}, *m_client, progress));
  EXPECT_TRUE(stdfs::exists(stdfs::u8path(RootPath("建筑"))));
}

TEST_F(LibraryTaskTest, ALibraryLeftUnderItsBackupNameIsPutBack) {
  Publish("建筑", kVersion1);
  ASSERT_TRUE(Run(u"建筑"));
  // As if the program had stopped between the two renames of an update.
  stdfs::rename(stdfs::u8path(RootPath("建筑")), stdfs::u8path(RootPath("建筑_tempDel")));
  // The package download fails, so putting the library back cannot depend on a download
  // succeeding.
  SetFaults("fail /packages/\n");
  EXPECT_FALSE(Run(u"建筑"));
  EXPECT_EQ(ContentOf(RootPath("建筑")), Installed(kVersion1));
  EXPECT_FALSE(stdfs::exists(stdfs::u8path(RootPath("建筑_tempDel"))));
}

TEST_F(LibraryTaskTest, TheCatalogueFileIsRefreshedOnlyByACatalogue) {
  Publish("建筑", kVersion1);
  std::u16string file = CatalogueFilePathOf(Root());
  ASSERT_TRUE(RefreshCatalogueFile(*m_client, ServiceUrl(), file));
  const std::string stored = ReadText(RootPath("AllGalleryType.xml"));
  EXPECT_NE(stored.find("<name>建筑</name>"), std::string::npos);
  EXPECT_NE(stored.find("<ver>1</ver>"), std::string::npos);

  // Each fault on the catalogue path makes the refresh fail and leaves the stored file byte for
  // byte as it was.
  for (const char* fault : {"unavailable /oss/\n", "fail /oss/\n", "reset /oss/\n"}) {
    SetFaults(fault);
    EXPECT_FALSE(RefreshCatalogueFile(*m_client, ServiceUrl(), file)) << fault;
    EXPECT_EQ(ReadText(RootPath("AllGalleryType.xml")), stored) << fault;
  }
  SetFaults("");
  Publish("建筑", kVersion2);
  ASSERT_TRUE(RefreshCatalogueFile(*m_client, ServiceUrl(), file));
  EXPECT_NE(ReadText(RootPath("AllGalleryType.xml")).find("<ver>2</ver>"), std::string::npos);
}

// The dialog's side and the workers' side together, as the program runs them: the rules on
// one thread, the library worker and the catalogue refresh on their own, meeting only in the
// posted messages. Also run under ThreadSanitizer.
class CThreadedView : public CLibraryDownloadsView {
 public:
  CThreadedView(CHttpClient& client, CPostQueue& queue) : m_client(client), m_queue(queue) {}
  // Joins the worker, so it never outlives the client and queue it uses.
  ~CThreadedView() override { Join(); }

  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
  // The worker gets its own copy of the task and posts into the queue from its own thread.
  bool StartLibraryWorker(const LibraryTask& task) override {
    m_worker = std::thread([this, task] { RunLibraryTask(task, m_client, m_queue); });
    return true;
  }
  // joinable stays true after the thread body returns, until Join is called. The worker therefore
  // counts as existing until the dialog side joins it.
  bool LibraryWorkerExists() const override { return m_worker.joinable(); }
  void PostUpdateIndicator() override {}
  void ShowProgressBar(bool) override {}
  void SetProgressBar(int percent) override { bar.push_back(percent); }
  void ShowUpdateButton(bool) override {}
  void RepaintTaskLine() override {}
  void StartStatusTimer() override {}
  void StopStatusTimer() override {}
  void ReloadLibrary(const std::u16string& path) override { reloaded.push_back(path); }
  void Join() {
    if (m_worker.joinable()) m_worker.join();
  }

  std::vector<std::u16string> messages;
  std::vector<int> bar;
  std::vector<std::u16string> reloaded;

 private:
  CHttpClient& m_client;
  CPostQueue& m_queue;
  std::thread m_worker;
};

TEST_F(LibraryTaskTest, TheDialogAndItsWorkersMeetOnlyInMessages) {
  Publish("建筑", kVersion1);
  Publish("机械", {{"螺栓/M8.dwg", "AC1015 bolt"}});
  std::u16string reply;
  // The catalogue is fetched before any thread starts, and the rules take their entries from it.
  ASSERT_TRUE(FetchCatalogue(*m_client, ServiceUrl(), &reply));
  CPostQueue queue;
  CThreadedView view(*m_client, queue);
  CLibraryDownloads downloads(Root(), view);
  downloads.LoadCatalogue(reply);

  // Refreshes the catalogue file at the same time as the library worker runs.
  std::thread refresh(
      [&] { RefreshCatalogueFile(*m_client, ServiceUrl(), CatalogueFilePathOf(Root())); });
  std::u16string building = u"建筑", machines = u"机械";
  downloads.OnLibraryCommand(false, true, &building);
  downloads.OnLibraryCommand(false, true, &machines);  // refused while the first one runs
  // Plays the dialog's message loop: every post is handed to the rules on this thread.
  for (;;) {
    auto [wParam, lParam] = queue.Next();
    // The code is taken from the low 16 bits of wParam.
    uint16_t code = uint16_t(wParam & 0xFFFF);
    if (code == kLibraryTaskFinished) view.Join();  // as the dialog does before the rules
    // Every post gets time 0, so the extraction throttle drops middle steps but never the end.
    downloads.OnProgress(code, lParam, 0);
    if (code == kLibraryTaskFinished) break;
  }
  // The refresh thread is joined before the files it wrote are checked.
  refresh.join();
  EXPECT_EQ(view.messages, (std::vector<std::u16string>{kTaskBusyMessage}));
  // No status timer runs here, so the state stays finished.
  EXPECT_EQ(downloads.State(), DownloadState::kFinished);
  EXPECT_EQ(view.reloaded, (std::vector<std::u16string>{Root() + u"\\建筑"}));
  ASSERT_FALSE(view.bar.empty());
  // The bar starts at its floor of 8, ends at 100 and never moves back.
  EXPECT_EQ(view.bar.front(), 8);
  EXPECT_EQ(view.bar.back(), 100);
  EXPECT_TRUE(std::is_sorted(view.bar.begin(), view.bar.end()));
  EXPECT_NE(std::find(view.bar.begin(), view.bar.end(), 60), view.bar.end());
  EXPECT_EQ(ContentOf(RootPath("建筑")), Installed(kVersion1));
  // The catalogue file now lists the second library as well.
  EXPECT_NE(ReadText(RootPath("AllGalleryType.xml")).find("<name>机械</name>"), std::string::npos);
}

}  // namespace
}  // namespace gallery
