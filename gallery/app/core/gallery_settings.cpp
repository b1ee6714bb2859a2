/*
 * Profile rules sit on top of a CProfileStore reference held by CGallerySettings, and each method
 * reads or writes one entry of the options section. Nothing is cached, so every call sees the
 * store as it is at that moment. The free functions only join or cut path strings.
 */
#include "gallery/app/core/gallery_settings.h"

namespace gallery {

DisplayScale CGallerySettings::ReadDisplayScale(int screenWidth, int screenHeight) const {
  return ComputeDisplayScale(m_store.GetString(kOptionsSection, u"Rate", u"-1"), screenWidth,
                             screenHeight);
}

bool CGallerySettings::CatalogueRefreshWanted() {
  int requestNetwork = m_store.GetInt(kOptionsSection, u"RequestNetwork", -1);
  // Absence is detected through the default -1, so an entry actually stored as -1 also causes the
  // write.
  if (requestNetwork == -1) m_store.WriteInt(kOptionsSection, u"RequestInet", 1);
  return requestNetwork != 0;
}

int CGallerySettings::LastWorkingTransport() const {
  return m_store.GetInt(kOptionsSection, u"FNetUseInet", kNoTransportYet);
}

void CGallerySettings::SetLastWorkingTransport(int transport) {
  m_store.WriteInt(kOptionsSection, u"FNetUseInet", transport);
}

std::u16string CGallerySettings::ResolveDataFolder(
    const std::u16string& documentsFolder,
    const std::function<bool(const std::u16string&)>& folderExists) {
  std::u16string configured = m_store.GetString(kOptionsSection, u"docDir", u"");
  if (!configured.empty() && folderExists(configured)) return configured;
  // A configured folder that has vanished is kept in the profile while the documents folder still
  // exists.
  if (!folderExists(documentsFolder)) m_store.WriteString(kOptionsSection, u"docDir", u"");
  return documentsFolder;
}

std::u16string SkinBackgroundPath(const std::u16string& programFolder,
                                  const std::u16string& suffix) {
  return programFolder + u"\\TesselSkin\\main" + suffix + u".png";
}

std::u16string SkinSpritePath(const std::u16string& programFolder, const std::u16string& suffix) {
  return programFolder + u"\\TesselSkin\\images" + suffix + u".png";
}

std::u16string FolderOfPath(const std::u16string& path) {
  // Only backslashes count as separators, so a path like "C:/a/b.exe" gives an empty folder.
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace gallery
