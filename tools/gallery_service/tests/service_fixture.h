// What the service's tests share: a temporary data folder with published sample libraries,
// a service started in the process, and a client that sends raw bytes and reads the answer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/gallery_service/gallery_service.h"
#include "tools/gallery_service/gallery_store.h"

namespace galleryservice::testing {

namespace stdfs = std::filesystem;

struct Reply {
  bool answered = false;  // a status line arrived
  int status = 0;
  std::string head;       // status line and headers
  std::string body;
  int64_t announced = -1; // Content-Length, -1 when absent
};

// Sends `request` to 127.0.0.1:`port` as it is and reads until the server closes.
Reply SendRaw(int port, const std::string& request);
// A request with the given verb, target, extra header lines ("Name: value\r\n"…) and body.
std::string RequestBytes(const std::string& method, const std::string& target,
                         const std::string& headers = {}, const std::string& body = {});

// Categories of one library: category name → block file names.
using LibraryShape = std::map<std::string, std::vector<std::string>>;

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  stdfs::path Path(const std::string& relative) const { return m_folder / stdfs::u8path(relative); }
  std::u16string Text(const stdfs::path& path) const { return path.u16string(); }
  std::u16string DataFolder() const { return Text(Path("data")); }

  // Writes sample drawings under sources/<name>/ (each a different picture).
  stdfs::path MakeLibrary(const std::string& name, const LibraryShape& shape);
  // Makes and publishes a library; returns the version published.
  int64_t Publish(const std::string& name, const LibraryShape& shape,
                  const std::string& describe = {});
  // Starts a service on the data folder; the settings given are completed with it and a log.
  std::unique_ptr<CGalleryService> StartService(ServiceSettings settings = {});
  std::string ReadLog() const;
  std::string ReadFileBytes(const stdfs::path& path) const;

  stdfs::path m_folder;
  int m_seed = 1;
};

}  // namespace galleryservice::testing
