/*
 * Runs a loopback test HTTP server in two layers. A public listener hands each connection to a
 * detached thread that relays it to an httplib server on an internal port. The relay holds the
 * client's first line, upper-cases its method, adds a header with the original spelling, and then
 * forwards later client bytes unchanged. Answers for paths whose rule asks for chunked or
 * until-close framing pass through a CResponseReframer; others come back as httplib wrote them.
 * The handlers log each request and then either stream a file from the root, with optional cut and
 * pacing, or acknowledge an upload. Bind() must come before Run(), and Stop() ends both layers.
 */
#include "tools/httpserver/test_http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace testserver {

namespace {

// Upper bound on the bytes read from the file for each content-provider call, and also the unit
// that the pacing sleeps for.
constexpr size_t kChunkSize = 16384;

// Only plain relative names below the root are served.
bool SafeRelativePath(const std::string& path) {
  // Needs a leading slash before checking the rest: "/a/b.txt" passes, while "/", "/../x" and
  // "/a/./b" fail.
  if (path.empty() || path.front() != '/') return false;
  std::filesystem::path relative(path.substr(1));
  for (const auto& part : relative) {
    if (part == ".." || part == ".") return false;
  }
  return !relative.empty() && relative.is_relative();
}

// Set by the relay and read back by Record(), which prefers it over httplib's method and leaves it
// out of the logged headers.
constexpr char kOriginalMethodHeader[] = "X-Original-Method";

int ListenOnLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

int ConnectToLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a write to a closed peer fail here instead of raising SIGPIPE, and the
    // loop covers partial sends.
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// "Post /x HTTP/1.1" becomes "POST /x HTTP/1.1" plus a header naming "Post".
std::string NormaliseRequestLine(const std::string& line) {
  // Expects the line with its CRLF, as RelayConnection passes it, so the added header lands right
  // after the request line.
  size_t space = line.find(' ');
  if (space == std::string::npos) return line;
  std::string method = line.substr(0, space);
  std::string upper = method;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A method already in capitals is still copied into the header: "GET /a HTTP/1.1\r\n" gains
  // "X-Original-Method: GET\r\n".
  return upper + line.substr(space) + kOriginalMethodHeader + std::string(": ") + method + "\r\n";
}

// The path of a request line "GET /path?query HTTP/1.1".
std::string PathOfRequestLine(const std::string& line) {
  size_t start = line.find(' ');
  if (start == std::string::npos) return "";
  // The path ends at the next space or '?', so "GET /a/b?x=1 HTTP/1.1" gives "/a/b". With no
  // second space, the path runs to the end of the line.
  size_t end = line.find_first_of(" ?", start + 1);
  return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

// Rewrites an answer that carries a Content-Length into one without: chunked, or ended by the
// connection's end; and cuts its body when the rule says so.
class CResponseReframer {
 public:
  CResponseReframer(Framing framing, int64_t cutAfter) : m_framing(framing), m_cutAfter(cutAfter) {}

  // Turns bytes from the upstream server into bytes for the client. False once the answer is
  // complete or cut: the relay then ends the connection (Cut() tells which).
  bool Feed(const char* data, size_t size, std::string* out) {
    // The head is gathered across reads until its blank line; any bytes after that in the same
    // read are the start of the body.
    if (!m_headDone) {
      m_head.append(data, size);
      size_t end = m_head.find("\r\n\r\n");
      // A head that reaches 64 KiB without ending stops the relay.
      if (end == std::string::npos) return m_head.size() < 65536;
      m_headDone = true;
      std::string body = m_head.substr(end + 4);
      *out += RewriteHead(m_head.substr(0, end + 2));
      // A Content-Length of 0 finishes at once; in chunked mode that writes only the terminating
      // chunk.
      return m_bodyLeft == 0 ? Finish(out) : FeedBody(body.data(), body.size(), out);
    }
    return FeedBody(data, size, out);
  }
  bool Cut() const { return m_cut; }

 private:
  std::string RewriteHead(const std::string& head) {
    std::string rewritten;
    for (size_t start = 0; start < head.size();) {
      size_t end = head.find("\r\n", start);
      std::string line = head.substr(start, end - start);
      start = end + 2;
      size_t colon = line.find(':');
      // The status line has no colon, so its empty name matches no dropped header and the line is
      // kept.
      std::string name = colon == std::string::npos ? "" : line.substr(0, colon);
      if (EqualsIgnoringCase(name, "Content-Length")) {
        m_bodyLeft = std::strtoll(line.c_str() + colon + 1, nullptr, 10);
        continue;
      }
      if (EqualsIgnoringCase(name, "Connection") || EqualsIgnoringCase(name, "Keep-Alive"))
        continue;
      rewritten += line + "\r\n";
    }
    rewritten +=
        m_framing == Framing::kChunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n";
    return rewritten + "\r\n";
  }

  bool FeedBody(const char* data, size_t size, std::string* out) {
    // Body bytes past the announced length are not forwarded. Without a length (m_bodyLeft is -1),
    // all bytes pass.
    if (m_bodyLeft >= 0) size = std::min<size_t>(size, size_t(m_bodyLeft));
    // Reaching the cut exactly also counts as a cut. With cutAfter 100, m_sent 90 and 20 new
    // bytes, 10 are sent and the answer stops without its final chunk, even if the body would have
    // ended there.
    if (m_cutAfter >= 0 && m_sent + int64_t(size) >= m_cutAfter) {
      Append(data, size_t(m_cutAfter - m_sent), out);
      m_cut = true;
      return false;
    }
    Append(data, size, out);
    if (m_bodyLeft >= 0) m_bodyLeft -= int64_t(size);
    // Finish() runs only once the announced length is used up; a body without a length ends only
    // when the upstream closes.
    return m_bodyLeft != 0 || Finish(out);
  }

  void Append(const char* data, size_t size, std::string* out) {
    if (size == 0) return;
    m_sent += int64_t(size);
    if (m_framing != Framing::kChunked) {
      out->append(data, size);
      return;
    }
    char length[32];
    // Each piece becomes one chunk with a hex size, so 16384 bytes give "4000\r\n". m_sent counts
    // body bytes only, not this framing.
    std::snprintf(length, sizeof length, "%zx\r\n", size);
    *out += length;
    out->append(data, size);
    *out += "\r\n";
  }

  // Always false, so the relay closes the connection after a complete answer.
  bool Finish(std::string* out) {
    if (m_framing == Framing::kChunked) *out += "0\r\n\r\n";
    return false;
  }

  Framing m_framing;
  int64_t m_cutAfter;
  std::string m_head;
  bool m_headDone = false;
  int64_t m_bodyLeft = -1;
  int64_t m_sent = 0;
  bool m_cut = false;
};

CTestHttpServer::CTestHttpServer(std::filesystem::path root, std::filesystem::path logPath)
    : m_root(std::move(root)),
      m_logPath(std::move(logPath)),
      m_server(std::make_unique<httplib::Server>()) {
  // The ".*" patterns send every path to the handlers, and PUT is answered exactly like POST.
  m_server->Get(".*", [this](const httplib::Request& q, httplib::Response& r) { ServeFile(q, r); });
  m_server->Post(".*",
                 [this](const httplib::Request& q, httplib::Response& r) { AcceptPost(q, r); });
  m_server->Put(".*",
                [this](const httplib::Request& q, httplib::Response& r) { AcceptPost(q, r); });
}

CTestHttpServer::~CTestHttpServer() {
  if (m_listener >= 0) close(m_listener);
}

void CTestHttpServer::SetRule(const std::string& path, const PathRule& rule) {
  m_rules[path] = rule;
}

int CTestHttpServer::Bind(int port) {
  // One request per connection, so the relay only rewrites a connection's first line.
  m_server->set_keep_alive_max_count(1);
  // The internal server takes any free loopback port, which only the relay connects to.
  m_internalPort = m_server->bind_to_any_port("127.0.0.1");
  if (m_internalPort <= 0) return 0;
  m_listener = ListenOnLoopback(port);
  // Returns the public port, not the internal one, and 0 if either bind fails.
  return m_listener >= 0 ? BoundPort(m_listener) : 0;
}

void CTestHttpServer::Run() {
  std::thread internal([this] { m_server->listen_after_bind(); });
  while (!m_stopping) {
    int client = accept(m_listener, nullptr, nullptr);
    if (client < 0) {
      // Other accept() errors are retried. After Stop(), the shut-down listener makes accept()
      // fail, and the flag ends the loop.
      if (m_stopping) break;
      continue;
    }
    // Each connection is relayed on its own detached thread, so Run() does not wait for them.
    std::thread([this, client] { RelayConnection(client); }).detach();
  }
  m_server->stop();
  internal.join();
}

void CTestHttpServer::Stop() {
  m_stopping = true;
  // Shutting the listener down lets the accept() blocked in Run() return.
  if (m_listener >= 0) shutdown(m_listener, SHUT_RDWR);
  m_server->stop();
}

void CTestHttpServer::RelayConnection(int client) {
  // Each public connection gets its own upstream connection. Because httplib allows one request
  // per connection, the first line seen is the only request line.
  int upstream = ConnectToLoopback(m_internalPort);
  if (upstream < 0) {
    close(client);
    return;
  }
  std::string firstLine;
  bool lineDone = false;
  std::unique_ptr<CResponseReframer> reframer;
  PathRule rule;
  bool reset = false;
  std::vector<char> buffer(65536);
  // Index 0 is the client and index 1 the upstream; bytes read on one side are sent to the other.
  pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  for (bool open = true; open;) {
    // Thirty seconds with no traffic on either side, or a poll error, ends the relay.
    if (poll(fds, 2, 30000) <= 0) break;
    for (int side = 0; side < 2 && open; ++side) {
      if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = recv(fds[side].fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) {
        open = false;
        break;
      }
      int to = fds[1 - side].fd;
      // Upstream bytes go through the reframer when a rule set one. The connection stays open
      // while Feed() wants more and the sends succeed.
      if (side == 1 && reframer) {
        std::string out;
        bool more = reframer->Feed(buffer.data(), static_cast<size_t>(got), &out);
        open = SendAll(to, out.data(), out.size()) && more;
        // Only a cut until-close answer gets the abortive close below; a cut chunked answer simply
        // ends without its last chunk.
        reset = reframer->Cut() && rule.framing == Framing::kUntilClose;
        continue;
      }
      // Answers without a reframer, and client bytes after the first line, pass through untouched.
      if (side == 1 || lineDone) {
        open = SendAll(to, buffer.data(), static_cast<size_t>(got));
        continue;
      }
      firstLine.append(buffer.data(), static_cast<size_t>(got));
      size_t end = firstLine.find("\r\n");
      // Client bytes are held until the request line is complete, or forwarded as they are once 8
      // KiB arrive without a CRLF.
      if (end == std::string::npos && firstLine.size() < 8192) continue;
      lineDone = true;
      // kLength rules need no reframer, because ServeFile() applies their cut itself.
      if (auto found = m_rules.find(PathOfRequestLine(firstLine.substr(0, end)));
          found != m_rules.end() && found->second.framing != Framing::kLength) {
        rule = found->second;
        reframer = std::make_unique<CResponseReframer>(rule.framing, rule.cutAfter);
      }
      // Only the request line is rewritten; headers or body that came in the same read follow
      // unchanged.
      std::string rewritten =
          end == std::string::npos
              ? firstLine
              : NormaliseRequestLine(firstLine.substr(0, end + 2)) + firstLine.substr(end + 2);
      open = SendAll(to, rewritten.data(), rewritten.size());
    }
  }
  close(upstream);
  if (reset) {
    // An abortive close: the client sees a reset, not an orderly end of the answer. The pause
    // lets it read what was sent, which a reset would otherwise discard.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    linger abort{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  close(client);
}

void CTestHttpServer::Record(const httplib::Request& request) {
  // One block per request: the request line, the headers indented, then the
  // body with its length so that any bytes can follow.
  std::string method = request.get_header_value(kOriginalMethodHeader);
  // The relay's header restores the method as the client spelled it, e.g. "Post"; a request
  // without that header falls back to httplib's method.
  std::string block = (method.empty() ? request.method : method) + " " + request.target + "\n";
  for (const auto& [name, value] : request.headers) {
    // Skips the address and port entries that httplib keeps among the headers, and the relay's own
    // header.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT" || name == kOriginalMethodHeader) {
      continue;
    }
    block += "  " + name + ": " + value + "\n";
  }
  // A 3-byte body "abc" is logged as "body 3\nabc\nend\n"; the length lets a reader take bodies
  // that contain newlines.
  block += "body " + std::to_string(request.body.size()) + "\n" + request.body + "\nend\n";
  std::lock_guard<std::mutex> lock(m_logMutex);
  // The file is opened afresh under the mutex for each request, so blocks from concurrent handler
  // threads stay whole.
  std::ofstream log(m_logPath, std::ios::binary | std::ios::app);
  log << block;
}

void CTestHttpServer::ServeFile(const httplib::Request& request, httplib::Response& response) {
  Record(request);
  PathRule rule;
  // The lookup uses the path without its query. A path with no rule gets the default: no failure,
  // no cut and no pacing.
  if (auto found = m_rules.find(request.path); found != m_rules.end()) rule = found->second;
  // A fail status wins even when the file does not exist.
  if (rule.failStatus) {
    response.status = rule.failStatus;
    response.set_content("failure on request\n", "text/plain");
    return;
  }
  std::error_code error;
  std::filesystem::path file = m_root / request.path.substr(1);
  if (!SafeRelativePath(request.path) || !std::filesystem::is_regular_file(file, error)) {
    response.status = 404;
    response.set_content("not found\n", "text/plain");
    return;
  }
  auto size = static_cast<int64_t>(std::filesystem::file_size(file, error));
  if (error) {
    response.status = 500;
    return;
  }
  // Answers framed by the relay are cut there.
  bool cutHere = rule.cutAfter >= 0 && rule.framing == Framing::kLength;
  // Content-Length still announces the full size. For example, a 1000-byte file cut after 100
  // sends 100 bytes, and then the provider refuses.
  int64_t sendLimit = cutHere ? std::min(rule.cutAfter, size) : size;
  int64_t pace = rule.bytesPerSecond;
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  response.set_content_provider(
      static_cast<size_t>(size), "application/octet-stream",
      [stream, sendLimit, pace](size_t offset, size_t length, httplib::DataSink& sink) {
        if (static_cast<int64_t>(offset) >= sendLimit) return false;  // drops the connection
        // Each call sends at most 16 KiB and never goes past the limit.
        size_t count = std::min({length, kChunkSize, static_cast<size_t>(sendLimit - offset)});
        std::string chunk(count, '\0');
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(chunk.data(), static_cast<std::streamsize>(count));
        if (pace > 0) {
          // Sleeps for the time the chunk takes at the set rate: 16384 bytes at 8192 bytes per
          // second wait 2 seconds.
          std::this_thread::sleep_for(std::chrono::microseconds(count * 1000000 / pace));
        }
        return sink.write(chunk.data(), count);
      });
}

void CTestHttpServer::AcceptPost(const httplib::Request& request, httplib::Response& response) {
  Record(request);
  PathRule rule;
  if (auto found = m_rules.find(request.path); found != m_rules.end()) rule = found->second;
  // An upload gets 200 unless its path has a fail status; the body is only logged.
  response.status = rule.failStatus ? rule.failStatus : 200;
  response.set_content("ok\n", "text/plain");
}

}  // namespace testserver
