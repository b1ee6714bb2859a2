#include "gallery/model/legacy_favourites.h"

#include <vector>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/gallery_tree.h"
#include "gallery/model/profile_file.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/xml/xml_document.h"

namespace gallery {
namespace {

constexpr char16_t kMarkerSection[] = u"OldGallery";
constexpr char16_t kMarkerKey[] = u"UserAdd";
// "Folder" elements nest at most this deep below "root".
constexpr int kMaxFolderDepth = 3;

// Walks UserAdd.xml in one pass with the document's cursor. A container
// ("root" or a "Folder") is visited as the main element: first its "File"
// children, then, with its child position reset, its "Folder" children.
class CUserAddWalker {
 public:
  CUserAddWalker(CXmlDocument& document, std::u16string target)
      : m_document(document), m_target(std::move(target)) {}

  void Walk() {
    m_document.ResetPosition();
    if (m_document.FindElement(u"root")) VisitContainer(0);
  }

 private:
  // On entry and on return the container is the main element.
  void VisitContainer(int depth) {
    while (m_document.FindChildElement(u"File")) {
      if (!m_document.EnterElement()) continue;
      std::u16string name = ChildText(u"Name");
      std::u16string folder = ChildText(u"Path");
      m_document.LeaveElement();
      CopyOne(name, folder);
    }
    if (depth >= kMaxFolderDepth) return;
    RestartChildren();
    while (m_document.FindChildElement(u"Folder")) {
      if (!m_document.EnterElement()) continue;
      VisitContainer(depth + 1);
      m_document.LeaveElement();
    }
  }

  // The text of the named child of the main element, wherever it stands.
  std::u16string ChildText(std::u16string_view name) {
    RestartChildren();
    return m_document.FindChildElement(name) ? m_document.GetChildText() : std::u16string();
  }

  // Leaving and entering again puts the child position of the main element
  // back to its start; "root" has no parent to leave to and is found anew.
  void RestartChildren() {
    if (m_document.LeaveElement()) {
      m_document.EnterElement();
    } else {
      m_document.ResetPosition();
      m_document.FindElement(u"root");
    }
  }

  void CopyOne(const std::u16string& name, const std::u16string& folder) {
    // A name is one file name: nothing that climbs out of the target folder.
    if (!base::IsSafeName(name + u".dwg")) return;
    if (!base::CreateFolders(m_target)) return;
    std::u16string source = folder + u"\\" + name + u".dwg";
    if (!base::FileExists(source)) return;
    base::CopyFileNoOverwrite(source, m_target + u"\\" + name + u".dwg");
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
  if (base::FileExists(legacyFolder + u"\\UserAdd.xml") &&
      document.LoadFile(legacyFolder + u"\\UserAdd.xml")) {
    CUserAddWalker(document, favourites + u"\\自定义").Walk();
  }

  std::u16string myCollect = legacyFolder + u"\\MyCollect";
  if (base::FolderExists(myCollect)) {
    std::vector<std::u16string> blocks = ListFolder(myCollect, false);
    SortChinese(blocks);
    std::u16string target = favourites + u"\\" + kFirstFavouritesFolder;
    if (base::CreateFolders(target)) {
      for (const std::u16string& block : blocks) {
        base::CopyFileNoOverwrite(block, target + u"\\" + NameFromPath(block, true));
      }
    }
  }
  WriteProfileFileString(versionIni, kMarkerSection, kMarkerKey, u"1");
}

}  // namespace gallery
