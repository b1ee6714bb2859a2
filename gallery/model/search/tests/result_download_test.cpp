// Online results downloaded by workers: what counts as a finished file, and the queue fed by
// the workers' messages while several run side by side (also run under ThreadSanitizer).
#include "gallery/model/search/result_download.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "gallery/net/curl_transport.h"
#include "gallery/net/http_wire.h"
#include "gallery/net/tests/capture_server.h"
#include "gallery/net/tests/net_test_support.h"
#include "tools/gallery_service/gallery_service.h"

namespace gallery {
namespace {

using nettest::CScratchFolder;
using nettest::HttpReply;
using nettest::ReadText;
using nettest::WriteText;

// Always chooses the curl transport and ignores writes, so the client always uses m_curl.
class CMemorySetting : public CTransportSetting {
 public:
  int Read() override { return kCurl; }
  void Write(int) override {}
};

// Answers by the path in the request line: 1000 bytes, an empty body, 500 bytes, or 404 for
// anything else.
std::string Answer(const std::string& request) {
  if (request.find(" /full.dwg ") != std::string::npos) return HttpReply(200, std::string(1000, 'd'));
  if (request.find(" /empty.dwg ") != std::string::npos) return HttpReply(200, "");
  if (request.find(" /short.dwg ") != std::string::npos) return HttpReply(200, std::string(500, 's'));
  return HttpReply(404, "no");
}

class ResultDownloadTest : public ::testing::Test {
 protected:
  std::u16string Url(const std::string& file) const {
    return base::Utf8ToUtf16(m_server.Address() + "/" + file);
  }
  nettest::CCaptureServer m_server{Answer};
  CScratchFolder m_folder;
  CCurlTransport m_curl;
  CMemorySetting m_setting;
  // Only the third transport slot is filled, so every request goes through curl.
  CHttpClient m_client{{nullptr, nullptr, &m_curl}, m_setting};
};

TEST_F(ResultDownloadTest, OnlyAWholeNonEmptyFileCounts) {
  const struct {
    const char* file;
    int64_t announced;
    bool succeeds;
  } cases[] = {
      {"full.dwg", 1000, true},
      {"full.dwg", 0, true},      // nothing announced
      {"empty.dwg", 0, false},    // empty: deleted
      {"short.dwg", 1000, false}, // shorter than announced: deleted
      {"missing.dwg", 0, false},  // 404: nothing written
  };
  // All cases write to the same path and remove the file afterwards, so one case's file cannot
  // make the next one pass.
  for (const auto& test : cases) {
    const std::u16string path = m_folder.Wide("Blocara") + u"\\search\\L\\C\\" +
                                base::Utf8ToUtf16(test.file);
    nettest::CProgressRecorder progress;
    EXPECT_EQ(DownloadResultFile(m_client, {7, Url(test.file), path, test.announced}, &progress),
              test.succeeds) << test.file;
    EXPECT_EQ(base::FileExists(path), test.succeeds) << test.file;
    if (test.succeeds) {
      ASSERT_FALSE(progress.posts.empty());
      // The last progress report carries the job's task id 7 and the full 1000 bytes.
      EXPECT_EQ(progress.posts.back(), std::make_pair(DownloadProgressCode(7), int64_t(1000)));
    }
    base::RemoveFile(path);
  }
}

TEST_F(ResultDownloadTest, AFailedDownloadKeepsAFileAnotherRowAlreadyFetched) {
  const std::u16string path = m_folder.Wide("Blocara") + u"\\search\\L\\C\\a.dwg";
  WriteText(base::Utf16ToUtf8(base::HostPath(path)), "earlier");
  // The request fails before any data arrives, so the existing file is left untouched; only a
  // received file that is empty or too small is removed.
  EXPECT_FALSE(DownloadResultFile(m_client, {1, Url("missing.dwg"), path, 0}, nullptr));
  EXPECT_EQ(ReadText(base::Utf16ToUtf8(base::HostPath(path))), "earlier");
}

// The dialog's side in miniature: workers post (task id, success) into a queue; the
// "interface thread" applies them to the bookkeeping, which only it touches.
class CPostedResults {
 public:
  // Wakes one waiting Take; entries are taken in the order they were posted.
  void Post(uint16_t taskId, bool succeeded) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_posted.emplace_back(taskId, succeeded);
    m_ready.notify_one();
  }
  std::pair<uint16_t, bool> Take() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits under the lock until something has been posted, which also covers spurious wakeups.
    m_ready.wait(lock, [&] { return !m_posted.empty(); });
    auto first = m_posted.front();
    m_posted.erase(m_posted.begin());
    return first;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::vector<std::pair<uint16_t, bool>> m_posted;
};

TEST(ResultQueueTest, SearchOnTheServiceThenWorkersDownloadSideBySide) {
  CScratchFolder folder;
  for (const char* name : {"门1", "门2", "门3", "门4", "窗1"}) {
    WriteText(folder.Path(std::string("sources/门窗/平开门/") + name + ".dwg"),
              "AC1015" + std::string(3000, name[0]));
  }
  galleryservice::CGalleryStore store(folder.Wide("data"));
  ASSERT_TRUE(store.Publish(folder.Wide("sources/门窗"), u"", nullptr).published);
  galleryservice::ServiceSettings settings;
  settings.dataFolder = folder.Wide("data");
  settings.logFile = folder.Wide("requests.log");
  galleryservice::CGalleryService service(settings);
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const std::u16string base = base::Utf8ToUtf16(service.BaseUrl());
  // The form post goes to the default port; the test routes that one to the service.
  CCurlTransport curl({"127.0.0.1:80:127.0.0.1:" + std::to_string(service.Port()), ""});
  CMemorySetting setting;
  CHttpClient client({nullptr, nullptr, &curl}, setting);

  const std::u16string root = folder.Wide("Blocara");
  CBlockSearch search(root);
  std::u16string reply;
  ASSERT_TRUE(client.PostForm(OnlineSearchAddress(base, u"门"), u"", &reply));
  // The test expects four rows for the text 门, none of them on disk yet.
  ASSERT_EQ(search.ReadOnlineReply(reply), 4u) << base::Utf16ToUtf8(reply);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(search.Record(row)->state, kResultNeedsDownload);
    ASSERT_TRUE(search.QueueDownload(row));
  }
  CPostedResults posted;
  std::vector<std::thread> workers;
  size_t finished = 0;
  auto startWaiting = [&] {
    for (ResultDownload& job : search.StartQueuedDownloads()) {
      // The job is copied into its thread. The worker only downloads and posts, and all
      // bookkeeping stays on this thread.
      workers.emplace_back([&client, &posted, job] {
        posted.Post(job.taskId, DownloadResultFile(client, job, nullptr));
      });
    }
  };
  startWaiting();
  // The first start takes three of the four queued rows.
  EXPECT_EQ(search.RunningCount(), 3u);
  while (finished < 4) {
    auto [taskId, succeeded] = posted.Take();
    EXPECT_TRUE(succeeded);
    // Counts the rows settled. After each finish, startWaiting hands the fourth queued row to a
    // new worker if it is still waiting.
    finished += search.FinishDownload(taskId, succeeded).size();
    startWaiting();
  }
  // The workers are joined only after all four rows have settled, so no worker is still writing
  // when the files are read below.
  for (std::thread& worker : workers) worker.join();
  service.Stop();
  for (int row = 0; row < 4; ++row) {
    const ResultRecord& record = *search.Record(row);
    EXPECT_EQ(record.state, kResultDownloaded);
    EXPECT_EQ(record.path, root + u"\\search\\门窗\\平开门\\" + record.name);
    EXPECT_EQ(ReadText(base::Utf16ToUtf8(base::HostPath(record.path))).size(), 3006u);
  }
  // A second search finds the copies on disk.
  ASSERT_EQ(search.ReadOnlineReply(reply), 4u);
  EXPECT_EQ(search.Record(3)->state, kResultDownloaded);
}

}  // namespace
}  // namespace gallery
