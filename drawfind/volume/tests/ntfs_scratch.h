// A scratch NTFS image for tests: made with mkntfs in a fresh temporary folder, mounted with
// ntfs-3g on request. The mount is always undone, by Unmount or by the destructor, so a failing
// test never leaves a mount behind.
#pragma once

#include <filesystem>
#include <string>

namespace drawfind::test {

class CNtfsScratch {
 public:
  CNtfsScratch() = default;
  ~CNtfsScratch();
  CNtfsScratch(const CNtfsScratch&) = delete;
  CNtfsScratch& operator=(const CNtfsScratch&) = delete;

  // True when mkntfs and ntfs-3g can be used here (root, FUSE, the tools installed).
  static bool Available();
  // Makes an image of megabytes MiB with mkntfs and its extra options; false when it fails.
  bool Create(int megabytes, const std::string& mkntfsOptions = std::string());
  bool Mount();
  bool Unmount();

  const std::filesystem::path& Image() const { return m_image; }
  const std::filesystem::path& Root() const { return m_mountPoint; }

 private:
  bool IsMounted() const;
  static void RemoveLeftovers();

  std::filesystem::path m_folder;
  std::filesystem::path m_image;
  std::filesystem::path m_mountPoint;
  int m_daemon = 0;  // the ntfs-3g process while mounted
};

}  // namespace drawfind::test
