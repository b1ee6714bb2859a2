// A loopback HTTP server for wire tests, natively and under Wine: it keeps every request
// exactly as it arrived (head and Content-Length body) and answers with what the test's
// responder returns for it (by default 200 and "ok\n"). The socket calls differ between
// the two platforms only in names, so both live here.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gallery::nettest {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline void CloseSocket(SocketHandle s) { closesocket(s); }
constexpr int kSendFlags = 0;
#else
using SocketHandle = int;
inline void CloseSocket(SocketHandle s) { close(s); }
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// Each reply carries Content-Length and closes the connection, so a client reads exactly
// body.size() bytes; the reason phrase is fixed.
inline std::string HttpReply(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class CCaptureServer {
 public:
  using Responder = std::function<std::string(const std::string& request)>;

  explicit CCaptureServer(Responder responder = [](const std::string&) { return HttpReply(200, "ok\n"); })
      : m_responder(std::move(responder)) {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    // Binding port 0 lets the system pick a free loopback port, which getsockname then reads back
    // into address.
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // On any failure the port stays 0 and no thread starts, so the destructor finds nothing to
      // join.
      return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CCaptureServer() {
    // The flag is set before the wake connection, so Serve sees it on accepting that connection
    // and returns instead of reading a request.
    m_stopping = true;
    // Wake the accept call with a connection of our own.
    SocketHandle wake = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address);
    CloseSocket(wake);
    // Joining before closing the listener keeps the socket open while Serve may still be inside
    // accept.
    if (m_thread.joinable()) m_thread.join();
    CloseSocket(m_listener);
  }
  CCaptureServer(const CCaptureServer&) = delete;
  CCaptureServer& operator=(const CCaptureServer&) = delete;

  int Port() const { return m_port; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // Returns a copy taken under the mutex, so a test can read it while the server thread is
  // appending.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

 private:
  // Connections are handled one at a time on this thread (read, record, answer, close), so the
  // responder runs on the server thread and never alongside itself.
  void Serve() {
    for (;;) {
      SocketHandle client = accept(m_listener, nullptr, nullptr);
      if (m_stopping) {
        CloseSocket(client);
        return;
      }
      // The request is recorded before the reply goes out, so a client that already has its answer
      // finds its request in Requests().
      std::string request = ReadRequest(client);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      std::string reply = m_responder(request);
      // send may take only part of the buffer; the loop goes on from where it stopped and gives up
      // on an error or a closed peer.
      for (size_t sent = 0; sent < reply.size();) {
        int got = send(client, reply.data() + sent, static_cast<int>(reply.size() - sent), kSendFlags);
        if (got <= 0) break;
        sent += size_t(got);
      }
      CloseSocket(client);
    }
  }
  static std::string ReadRequest(SocketHandle client) {
    std::string request;
    char buffer[65536];
    size_t headEnd = std::string::npos, wanted = 0;
    for (;;) {
      // The request is complete once the head and Content-Length bytes of body have arrived;
      // without that header wanted stays 0 and the request ends at its blank line.
      if (headEnd != std::string::npos && request.size() >= headEnd + wanted) return request;
      int got = recv(client, buffer, sizeof buffer, 0);
      // A closed or failed connection returns whatever has arrived so far.
      if (got <= 0) return request;
      request.append(buffer, size_t(got));
      if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
        headEnd += 4;
        std::string head = request.substr(0, headEnd);
        // Only this copy is lowercased, to find the header name in any case; the stored request
        // keeps its bytes as sent.
        for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
        size_t length = head.find("\r\ncontent-length:");
        // 17 is the length of "\r\ncontent-length:", and stoul skips the spaces after the colon.
        if (length != std::string::npos) wanted = std::stoul(head.substr(length + 17));
      }
    }
  }

  Responder m_responder;
  SocketHandle m_listener;
  int m_port = 0;
  // Written on the destructor's thread and read on Serve's, hence atomic.
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
};

}  // namespace gallery::nettest
