// Shell folders: SHGetFolderPathW/A, SHGetSpecialFolderPathW/A and SHCreateDirectoryExW.
#include <optional>

#include "shlobj.h"
#include "windows.h"
#include "winplat/bitness.h"
#include "winplat/process.h"
#include "winplat/root.h"
#include "winplat/text.h"

using winplat::wstring;

namespace {

// The folder a CSIDL names, nothing when it has none in the file system.
std::optional<wstring> FolderOf(int csidl) {
  const wstring profile = u"C:\\Users\\" + winplat::CurrentUserName();
  const wstring appData = profile + u"\\AppData\\Roaming";
  const wstring startMenu = appData + u"\\Microsoft\\Windows\\Start Menu";
  const wstring commonStartMenu = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu";
  const wstring programFiles = u"C:\\Program Files";
  const bool x64 = winplat::MachineIs64Bit();
  const wstring programFilesX86 = x64 ? u"C:\\Program Files (x86)" : programFiles;
  const wstring ownProgramFiles = x64 && winplat::ProcessIs32Bit() ? programFilesX86 : programFiles;
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return profile + u"\\Desktop";
    case CSIDL_PROGRAMS: return startMenu + u"\\Programs";
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_FAVORITES: return profile + u"\\Favorites";
    case CSIDL_STARTUP: return startMenu + u"\\Programs\\Startup";
    case CSIDL_RECENT: return appData + u"\\Microsoft\\Windows\\Recent";
    case CSIDL_SENDTO: return appData + u"\\Microsoft\\Windows\\SendTo";
    case CSIDL_STARTMENU: return startMenu;
    case CSIDL_MYMUSIC: return profile + u"\\Music";
    case CSIDL_MYVIDEO: return profile + u"\\Videos";
    case CSIDL_FONTS: return u"C:\\Windows\\Fonts";
    case CSIDL_TEMPLATES: return appData + u"\\Microsoft\\Windows\\Templates";
    case CSIDL_COMMON_STARTMENU: return commonStartMenu;
    case CSIDL_COMMON_PROGRAMS: return commonStartMenu + u"\\Programs";
    case CSIDL_COMMON_STARTUP: return commonStartMenu + u"\\Programs\\Startup";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return u"C:\\Users\\Public\\Desktop";
    case CSIDL_APPDATA: return appData;
    case CSIDL_LOCAL_APPDATA: return profile + u"\\AppData\\Local";
    case CSIDL_COMMON_APPDATA: return u"C:\\ProgramData";
    case CSIDL_WINDOWS: return u"C:\\Windows";
    case CSIDL_SYSTEM: return u"C:\\Windows\\system32";
    case CSIDL_PROGRAM_FILES: return ownProgramFiles;
    case CSIDL_MYPICTURES: return profile + u"\\Pictures";
    case CSIDL_PROFILE: return profile;
    case CSIDL_SYSTEMX86: return x64 ? u"C:\\Windows\\SysWOW64" : u"C:\\Windows\\system32";
    case CSIDL_PROGRAM_FILESX86: return programFilesX86;
    case CSIDL_PROGRAM_FILES_COMMON: return ownProgramFiles + u"\\Common Files";
    case CSIDL_PROGRAM_FILES_COMMONX86: return programFilesX86 + u"\\Common Files";
    case CSIDL_COMMON_TEMPLATES: return u"C:\\ProgramData\\Microsoft\\Windows\\Templates";
    case CSIDL_COMMON_DOCUMENTS: return u"C:\\Users\\Public\\Documents";
    case CSIDL_COMMON_PICTURES: return u"C:\\Users\\Public\\Pictures";
    default: return std::nullopt;
  }
}

HRESULT FolderPath(int csidl, wstring *out) {
  std::optional<wstring> folder = FolderOf(csidl & ~CSIDL_FLAG_MASK);
  if (!folder) return E_INVALIDARG;
  if (folder->size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
    DWORD attributes = GetFileAttributesW(folder->c_str());
    bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!isFolder) {
      if (!(csidl & CSIDL_FLAG_CREATE)) return E_FAIL;
      int e = SHCreateDirectoryExW(nullptr, folder->c_str(), nullptr);
      if (e != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(e));
    }
  }
  *out = std::move(*folder);
  return S_OK;
}

}  // namespace

HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  wstring folder;
  HRESULT hr = FolderPath(csidl, &folder);
  if (FAILED(hr)) return hr;
  folder.copy(pszPath, folder.size());
  pszPath[folder.size()] = 0;
  return hr;
}

HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  wstring folder;
  HRESULT hr = FolderPath(csidl, &folder);
  if (FAILED(hr)) return hr;
  std::string ansi = winplat::ToAnsi(folder);
  if (ansi.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  ansi.copy(pszPath, ansi.size());
  pszPath[ansi.size()] = 0;
  return hr;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate) {
  return SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath) == S_OK;
}

BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate) {
  return SHGetFolderPathA(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath) == S_OK;
}

int WINAPI SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES *psa) {
  if (!pszPath || !*pszPath) return ERROR_BAD_PATHNAME;
  wstring path(pszPath);
  for (WCHAR &c : path)
    if (c == u'/') c = u'\\';
  const bool absolute = (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') ||
                        (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\');
  if (!absolute) return ERROR_BAD_PATHNAME;
  if (path.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  auto *sa = const_cast<SECURITY_ATTRIBUTES *>(psa);
  // Each level below the root, from the top; levels that exist already are passed over.
  size_t pos = path[0] == u'\\' ? path.find(u'\\', path.find(u'\\', 2) + 1) : 2;
  while (pos != wstring::npos && pos < path.size()) {
    size_t next = path.find(u'\\', pos + 1);
    wstring level = path.substr(0, next);
    if (next != pos + 1 && !CreateDirectoryW(level.c_str(), sa)) {
      DWORD e = GetLastError();
      if (e != ERROR_ALREADY_EXISTS) return static_cast<int>(e);
      DWORD a = GetFileAttributesW(level.c_str());
      if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
    }
    pos = next;
  }
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}
