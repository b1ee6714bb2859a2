/*
 * An HTTP front placed before a backend on loopback: it takes one request per connection, logs it,
 * applies the first matching fault rule, and either answers itself or forwards the request and
 * relays the backend's answer, possibly cut short or paced. The accept thread queues descriptors
 * in m_waiting under m_mutex and wakes a worker through m_wake; workers take them, record them in
 * m_active and serve them. Stop sets m_stopping and shuts down every active socket, backend
 * sockets added by Track included, so that blocked reads return and the threads can be joined.
 * Rules are re-read from the control file for each request, so edits apply without a restart.
 */
#include "tools/gallery_service/front_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "tools/gallery_service/request_target.h"

namespace galleryservice {

namespace {

// Bytes read from the backend at a time, accepted connections allowed to wait for a worker, and
// the largest control file read.
constexpr size_t kRelayBlock = 64 * 1024;
constexpr size_t kMaxWaitingConnections = 1024;
constexpr uint64_t kMaxControlFileBytes = 64 * 1024;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

// An answer of the front itself. The client may still be sending a body nobody will read;
// closing over unread bytes would reset the connection and lose the answer, so the rest is
// read and dropped for a short while.
void SendReply(CConnection& client, int status) {
  // The body is the reason phrase and a newline, so 503 sends "Service Unavailable\n" with
  // Content-Length 20; draining runs only when the answer went out.
  std::string text = std::string(ReasonPhrase(status)) + "\n";
  if (client.WriteAll("HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                      "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text)) {
    client.Drain();
  }
}

// Reset, cut and slow have no status of their own and map to 0, which Serve reads as "not answered
// by the front".
int StatusOf(FaultMode mode) {
  switch (mode) {
    case FaultMode::kFail: return 500;
    case FaultMode::kUnavailable: return 503;
    case FaultMode::kReject: return 403;
    default: return 0;
  }
}

// Headers about this connection and the body's framing; the backend gets its own, with the
// body's length always given (it refuses a POST without one).
bool IsFramingHeader(const std::string& line) {
  // The name is what comes before the first colon, lowercased; a line without a colon is compared
  // whole. Content-Length is dropped because Forward always writes its own.
  size_t colon = line.find(':');
  std::string name = base::AsciiLowerCopy(std::string_view(line).substr(0, colon));
  return name == "connection" || name == "keep-alive" || name == "proxy-connection" ||
         name == "expect" || name == "te" || name == "upgrade" || name == "content-length";
}

int ListenOn(const std::string& address, int port, std::string* error) {
  in_addr host{};
  std::string numeric = address == "localhost" ? "127.0.0.1" : address;
  if (inet_pton(AF_INET, numeric.c_str(), &host) != 1) {
    *error = "not an IPv4 address: " + address;
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = "no socket";
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr = host;
  socketAddress.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
      listen(fd, 128) != 0) {
    *error = "cannot listen on " + address + ":" + std::to_string(port);
    close(fd);
    return -1;
  }
  return fd;
}

// Returns 0 when the socket's address cannot be read.
int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// Writes at a pace: `bytesPerSecond` on average from the first byte, in small blocks.
class CPacer {
 public:
  explicit CPacer(int64_t bytesPerSecond) : m_rate(bytesPerSecond) {}
  // A rate of zero or less writes unpaced. Blocks are a twentieth of the rate, clamped to
  // 1..16384: 1000 bytes a second gives 50-byte blocks. After each block it sleeps until start +
  // sent/rate, e.g. until 150 ms after construction once 150 bytes are out; since m_start and
  // m_sent span all calls, time lost while blocked is caught up without sleeping.
  bool Write(CConnection& client, const char* data, size_t size) {
    if (m_rate <= 0) return client.WriteAll(data, size);
    const size_t block = static_cast<size_t>(std::clamp<int64_t>(m_rate / 20, 1, 16384));
    while (size > 0) {
      size_t count = std::min(size, block);
      if (!client.WriteAll(data, count)) return false;
      data += count;
      size -= count;
      m_sent += static_cast<int64_t>(count);
      std::this_thread::sleep_until(m_start + std::chrono::microseconds(m_sent * 1000000 / m_rate));
    }
    return true;
  }

 private:
  const int64_t m_rate;
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  int64_t m_sent = 0;
};

}  // namespace

CFrontServer::CFrontServer(FrontSettings settings, CRequestLog* log, int backendPort)
    : m_settings(std::move(settings)), m_log(log), m_backendPort(backendPort) {}

CFrontServer::~CFrontServer() { Stop(); }

// TLS is on when either file is named, and Load then needs both. The bound port is returned, or 0
// on failure; at least one worker is started, and the workers before the accept thread.
int CFrontServer::Start(std::string* error) {
  bool tls = !m_settings.tlsCertificate.empty() || !m_settings.tlsKey.empty();
  if (tls && !m_tls.Load(m_settings.tlsCertificate, m_settings.tlsKey, error)) return 0;
  m_listener = ListenOn(m_settings.address, m_settings.port, error);
  if (m_listener < 0) return 0;
  int port = BoundPort(m_listener);
  for (int i = 0; i < std::max(1, m_settings.threads); ++i) {
    m_workers.emplace_back([this] { WorkerLoop(); });
  }
  m_acceptThread = std::thread([this] { AcceptLoop(); });
  return port;
}

// m_stopping makes a second call return at once, the destructor's included. Active sockets are
// shut down under the lock so no worker stays blocked, and shutting the listener makes the waiting
// accept4 return; descriptors that never reached a worker are closed after the joins.
void CFrontServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
    for (int fd : m_active) shutdown(fd, SHUT_RDWR);
  }
  m_wake.notify_all();
  if (m_listener >= 0) shutdown(m_listener, SHUT_RDWR);
  if (m_acceptThread.joinable()) m_acceptThread.join();
  for (std::thread& worker : m_workers) worker.join();
  m_workers.clear();
  for (int fd : m_waiting) close(fd);
  m_waiting.clear();
  if (m_listener >= 0) close(m_listener);
  m_listener = -1;
}

// A connection accepted while stopping is closed rather than queued. When accept4 fails, the loop
// sleeps 10 ms before trying again.
void CFrontServer::AcceptLoop() {
  while (true) {
    int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) {
        if (fd >= 0) close(fd);
        return;
      }
      if (fd >= 0 && m_waiting.size() < kMaxWaitingConnections) {
        m_waiting.push_back(fd);
        m_wake.notify_one();
        continue;
      }
    }
    if (fd >= 0) {
      close(fd);  // more waiting connections than the service will ever catch up with
    } else {
      // Out of descriptors or similar: give the connections in progress time to end.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

void CFrontServer::WorkerLoop() {
  while (true) {
    int fd = -1;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Once stopping, a worker returns even with connections still queued; Stop closes those
      // itself.
      m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
      if (m_stopping) return;
      fd = m_waiting.front();
      m_waiting.pop_front();
      // The descriptor enters m_active in the same locked step that takes it from the queue, so a
      // Stop in between cannot miss it.
      m_active.insert(fd);
    }
    {
      CConnection client(fd);
      if (client.Open(m_tls.Get(), m_settings.timeoutSeconds)) Serve(client);
      // Untrack runs inside the scope, before the connection's destructor closes the descriptor,
      // so Stop never shuts down a descriptor number that may already belong to another socket.
      Untrack(fd);
    }
  }
}

// When Stop has already swept m_active, the new backend socket is shut down at once so a worker
// cannot block on it.
void CFrontServer::Track(int fd) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_active.insert(fd);
  if (m_stopping) shutdown(fd, SHUT_RDWR);
}

void CFrontServer::Untrack(int fd) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_active.erase(fd);
}

// Command-line rules come first and so win over file rules that match the same request. When the
// file cannot be read within 64 KiB only they apply, and bad lines in it are ignored.
std::vector<FaultRule> CFrontServer::CurrentRules() const {
  std::vector<FaultRule> rules = m_settings.rules;
  std::string text;
  if (!m_settings.controlFile.empty() &&
      base::ReadWholeFile(m_settings.controlFile, &text, kMaxControlFileBytes)) {
    std::vector<FaultRule> fromFile = ParseFaultRules(text);
    rules.insert(rules.end(), fromFile.begin(), fromFile.end());
  }
  return rules;
}

void CFrontServer::Serve(CConnection& client) {
  std::string received;
  char buffer[16 * 1024];
  size_t headSize = 0;
  // A head sent a byte at a time must not hold a worker for longer than one time-out.
  const auto headDeadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(m_settings.timeoutSeconds);
  // Reads until the head's end is found. The size limit gives 431, and a passed deadline or a
  // closed or silent peer ends the connection without an answer; since the deadline is checked
  // only between reads, each bounded by the time-out, this can take up to about twice the
  // time-out.
  while ((headSize = FindHeadEnd(received)) == 0) {
    if (received.size() > kMaxHeadBytes) return SendReply(client, 431);
    if (std::chrono::steady_clock::now() > headDeadline) return;
    int64_t got = client.Read(buffer, sizeof buffer);
    if (got <= 0) return;
    received.append(buffer, static_cast<size_t>(got));
  }
  // The head's end was found, but past the size limit.
  if (headSize > kMaxHeadBytes) return SendReply(client, 431);
  RequestHead head;
  if (!ParseRequestHead(std::string_view(received).substr(0, headSize), &head)) {
    return SendReply(client, 400);
  }
  // Bytes received after the head are the start of the body.
  std::string body = received.substr(headSize);

  int64_t length = 0;
  // Chunked bodies are not accepted and get 411; a malformed length gets 400; both are logged with
  // the body unread and a length of -1.
  switch (ReadBodyLength(head.headerLines, &length)) {
    case BodyLength::kNone:
      length = 0;
      break;
    case BodyLength::kLength:
      break;
    case BodyLength::kChunked:
      m_log->Append(FormatLogBlock(head, BodyState::kUnread, {}, -1));
      return SendReply(client, 411);
    case BodyLength::kInvalid:
      m_log->Append(FormatLogBlock(head, BodyState::kUnread, {}, -1));
      return SendReply(client, 400);
  }

  std::string agent;
  bool hasAgent = FindHeaderValue(head.headerLines, "User-Agent", &agent);
  std::string path = base::Utf16ToUtf8(DecodeTargetPath(head.target));
  std::vector<FaultRule> rules = CurrentRules();
  // The path is matched in its decoded UTF-8 form, so rule prefixes are written decoded too.
  const FaultRule* rule = FindFaultRule(rules, path, hasAgent ? &agent : nullptr);

  // Reset is handled before the size check and before any body is read, so the client has sent a
  // head and gets a reset with no answer.
  if (rule && rule->mode == FaultMode::kReset) {
    m_log->Append(FormatLogBlock(head, BodyState::kUnread, {}, length));
    client.Reset();
    return;
  }
  // An oversized body is refused without reading it; SendReply's drain then takes in what the
  // client keeps sending.
  if (length > m_settings.bodyLimit) {
    m_log->Append(FormatLogBlock(head, BodyState::kRefused, {}, length));
    return SendReply(client, 413);
  }
  std::string expect;
  // 100 Continue goes out only when body bytes are still missing and the client asked for it, with
  // the value compared case-insensitively.
  if (static_cast<int64_t>(body.size()) < length &&
      FindHeaderValue(head.headerLines, "Expect", &expect) &&
      base::AsciiLowerCopy(expect) == "100-continue") {
    client.WriteAll(std::string("HTTP/1.1 100 Continue\r\n\r\n"));
  }
  // If the peer stops or times out before the full length, the request is logged as unread and
  // gets no answer.
  while (static_cast<int64_t>(body.size()) < length) {
    int64_t got = client.Read(buffer, sizeof buffer);
    if (got <= 0) {
      m_log->Append(FormatLogBlock(head, BodyState::kUnread, {}, length));
      return;
    }
    body.append(buffer, static_cast<size_t>(got));
  }
  body.resize(static_cast<size_t>(length));  // one request per connection: extra bytes go
  m_log->Append(FormatLogBlock(head, BodyState::kRead, body, length));

  // Fail, unavailable and reject answer only after the body is read and logged; cut, slow and
  // requests without a rule go to the backend.
  if (rule && StatusOf(rule->mode) != 0) return SendReply(client, StatusOf(rule->mode));
  Forward(client, head, body, rule);
}

void CFrontServer::Forward(CConnection& client, const RequestHead& head, const std::string& body,
                           const FaultRule* rule) {
  // The backend socket is tracked so that Stop can interrupt a worker blocked on it; a failed
  // connect gets 502.
  int upstream = ConnectToLoopback(m_backendPort, m_settings.timeoutSeconds);
  if (upstream < 0) return SendReply(client, 502);
  Track(upstream);
  std::string request = head.method;
  // The method is uppercased and the target re-escaped; framing headers are replaced by an exact
  // Content-Length and Connection: close, so the backend closes after its answer, which ends the
  // relay loop below.
  for (char& c : request) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  request += " " + EscapeTarget(head.target) + " HTTP/1.1\r\n";
  for (const std::string& line : head.headerLines) {
    if (!IsFramingHeader(line)) request += line + "\r\n";
  }
  request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  request += body;

  // The answer's head is read whole first: cutting needs its announced length.
  std::string answer;
  size_t answerHeadSize = 0;
  std::vector<char> buffer(kRelayBlock);
  bool ok = SendAll(upstream, request.data(), request.size());
  // Reads until the answer's head is complete or longer than kMaxHeadBytes; a failed send or read,
  // a missing head or an unusable status line all become 502.
  while (ok && (answerHeadSize = FindHeadEnd(answer)) == 0 && answer.size() <= kMaxHeadBytes) {
    ssize_t got = recv(upstream, buffer.data(), buffer.size(), 0);
    if (got <= 0) ok = false;
    else answer.append(buffer.data(), static_cast<size_t>(got));
  }
  std::string statusLine;
  std::vector<std::string> answerHeaders;
  if (!ok || answerHeadSize == 0 ||
      !SplitHead(std::string_view(answer).substr(0, answerHeadSize), &statusLine, &answerHeaders) ||
      ParseStatusLine(statusLine) == 0) {
    Untrack(upstream);
    close(upstream);
    return SendReply(client, 502);
  }

  int64_t bodyLimit = INT64_MAX;
  int64_t announced = 0;
  // Cutting sends half the announced length: Content-Length 1001 lets 500 body bytes through.
  // Without a length, only the head is sent. Closing afterwards leaves the client with a short
  // body.
  if (rule && rule->mode == FaultMode::kCut) {
    bool hasLength = ReadBodyLength(answerHeaders, &announced) == BodyLength::kLength;
    bodyLimit = hasLength ? announced / 2 : 0;
  }
  CPacer pacer(rule && rule->mode == FaultMode::kSlow ? rule->bytesPerSecond : 0);
  // Body bytes read together with the head go out with it in one paced write, within the cut
  // limit.
  int64_t bodySent = std::min<int64_t>(static_cast<int64_t>(answer.size() - answerHeadSize), bodyLimit);
  bool open = pacer.Write(client, answer.data(), answerHeadSize + static_cast<size_t>(bodySent));
  // Relays until the backend ends, the limit is reached or the client can no longer be written to.
  while (open && bodySent < bodyLimit) {
    ssize_t got = recv(upstream, buffer.data(), buffer.size(), 0);
    if (got <= 0) break;
    int64_t count = std::min<int64_t>(got, bodyLimit - bodySent);
    open = pacer.Write(client, buffer.data(), static_cast<size_t>(count));
    bodySent += count;
  }
  Untrack(upstream);
  close(upstream);
}

}  // namespace galleryservice
