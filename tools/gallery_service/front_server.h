// The service's public side. It takes each connection (plain or TLS), reads the request head
// exactly as sent, logs the request, applies the fault rules, and hands the request, made
// acceptable to a strict parser (verb in capitals, target escaped, one request per
// connection), to the backend that answers it; the answer goes back cut or paced when a
// rule says so.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/gallery_service/connection.h"
#include "tools/gallery_service/fault_rules.h"
#include "tools/gallery_service/http_head.h"
#include "tools/gallery_service/request_log.h"

namespace galleryservice {

struct FrontSettings {
  std::string address = "127.0.0.1";  // an IPv4 address; "localhost" is 127.0.0.1
  int port = 0;                       // 0 picks a free one
  std::string tlsCertificate;         // PEM files; both given: HTTPS
  std::string tlsKey;
  int64_t bodyLimit = 0;              // longest request body accepted
  int threads = 16;                   // connections served at the same time
  int timeoutSeconds = 30;            // a peer silent for this long is dropped
  std::vector<FaultRule> rules;       // checked before the control file's
  std::u16string controlFile;         // fault rules read for every request; may be absent
};

class CFrontServer {
 public:
  CFrontServer(FrontSettings settings, CRequestLog* log, int backendPort);
  ~CFrontServer();
  CFrontServer(const CFrontServer&) = delete;
  CFrontServer& operator=(const CFrontServer&) = delete;

  // Listens and starts serving; the port bound, 0 on failure (with the reason in `error`).
  int Start(std::string* error);
  // Stops accepting, ends the connections in progress and waits for every thread.
  void Stop();

 private:
  void AcceptLoop();
  void WorkerLoop();
  void Serve(CConnection& client);
  void Forward(CConnection& client, const RequestHead& head, const std::string& body,
               const FaultRule* rule);
  std::vector<FaultRule> CurrentRules() const;
  void Track(int fd);
  void Untrack(int fd);

  const FrontSettings m_settings;
  CRequestLog* const m_log;
  const int m_backendPort;
  CTlsContext m_tls;
  int m_listener = -1;
  std::thread m_acceptThread;
  std::vector<std::thread> m_workers;

  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_wake;
  std::deque<int> m_waiting;  // accepted connections not yet served
  std::set<int> m_active;     // sockets in use, shut down by Stop
  bool m_stopping = false;
};

}  // namespace galleryservice
