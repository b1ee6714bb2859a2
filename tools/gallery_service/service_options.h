// The command line of gallery-service:
//   gallery-service serve --data DIR [--address A] [--port N] [--port-file FILE] [--log FILE]
//                         [--upload-cap BYTES] [--public-url URL] [--tls-cert FILE --tls-key FILE]
//                         [--threads N] [--fail P[=AGENT]] [--unavailable P[=AGENT]]
//                         [--reject P=AGENT] [--reset P[=AGENT]] [--cut P[=AGENT]]
//                         [--slow P=BYTES_PER_SECOND]
//   gallery-service publish LIBRARY_FOLDER --data DIR [--name NAME] [--describe TEXT]
#pragma once

#include <string>
#include <vector>

#include "tools/gallery_service/gallery_service.h"

namespace galleryservice {

struct ServeOptions {
  ServiceSettings settings;
  std::u16string portFile;  // receives the port once the service listens
};

struct PublishOptions {
  std::u16string libraryFolder;
  std::u16string dataFolder;
  std::u16string name;
  bool hasDescribe = false;
  std::u16string describe;
};

// `arguments` are those after the command's name. False with the reason in `error`.
bool ParseServeOptions(const std::vector<std::string>& arguments, ServeOptions* options,
                       std::string* error);
bool ParsePublishOptions(const std::vector<std::string>& arguments, PublishOptions* options,
                         std::string* error);

extern const char kUsage[];

}  // namespace galleryservice
