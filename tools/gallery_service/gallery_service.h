// The gallery web service: the catalogue of library packages, the packages themselves, the
// online block search with the drawings it finds, and share uploads, all answered from one
// data folder (gallery_store.h). Requests reach it through the front (front_server.h), which
// logs them and misbehaves on request; behind it an HTTP server of the library answers on a
// loopback port of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/gallery_service/fault_rules.h"
#include "tools/gallery_service/gallery_store.h"
#include "tools/gallery_service/request_log.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace galleryservice {

class CFrontServer;

struct ServiceSettings {
  std::string address = "127.0.0.1";
  int port = 0;                          // 0 picks a free one
  std::u16string dataFolder;
  std::u16string logFile;                // empty: the standard output
  int64_t uploadCap = 32 << 20;          // bytes of one uploaded file
  std::string publicUrl;                 // empty: http(s)://address:port
  std::string tlsCertificate;            // PEM; with tlsKey the service speaks HTTPS
  std::string tlsKey;
  int threads = 16;
  std::vector<FaultRule> rules;
};

class CGalleryService {
 public:
  explicit CGalleryService(ServiceSettings settings);
  ~CGalleryService();
  CGalleryService(const CGalleryService&) = delete;
  CGalleryService& operator=(const CGalleryService&) = delete;

  // Opens the log and starts serving; false with the reason in `error`.
  bool Start(std::string* error);
  void Stop();
  int Port() const { return m_port; }
  // Where the addresses the service hands out start, without a final "/".
  const std::string& BaseUrl() const { return m_baseUrl; }

 private:
  void AddRoutes();
  void AnswerCatalogue(const httplib::Request& request, httplib::Response& response);
  void AnswerSearch(const httplib::Request& request, httplib::Response& response);
  void AnswerUpload(const httplib::Request& request, httplib::Response& response);
  void AnswerPackage(const httplib::Request& request, httplib::Response& response);
  void AnswerBlock(const httplib::Request& request, httplib::Response& response);

  const ServiceSettings m_settings;
  CGalleryStore m_store;
  CRequestLog m_log;
  std::unique_ptr<httplib::Server> m_backend;
  std::thread m_backendThread;
  std::unique_ptr<CFrontServer> m_front;
  int m_port = 0;
  std::string m_baseUrl;
};

}  // namespace galleryservice
