// WinINet, WinHTTP and libcurl under Wine against loopback servers: the requests as they go on
// the wire, failures, progress to a window, the transport order, and refused certificates.
#include <gtest/gtest.h>

#include <memory>

#include "gallery/net/curl_transport.h"
#include "gallery/net/http_wire.h"
#include "gallery/net/platform_http_win32.h"
#include "gallery/net/tests/capture_server.h"
#include "gallery/net/window_progress_win32.h"
#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace gallery {
namespace {

using nettest::CCaptureServer;
using nettest::HttpReply;

std::u16string Wide(const std::string& text) { return base::Utf8ToUtf16(text); }

// Made on the first call and shared by every test in the process. GetTempPathW's result ends in a
// backslash, so the name follows it directly, and the process id keeps runs apart.
std::u16string ScratchFolder() {
  static const std::u16string folder = [] {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::u16string path = base::ToU16(temp) + u"dx_net_" + Wide(std::to_string(GetCurrentProcessId()));
    base::CreateFolders(path);
    return path;
  }();
  return folder;
}

// "<missing>" tells a missing file apart from an empty one.
std::string ReadText(const std::u16string& path) {
  std::string bytes;
  return base::ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

class CRecorder : public CProgressReceiver {
 public:
  void Post(uint64_t wParam, int64_t lParam) override { posts.emplace_back(wParam, lParam); }
  std::vector<std::pair<uint64_t, int64_t>> posts;
};

// The head lines Wine's transports add on their own (Accept, Connection, caching, the host).
std::string HeadOf(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 4); }
// A line counts only whole: inside the head between two line ends, or as the request line at the
// very start.
bool HasLine(const std::string& request, const std::string& line) {
  return HeadOf(request).find("\r\n" + line + "\r\n") != std::string::npos ||
         request.rfind(line + "\r\n", 0) == 0;
}

// WinINet sends HTTP/1.0 and escapes the whole path with its query, so '?', '=' and '&' arrive as
// %3f, %3d and %26. WinHTTP sends HTTP/1.1 with the query as given. Both send the same agent and
// the three platform header lines, and the last progress post carries the code and all 5000 bytes.
TEST(WinTransportsTest, DownloadsGoOnTheWireAsTheirTransportSaysAndReportProgress) {
  // Every request gets a 200 reply of 5000 bytes.
  CCaptureServer server([](const std::string&) { return HttpReply(200, std::string(5000, 'p')); });
  struct Case {
    std::unique_ptr<CHttpTransport> transport;
    std::string path;
    std::string requestLine;
  };
  Case cases[] = {
      {std::make_unique<CWinInetTransport>(), "/lib/中 a.zip?x=1&y=2",
       "GET /lib/%e4%b8%ad%20a.zip%3fx%3d1%26y%3d2 HTTP/1.0"},
      {std::make_unique<CWinHttpTransport>(), "/lib/a.zip?x=1", "GET /lib/a.zip?x=1 HTTP/1.1"},
  };
  for (Case& c : cases) {
    std::u16string target = ScratchFolder() + u"\\download.zip";
    CRecorder progress;
    // The last argument, 5, comes back in every post as 5 << 16.
    bool downloaded = c.transport->Download(Wide(server.Address() + c.path), target, &progress, 5);
    ASSERT_TRUE(downloaded) << c.requestLine << " error " << GetLastError() << "\n"
                            << (server.Requests().empty() ? "" : server.Requests().back());
    EXPECT_EQ(ReadText(target), std::string(5000, 'p'));
    std::string request = server.Requests().back();
    EXPECT_TRUE(HasLine(request, c.requestLine)) << request;
    EXPECT_TRUE(HasLine(request, "User-Agent: Raw HTML Reader")) << request;
    // The header block as the platform puts its three lines on the wire.
    for (const char* line : {"app: 'Tessel'", "version: '1.0'", "device: 'windows'"}) {
      EXPECT_TRUE(HasLine(request, line)) << line << "\n" << request;
    }
    ASSERT_FALSE(progress.posts.empty());
    EXPECT_EQ(progress.posts.back(), std::make_pair(uint64_t(5) << 16, int64_t(5000)));
    // Removing the file lets the next case start without it.
    base::RemoveFile(target);
  }
}

// A 404 and a body cut short of its announced length must both fail for all three transports. A
// new target must not be created, and an existing one must not be touched.
TEST(WinTransportsTest, FailedDownloadsLeaveNoFileAndKeepAnOldOne) {
  CCaptureServer server([](const std::string& request) {
    if (request.rfind("GET /cut", 0) == 0) {
      // The announced 100000 bytes never come: 3000 are sent, then the connection closes.
      return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n") +
             std::string(3000, 'c');
    }
    return HttpReply(404, "not here");
  });
  CWinInetTransport winInet;
  CWinHttpTransport winHttp;
  CCurlTransport curl;
  for (CHttpTransport* transport : std::initializer_list<CHttpTransport*>{&winInet, &winHttp, &curl}) {
    for (const char* path : {"/missing.zip", "/cut.zip"}) {
      std::u16string fresh = ScratchFolder() + u"\\fresh.zip";
      std::u16string old = ScratchFolder() + u"\\old.zip";
      base::WriteFileAtomically(old, "old");
      EXPECT_FALSE(transport->Download(Wide(server.Address() + path), fresh, nullptr, 0)) << path;
      EXPECT_FALSE(base::PathExists(fresh)) << path;
      EXPECT_FALSE(transport->Download(Wide(server.Address() + path), old, nullptr, 0)) << path;
      EXPECT_EQ(ReadText(old), "old") << path;
    }
  }
}

// WinINet posts with HTTP/1.0 and its download agent. WinHTTP writes the verb as "Post" and adds
// its own agent and the form content type. The 11 bytes are the body as compared below: two
// Chinese characters at three bytes each plus five ASCII bytes.
TEST(WinTransportsTest, FormPostsGoOnTheWireAsTheirTransportSays) {
  CCaptureServer server;
  struct Case {
    std::unique_ptr<CHttpTransport> transport;
    std::vector<std::string> lines;
  };
  Case cases[] = {
      {std::make_unique<CWinInetTransport>(),
       {"POST /gallery/search_gallery?search_content=door&excepts= HTTP/1.0",
        "User-Agent: Raw HTML Reader", "Content-Length: 11"}},
      {std::make_unique<CWinHttpTransport>(),
       {"Post /gallery/search_gallery?search_content=door&excepts= HTTP/1.1",
        "User-Agent: TESSELPOST SESSION", "Content-Type: application/x-www-form-urlencoded",
        "Content-Length: 11"}},
  };
  for (Case& c : cases) {
    std::u16string reply;
    ASSERT_TRUE(c.transport->PostForm(
        Wide(server.Address() + "/gallery/search_gallery?search_content=door&excepts="), u"名=中&b=1",
        &reply));
    EXPECT_EQ(reply, u"ok\n");
    std::string request = server.Requests().back();
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(request, line)) << line << "\n" << request;
    // The body reaches the server as the exact bytes given.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "名=中&b=1");
  }
}

// Each transport is tried with a parent folder and with the marker parent. It must send exactly
// the head built for the name after the last backslash, the 150000 file bytes and the tail. The
// Content-Length must match, and the last progress post must be 85.
TEST(WinTransportsTest, UploadsSendTheMultipartBodyByteForByte) {
  CCaptureServer server;
  std::u16string file = ScratchFolder() + u"\\其他_Share.zip";
  std::string data(150000, 'z');
  ASSERT_TRUE(base::WriteFileAtomically(file, data));
  struct Case {
    std::unique_ptr<CHttpTransport> transport;
    std::string agent;
  };
  // Upload agents, which differ from the download and form-post agents above.
  Case cases[2] = {{std::make_unique<CWinInetTransport>(), "TESSELUPLOAD"},
                   {std::make_unique<CWinHttpTransport>(), "TESSELPOST"}};
  for (Case& c : cases) {
    for (std::u16string parent : {std::u16string(u"收藏"), std::u16string(u"$?/*$a.zip")}) {
      CRecorder progress;
      std::u16string reply;
      ASSERT_TRUE(c.transport->Upload(Wide(server.Address() + "/oss/mini_uploadfile?user_id=7"),
                                      parent, file, &reply, &progress)) << c.agent;
      EXPECT_EQ(reply, u"ok\n");
      std::string request = server.Requests().back();
      std::string body = MultipartHead(parent, u"其他_Share.zip") + data + MultipartTail();
      EXPECT_TRUE(request.substr(request.find("\r\n\r\n") + 4) == body) << HeadOf(request);
      EXPECT_TRUE(HasLine(request, "User-Agent: " + c.agent)) << request.substr(0, 500);
      EXPECT_TRUE(HasLine(request, std::string("Content-Type: multipart/form-data; boundary=") +
                                       kMultipartBoundary)) << HeadOf(request);
      EXPECT_TRUE(HasLine(request, "Content-Length: " + std::to_string(body.size())));
      ASSERT_FALSE(progress.posts.empty());
      EXPECT_EQ(progress.posts.back(), std::make_pair(kUploadProgressCode, int64_t(85)));
    }
    // A path without a backslash is not sent.
    size_t before = server.Requests().size();
    std::u16string reply;
    // "a.zip" has no backslash, so the upload fails before any request and the server's count
    // stays the same.
    EXPECT_FALSE(c.transport->Upload(Wide(server.Address() + "/up"), u"", u"a.zip", &reply, nullptr));
    EXPECT_EQ(server.Requests().size(), before);
  }
}

// A message-only window receives the post. PeekMessageW does not wait, so the message must already
// be queued when Post returns; PM_REMOVE takes it off the queue.
TEST(WinTransportsTest, ProgressIsPostedToTheWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CWindowProgress progress(window);
  progress.Post(DownloadProgressCode(3), 123456789012);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, window, WM_DOWNLOAD_PROGRESS, WM_DOWNLOAD_PROGRESS, PM_REMOVE));
  // DownloadProgressCode(3) gives 3 << 16, the form the transports' posts carry.
  EXPECT_EQ(message.wParam, WPARAM(3) << 16);
  EXPECT_EQ(message.lParam, LPARAM(123456789012));
  DestroyWindow(window);
}

// Keeps the chosen transport in memory, starting as not stored.
class CStoredSetting : public CTransportSetting {
 public:
  int value = kTransportNotStored;
  int Read() override { return value; }
  void Write(int transport) override { value = transport; }
};

// The first request, with libcurl's agent, is refused with 403, and the second, from WinINet,
// succeeds. WinINet is then stored, and no third request is made.
TEST(WinTransportsTest, TheNextTransportTakesOverAndIsStored) {
  // The service turns libcurl's agent away; WinINet, next in turn, gets through.
  CCaptureServer server([](const std::string& request) {
    // The search has no space after the colon, so agents written with a space, such as
    // "User-Agent: TESSELPOST", do not match.
    return HeadOf(request).find("User-Agent:TESSEL") != std::string::npos ? HttpReply(403, "no")
                                                                          : HttpReply(200, "data");
  });
  CStoredSetting setting;
  CPlatformHttp http(setting);
  std::u16string target = ScratchFolder() + u"\\order.zip";
  ASSERT_TRUE(http.Client().DownloadToFile(Wide(server.Address() + "/p.zip"), target, nullptr, 0));
  EXPECT_EQ(setting.value, kWinInet);
  EXPECT_EQ(ReadText(target), "data");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_TRUE(HasLine(server.Requests()[0], "User-Agent:TESSEL;charset=utf-8"));
  EXPECT_TRUE(HasLine(server.Requests()[1], "User-Agent: Raw HTML Reader"));
}

// Needs a TLS server whose port comes in DX_NET_TLS_PORT. Each transport must fail and leave no
// file behind.
TEST(WinTransportsTest, UntrustedCertificatesAreRefusedByAllThree) {
  std::u16string port = base::GetEnvironmentText("DX_NET_TLS_PORT");
  ASSERT_FALSE(port.empty()) << "run through run_with_tls_server.sh";
  std::u16string url = u"https://127.0.0.1:" + port + u"/";
  CWinInetTransport winInet;
  CWinHttpTransport winHttp;
  CCurlTransport curl;
  for (CHttpTransport* transport : std::initializer_list<CHttpTransport*>{&winInet, &winHttp, &curl}) {
    std::u16string target = ScratchFolder() + u"\\tls.html";
    EXPECT_FALSE(transport->Download(url, target, nullptr, 0));
    EXPECT_FALSE(base::PathExists(target));
  }
}

}  // namespace
}  // namespace gallery
