// The gallery's profile values (section "options") and the rules that go
// with them. Reads and writes go through a CProfileStore: the registry on
// Windows, a map in the tests.
#pragma once

#include <functional>
#include <string>

#include "gallery/app/core/display_scale.h"

namespace gallery {

inline constexpr char16_t kOptionsSection[] = u"options";

class CProfileStore {
 public:
  virtual ~CProfileStore() = default;
  virtual std::u16string GetString(const std::u16string& section, const std::u16string& entry,
                                   const std::u16string& defaultValue) const = 0;
  virtual int GetInt(const std::u16string& section, const std::u16string& entry,
                     int defaultValue) const = 0;
  virtual bool WriteString(const std::u16string& section, const std::u16string& entry,
                           const std::u16string& value) = 0;
  virtual bool WriteInt(const std::u16string& section, const std::u16string& entry, int value) = 0;
};

// "FNetUseInet" when no transport has worked yet.
inline constexpr int kNoTransportYet = -2;

class CGallerySettings {
 public:
  explicit CGallerySettings(CProfileStore& store) : m_store(store) {}

  // "Rate" (default "-1") with the screen size.
  DisplayScale ReadDisplayScale(int screenWidth, int screenHeight) const;

  // "RequestNetwork" (default -1): only 0 switches the catalogue refresh at
  // start off. When it is absent, "RequestInet" is written as 1.
  bool CatalogueRefreshWanted();

  // "FNetUseInet": the HTTP transport that last worked.
  int LastWorkingTransport() const;
  void SetLastWorkingTransport(int transport);

  // The data folder: "docDir" when it is set and exists, else the documents
  // folder; when that is missing too, "docDir" is written back empty (the
  // documents path is still the answer).
  std::u16string ResolveDataFolder(const std::u16string& documentsFolder,
                                   const std::function<bool(const std::u16string&)>& folderExists);

 private:
  CProfileStore& m_store;
};

// Paths of the skin pictures in the program folder for a size band.
std::u16string SkinBackgroundPath(const std::u16string& programFolder,
                                  const std::u16string& suffix);
std::u16string SkinSpritePath(const std::u16string& programFolder, const std::u16string& suffix);

// The executable's full path cut before its last backslash.
std::u16string FolderOfPath(const std::u16string& path);

}  // namespace gallery
