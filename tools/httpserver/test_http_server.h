#pragma once
// A small HTTP server for tests and the demo: serves the files of one folder,
// misbehaves on request for chosen paths, accepts any POST, and appends every
// request to a log that the tests read.
//
// cpp-httplib refuses request methods outside its fixed list, but clients we
// test write verbs like "Post". So the public port is a relay: it upper-cases
// the method of each request, passes the original in a header, and forwards
// the bytes to the httplib server on an internal loopback port. On the way
// back it can frame an answer without a length (chunked, or until the
// connection ends), which httplib does not do for files.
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

// How the end of an answer's body is made known.
enum class Framing {
  kLength,      // Content-Length
  kChunked,     // Transfer-Encoding: chunked, ended by the last (empty) chunk
  kUntilClose,  // no length: the end of the connection ends the body
};

// What the server does instead of a plain answer for one path.
struct PathRule {
  int failStatus = 0;  // answer with this status and no file
  // Send this many bytes of the body, then drop the connection: after announcing the full
  // length, without the last chunk, or (until-close) with a reset instead of an orderly end.
  int64_t cutAfter = -1;
  int64_t bytesPerSecond = 0;  // pace the transfer (0 = as fast as possible)
  Framing framing = Framing::kLength;
};

class CTestHttpServer {
 public:
  CTestHttpServer(std::filesystem::path root, std::filesystem::path logPath);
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

  std::filesystem::path m_root;
  std::filesystem::path m_logPath;
  std::map<std::string, PathRule> m_rules;
  std::mutex m_logMutex;
  std::unique_ptr<httplib::Server> m_server;
  int m_internalPort = 0;
  int m_listener = -1;
  std::atomic<bool> m_stopping{false};
};

}  // namespace testserver
