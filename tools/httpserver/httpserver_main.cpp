// httpserver --root DIR --log FILE [--port N] [--port-file FILE]
//            [--fail PATH=STATUS] [--cut PATH=BYTES] [--pace PATH=BYTES_PER_SECOND]
//            [--chunked PATH] [--no-length PATH]
// Listens on 127.0.0.1 (port 0 or none: a free one), prints "listening PORT",
// writes the port to --port-file when given, and stops on SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tools/httpserver/test_http_server.h"

namespace {

bool SplitRule(const char* text, std::string* path, long long* value) {
  std::string rule(text);
  size_t equals = rule.rfind('=');
  if (equals == std::string::npos || equals == 0 || rule[0] != '/') return false;
  *path = rule.substr(0, equals);
  char* end = nullptr;
  *value = std::strtoll(rule.c_str() + equals + 1, &end, 10);
  return end && *end == '\0' && equals + 1 < rule.size();
}

int Usage() {
  std::fprintf(stderr,
               "usage: httpserver --root DIR --log FILE [--port N] [--port-file FILE]\n"
               "                  [--fail PATH=STATUS] [--cut PATH=BYTES] [--pace PATH=BYTES/S]\n"
               "                  [--chunked PATH] [--no-length PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, log, portFile;
  int port = 0;
  std::map<std::string, testserver::PathRule> rules;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    std::string path;
    long long number = 0;
    if (option == "--root") {
      root = value;
    } else if (option == "--log") {
      log = value;
    } else if (option == "--port") {
      port = std::atoi(value);
    } else if (option == "--port-file") {
      portFile = value;
    } else if (option == "--fail" && SplitRule(value, &path, &number)) {
      rules[path].failStatus = static_cast<int>(number);
    } else if (option == "--cut" && SplitRule(value, &path, &number)) {
      rules[path].cutAfter = number;
    } else if (option == "--chunked" && value[0] == '/') {
      rules[value].framing = testserver::Framing::kChunked;
    } else if (option == "--no-length" && value[0] == '/') {
      rules[value].framing = testserver::Framing::kUntilClose;
    } else if (option == "--pace" && SplitRule(value, &path, &number) && number > 0) {
      rules[path].bytesPerSecond = number;
    } else {
      return Usage();
    }
  }
  if (root.empty() || log.empty()) return Usage();

  // Signals are taken by a waiting thread so that Stop() runs outside a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  testserver::CTestHttpServer server(root, log);
  for (const auto& [path, rule] : rules) server.SetRule(path, rule);
  int bound = server.Bind(port);
  if (bound <= 0) {
    std::fprintf(stderr, "httpserver: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (!portFile.empty()) std::ofstream(portFile) << bound << "\n";
  std::printf("listening %d\n", bound);
  std::fflush(stdout);

  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
  });
  server.Run();
  // Run() may also end on its own (listen failure): release the waiting thread.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
