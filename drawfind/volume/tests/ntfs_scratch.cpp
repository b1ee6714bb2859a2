/*
 * Makes throwaway NTFS images for tests in a per-process temporary folder and mounts them through
 * ntfs-3g, which runs as a child process. Create first clears mounts left behind by earlier runs
 * whose process is gone, then formats a fresh image. Mount starts the daemon and polls the mount
 * table. Unmount unmounts and waits for the daemon, so the image is fully written. The destructor
 * unmounts before it deletes the folder.
 */
#include "drawfind/volume/tests/ntfs_scratch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

namespace drawfind::test {
namespace {

std::string Quote(const std::filesystem::path& path) {
  // Wraps the path in single quotes so spaces survive the shell command.
  return "'" + path.string() + "'";
}

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace

CNtfsScratch::~CNtfsScratch() {
  Unmount();
  if (!m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

bool CNtfsScratch::Available() {
  // Root, a usable /dev/fuse and both tools on the PATH are all needed to make and mount images.
  return geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0 &&
         Run("command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null");
}

// A test that died (crashed under a sanitizer, killed by a timeout) cannot unmount; the next
// run does it for the scratch folders whose process is gone.
void CNtfsScratch::RemoveLeftovers() {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, rest;
  std::vector<std::string> stale;
  while (mounts >> device >> point && std::getline(mounts, rest)) {
    size_t mark = point.find("/dx_volume_");
    if (mark == std::string::npos) continue;
    // The number after "/dx_volume_" (11 characters) is the id of the creating process. A point
    // whose process no longer exists, so kill with signal 0 fails, is stale; this process's own
    // mounts are left alone.
    int owner = std::atoi(point.c_str() + mark + 11);
    if (owner > 0 && owner != getpid() && kill(owner, 0) != 0) stale.push_back(point);
  }
  for (const std::string& path : stale) {
    // A lazy unmount detaches the point even when it is busy. The folder above the mount point is
    // the scratch folder, and it is removed too.
    Run("umount -l '" + path + "'");
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
  }
}

bool CNtfsScratch::Create(int megabytes, const std::string& mkntfsOptions) {
  RemoveLeftovers();
  // The process id marks the owner for RemoveLeftovers, and the random number keeps several
  // scratches of one process apart.
  std::random_device seed;
  m_folder = std::filesystem::temp_directory_path() /
             ("dx_volume_" + std::to_string(getpid()) + "_" + std::to_string(seed()));
  std::filesystem::create_directories(m_folder);
  m_image = m_folder / "volume.img";
  m_mountPoint = m_folder / "mnt";
  std::filesystem::create_directories(m_mountPoint);
  // A sparse file of the given size is formatted in place; options such as sector and cluster size
  // are passed on to mkntfs.
  return Run("truncate -s " + std::to_string(megabytes) + "M " + Quote(m_image)) &&
         Run("mkntfs -F -f -q " + mkntfsOptions + " " + Quote(m_image) + " >/dev/null 2>&1");
}

bool CNtfsScratch::IsMounted() const {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, rest;
  while (mounts >> device >> point && std::getline(mounts, rest)) {
    if (point == m_mountPoint.string()) return true;
  }
  return false;
}

// ntfs-3g runs in the foreground as our child, so that after unmounting we can wait for it to
// finish writing the image: a plain FUSE unmount returns before the file system has flushed.
bool CNtfsScratch::Mount() {
  if (m_daemon > 0) return true;
  std::string image = m_image.string();
  std::string point = m_mountPoint.string();
  const char* arguments[] = {"ntfs-3g", "-o", "no_detach", image.c_str(), point.c_str(), nullptr};
  pid_t child = 0;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  int spawned =
      posix_spawnp(&child, "ntfs-3g", &quiet, nullptr, const_cast<char**>(arguments), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  m_daemon = child;
  // Polls up to 200 times, 20 ms apart (about 4 s). If ntfs-3g exits first the mount failed; on
  // timeout it is unmounted and stopped.
  for (int wait = 0; wait < 200; ++wait) {
    if (IsMounted()) return true;
    int status = 0;
    if (waitpid(m_daemon, &status, WNOHANG) == m_daemon) {
      m_daemon = 0;
      return false;
    }
    usleep(20 * 1000);
  }
  Unmount();
  return false;
}

bool CNtfsScratch::Unmount() {
  if (m_daemon <= 0) return true;
  bool clean = false;
  // Up to 50 tries 100 ms apart, since the mount may still be busy; after that, a lazy unmount and
  // SIGTERM.
  for (int attempt = 0; attempt < 50 && !clean; ++attempt) {
    clean = Run("umount " + Quote(m_mountPoint) + " 2>/dev/null");
    if (!clean) usleep(100 * 1000);
  }
  if (!clean) {
    Run("umount -l " + Quote(m_mountPoint));
    kill(m_daemon, SIGTERM);
  }
  int status = 0;
  waitpid(m_daemon, &status, 0);
  m_daemon = 0;
  // Success needs a clean unmount and a daemon exit status of 0, checked after waiting for it to
  // finish writing.
  return clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace drawfind::test
