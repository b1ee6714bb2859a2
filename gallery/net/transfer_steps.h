// The steps the WinINet and WinHTTP transports share around their platform calls: writing a
// download to its target with paced progress, and sending a multipart body from a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gallery/net/net_progress.h"
#include "shared/base/file.h"

namespace gallery {

// A download on its way to the target: bytes go to a temporary file beside it, which takes
// the target's place only when Finish sees the whole announced length.
class CDownloadSink {
 public:
  CDownloadSink(CProgressReceiver* progress, uint16_t taskId, uint64_t startMs);
  // Creates the temporary file; false when the target's folder cannot take it.
  bool Begin(const std::u16string& target);
  bool Write(const void* data, uint64_t size, uint64_t nowMs);
  // `announcedLength` < 0 when the reply announced none. Posts the last progress when
  // anything was received.
  bool Finish(int64_t announcedLength);

 private:
  base::CAtomicFile m_file;
  CProgressReceiver* m_progress;
  uint64_t m_code;
  uint64_t m_received = 0;
  uint64_t m_lastPostMs;
};

// Writes the multipart head, the file in kUploadBlock pieces and the tail through `write`,
// posting the upload progress after each piece of the file. False at the first failure.
bool SendMultipartBody(const std::string& head, base::CFile& file, uint64_t fileSize,
                       const std::function<bool(const void*, uint32_t)>& write,
                       CProgressReceiver* progress);

// The declared length of a multipart body.
uint64_t MultipartLength(const std::string& head, uint64_t fileSize);

// Appends a piece of a reply, refusing replies beyond kMaxReplyBytes.
bool AppendReply(std::string* reply, const void* data, size_t size);

}  // namespace gallery
