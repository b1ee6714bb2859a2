#include "gallery/net/http_client.h"

#include "gallery/net/http_wire.h"

namespace gallery {

// Starts with the stored transport (absent, or a value that names none: libcurl) and goes
// round the three; the one that works is stored when it differs.
template <typename Attempt>
bool CHttpClient::TryInPreferredOrder(Attempt attempt) {
  int stored = m_setting.Read();
  int first = stored >= kWinInet && stored <= kCurl ? stored : kCurl;
  for (int i = 0; i < 3; ++i) {
    int transport = (first + i) % 3;
    if (m_transports[transport] && attempt(*m_transports[transport])) {
      if (transport != stored) m_setting.Write(transport);
      return true;
    }
  }
  return false;
}

bool CHttpClient::DownloadToFile(const std::u16string& url, const std::u16string& target,
                                 CProgressReceiver* progress, uint16_t taskId) {
  return TryInPreferredOrder([&](CHttpTransport& transport) {
    return transport.Download(url, target, progress, taskId);
  });
}

bool CHttpClient::PostForm(const std::u16string& url, const std::u16string& body,
                           std::u16string* reply) {
  return TryInPreferredOrder(
      [&](CHttpTransport& transport) { return transport.PostForm(url, body, reply); });
}

bool CHttpClient::UploadFile(const std::u16string& url, const std::u16string& parentFolder,
                             const std::u16string& filePath, std::u16string* reply,
                             CProgressReceiver* progress) {
  // A fixed order; WinHTTP and libcurl successes are stored even when already stored.
  for (int transport : {kWinHttp, kCurl, kWinInet}) {
    if (m_transports[transport] &&
        m_transports[transport]->Upload(url, parentFolder, filePath, reply, progress)) {
      if (transport != kWinInet) m_setting.Write(transport);
      return true;
    }
  }
  return false;
}

}  // namespace gallery
