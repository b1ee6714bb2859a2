// What the whole gallery reads from its surroundings (Windows side): profile
// values in the registry, program and data folders, the display scale with
// the shared fonts, and two folder utilities of the library download.
#pragma once

#include <windows.h>

#include <string>

#include "display_scale.h"
#include "gallery_settings.h"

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

// The shared display values, set once by InitDisplayScale before any window
// of the gallery is created.
struct SharedFonts {
  HFONT normal = nullptr;
  HFONT underlined = nullptr;
  HFONT bold = nullptr;
  HFONT medium = nullptr;
  HFONT large = nullptr;
  HFONT title = nullptr;
};

void InitDisplayScale(int screenWidth, int screenHeight);
const DisplayScale& GetDisplayScale();
const SharedFonts& GetSharedFonts();

// Deletes a folder with everything in it; failures are ignored.
void DeleteFolderRecursive(const std::u16string& folder);
// Renames a file or folder through the shell; false when a path is empty,
// the source is missing or the shell refused.
bool RenameWithShell(const std::u16string& from, const std::u16string& to);

}  // namespace gallery
