/*
 * Connects the portable settings code to Windows. CAppProfileStore forwards profile reads and
 * writes to the running framework application, converting between UTF-16 and wide strings. The
 * data folder, display scale and transport functions each build a short-lived store and a
 * CGallerySettings over it to answer a single question. The program and data folders are computed
 * on first call and kept in function-local statics, so changes made later to the profile or to the
 * folders are not seen until the process restarts.
 */
#include <windows.h>

#include "gallery/app/gallery_environment.h"
// After windows.h:
#include <shlobj.h>

#include "shared/base/file.h"
#include "shared/base/wide_text.h"
#include "shared/framework/app.h"

namespace gallery {
namespace {

using base::ToU16;

}  // namespace

// Without an application object (or its registry key) every value reads as
// its default and writes fail, as the framework's profile functions do.
std::u16string CAppProfileStore::GetString(const std::u16string& section,
                                           const std::u16string& entry,
                                           const std::u16string& defaultValue) const {
  // The application is looked up on every call rather than kept. A store therefore works however
  // long it lives, and it returns the default whenever no application object exists.
  framework::CApp* app = framework::CApp::Current();
  if (app == nullptr) return defaultValue;
  return ToU16(app->GetProfileString(base::ToWide(section), base::ToWide(entry),
                                     base::ToWide(defaultValue)));
}

int CAppProfileStore::GetInt(const std::u16string& section, const std::u16string& entry,
                             int defaultValue) const {
  framework::CApp* app = framework::CApp::Current();
  if (app == nullptr) return defaultValue;
  return app->GetProfileInt(base::ToWide(section), base::ToWide(entry), defaultValue);
}

bool CAppProfileStore::WriteString(const std::u16string& section, const std::u16string& entry,
                                   const std::u16string& value) {
  framework::CApp* app = framework::CApp::Current();
  // Short-circuits: with no application the write is never attempted and false is returned.
  return app != nullptr &&
         app->WriteProfileString(base::ToWide(section), base::ToWide(entry), base::ToWide(value));
}

bool CAppProfileStore::WriteInt(const std::u16string& section, const std::u16string& entry,
                                int value) {
  framework::CApp* app = framework::CApp::Current();
  return app != nullptr && app->WriteProfileInt(base::ToWide(section), base::ToWide(entry), value);
}

const std::u16string& GetProgramFolder() {
  static const std::u16string folder = [] {
    // The buffer is one element larger and zero-filled, but the call is allowed only MAX_PATH
    // characters, so a terminating zero always remains after the last character it can write.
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
    // The store and settings exist only inside this initializer; the static keeps only the
    // resolved path.
    CAppProfileStore store;
    CGallerySettings settings(store);
    // The existence check is passed in, and the settings object chooses between the profile value
    // and the documents folder.
    return settings.ResolveDataFolder(ToU16(documents), base::FolderExists);
  }();
  return folder;
}

DisplayScale ReadDisplayScale(int screenWidth, int screenHeight) {
  CAppProfileStore store;
  return CGallerySettings(store).ReadDisplayScale(screenWidth, screenHeight);
}

// Each call reads the profile afresh, so a transport written through one thread's setting is seen
// by the next read on any other thread.
int CProfileTransportSetting::Read() {
  CAppProfileStore store;
  return CGallerySettings(store).LastWorkingTransport();
}

void CProfileTransportSetting::Write(int transport) {
  CAppProfileStore store;
  CGallerySettings(store).SetLastWorkingTransport(transport);
}

}  // namespace gallery
