// The rules the main dialog follows around a library task, against a recording view.
#include "gallery/model/catalogue/library_downloads.h"

#include <gtest/gtest.h>

#include "gallery/model/catalogue/library_versions.h"
#include "gallery/model/tests/test_folders.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::WriteFile;

// Records what the rules ask of the dialog, one line per call.
class CRecordingView : public CLibraryDownloadsView {
 public:
  // Each override appends one line to calls, so a test can compare the exact order of requests the
  // rules make. Texts are converted to UTF-8 so that a failing comparison prints readable lines.
  void ShowMessage(const std::u16string& text) override { Add("message " + U8(text)); }
  // Records the library name and url and keeps the task for later checks. The worker counts as
  // existing only when the start succeeded, so to the rules a failed start looks the same as no
  // worker at all.
  bool StartLibraryWorker(const LibraryTask& task) override {
    Add("start " + U8(task.entry.name) + " " + U8(task.entry.url));
    started = task;
    workerExists = startSucceeds;
    return startSucceeds;
  }
  // Tests set workerExists to false to act as a worker that ended without posting its finish.
  bool LibraryWorkerExists() const override { return workerExists; }
  // Recorded as "post 7", the text the expected call lists use for the indicator request.
  void PostUpdateIndicator() override { Add("post 7"); }
  void ShowProgressBar(bool shown) override { Add(shown ? "bar shown" : "bar hidden"); }
  void SetProgressBar(int percent) override { Add("bar " + std::to_string(percent)); }
  void ShowUpdateButton(bool shown) override { Add(shown ? "update shown" : "update hidden"); }
  void RepaintTaskLine() override { Add("repaint"); }
  void StartStatusTimer() override { Add("timer on"); }
  void StopStatusTimer() override { Add("timer off"); }
  void ReloadLibrary(const std::u16string& path) override { Add("reload " + U8(path)); }

  // The calls since the last Take.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  LibraryTask started;
  // Read by StartLibraryWorker; setting it to false drives the path where the dialog cannot create
  // its worker.
  bool startSucceeds = true;
  bool workerExists = false;

 private:
  static std::string U8(const std::u16string& text) { return base::Utf16ToUtf8(text); }
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

using Calls = std::vector<std::string>;

// The fixture is a temporary root with a catalogue file of three entries. One has a url, version
// 12 and size 2000000, one has no url, and one has a url and version 2 but no size.
class LibraryDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size 2000000 is what download percentages are computed against in these tests, so
    // 1000000 received bytes gives bar 30.
    WriteFile(CatalogueFilePathOf(m_folder.Path()),
              "<root><item><name>建筑</name><url>http://h/a.zip</url><ver>12</ver>"
              "<size>2000000</size></item>"
              "<item><name>机械</name><ver>5</ver></item>"
              "<item><name>电气</name><url>http://h/c.zip</url><ver>2</ver></item></root>");
    // The entries the tests use come from the file written just above; the urls in the expected
    // start calls show this.
    m_downloads.LoadCatalogue(u"");
  }

  const std::u16string& Root() const { return m_root; }

  CTempFolder m_folder;
  // m_root is built from m_folder, which is declared before it. m_downloads is declared after
  // m_root and m_view, so both exist when it is constructed.
  std::u16string m_root = m_folder.Path();
  CRecordingView m_view;
  CLibraryDownloads m_downloads{m_root, m_view};
};

// Received bytes map onto 8 to 60 of the bar, and extracted entries map onto 60 to 100.
TEST(LibraryProgress, PercentOfTheBar) {
  struct Case {
    int64_t bytes, size;
    std::optional<int> percent;
  };
  // Worked numbers: the percent is 60 × bytes / size rounded down, then clamped to [8, 60]. 300000
  // of 2000000 gives exactly 9, 299999 gives 8.99, which falls to 8, and 1999999 gives 59. A size
  // of zero or below yields no percentage at all.
  const Case download[] = {
      {1000000, 2000000, 30},  // half the package: 30 %
      {0, 2000000, 8},         // never below 8
      {200000, 2000000, 8},
      {299999, 2000000, 8},
      {300000, 2000000, 9},
      {1999999, 2000000, 59},
      {2000000, 2000000, 60},
      {5000000, 2000000, 60},   // a catalogue size behind the package stops at 60
      {1000, 0, std::nullopt},  // no size: no percentage
      {1000, -5, std::nullopt},
  };
  for (const Case& c : download) {
    EXPECT_EQ(DownloadPercent(c.bytes, c.size), c.percent) << c.bytes << "/" << c.size;
  }
  // The extraction percent is 60 + entries × 40 / 100, rounded down and clamped to [0, 100]. So 25
  // gives 70, 99 gives 99.6, which falls to 99, 400 gives 100, and -500 gives -140, which clamps
  // to 0.
  const std::pair<int64_t, int> extract[] = {{0, 60},    {25, 70},   {50, 80}, {99, 99},
                                             {100, 100}, {400, 100}, {-500, 0}};
  for (auto [entries, percent] : extract) EXPECT_EQ(ExtractPercent(entries), percent) << entries;
}

// The text of the bottom line depends on the state and on whether the task is a download or an
// update; the idle state shows nothing.
TEST(LibraryProgress, TextsOfTheBottomLine) {
  struct Case {
    DownloadState state;
    bool isDownload;
    const char16_t* text;
  };
  const Case cases[] = {
      {DownloadState::kIdle, true, u""},
      {DownloadState::kWorking, true, u"正在下载"},
      {DownloadState::kWorking, false, u"正在更新"},
      {DownloadState::kFinished, true, u"下载完成"},
      {DownloadState::kFinished, false, u"更新完成"},
      {DownloadState::kFailed, true, u"下载失败，请检查网络"},
      {DownloadState::kFailed, false, u"更新失败，请检查网络"},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryTaskText(c.state, c.isDownload), c.text);
  EXPECT_EQ(UpdateNoticeText(u"建筑"), u"建筑有新内容，");
}

// Saving a fetched catalogue has to create the missing root folder rather than drop the file.
TEST(LibraryDownloads, AFetchedCatalogueIsKeptEvenBeforeTheLibraryRootExists) {
  CTempFolder folder;
  // This root is a subfolder that does not exist yet.
  std::u16string root = folder.Path() + u"\\Blocara";
  CRecordingView view;
  CLibraryDownloads downloads(root, view);
  downloads.LoadCatalogue(u"<root><item><name>建筑</name><url>u</url></item></root>");
  ASSERT_EQ(downloads.Catalogue().size(), 1u);
  EXPECT_NE(testing::ReadFile(CatalogueFilePathOf(root)).find("建筑"), std::string::npos);
}

// Follows one download from the command, through the progress posts, to the status timer.
TEST_F(LibraryDownloadsTest, ADownloadRunsFromStartToTheTimer) {
  std::u16string library = u"建筑";
  // The arguments are: not an update, a tree exists, and the selected library.
  m_downloads.OnLibraryCommand(false, true, &library);
  EXPECT_EQ(m_view.Take(), (Calls{"start 建筑 http://h/a.zip"}));
  EXPECT_EQ(m_view.started.libraryRoot, Root());
  EXPECT_TRUE(m_downloads.TaskQueued());
  EXPECT_TRUE(m_downloads.TaskRunning());
  EXPECT_TRUE(m_downloads.IsDownload());

  // The third argument is a time in milliseconds, which the extraction throttle compares.
  m_downloads.OnProgress(kLibraryTaskStarted, 0, 1000);
  // The start stops any status timer left running, shows the bar at its floor of 8 and repaints
  // the task line.
  EXPECT_EQ(m_view.Take(), (Calls{"timer off", "bar 8", "bar shown", "repaint"}));
  EXPECT_EQ(LibraryTaskText(m_downloads.State(), m_downloads.IsDownload()), u"正在下载");

  m_downloads.OnProgress(kLibraryBytesReceived, 1000000, 1100);
  m_downloads.OnProgress(kLibraryBytesReceived, 2000000, 1200);
  // Extraction moves the bar at most once per 400 ms.
  m_downloads.OnProgress(kLibraryEntriesExtracted, 0, 1300);
  // Worked timing: 0 entries at 1300 sets 60. 50 entries at 1699 come only 399 ms later and are
  // dropped. 75 entries at 1700 give 90. 80 entries at 1800 come 100 ms after that and are
  // dropped.
  m_downloads.OnProgress(kLibraryEntriesExtracted, 50, 1699);
  m_downloads.OnProgress(kLibraryEntriesExtracted, 75, 1700);
  m_downloads.OnProgress(kLibraryEntriesExtracted, 80, 1800);
  m_downloads.OnProgress(kLibraryEntriesExtracted, 100, 1801);  // the end always shows
  m_downloads.OnProgress(3, 1, 1800);                           // codes 2, 3 and others do nothing
  m_downloads.OnProgress(kLibraryTaskFinished, 7, 1800);        // nor other values of code 1
  EXPECT_EQ(m_view.Take(), (Calls{"bar 30", "bar 60", "bar 60", "bar 90", "bar 100"}));

  // Value 1 marks success: the library folder under the root is reloaded, the bar is hidden, and
  // the timer that later clears the result is started.
  m_downloads.OnProgress(kLibraryTaskFinished, 1, 1900);
  EXPECT_EQ(m_view.Take(), (Calls{"reload " + base::Utf16ToUtf8(Root()) + "\\建筑", "bar hidden",
                                  "repaint", "timer off", "timer on"}));
  EXPECT_FALSE(m_downloads.TaskQueued());
  EXPECT_TRUE(m_downloads.TaskRunning());  // until the timer: the line shows the result
  EXPECT_EQ(LibraryTaskText(m_downloads.State(), m_downloads.IsDownload()), u"下载完成");

  // The timer ends the finished state: it stops the timer, repaints the line and posts the
  // indicator request.
  m_downloads.OnStatusTimer();
  EXPECT_EQ(m_view.Take(), (Calls{"timer off", "timer off", "repaint", "post 7"}));
  EXPECT_EQ(m_downloads.State(), DownloadState::kIdle);
  EXPECT_FALSE(m_downloads.TaskRunning());
}

TEST_F(LibraryDownloadsTest, AFailedUpdateShowsItsTextAndReloadsNothing) {
  std::u16string library = u"建筑";
  // Installed 9 is older than the listed 12, so the update goes ahead.
  ASSERT_TRUE(WriteInstalledVersion(Root(), library, u"9"));
  m_downloads.OnLibraryCommand(true, true, &library);
  // An update command posts the indicator request before it starts the worker.
  EXPECT_EQ(m_view.Take(), (Calls{"post 7", "start 建筑 http://h/a.zip"}));
  EXPECT_FALSE(m_downloads.IsDownload());
  m_downloads.OnProgress(kLibraryTaskStarted, 0, 0);
  // Value 0 of the finish code marks failure.
  m_downloads.OnProgress(kLibraryTaskFinished, 0, 0);
  EXPECT_EQ(m_downloads.State(), DownloadState::kFailed);
  EXPECT_EQ(LibraryTaskText(m_downloads.State(), m_downloads.IsDownload()),
            u"更新失败，请检查网络");
  // rfind at position 0 tests for a prefix, so no reload may be requested after a failure.
  for (const std::string& call : m_view.Take())
    EXPECT_EQ(call.rfind("reload", 0), std::string::npos);
  EXPECT_FALSE(m_downloads.TaskQueued());
}

TEST_F(LibraryDownloadsTest, CommandsThatStartNothing) {
  std::u16string building = u"建筑", machines = u"机械", unknown = u"园林", power = u"电气";
  struct Case {
    bool isUpdate;
    bool hasTree;
    const std::u16string* library;
    Calls calls;
  };
  // Installed 2 equals the listed 2, so the update case for this library finds nothing newer.
  ASSERT_TRUE(WriteInstalledVersion(Root(), power, u"2"));
  // With no tree or no selection, a command is ignored without a word. An unknown library, or one
  // listed without a url, gets the retry message. Update commands post the indicator request
  // first, and the up-to-date library gets a second post instead of a start.
  const Case cases[] = {
      {false, false, &building, {}},  // no tree yet
      {false, true, nullptr, {}},     // no sidebar button selected
      {false, true, &unknown, {"message 下载失败，请重试"}},
      {false, true, &machines, {"message 下载失败，请重试"}},  // listed without a url
      {true, true, &power, {"post 7", "post 7"}},              // installed version not older
      {true, true, &unknown, {"post 7", "message 下载失败，请重试"}},
  };
  for (const Case& c : cases) {
    m_downloads.OnLibraryCommand(c.isUpdate, c.hasTree, c.library);
    EXPECT_EQ(m_view.Take(), c.calls) << (c.library ? base::Utf16ToUtf8(*c.library) : "none");
    EXPECT_FALSE(m_downloads.TaskQueued());
    EXPECT_FALSE(m_downloads.TaskRunning());
  }
  // A worker that cannot start leaves nothing queued.
  m_view.startSucceeds = false;
  // The start is attempted and recorded; then the message is shown and nothing stays queued.
  m_downloads.OnLibraryCommand(false, true, &building);
  EXPECT_EQ(m_view.Take(), (Calls{"start 建筑 http://h/a.zip", "message 下载失败，请重试"}));
  EXPECT_FALSE(m_downloads.TaskQueued());
  EXPECT_FALSE(m_downloads.TaskRunning());
}

TEST_F(LibraryDownloadsTest, ASecondCommandWhileOneIsQueuedIsRefused) {
  std::u16string building = u"建筑", power = u"电气";
  m_downloads.OnLibraryCommand(false, true, &building);
  // Discards the calls made by the first start.
  m_view.Take();
  m_downloads.OnLibraryCommand(false, true, &power);
  EXPECT_EQ(m_view.Take(), (Calls{"message 正在下载或更新，请稍候重试"}));
  EXPECT_TRUE(m_downloads.TaskQueued());  // the worker still runs
  // Bytes of the queued library's download move the bar by its own size.
  m_downloads.OnProgress(kLibraryBytesReceived, 1000000, 0);
  // Bar 30 comes from the queued building entry's size of 2000000, not from the refused library,
  // which has no size.
  EXPECT_EQ(m_view.Take(), (Calls{"bar 30"}));

  // A task whose worker is gone without a word is cleared by the next command.
  m_view.workerExists = false;
  // The rules find the worker gone and clear the task, yet still answer this command with the busy
  // message.
  m_downloads.OnLibraryCommand(false, true, &power);
  EXPECT_EQ(m_view.Take(), (Calls{"message 正在下载或更新，请稍候重试"}));
  EXPECT_FALSE(m_downloads.TaskQueued());
  // With nothing queued, progress posts are ignored.
  m_downloads.OnProgress(kLibraryBytesReceived, 1000000, 0);
  EXPECT_TRUE(m_view.Take().empty());
}

TEST_F(LibraryDownloadsTest, TheUpdateIndicator) {
  std::u16string building = u"建筑", machines = u"机械", unknown = u"园林";
  // Installed 9 against the listed 12 is what turns the indicator on.
  ASSERT_TRUE(WriteInstalledVersion(Root(), u"建筑", u"9"));
  struct Case {
    IndicatorContext context;
    bool on;
  };
  // Each context gives, in order: whether a recently-used, favourites or search list is shown, how
  // many items are shown, whether a tree exists, and the selected library. Only the first case
  // turns the indicator on.
  const Case cases[] = {
      {{false, 3, true, &building}, true},    // 9 installed, 12 listed
      {{true, 3, true, &building}, false},    // recently used, favourites or search
      {{false, 0, true, &building}, false},   // nothing shown
      {{false, 3, false, &building}, false},  // no tree
      {{false, 3, true, nullptr}, false},    {{false, 3, true, &machines}, false},  // no url
      {{false, 3, true, &unknown}, false},
  };
  for (const Case& c : cases) {
    m_downloads.RefreshUpdateIndicator(c.context);
    EXPECT_EQ(m_downloads.UpdateAvailable(), c.on);
  }
  // On, then off because nothing is shown: the button goes and the line is repainted once.
  m_downloads.RefreshUpdateIndicator({false, 3, true, &building});
  // Discards the calls made when the indicator was switched on.
  m_view.Take();
  m_downloads.RefreshUpdateIndicator({false, 0, true, &building});
  // Switching off hides the button and repaints once. Repeating the same result makes no calls.
  EXPECT_EQ(m_view.Take(), (Calls{"update hidden", "repaint"}));
  m_downloads.RefreshUpdateIndicator({false, 0, true, &building});
  EXPECT_TRUE(m_view.Take().empty());

  // Once installed, the same version is no longer news.
  ASSERT_TRUE(WriteInstalledVersion(Root(), u"建筑", u"12"));
  // The listed 12 now equals the installed version.
  m_downloads.RefreshUpdateIndicator({false, 3, true, &building});
  EXPECT_FALSE(m_downloads.UpdateAvailable());
}

TEST_F(LibraryDownloadsTest, TheIndicatorWaitsForTheTaskAndEndsAFinishedState) {
  std::u16string building = u"建筑";
  // Queues a download, so the indicator has to stay off while it runs.
  m_downloads.OnLibraryCommand(false, true, &building);
  m_downloads.RefreshUpdateIndicator({false, 3, true, &building});
  EXPECT_FALSE(m_downloads.UpdateAvailable());  // a task is queued
  m_downloads.OnProgress(kLibraryTaskStarted, 0, 0);
  // Value 0: the task failed, and the failed state stays shown.
  m_downloads.OnProgress(kLibraryTaskFinished, 0, 0);
  m_downloads.OnProgress(kLibraryTaskIdle, 0, 0);  // as timer 1001 sends it
  m_view.Take();
  // A failed state still shown is ended by the indicator before it looks.
  m_downloads.RefreshUpdateIndicator({false, 3, true, &building});
  // The failed state is ended first, the way the timer ends it but without the indicator post.
  // Then the button is shown and the line repainted.
  EXPECT_EQ(m_view.Take(), (Calls{"timer off", "timer off", "repaint", "update shown", "repaint"}));
  EXPECT_EQ(m_downloads.State(), DownloadState::kIdle);
}

}  // namespace
}  // namespace gallery
