/*
 * Formats each request as a text block and appends the blocks to one log, a file or standard
 * output, under a mutex so that blocks from concurrent requests never interleave.
 */
#include "tools/gallery_service/request_log.h"

#include <cstdio>

namespace galleryservice {

// A block is the request line, each header line indented by two spaces, one body line, then "end";
// only kRead adds the body's bytes, followed by a newline.
std::string FormatLogBlock(const RequestHead& head, BodyState state, std::string_view body,
                           int64_t announcedLength) {
  std::string block = head.requestLine + "\n";
  for (const std::string& line : head.headerLines) block += "  " + line + "\n";
  switch (state) {
    case BodyState::kRead:
      block += "body " + std::to_string(body.size()) + "\n";
      block += body;
      block += "\n";
      break;
    case BodyState::kRefused:
      block += "body refused " + std::to_string(announcedLength) + "\n";
      break;
    case BodyState::kUnread:
      block += "body unread " + std::to_string(announcedLength) + "\n";
      break;
  }
  block += "end\n";
  return block;
}

bool CRequestLog::Open(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty path means standard output, which is flushed after each block.
  m_toStandardOutput = path.empty();
  return m_toStandardOutput || m_file.CreateForWriting(path);
}

void CRequestLog::Append(std::string_view block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_toStandardOutput) {
    std::fwrite(block.data(), 1, block.size(), stdout);
    std::fflush(stdout);
  } else {
    m_file.Write(block.data(), static_cast<int64_t>(block.size()));
  }
}

}  // namespace galleryservice
