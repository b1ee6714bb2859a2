// The request log: every request as it arrived, one block each, so that tests of the
// gallery's HTTP client can compare the request line, the header lines and the body with the
// bytes they expect. A block is
//   <request line>\n
//     <header line>\n            (each as received, two blanks before it, in arrival order)
//   body <N>\n<N bytes>\n        (or "body refused <N>\n" / "body unread <N>\n")
//   end\n
// Line ends are written as "\n" whatever the client sent; everything else is verbatim.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "shared/base/file.h"
#include "tools/gallery_service/http_head.h"

namespace galleryservice {

// What became of the body a request announced.
enum class BodyState {
  kRead,     // received whole, logged
  kRefused,  // longer than the service accepts; answered with 413 unread
  kUnread,   // the connection ended, or was ended on request, before it was read
};

std::string FormatLogBlock(const RequestHead& head, BodyState state, std::string_view body,
                           int64_t announcedLength);

class CRequestLog {
 public:
  // Creates or empties the log file; an empty path logs to the standard output.
  bool Open(const std::u16string& path);
  // Appends one block; blocks of requests served at the same time never interleave.
  void Append(std::string_view block);

 private:
  std::mutex m_mutex;
  base::CFile m_file;
  bool m_toStandardOutput = true;
};

}  // namespace galleryservice
