/*
 * Carries the bodies of HTTP transfers between the transports and the disk. A CDownloadSink takes
 * a download in pieces: Begin opens the temporary file, each Write appends, counts the bytes and
 * posts progress at most once per interval, and Finish posts the final count and commits only when
 * the count matches the announced length. SendMultipartBody streams the head, the file and the
 * tail through a caller's write callback, and MultipartLength gives the total those writes add up
 * to, so the length declared before sending matches what is sent. AppendReply caps buffered
 * replies at kMaxReplyBytes.
 */
#include "gallery/net/transfer_steps.h"

#include <vector>

#include "gallery/net/http_wire.h"

namespace gallery {

// m_lastPostMs starts at the start time, so the first progress post waits a full interval after
// the transfer begins.
CDownloadSink::CDownloadSink(CProgressReceiver* progress, uint16_t taskId, uint64_t startMs)
    : m_progress(progress), m_code(DownloadProgressCode(taskId)), m_lastPostMs(startMs) {}

bool CDownloadSink::Begin(const std::u16string& target) { return m_file.Begin(target); }

bool CDownloadSink::Write(const void* data, uint64_t size, uint64_t nowMs) {
  if (!m_file.Write(data, static_cast<int64_t>(size))) return false;
  m_received += size;
  // The elapsed time must exceed the interval strictly: with start 1000, a write at 1000 +
  // kDownloadProgressIntervalMs posts nothing and one a millisecond later posts, moving the next
  // threshold forward from that time.
  if (m_progress && nowMs - m_lastPostMs > kDownloadProgressIntervalMs) {
    m_lastPostMs = nowMs;
    m_progress->Post(m_code, static_cast<int64_t>(m_received));
  }
  return true;
}

bool CDownloadSink::Finish(int64_t announcedLength) {
  // The final count is posted even when the length check below then fails.
  if (m_progress && m_received > 0) m_progress->Post(m_code, static_cast<int64_t>(m_received));
  // A reply that ends short of its announced length is a failure, not a smaller file.
  if (announcedLength >= 0 && m_received != static_cast<uint64_t>(announcedLength)) return false;
  return m_file.Commit();
}

bool SendMultipartBody(const std::string& head, base::CFile& file, uint64_t fileSize,
                       const std::function<bool(const void*, uint32_t)>& write,
                       CProgressReceiver* progress) {
  if (!write(head.data(), static_cast<uint32_t>(head.size()))) return false;
  std::vector<char> block(kUploadBlock);
  uint64_t sent = 0;
  while (sent < fileSize) {
    int64_t got = file.Read(block.data(), static_cast<int64_t>(block.size()));
    // A read of zero or fewer bytes before fileSize is reached means the file ended early or
    // failed, and the body ends as a failure.
    if (got <= 0 || !write(block.data(), static_cast<uint32_t>(got))) return false;
    sent += static_cast<uint64_t>(got);
    if (progress) progress->Post(kUploadProgressCode, UploadProgressValue(sent, fileSize));
  }
  std::string tail = MultipartTail();
  return write(tail.data(), static_cast<uint32_t>(tail.size()));
}

uint64_t MultipartLength(const std::string& head, uint64_t fileSize) {
  // Must count exactly the bytes SendMultipartBody writes, since the transports declare this total
  // before the body is sent.
  return head.size() + fileSize + MultipartTail().size();
}

bool AppendReply(std::string* reply, const void* data, size_t size) {
  // The check comes before appending, so a piece that would pass the cap is refused whole and the
  // reply keeps what it had.
  if (reply->size() + size > kMaxReplyBytes) return false;
  reply->append(static_cast<const char*>(data), size);
  return true;
}

}  // namespace gallery
