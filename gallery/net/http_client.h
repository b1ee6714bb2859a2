// The three HTTP operations of the gallery, each tried over the transports in turn until one
// succeeds, with the transport that worked remembered in "FNetUseInet".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gallery/net/net_progress.h"

namespace gallery {

// One way of doing the three operations (WinINet, WinHTTP or libcurl). Implementations hold
// no state between calls, so one object may serve several threads at once.
class CHttpTransport {
 public:
  virtual ~CHttpTransport() = default;
  // Writes the body of a 200 reply to `target`, replacing any file there only on success.
  virtual bool Download(const std::u16string& url, const std::u16string& target,
                        CProgressReceiver* progress, uint16_t taskId) = 0;
  // Posts `body` as an urlencoded form; the reply text goes to `reply`.
  virtual bool PostForm(const std::u16string& url, const std::u16string& body,
                        std::u16string* reply) = 0;
  // Uploads the file as a multipart form with the fields "parent_dir" and "file".
  virtual bool Upload(const std::u16string& url, const std::u16string& parentFolder,
                      const std::u16string& filePath, std::u16string* reply,
                      CProgressReceiver* progress) = 0;
};

// The profile value "FNetUseInet", provided by the caller (the gallery's settings).
class CTransportSetting {
 public:
  virtual ~CTransportSetting() = default;
  virtual int Read() = 0;  // kTransportNotStored when absent
  virtual void Write(int transport) = 0;
};
inline constexpr int kTransportNotStored = -2;

class CHttpClient {
 public:
  // Transports by number (kWinInet, kWinHttp, kCurl); a null one counts as failing.
  CHttpClient(const std::array<CHttpTransport*, 3>& transports, CTransportSetting& setting)
      : m_transports(transports), m_setting(setting) {}

  bool DownloadToFile(const std::u16string& url, const std::u16string& target,
                      CProgressReceiver* progress, uint16_t taskId);
  bool PostForm(const std::u16string& url, const std::u16string& body, std::u16string* reply);
  bool UploadFile(const std::u16string& url, const std::u16string& parentFolder,
                  const std::u16string& filePath, std::u16string* reply,
                  CProgressReceiver* progress);

 private:
  template <typename Attempt>
  bool TryInPreferredOrder(Attempt attempt);

  std::array<CHttpTransport*, 3> m_transports;
  CTransportSetting& m_setting;
};

}  // namespace gallery
