// The libcurl transport. Certificates and host names are checked against the platform's
// trusted certificates (the Windows store on Windows, the system bundle elsewhere).
#pragma once

#include <string>

#include "gallery/net/http_client.h"

namespace gallery {

struct CurlTestRoute {
  // CURLOPT_CONNECT_TO entry ("HOST:PORT:CONNECT-HOST:CONNECT-PORT"): lets a test serve a
  // request meant for a fixed port (the form post's default port) from its own port.
  std::string connectTo;
  // A certificate file trusted instead of the platform's (tests with their own certificate).
  std::string trustedCertificates;
};

class CCurlTransport : public CHttpTransport {
 public:
  explicit CCurlTransport(CurlTestRoute testRoute = {});

  bool Download(const std::u16string& url, const std::u16string& target,
                CProgressReceiver* progress, uint16_t taskId) override;
  bool PostForm(const std::u16string& url, const std::u16string& body,
                std::u16string* reply) override;
  bool Upload(const std::u16string& url, const std::u16string& parentFolder,
              const std::u16string& filePath, std::u16string* reply,
              CProgressReceiver* progress) override;

 private:
  const CurlTestRoute m_testRoute;
};

}  // namespace gallery
