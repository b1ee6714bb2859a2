#include "legacy_favourites.h"

#include <vector>

#include "file_system.h"
#include "gallery_paths.h"
#include "gallery_tree.h"
#include "profile_file.h"
#include "xml/xml_document.h"

namespace gallery {
namespace {

constexpr char16_t kMarkerSection[] = u"OldGallery";
constexpr char16_t kMarkerKey[] = u"UserAdd";
// "Folder" elements nest at most this deep below "root".
constexpr int kMaxFolderDepth = 3;

// Walks UserAdd.xml. The document offers no name of the current element, so
// each container is visited by position: the route is the list of "Folder"
// ordinals from "root", and every visit starts again from the top.
class CUserAddWalker {
 public:
  CUserAddWalker(CXmlDocument& document, std::u16string target)
      : m_document(document), m_target(std::move(target)) {}

  void Walk(std::vector<int>& route) {
    CopyFilesOf(route);
    if (static_cast<int>(route.size()) >= kMaxFolderDepth) return;
    int folders = 0;
    if (EnterContainer(route)) {
      while (m_document.FindElement(u"Folder")) ++folders;
    }
    for (int i = 0; i < folders; ++i) {
      route.push_back(i);
      Walk(route);
      route.pop_back();
    }
  }

 private:
  // Positions the document inside the container the route names.
  bool EnterContainer(const std::vector<int>& route) {
    m_document.ResetPosition();
    if (!m_document.FindElement(u"root") || !m_document.EnterElement()) return false;
    for (int ordinal : route) {
      for (int i = 0; i <= ordinal; ++i) {
        if (!m_document.FindElement(u"Folder")) return false;
      }
      if (!m_document.EnterElement()) return false;
    }
    return true;
  }

  void CopyFilesOf(const std::vector<int>& route) {
    if (!EnterContainer(route)) return;
    while (m_document.FindElement(u"File")) {
      std::u16string name = m_document.FindChildElement(u"Name") ? m_document.GetChildText() : u"";
      std::u16string folder =
          m_document.FindChildElement(u"Path") ? m_document.GetChildText() : u"";
      CopyOne(name, folder);
    }
  }

  void CopyOne(const std::u16string& name, const std::u16string& folder) {
    // A name is one file name: nothing that climbs out of the target folder.
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos) return;
    if (!fs::CreateFolderTree(m_target)) return;
    std::u16string source = folder + u"\\" + name + u".dwg";
    if (!fs::FileExists(source)) return;
    fs::CopyFileNoOverwrite(source, m_target + u"\\" + name + u".dwg");
  }

  CXmlDocument& m_document;
  std::u16string m_target;
};

}  // namespace

void MigrateLegacyFavourites(const std::u16string& dataFolder, const std::u16string& libraryRoot) {
  std::u16string versionIni = VersionIniPathOf(libraryRoot);
  if (ReadProfileFileString(versionIni, kMarkerSection, kMarkerKey, u"0", 8) != u"0") return;

  std::u16string legacyFolder = dataFolder + u"\\Ovalix\\Magnotile";
  std::u16string favourites = FavouritesPathOf(libraryRoot);
  CXmlDocument document;
  if (fs::FileExists(legacyFolder + u"\\UserAdd.xml") &&
      document.LoadFile(fs::HostPath(legacyFolder + u"\\UserAdd.xml"))) {
    CUserAddWalker walker(document, favourites + u"\\自定义");
    std::vector<int> route;
    walker.Walk(route);
  }

  std::u16string myCollect = legacyFolder + u"\\MyCollect";
  if (fs::FolderExists(myCollect)) {
    std::vector<std::u16string> blocks = ListFolder(myCollect, false);
    SortChinese(blocks);
    std::u16string target = favourites + u"\\" + kFirstFavouritesFolder;
    if (fs::CreateFolderTree(target)) {
      for (const std::u16string& block : blocks) {
        fs::CopyFileNoOverwrite(block, target + u"\\" + NameFromPath(block, true));
      }
    }
  }
  WriteProfileFileString(versionIni, kMarkerSection, kMarkerKey, u"1");
}

}  // namespace gallery
