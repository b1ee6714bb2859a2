// The WinINet transport (transport 0).
#pragma once

#include "gallery/net/http_client.h"

namespace gallery {

// Declares the three CHttpTransport overrides. Each returns its outcome as a bool; PostForm and
// Upload hand a reply back through their pointer argument, and Download and Upload take a progress
// receiver.
class CWinInetTransport : public CHttpTransport {
 public:
  bool Download(const std::u16string& url, const std::u16string& target,
                CProgressReceiver* progress, uint16_t taskId) override;
  bool PostForm(const std::u16string& url, const std::u16string& body,
                std::u16string* reply) override;
  bool Upload(const std::u16string& url, const std::u16string& parentFolder,
              const std::u16string& filePath, std::u16string* reply,
              CProgressReceiver* progress) override;
};

}  // namespace gallery
