#include <windows.h>

#include "gallery_environment.h"
// After windows.h:
#include <shellapi.h>
#include <shlobj.h>

#include "framework/app.h"
#include "framework/text.h"

namespace gallery {
namespace {

using framework::AsWide;
using framework::ToU16;

bool FolderExists(const std::u16string& folder) {
  DWORD attributes = ::GetFileAttributesW(AsWide(folder));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DisplayScale g_displayScale;
SharedFonts g_sharedFonts;

HFONT MakeSharedFont(int height, int weight, bool underlined) {
  return ::CreateFontW(height, 0, 0, 0, weight, FALSE, underlined ? TRUE : FALSE, FALSE,
                       0 /* ANSI_CHARSET */, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                       VARIABLE_PITCH | FF_ROMAN, L"微软雅黑");
}

}  // namespace

// Without an application object (or its registry key) every value reads as
// its default and writes fail, as the framework's profile functions do.
std::u16string CAppProfileStore::GetString(const std::u16string& section,
                                           const std::u16string& entry,
                                           const std::u16string& defaultValue) const {
  framework::CApp* app = framework::CApp::Current();
  if (app == nullptr) return defaultValue;
  return ToU16(app->GetProfileString(framework::ToWide(section), framework::ToWide(entry),
                                     framework::ToWide(defaultValue)));
}

int CAppProfileStore::GetInt(const std::u16string& section, const std::u16string& entry,
                             int defaultValue) const {
  framework::CApp* app = framework::CApp::Current();
  if (app == nullptr) return defaultValue;
  return app->GetProfileInt(framework::ToWide(section), framework::ToWide(entry), defaultValue);
}

bool CAppProfileStore::WriteString(const std::u16string& section, const std::u16string& entry,
                                   const std::u16string& value) {
  framework::CApp* app = framework::CApp::Current();
  return app != nullptr &&
         app->WriteProfileString(framework::ToWide(section), framework::ToWide(entry),
                                 framework::ToWide(value));
}

bool CAppProfileStore::WriteInt(const std::u16string& section, const std::u16string& entry,
                                int value) {
  framework::CApp* app = framework::CApp::Current();
  return app != nullptr &&
         app->WriteProfileInt(framework::ToWide(section), framework::ToWide(entry), value);
}

const std::u16string& GetProgramFolder() {
  static const std::u16string folder = [] {
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return FolderOfPath(ToU16(path));
  }();
  return folder;
}

const std::u16string& GetDataFolder() {
  static const std::u16string folder = [] {
    wchar_t documents[MAX_PATH + 1] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    CAppProfileStore store;
    CGallerySettings settings(store);
    return settings.ResolveDataFolder(ToU16(documents), FolderExists);
  }();
  return folder;
}

void InitDisplayScale(int screenWidth, int screenHeight) {
  CAppProfileStore store;
  g_displayScale = CGallerySettings(store).ReadDisplayScale(screenWidth, screenHeight);
  int height = g_displayScale.baseFontHeight;
  g_sharedFonts.normal = MakeSharedFont(height, FW_NORMAL, false);
  g_sharedFonts.underlined = MakeSharedFont(height, FW_NORMAL, true);
  g_sharedFonts.bold = MakeSharedFont(height, FW_BOLD, false);
  g_sharedFonts.medium = MakeSharedFont(height + 2, FW_NORMAL, false);
  g_sharedFonts.large = MakeSharedFont(height + 4, FW_NORMAL, false);
  g_sharedFonts.title = MakeSharedFont(height + 12, FW_NORMAL, false);
}

const DisplayScale& GetDisplayScale() {
  return g_displayScale;
}
const SharedFonts& GetSharedFonts() {
  return g_sharedFonts;
}

void DeleteFolderRecursive(const std::u16string& folder) {
  if (!folder.empty()) {
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(AsWide(folder + u"\\*"), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::u16string name = ToU16(entry.cFileName);
        if (name == u"." || name == u"..") continue;
        std::u16string path = folder + u"\\" + name;
        ::SetFileAttributesW(AsWide(path), FILE_ATTRIBUTE_NORMAL);
        // A link to a folder is removed, never followed.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          DeleteFolderRecursive(path);
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          ::RemoveDirectoryW(AsWide(path));
        } else {
          ::DeleteFileW(AsWide(path));
        }
      } while (::FindNextFileW(find, &entry));
      ::FindClose(find);
    }
  }
  ::RemoveDirectoryW(AsWide(folder));
}

bool RenameWithShell(const std::u16string& from, const std::u16string& to) {
  if (from.empty() || to.empty()) return false;
  if (::GetFileAttributesW(AsWide(from)) == INVALID_FILE_ATTRIBUTES) return false;
  // The shell wants lists ended by two zeros.
  std::u16string source = from + u'\0';
  std::u16string target = to + u'\0';
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_RENAME;
  operation.pFrom = AsWide(source);
  operation.pTo = AsWide(target);
  operation.fFlags = 0;
  return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace gallery
