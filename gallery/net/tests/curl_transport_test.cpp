/*
 * Checks CCurlTransport over real sockets in three settings. Against the test HTTP server, the log
 * shows the request line and agent of each download. Against CCaptureServer, the record holds the
 * exact bytes of form posts and uploads. Against openssl s_server, certificate checks are
 * exercised. The transport's constructor takes a pair of strings, used here for a host routing
 * entry and for a trusted certificate file, each empty when unused, and CProgressRecorder keeps
 * the posted (code, value) pairs.
 */
#include "gallery/net/curl_transport.h"

#include <gtest/gtest.h>

#include <thread>

#include "gallery/net/tests/capture_server.h"
#include "gallery/net/tests/net_test_support.h"
#include "tools/httpserver/test_http_server.h"

namespace gallery {
namespace {

using nettest::CProgressRecorder;
using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::RunShell;
using nettest::WriteText;

// The test HTTP server in this process: files from www/, every request appended to log.txt.
class CurlTransportTest : public ::testing::Test {
 protected:
  // The rules give two failure paths, /cut.zip ending after 1000 bytes and /busy answering 503;
  // Bind(0) takes a free port that Url then uses.
  void SetUp() override {
    std::filesystem::create_directories(m_folder.Path("www"));
    m_server = std::make_unique<testserver::CTestHttpServer>(m_folder.Path("www"),
                                                             m_folder.Path("log.txt"));
    testserver::PathRule cut;
    cut.cutAfter = 1000;
    m_server->SetRule("/cut.zip", cut);
    testserver::PathRule unavailable;
    unavailable.failStatus = 503;
    m_server->SetRule("/busy", unavailable);
    m_port = m_server->Bind(0);
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([this] { m_server->Run(); });
  }
  void TearDown() override {
    // Stop must come before join, or Run would never return and the join would block.
    m_server->Stop();
    m_thread.join();
  }

  std::u16string Url(const std::string& path) const {
    return base::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(m_port) + path);
  }
  std::string Log() const { return ReadText(m_folder.Path("log.txt")); }

  CScratchFolder m_folder;
  std::unique_ptr<testserver::CTestHttpServer> m_server;
  std::thread m_thread;
  int m_port = 0;
};

TEST_F(CurlTransportTest, DownloadEscapesTheUrlAndReportsProgress) {
  std::string package(300000, 'p');
  WriteText(m_folder.Path("www/lib/中 a.zip"), package);
  WriteText(m_folder.Path("www/s?x=1&y=2"), "query file");
  CCurlTransport curl;
  CProgressRecorder progress;
  // Task id 7 must come back as the code 7 << 16 in every post.
  ASSERT_TRUE(curl.Download(Url("/lib/中 a.zip"), m_folder.Wide("a.zip"), &progress, 7));
  EXPECT_TRUE(ReadText(m_folder.Path("a.zip")) == package);
  ASSERT_TRUE(curl.Download(Url("/s?x=1&y=2"), m_folder.Wide("q"), nullptr, 0));
  EXPECT_EQ(ReadText(m_folder.Path("q")), "query file");

  std::string log = Log();
  // The path goes out escaped byte by byte in lowercase hex, the space included.
  EXPECT_NE(log.find("GET /lib/%e4%b8%ad%20a.zip\n"), std::string::npos) << log;
  // '?', '=' and '&' are escaped too, so the query becomes part of the path and the server serves
  // the file literally named "s?x=1&y=2".
  EXPECT_NE(log.find("GET /s%3fx%3d1%26y%3d2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  User-Agent: TESSEL;charset=utf-8\n"), std::string::npos) << log;
  ASSERT_GE(progress.posts.size(), 2u);
  for (const auto& [code, value] : progress.posts) EXPECT_EQ(code, 7u << 16);
  // The last report equals the announced total and is posted twice.
  auto last = progress.posts.end() - 1;
  EXPECT_EQ(last->second, 300000);
  // Both the last post and the one before it carry the full 300000 bytes.
  EXPECT_EQ((last - 1)->second, 300000);
}

TEST_F(CurlTransportTest, FailedDownloadsLeaveTheTargetAsItWas) {
  WriteText(m_folder.Path("www/cut.zip"), std::string(5000, 'c'));
  CCurlTransport curl;
  // A 404, a reply cut short and a 503 must all fail; an existing target keeps its old content and
  // a new target is not created.
  for (const char* path : {"/missing.zip", "/cut.zip", "/busy"}) {
    WriteText(m_folder.Path("old.zip"), "old");
    EXPECT_FALSE(curl.Download(Url(path), m_folder.Wide("old.zip"), nullptr, 0)) << path;
    EXPECT_EQ(ReadText(m_folder.Path("old.zip")), "old") << path;
    EXPECT_FALSE(curl.Download(Url(path), m_folder.Wide("new.zip"), nullptr, 0)) << path;
    EXPECT_EQ(ReadText(m_folder.Path("new.zip")), "<missing>") << path;
  }
  // A target folder that does not exist: no request at all.
  std::string before = Log();
  // The missing folder is detected before any request is sent, as the unchanged log shows.
  EXPECT_FALSE(curl.Download(Url("/missing.zip"), m_folder.Wide("no/such/x"), nullptr, 0));
  EXPECT_EQ(Log(), before);
}

TEST(CurlWireTest, FormPostGoesToTheDefaultPortOverHttp) {
  nettest::CCaptureServer server;
  // Only the default http port is routed to the test server.
  CCurlTransport curl({"127.0.0.1:80:127.0.0.1:" + std::to_string(server.Port()), ""});
  std::u16string reply;
  // An https URL on port 8443 still lands there, because CurlPostUrl keeps https only for port 443
  // and drops other ports; the Host line without a port confirms this.
  ASSERT_TRUE(curl.PostForm(u"https://127.0.0.1:8443/oss/gallery_download_url",
                            u"name=中文 a&한=1", &reply));
  EXPECT_EQ(reply, u"ok\n");
  ASSERT_EQ(server.Requests().size(), 1u);
  // Content-Length 17 is "name=" (5), 中文 (6 UTF-8 bytes), " a&" (3), '?' (1) and "=1" (2). The
  // body is not url-escaped, and 한 arrives as '?' after WireText's ANSI step.
  EXPECT_EQ(server.Requests()[0],
            "POST /oss/gallery_download_url HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: */*\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 17\r\n"
            "\r\n"
            "name=中文 a&?=1");

  reply = u"unchanged";
  nettest::CCaptureServer refusing([](const std::string&) { return nettest::HttpReply(503, "busy"); });
  CCurlTransport routed({"127.0.0.1:80:127.0.0.1:" + std::to_string(refusing.Port()), ""});
  // Port 9 is dropped as well, so this post also reaches the routed server, which answers 503 once
  // with no second attempt.
  EXPECT_FALSE(routed.PostForm(u"http://127.0.0.1:9/x", u"", &reply));
  EXPECT_EQ(reply, u"unchanged");  // stored only on success
  EXPECT_EQ(refusing.Requests().size(), 1u);
}

TEST(CurlWireTest, UploadSendsTheTwoFieldsAndReportsProgress) {
  CScratchFolder folder;
  std::string archive(200000, 'z');
  WriteText(folder.Path("dir/其他_Share.zip"), archive);
  nettest::CCaptureServer server;
  std::u16string url = base::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(server.Port()) +
                                         "/oss/mini_uploadfile?user_id=42");
  CCurlTransport curl;
  CProgressRecorder progress;
  std::u16string reply;
  std::u16string path = folder.Wide("dir") + u"\\其他_Share.zip";
  // The path's last backslash gives the file name "其他_Share.zip", while the marker-prefixed folder
  // is sent unchanged.
  ASSERT_TRUE(curl.Upload(url, u"$?/*$收藏", path, &reply, &progress));
  EXPECT_EQ(reply, u"ok\n");
  // Without a backslash the file name is empty; a missing file is not sent.
  ASSERT_TRUE(curl.Upload(url, u"", folder.Wide("dir/其他_Share.zip"), &reply, nullptr));
  EXPECT_FALSE(curl.Upload(url, u"", folder.Wide("dir\\none.zip"), &reply, nullptr));

  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    std::string request = requests[i];
    size_t at = request.find("boundary=");
    ASSERT_NE(at, std::string::npos) << request.substr(0, 400);
    // libcurl chooses the boundary, so it is read from the Content-Type header up to the line end;
    // 9 is the length of "boundary=".
    std::string boundary = request.substr(at + 9, request.find("\r\n", at) - at - 9);
    // libcurl does not know the marker: the parent folder value goes as it is.
    std::string parent = i == 0 ? "$?/*$收藏" : "";
    std::string name = i == 0 ? "其他_Share.zip" : "";
    // Unlike MultipartHead, this file part has a space before filename, and the parent_dir part is
    // always present.
    std::string body = "--" + boundary + "\r\n"
                       "Content-Disposition: form-data; name=\"parent_dir\"\r\n\r\n" + parent + "\r\n"
                       "--" + boundary + "\r\n"
                       "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" + archive + "\r\n"
                       "--" + boundary + "--\r\n";
    std::string head = "POST /oss/mini_uploadfile?user_id=42 HTTP/1.1\r\n"
                       "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
                       "Accept: */*\r\n"
                       "Content-Length: " + std::to_string(body.size()) + "\r\n"
                       "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n\r\n";
    // The comparison covers the whole request, with Content-Type after Content-Length and the
    // 200000-byte archive in the body.
    EXPECT_TRUE(request == head + body) << request.substr(0, 600);
  }
  ASSERT_FALSE(progress.posts.empty());
  for (const auto& [code, value] : progress.posts) {
    EXPECT_EQ(code, kUploadProgressCode);
    // libcurl's upload progress is a plain percentage ending at 100, unlike UploadProgressValue,
    // which ends at 85.
    EXPECT_TRUE(value >= 0 && value <= 100) << value;
  }
  EXPECT_EQ(progress.posts.back().second, 100);
}

// A TLS server with a certificate made here: refused unless trusted and naming the host.
TEST(CurlTlsTest, CertificatesAndHostNamesAreChecked) {
  CScratchFolder folder;
  auto makeCertificate = [&](const std::string& name, const std::string& subjectAltName) {
    return RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name +
                    " -addext subjectAltName=" + subjectAltName + " -keyout " + folder.Path(name + ".key") +
                    " -out " + folder.Path(name + ".pem") + " 2>/dev/null");
  };
  ASSERT_EQ(makeCertificate("right", "IP:127.0.0.1"), "");
  ASSERT_EQ(makeCertificate("wrong", "DNS:other.example"), "");
  struct Case {
    std::string served;
    std::string trusted;
    bool downloads;
  };
  const Case cases[] = {
      {"right", "", false},           // self-signed, not in the platform's store
      {"right", "right", true},       // the same server once its certificate is trusted
      {"wrong", "wrong", false},      // trusted, but for another host name
  };
  for (const Case& c : cases) {
    std::string output = folder.Path("server.txt");
    nettest::CBackgroundProcess server({"openssl", "s_server", "-www", "-accept", "0",
                                        "-cert", folder.Path(c.served + ".pem"), "-key",
                                        folder.Path(c.served + ".key")},
                                       output);
    ASSERT_TRUE(server.Started());
    // It prints "ACCEPT [::]:PORT" once it listens.
    std::string port;
    // Polls the server's output up to 400 times at 25 ms, about 10 seconds, taking the port from
    // between the last ':' and the end of the ACCEPT line.
    for (int i = 0; i < 400 && port.empty(); ++i) {
      std::string text = ReadText(output);
      size_t accept = text.find("ACCEPT ");
      size_t end = accept == std::string::npos ? accept : text.find('\n', accept);
      if (end != std::string::npos) {
        size_t colon = text.rfind(':', end);
        port = text.substr(colon + 1, end - colon - 1);
      }
      if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_FALSE(port.empty());
    // An empty second string adds no trusted certificate, leaving only the platform's store.
    CCurlTransport curl({"", c.trusted.empty() ? "" : folder.Path(c.trusted + ".pem")});
    EXPECT_EQ(curl.Download(base::Utf8ToUtf16("https://127.0.0.1:" + port + "/"), folder.Wide("page"),
                            nullptr, 0),
              c.downloads) << c.served << " trusting " << c.trusted;
  }
}

}  // namespace
}  // namespace gallery
