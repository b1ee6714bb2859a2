// What one row of the result list shows, for drawing, opening and the context menu. Journal
// readers change the database on their own threads meanwhile (parents move to renamed folders,
// the folder pool and the extension table grow), so names, paths and icon slots are read under
// the list locks; the row's details are read from the volume afterwards, without them.
#pragma once

#include <cstddef>
#include <string>

#include "drawfind/database/database.h"
#include "drawfind/search/file_details.h"
#include "drawfind/search/search.h"

namespace drawfind {

struct CResultRow {
  bool isFolder = false;
  bool isVolumeRoot = false;
  std::u16string name;        // the name as stored; a file's with "." and its extension
  std::u16string extension;   // files only
  std::u16string folderPath;  // the folder that holds the item ("D:\Work\"); empty for a root
  FileDetails details;        // times and attributes, and a file's size
  int icon = 0;               // index in the system's small image list
};

// The system's icon index of a normal file with the given full path (the shell's file
// information on Windows).
class CIconSource {
 public:
  virtual ~CIconSource() = default;
  virtual int IconOf(const std::u16string& fullPath) = 0;
};

// The path the shell is given for a row: its item, or (`holdingFolder`) the folder that holds
// it. Names come from the volume, so every one between the volume root and the item must pass
// base::JoinInsideRoot; false when one does not (or, for the holding folder, when the item is a
// volume root, which lies in no folder).
bool ShellPathOfRow(const CResultRow& row, bool holdingFolder, std::u16string* path);

class CResultRows {
 public:
  // Image 3 of the system list: a file without an extension.
  static constexpr int kNoExtensionIcon = 3;

  CResultRows(CDatabase* database, const CSearch* search, CIconSource* icons, int driveIcon,
              int folderIcon)
      : m_database(database),
        m_search(search),
        m_icons(icons),
        m_driveIcon(driveIcon),
        m_folderIcon(folderIcon) {}

  // Row `row` of the current results; false past their end. Files of the built-in extensions
  // keep their icon in their record, other files share their extension's icon slot: either is
  // fetched once, when first shown.
  bool Read(size_t row, CResultRow* out);

 private:
  int FileIcon(uint8_t* file, uint32_t extension, const std::u16string& fullPath);

  CDatabase* m_database;
  const CSearch* m_search;
  CIconSource* m_icons;
  int m_driveIcon;
  int m_folderIcon;
};

}  // namespace drawfind
