// One client connection, plain or TLS, with blocking reads and writes bounded by a time-out
// so that a silent peer never holds a worker for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace galleryservice {

// The server's certificate and key, loaded once.
class CTlsContext {
 public:
  CTlsContext() = default;
  ~CTlsContext();
  CTlsContext(const CTlsContext&) = delete;
  CTlsContext& operator=(const CTlsContext&) = delete;

  bool Load(const std::string& certificateFile, const std::string& keyFile, std::string* error);
  SSL_CTX* Get() const { return m_context; }

 private:
  SSL_CTX* m_context = nullptr;
};

class CConnection {
 public:
  // Takes ownership of `fd`. With a TLS context the handshake happens in Open.
  explicit CConnection(int fd);
  ~CConnection();
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  bool Open(SSL_CTX* tls, int timeoutSeconds);
  // Bytes read (> 0), 0 at the end of the stream, -1 on an error or a time-out.
  int64_t Read(char* buffer, size_t size);
  bool WriteAll(const char* data, size_t size);
  bool WriteAll(const std::string& data) { return WriteAll(data.data(), data.size()); }
  // Ends the connection with a reset instead of an orderly close.
  void Reset();
  // Ends sending, then reads and drops what the peer still sends, for at most a few seconds
  // and a few megabytes, so that an answer given before the request was read is not lost.
  void Drain();

 private:
  int m_fd;
  SSL* m_ssl = nullptr;
  bool m_reset = false;
};

// Plain sockets: a loopback connection to `port`, sending everything, and time-outs.
int ConnectToLoopback(int port, int timeoutSeconds);
bool SendAll(int fd, const char* data, size_t size);
void SetTimeouts(int fd, int seconds);

}  // namespace galleryservice
