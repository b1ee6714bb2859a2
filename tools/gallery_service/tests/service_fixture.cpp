/*
 * Implements the shared fixture: each test gets a fresh temporary folder named after its suite and
 * test, sample libraries are written from generated drawings and published through their own
 * store, and a service can be started on the data folder with a log beside it. SendRaw talks to
 * that service over loopback and leaves `answered` false whenever no complete head comes back, so
 * a test can tell a dropped connection from an error status.
 */
#include "tools/gallery_service/tests/service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tools/dwggen/dwg_sample_writer.h"
#include "tools/gallery_service/http_head.h"

namespace galleryservice::testing {

Reply SendRaw(int port, const std::string& request) {
  Reply reply;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // A 20-second receive timeout keeps a server that never closes from hanging the test; recv then
  // fails and reading stops.
  timeval limit{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string received;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // MSG_NOSIGNAL turns a write to a connection the server already closed into an error instead
    // of a SIGPIPE that would end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[65536];
    // Reads until the server closes (0) or recv fails or times out (-1).
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, got);
  }
  close(fd);
  size_t headSize = FindHeadEnd(received);
  std::string statusLine;
  std::vector<std::string> headers;
  // With no complete head, or one that does not split into a status line and headers, the reply
  // keeps answered false, status 0 and announced -1.
  if (headSize == 0 || !SplitHead(std::string_view(received).substr(0, headSize), &statusLine, &headers)) {
    return reply;
  }
  reply.answered = true;
  reply.status = ParseStatusLine(statusLine);
  reply.head = received.substr(0, headSize);
  // The body is everything after the head, which may be shorter or longer than the announced
  // length; announced is only set for an unambiguous Content-Length.
  reply.body = received.substr(headSize);
  int64_t length = 0;
  if (ReadBodyLength(headers, &length) == BodyLength::kLength) reply.announced = length;
  return reply;
}

// Host and Content-Length are always added, so an empty body still sends "Content-Length: 0"; each
// extra header line must bring its own CRLF.
std::string RequestBytes(const std::string& method, const std::string& target,
                         const std::string& headers, const std::string& body) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ServiceTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Naming the folder after the test keeps tests apart, and removing it first clears anything an
  // aborted earlier run left there.
  m_folder = stdfs::temp_directory_path() /
             (std::string("gallery-service-") + test->test_suite_name() + "-" + test->name());
  stdfs::remove_all(m_folder);
  stdfs::create_directories(m_folder / "data");
}

void ServiceTest::TearDown() { stdfs::remove_all(m_folder); }

stdfs::path ServiceTest::MakeLibrary(const std::string& name, const LibraryShape& shape) {
  stdfs::path library = Path("sources/" + name);
  // Removing the old folder lets a second call with the same name replace the library's contents
  // instead of adding to them.
  stdfs::remove_all(library);
  for (const auto& [category, files] : shape) {
    stdfs::create_directories(library / stdfs::u8path(category));
    for (const std::string& file : files) {
      // The seed rises with every file, so each drawing differs and republishing produces
      // different packages.
      dx::PreviewPicture picture = dx::MakeDrawingPicture(40, 30, uint32_t(m_seed++), false);
      EXPECT_TRUE(dx::WriteBytesToFile(library / stdfs::u8path(category) / stdfs::u8path(file),
                                       dx::BuildDwgSample(picture, dx::DwgVariant::kGood)));
    }
  }
  return library;
}

int64_t ServiceTest::Publish(const std::string& name, const LibraryShape& shape,
                             const std::string& describe) {
  stdfs::path library = MakeLibrary(name, shape);
  CGalleryStore store(DataFolder());
  std::u16string describeText = stdfs::u8path(describe).u16string();
  // An empty describe passes a null description, so no describe.txt is written.
  PublishResult result = store.Publish(Text(library), {}, describe.empty() ? nullptr : &describeText);
  EXPECT_TRUE(result.published) << result.error;
  return result.version;
}

std::unique_ptr<CGalleryService> ServiceTest::StartService(ServiceSettings settings) {
  // Only empty settings are filled: the fixture's data folder and a requests.log inside the test
  // folder.
  if (settings.dataFolder.empty()) settings.dataFolder = DataFolder();
  if (settings.logFile.empty()) settings.logFile = Text(Path("requests.log"));
  auto service = std::make_unique<CGalleryService>(std::move(settings));
  std::string error;
  EXPECT_TRUE(service->Start(&error)) << error;
  return service;
}

std::string ServiceTest::ReadLog() const { return ReadFileBytes(Path("requests.log")); }

std::string ServiceTest::ReadFileBytes(const stdfs::path& path) const {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A missing file reads as an empty string.
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace galleryservice::testing
