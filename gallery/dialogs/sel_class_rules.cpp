/*
 * Reads and writes the selector's Show.xml list of chosen libraries, and computes card positions
 * in logical units. Both list functions go through CXmlDocument. CSelectorLayout fixes two values
 * at construction: whether the library cards wrap to a second row, and how much extra height the
 * catalogue rows need. Its placement methods derive every vertical position from those two values.
 */
#include "gallery/dialogs/sel_class_rules.h"

#include <algorithm>

#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/xml/xml_document.h"

namespace dx {

std::vector<std::u16string> ReadShowList(const std::u16string& showXmlPath) {
  std::vector<std::u16string> names;
  CXmlDocument document;
  if (!document.LoadFile(showXmlPath) || !document.FindElement(u"root") ||
      !document.EnterElement()) {
    return names;
  }
  // The limit counts only accepted names, so refused items do not use up any of the eight places.
  while (names.size() < kMaxChosenLibraries && document.FindElement(u"item")) {
    std::u16string name = document.GetElementText();
    // Each name becomes a library folder below the library root.
    if (!base::IsSafeName(name) || std::find(names.begin(), names.end(), name) != names.end()) {
      // A skipped item does not end the loop; the next FindElement moves on to the following item.
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

bool WriteShowList(const std::u16string& showXmlPath, const std::vector<std::u16string>& names) {
  CXmlDocument document;
  if (!document.AddElement(u"root") || !document.EnterElement()) return false;
  for (const std::u16string& name : names) {
    if (!document.AddElement(u"item", name)) return false;
  }
  // Only a backslash counts as a separator, so a path without one skips folder creation and saves
  // beside the working folder.
  const size_t slash = showXmlPath.rfind(u'\\');
  if (slash != std::u16string::npos && !base::CreateFolders(showXmlPath.substr(0, slash))) {
    return false;
  }
  return document.SaveFile(showXmlPath);
}

CSelectorLayout::CSelectorLayout(size_t chosen, size_t catalogueCards)
    : m_secondRow(2 + chosen > kCardsPerRow) {
  const int rows = static_cast<int>((catalogueCards + kCardsPerRow - 1) / kCardsPerRow);
  // One library row leaves room for three catalogue rows, and two library rows leave room for two.
  // For example, 19 cards make 4 rows and 4−1−2 = 1 row, which is 60 units; with a second row, 25
  // cards make 5 rows and 5−0−2 = 3 rows, which is 180 units.
  m_extraHeight = 60 * std::max(0, rows - (m_secondRow ? 0 : 1) - 2);
}

CardPlace CSelectorLayout::LibraryCard(size_t k) {
  const size_t column = k % kCardsPerRow;
  // Columns step 155 units from x 31, the first six cards sit at y 146 and the rest at y 218; for
  // example, card 9 is column 3 at x 496, y 218.
  return CardPlace{31 + 155 * static_cast<int>(column), k < kCardsPerRow ? 146 : 218, 152, 67};
}

CardPlace CSelectorLayout::CatalogueCard(size_t k) const {
  const int row = static_cast<int>(k / kCardsPerRow);
  const int column = static_cast<int>(k % kCardsPerRow);
  // Catalogue rows start at y 274 and step 72 units, and all of them move down by 60 under a
  // second library row.
  return CardPlace{31 + 155 * column, 274 + RowShift() + 72 * row, 145, 60};
}

}  // namespace dx
