/*
 * Serves a virtual list view cell by cell. OnGetDisplayInfo reads rows through CResultRows into
 * one cached row, so the columns of a row share one read. Open hands a row's item, or its folder,
 * to ShellExecute; a shortcut is resolved first so that its target runs with its arguments.
 * ShowContextMenu asks the shell for the item's own context menu. While that menu is open, the
 * dialog's window procedure is swapped, so owner-drawn submenus get their messages. Attach must
 * run before rows can be read; until then Fill fails.
 */
#include "drawfind/app/result_list.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "drawfind/app/result_text.h"
#include "shared/base/wide_text.h"

namespace {

// TrackPopupMenu returns 0 when no command is chosen, so shell commands start at 1 and a command's
// verb is its id minus this.
constexpr UINT kFirstShellCommand = 1;
constexpr UINT kLastShellCommand = 0x7FFF;

std::wstring TimeText(uint64_t fileTime) {
  FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)}, local;
  SYSTEMTIME time;
  // A time that cannot be converted to local time shows as empty text.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return L"";
  return base::ToWide(
      FormatResultTime({time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute}));
}

void OpenPath(const std::wstring& path, const wchar_t* arguments = nullptr) {
  ShellExecuteW(nullptr, L"open", path.c_str(), arguments, nullptr, SW_SHOWNORMAL);
}

// Opens what a shortcut points at, with the shortcut's arguments.
void OpenShortcutTarget(const std::wstring& shortcut) {
  // The shortcut is loaded, resolved without UI, and its short path and arguments are read; the
  // target opens only if all four steps succeed, and the interfaces are released in reverse order.
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t target[MAX_PATH] = {}, arguments[INFOTIPSIZE] = {};
    if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
        SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_SHORTPATH)) &&
        SUCCEEDED(link->GetArguments(arguments, INFOTIPSIZE))) {
      OpenPath(target, arguments);
    }
    file->Release();
  }
  link->Release();
}

// While a shell context menu is tracked, owner-drawn menu messages go to its handler.
struct CContextMenuHook {
  // Static because a window procedure has no object pointer; they are set only while a shell menu
  // is tracked.
  static inline IContextMenu2* menu2 = nullptr;
  static inline IContextMenu3* menu3 = nullptr;
  static inline WNDPROC original = nullptr;

  // IContextMenu3 is preferred because it returns a result, which WM_MENUCHAR needs; messages the
  // menu does not handle go to the saved procedure.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_MENUCHAR:
        if (menu3) {
          LRESULT result = 0;
          if (SUCCEEDED(menu3->HandleMenuMsg2(message, wParam, lParam, &result))) return result;
        }
        break;
      case WM_DRAWITEM:
      case WM_MEASUREITEM:
        // A wParam of 0 marks a menu item; other values are control ids and belong to the dialog.
        if (wParam != 0) break;
        [[fallthrough]];
      case WM_INITMENUPOPUP:
        if (menu3) {
          LRESULT result = 0;
          if (SUCCEEDED(menu3->HandleMenuMsg2(message, wParam, lParam, &result))) return result;
        } else if (menu2 && SUCCEEDED(menu2->HandleMenuMsg(message, wParam, lParam))) {
          // IContextMenu2 returns no result, so the usual return value for each message is
          // supplied.
          return message == WM_INITMENUPOPUP ? 0 : TRUE;
        }
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
  }
};

}  // namespace

int CShellIcons::IconOf(const std::u16string& fullPath) {
  SHFILEINFOW info{};
  // With SHGFI_USEFILEATTRIBUTES the icon is chosen from the name alone without touching the file;
  // on failure the zeroed info gives index 0.
  SHGetFileInfoW(base::AsWide(fullPath), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                 SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  return info.iIcon;
}

void CResultList::Attach(HWND dialog, drawfind::CDatabase* database, drawfind::CSearch* search,
                         int driveIcon, int folderIcon) {
  m_dialog = dialog;
  m_rows =
      std::make_unique<drawfind::CResultRows>(database, search, &m_icons, driveIcon, folderIcon);
}

// Callers that need fresh data set m_cachedRow to -1 first. After a failed read m_cachedRow is
// left unchanged, so with that reset the stale cache is not reused.
bool CResultList::Fill(int row) {
  if (row == m_cachedRow) return true;
  if (row < 0 || !m_rows || !m_rows->Read(static_cast<size_t>(row), &m_cache)) return false;
  m_cachedRow = row;
  return true;
}

void CResultList::OnGetDisplayInfo(NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  if ((item.mask & (LVIF_TEXT | LVIF_IMAGE)) == 0) return;
  // Column 0 always forces a fresh read, so a row drawn from its first column never shows old
  // data; later columns of the same row reuse the cache.
  if (item.iSubItem == 0 || m_cachedRow != item.iItem) {
    m_cachedRow = -1;
    if (!Fill(item.iItem)) return;
  }
  if (item.mask & LVIF_IMAGE) item.iImage = m_cache.icon;
  if (!(item.mask & LVIF_TEXT)) return;
  switch (item.iSubItem) {
    case 0:
      // The text lives in m_textBuffer and is copied into the list's buffer below, truncated to
      // cchTextMax.
      m_textBuffer = base::ToWide(m_cache.name);
      break;
    case 1:
      m_textBuffer = base::ToWide(m_cache.extension);
      break;
    case 2:
      m_textBuffer = base::ToWide(m_cache.folderPath);
      break;
    case 3:
      // Folder rows show no size.
      m_textBuffer = m_cache.isFolder ? L"" : base::ToWide(FormatFileSize(m_cache.details.size));
      break;
    case 4:
      m_textBuffer = TimeText(m_cache.details.created);
      break;
    case 5:
      m_textBuffer = TimeText(m_cache.details.modified);
      break;
    case 6:
    case 7:
      return;
    default:
      MessageBoxW(m_dialog, L"default error", nullptr, MB_OK);
      return;
  }
  lstrcpynW(item.pszText, m_textBuffer.c_str(), item.cchTextMax);
}

// Only the first three columns open anything; column 2 opens the folder that holds the item rather
// than the item.
void CResultList::Open(int row, int column) {
  if (column > 2 || row < 0) return;
  m_cachedRow = -1;
  if (!Fill(row)) return;
  std::u16string path;
  if (!drawfind::ShellPathOfRow(m_cache, column == 2, &path)) return;
  // An extension whose first three characters are lnk on a file row is treated as a shortcut and
  // its target is opened.
  if (column != 2 && !m_cache.isFolder && m_cache.extension.compare(0, 3, u"lnk") == 0) {
    OpenShortcutTarget(base::ToWide(path));
  } else {
    OpenPath(base::ToWide(path));
  }
}

// The item is found by parsing its parent folder from the desktop, binding to that folder and
// parsing the item's name in it. A volume root's parent is the drives folder instead. Any failed
// step leaves menu null, and the cleanup at the end still runs.
void CResultList::ShowContextMenu(int row) {
  m_cachedRow = -1;
  if (row < 0 || !Fill(row)) return;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return;
  PIDLIST_RELATIVE folderId = nullptr;
  std::wstring itemName = base::ToWide(m_cache.name);
  std::u16string itemPath, folderPath;
  HRESULT found = E_INVALIDARG;
  // itemPath is used only to test that the row has a shell path.
  if (!drawfind::ShellPathOfRow(m_cache, false, &itemPath)) {
    // A name the volume holds that cannot be part of a path gets no menu.
  } else if (m_cache.isVolumeRoot) {
    found = SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES,
                                       reinterpret_cast<PIDLIST_ABSOLUTE*>(&folderId));
    // Inside the drives folder a volume is parsed by its name with a backslash appended.
    itemName += L'\\';
  } else if (drawfind::ShellPathOfRow(m_cache, true, &folderPath)) {
    std::wstring folder = base::ToWide(folderPath);
    found =
        desktop->ParseDisplayName(m_dialog, nullptr, folder.data(), nullptr, &folderId, nullptr);
  }
  IShellFolder* folder = nullptr;
  PIDLIST_RELATIVE itemId = nullptr;
  IContextMenu* menu = nullptr;
  if (SUCCEEDED(found) &&
      SUCCEEDED(desktop->BindToObject(folderId, nullptr, IID_IShellFolder,
                                      reinterpret_cast<void**>(&folder))) &&
      SUCCEEDED(folder->ParseDisplayName(m_dialog, nullptr, itemName.data(), nullptr, &itemId,
                                         nullptr))) {
    PCUITEMID_CHILD items[] = {itemId};
    folder->GetUIObjectOf(m_dialog, 1, items, IID_IContextMenu, nullptr,
                          reinterpret_cast<void**>(&menu));
  }
  if (menu) {
    IContextMenu* chosen = menu;
    IContextMenu3* menu3 = nullptr;
    IContextMenu2* menu2 = nullptr;
    if (SUCCEEDED(menu->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&menu3)))) {
      chosen = menu3;
    } else if (SUCCEEDED(
                   menu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2)))) {
      chosen = menu2;
    }
    HMENU popup = CreatePopupMenu();
    if (SUCCEEDED(chosen->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand,
                                           CMF_EXPLORE))) {
      // Set before the procedure is swapped, so the hook has them when the first menu message
      // arrives.
      CContextMenuHook::menu2 = menu2;
      CContextMenuHook::menu3 = menu3;
      if (menu2 || menu3) {
        CContextMenuHook::original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            m_dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CContextMenuHook::WindowProc)));
      }
      POINT cursor;
      GetCursorPos(&cursor);
      const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x,
                                          cursor.y, 0, m_dialog, nullptr);
      // The original procedure is restored as soon as the menu closes, before the command runs.
      if (menu2 || menu3) {
        SetWindowLongPtrW(m_dialog, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(CContextMenuHook::original));
      }
      CContextMenuHook::menu2 = nullptr;
      CContextMenuHook::menu3 = nullptr;
      if (command >= kFirstShellCommand) {
        CMINVOKECOMMANDINFO invoke{};
        invoke.cbSize = sizeof invoke;
        invoke.hwnd = m_dialog;
        // The verb is the offset within the range given to QueryContextMenu: a returned id of 5
        // passes offset 4.
        invoke.lpVerb = MAKEINTRESOURCEA(command - kFirstShellCommand);
        invoke.nShow = SW_SHOWNORMAL;
        chosen->InvokeCommand(&invoke);
      }
    }
    DestroyMenu(popup);
    // `chosen` is one of these three pointers, so it needs no Release of its own.
    if (menu3) menu3->Release();
    if (menu2) menu2->Release();
    menu->Release();
  }
  // The PIDLs from parsing are COM-allocated and freed with CoTaskMemFree.
  if (itemId) CoTaskMemFree(itemId);
  if (folder) folder->Release();
  if (folderId) CoTaskMemFree(folderId);
  desktop->Release();
}
