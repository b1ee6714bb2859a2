// What the whole gallery reads from its surroundings (Windows side): profile
// values in the registry, program and data folders, the display scale, and the
// HTTP transport that last worked.
#pragma once

#include <windows.h>

#include <string>

#include "gallery/app/core/display_scale.h"
#include "gallery/app/core/gallery_settings.h"
#include "gallery/net/http_client.h"

namespace gallery {

// Profile values of the running application (framework::CApp) through the
// portable store interface.
class CAppProfileStore : public CProfileStore {
 public:
  std::u16string GetString(const std::u16string& section, const std::u16string& entry,
                           const std::u16string& defaultValue) const override;
  int GetInt(const std::u16string& section, const std::u16string& entry,
             int defaultValue) const override;
  bool WriteString(const std::u16string& section, const std::u16string& entry,
                   const std::u16string& value) override;
  bool WriteInt(const std::u16string& section, const std::u16string& entry, int value) override;
};

// The executable's folder (no trailing backslash); computed once.
const std::u16string& GetProgramFolder();
// "docDir" when set and existing, else the documents folder; computed once.
const std::u16string& GetDataFolder();

// The display scale from "Rate" and the screen size.
DisplayScale ReadDisplayScale(int screenWidth, int screenHeight);

// "FNetUseInet" for the HTTP client. Holds nothing itself, so each thread may have its own.
class CProfileTransportSetting : public CTransportSetting {
 public:
  int Read() override;
  void Write(int transport) override;
};

}  // namespace gallery
