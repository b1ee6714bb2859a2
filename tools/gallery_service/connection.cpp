/*
 * Wraps one accepted socket in a CConnection, plain or under TLS from a CTlsContext, with blocking
 * reads and writes that socket time-outs keep from waiting for ever. A connection is built from
 * the descriptor, set up by Open (time-outs, no send delay, the TLS handshake), used through Read
 * and WriteAll, and optionally ended by Reset or Drain; the destructor then closes it. The free
 * helpers serve plain sockets, and CConnection uses SendAll and SetTimeouts too. After each
 * OpenSSL failure the thread's error queue is cleared so that stale errors do not show up on a
 * later call.
 */
#include "tools/gallery_service/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace galleryservice {

CTlsContext::~CTlsContext() {
  if (m_context) SSL_CTX_free(m_context);
}

// A new context is built and takes the place of m_context only when the certificate chain, the key
// and their match all succeed, so a failed reload leaves the earlier context in use; connections
// must offer TLS 1.2 or newer.
bool CTlsContext::Load(const std::string& certificateFile, const std::string& keyFile,
                       std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context && SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1 &&
      SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
      SSL_CTX_check_private_key(context) == 1) {
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (m_context) SSL_CTX_free(m_context);
    m_context = context;
    return true;
  }
  char text[256] = "cannot create the TLS context";
  // The message comes from the first queued OpenSSL error, or stays the default text when the
  // queue is empty; `error` is written without a check and must not be null.
  if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
  *error = text;
  ERR_clear_error();
  if (context) SSL_CTX_free(context);
  return false;
}

CConnection::CConnection(int fd) : m_fd(fd) {}

// SO_LINGER on with a zero time makes close send a reset and drop unsent data; otherwise a TLS
// close_notify goes out first. The descriptor is closed in every case, also when Open failed.
CConnection::~CConnection() {
  if (m_reset) {
    linger hard{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  } else if (m_ssl) {
    SSL_shutdown(m_ssl);
  }
  if (m_ssl) SSL_free(m_ssl);
  close(m_fd);
}

// Time-outs are set before the handshake, so SSL_accept against a silent peer gives up after
// `timeoutSeconds`. Without a context nothing more happens; after a failed handshake m_ssl may
// stay set and the destructor frees it.
bool CConnection::Open(SSL_CTX* tls, int timeoutSeconds) {
  SetTimeouts(m_fd, timeoutSeconds);
  int on = 1;
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!tls) return true;
  m_ssl = SSL_new(tls);
  if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1 || SSL_accept(m_ssl) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

// With TLS, SSL_ERROR_ZERO_RETURN is the peer's orderly close_notify and becomes 0; every other
// failure, a time-out included, becomes -1. Plain recv already returns 0 at the end and -1 on a
// time-out.
int64_t CConnection::Read(char* buffer, size_t size) {
  if (m_ssl) {
    int got = SSL_read(m_ssl, buffer, static_cast<int>(size));
    if (got > 0) return got;
    int reason = SSL_get_error(m_ssl, got);
    ERR_clear_error();
    return reason == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  ssize_t got = recv(m_fd, buffer, size, 0);
  return got < 0 ? -1 : got;
}

bool CConnection::WriteAll(const char* data, size_t size) {
  if (!m_ssl) return SendAll(m_fd, data, size);
  while (size > 0) {
    // SSL_write takes an int length, so data goes in pieces of at most 1 MiB; a write that sends
    // less simply moves on by what was sent.
    int sent = SSL_write(m_ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
    if (sent <= 0) {
      ERR_clear_error();
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

void CConnection::Reset() { m_reset = true; }

// Sends FIN or close_notify so the peer sees the answer is complete, then reads until the peer
// stops, 16 MiB have come or two seconds have passed. The deadline is checked only between reads,
// and each read may block up to the two-second time-out, so draining can last up to about four
// seconds.
void CConnection::Drain() {
  constexpr int kDrainSeconds = 2;
  constexpr int64_t kDrainBytes = 16 << 20;
  if (m_ssl) {
    SSL_shutdown(m_ssl);
  } else {
    shutdown(m_fd, SHUT_WR);
  }
  SetTimeouts(m_fd, kDrainSeconds);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDrainSeconds);
  char buffer[16 * 1024];
  int64_t drained = 0;
  for (int64_t got; drained < kDrainBytes && std::chrono::steady_clock::now() < deadline &&
                    (got = Read(buffer, sizeof buffer)) > 0;) {
    drained += got;
  }
}

int ConnectToLoopback(int port, int timeoutSeconds) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetTimeouts(fd, timeoutSeconds);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // On any failure the socket is closed here, so the caller owns a descriptor only when one is
  // returned.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the process; a send of 0 bytes also counts as failure.
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// One limit bounds both directions; 0 seconds means no limit at all.
void SetTimeouts(int fd, int seconds) {
  timeval limit{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace galleryservice
