// The shell namespace by path: SHParseDisplayName, SHGetPathFromIDList, the special folders' item
// lists and the shell's allocator.
#include "pidl_private.h"
#include "winplat/text.h"

using namespace shellns;

HRESULT WINAPI SHParseDisplayName(LPCWSTR pszName, IBindCtx *pbc, PIDLIST_ABSOLUTE *ppidl, SFGAOF sfgaoIn,
                                  SFGAOF *psfgaoOut) {
  if (psfgaoOut) *psfgaoOut = 0;
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  if (!pszName) return E_INVALIDARG;
  const wstring name = pszName;
  SFGAOF attributes = 0;
  HRESULT hr = S_OK;
  if (name.empty()) {
    *ppidl = AllocIdList({});
    attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
  } else if (winplat::EqualNoCase(name, u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")) {
    *ppidl = ComputerIdList();
    attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
  } else {
    hr = IdListFromPath(name, ppidl, &attributes);
  }
  if (SUCCEEDED(hr) && !*ppidl) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && psfgaoOut) *psfgaoOut = attributes & sfgaoIn;
  return hr;
}

PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR pszPath) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (!pszPath || !*pszPath) return nullptr;
  return SUCCEEDED(SHParseDisplayName(pszPath, nullptr, &pidl, 0, nullptr)) ? pidl : nullptr;
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = 0;
  wstring path;
  switch (ReadIdList(pidl, &path)) {
    case IdListKind::kDesktop: {
      WCHAR desktop[MAX_PATH];
      if (SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) != S_OK) return FALSE;
      path = desktop;
      break;
    }
    case IdListKind::kPath:
      break;
    default:
      return FALSE;
  }
  if (path.size() >= MAX_PATH) return FALSE;
  std::copy(path.begin(), path.end(), pszPath);
  pszPath[path.size()] = 0;
  return TRUE;
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = 0;
  WCHAR wide[MAX_PATH];
  if (!SHGetPathFromIDListW(pidl, wide)) return FALSE;
  std::string ansi = winplat::ToAnsi(wide);
  if (ansi.size() >= MAX_PATH) return FALSE;
  std::copy(ansi.begin(), ansi.end(), pszPath);
  pszPath[ansi.size()] = 0;
  return TRUE;
}

HRESULT WINAPI SHGetFolderLocation(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, PIDLIST_ABSOLUTE *ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_DESKTOP:
      *ppidl = AllocIdList({});
      return *ppidl ? S_OK : E_OUTOFMEMORY;
    case CSIDL_DRIVES:
      *ppidl = ComputerIdList();
      return *ppidl ? S_OK : E_OUTOFMEMORY;
    default:
      break;
  }
  WCHAR path[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(hwnd, csidl, hToken, SHGFP_TYPE_CURRENT, path);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return IdListFromPath(path, ppidl, nullptr);
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE *ppidl) {
  return SHGetFolderLocation(hwnd, csidl, nullptr, 0, ppidl);
}

HRESULT WINAPI SHGetMalloc(LPMALLOC *ppMalloc) { return CoGetMalloc(MEMCTX_TASK, ppMalloc); }
