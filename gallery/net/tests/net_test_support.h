// Fixtures for the network and zip tests: a scratch folder, files by UTF-8 path, shell
// commands (the distribution's zip, unzip, python3, openssl) and a progress recorder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gallery/net/net_progress.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery::nettest {

class CScratchFolder {
 public:
  CScratchFolder() {
    char pattern[] = "/tmp/dx_net_XXXXXX";
    m_path = mkdtemp(pattern) ? pattern : "";
  }
  ~CScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? m_path : m_path + "/" + relative;
  }
  std::u16string Wide(const std::string& relative = "") const {
    return base::Utf8ToUtf16(Path(relative));
  }

 private:
  std::string m_path;
};

inline bool WriteText(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return base::WriteFileAtomically(base::Utf8ToUtf16(path), bytes);
}

// Empty when the file is missing, with "<missing>" so that a test tells the two apart.
inline std::string ReadText(const std::string& path) {
  std::string bytes;
  return base::ReadWholeFile(base::Utf8ToUtf16(path), &bytes) ? bytes : "<missing>";
}

// Runs a shell command; its standard output, or "<failed N>" when it exits with N != 0.
inline std::string RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<failed popen>";
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  int status = pclose(pipe);
  return status == 0 ? output : "<failed " + std::to_string(status) + "> " + output;
}

// Runs a Python script given as text.
inline std::string RunPython(const std::string& script) {
  CScratchFolder folder;
  WriteText(folder.Path("script.py"), script);
  return RunShell("python3 " + folder.Path("script.py"));
}

// A program run in the background with its output in a file; ended (by its id) and waited
// for when the object goes.
class CBackgroundProcess {
 public:
  CBackgroundProcess(std::vector<std::string> arguments, const std::string& outputFile) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CBackgroundProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  CBackgroundProcess(const CBackgroundProcess&) = delete;
  CBackgroundProcess& operator=(const CBackgroundProcess&) = delete;
  bool Started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

class CProgressRecorder : public CProgressReceiver {
 public:
  void Post(uint64_t wParam, int64_t lParam) override { posts.emplace_back(wParam, lParam); }
  std::vector<std::pair<uint64_t, int64_t>> posts;
};

}  // namespace gallery::nettest
