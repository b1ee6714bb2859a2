// Where the gallery web service is: a built-in address, replaceable without rebuilding
// through the environment variable DRAFTIX_GALLERY_SERVICE_URL (scheme, host, optional port;
// tests and the demo point it at the service on loopback).
#pragma once

#include <string>

#include "shared/base/file.h"

namespace gallery {

inline constexpr char kGalleryServiceVariable[] = "DRAFTIX_GALLERY_SERVICE_URL";
inline constexpr char16_t kDefaultGalleryService[] = u"https://gallery.draftix.example";

inline std::u16string GalleryServiceUrl() {
  std::u16string url = base::GetEnvironmentText(kGalleryServiceVariable);
  return url.empty() ? kDefaultGalleryService : url;
}

}  // namespace gallery
