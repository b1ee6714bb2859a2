// The gallery's HTTP client on Windows: WinINet, WinHTTP and libcurl, in the order the
// stored transport gives.
#pragma once

#include "gallery/net/curl_transport.h"
#include "gallery/net/http_client.h"
#include "gallery/net/winhttp_transport_win32.h"
#include "gallery/net/wininet_transport_win32.h"

namespace gallery {

class CPlatformHttp {
 public:
  explicit CPlatformHttp(CTransportSetting& setting)
      : m_client({&m_winInet, &m_winHttp, &m_curl}, setting) {}
  CPlatformHttp(const CPlatformHttp&) = delete;
  CPlatformHttp& operator=(const CPlatformHttp&) = delete;

  CHttpClient& Client() { return m_client; }

 private:
  CWinInetTransport m_winInet;
  CWinHttpTransport m_winHttp;
  CCurlTransport m_curl;
  CHttpClient m_client;
};

}  // namespace gallery
