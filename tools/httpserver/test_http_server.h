#pragma once
// A small HTTP server for tests and the demo: serves the files of one folder,
// misbehaves on request for chosen paths, accepts any POST, and appends every
// request to a log that the tests read.
//
// cpp-httplib refuses request methods outside its fixed list, but clients we
// test write verbs like "Post". So the public port is a relay: it upper-cases
// the method of each request, passes the original in a header, and forwards
// the bytes to the httplib server on an internal loopback port.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testserver {

// What the server does instead of a plain answer for one path.
struct PathRule {
  int fail_status = 0;     // answer with this status and no file
  int64_t cut_after = -1;  // announce the full length, send this many bytes, drop the connection
  int64_t bytes_per_second = 0;  // pace the transfer (0 = as fast as possible)
};

class CTestHttpServer {
 public:
  CTestHttpServer(std::filesystem::path root, std::filesystem::path log_path);
  ~CTestHttpServer();
  CTestHttpServer(const CTestHttpServer&) = delete;
  CTestHttpServer& operator=(const CTestHttpServer&) = delete;

  void SetRule(const std::string& path, const PathRule& rule);

  // Binds to 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
  int Bind(int port);
  // Serves until Stop() (from another thread or a signal handler's thread).
  void Run();
  void Stop();

 private:
  void RelayConnection(int client);
  void Record(const httplib::Request& request);
  void ServeFile(const httplib::Request& request, httplib::Response& response);
  void AcceptPost(const httplib::Request& request, httplib::Response& response);

  std::filesystem::path root_;
  std::filesystem::path log_path_;
  std::map<std::string, PathRule> rules_;
  std::mutex log_mutex_;
  std::unique_ptr<httplib::Server> server_;
  int internal_port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
};

}  // namespace testserver
