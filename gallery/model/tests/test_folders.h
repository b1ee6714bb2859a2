// A temporary folder tree for the model tests, removed afterwards. Paths are
// written the Windows way (backslashes) like the program's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery::testing {

class CTempFolder {
 public:
  CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gallery-XXXXXX").string();
    m_native = ::mkdtemp(pattern.data()) ? pattern : std::string();
    EXPECT_FALSE(m_native.empty());
  }
  ~CTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_native, ignored);
  }
  // The folder as the program writes paths: host part, then backslashes.
  std::u16string Path() const { return base::Utf8ToUtf16(m_native); }

 private:
  std::string m_native;
};

inline std::filesystem::path Native(const std::u16string& path) {
  return std::filesystem::path(base::Utf16ToUtf8(base::HostPath(path)));
}

inline void MakeFolder(const std::u16string& path) {
  std::filesystem::create_directories(Native(path));
}

inline void WriteFile(const std::u16string& path, const std::string& content = "dwg") {
  std::filesystem::create_directories(Native(path).parent_path());
  std::ofstream(Native(path), std::ios::binary) << content;
}

inline std::string ReadFile(const std::u16string& path) {
  std::ifstream file(Native(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// File creation times tick coarsely; a short pause orders them.
inline void NextCreationTick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

}  // namespace gallery::testing
