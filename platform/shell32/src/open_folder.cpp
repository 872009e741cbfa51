// SHOpenFolderAndSelectItems: a folder shown with some of its items selected.
#include <mutex>

#include "errhandlingapi.h"
#include "pidl_private.h"
#include "shellapi.h"
#include "winuser.h"
#include "winplat/shell_requests.h"

namespace {

std::mutex g_handlerLock;
winplat::OpenFolderHandler g_handler;

bool PathOfList(LPCITEMIDLIST pidl, shellns::wstring *path) {
  switch (shellns::ReadIdList(pidl, path)) {
    case shellns::IdListKind::kPath:
      return true;
    case shellns::IdListKind::kDesktop: {
      WCHAR desktop[MAX_PATH];
      if (!SHGetPathFromIDListW(pidl, desktop)) return false;
      *path = desktop;
      return true;
    }
    default:
      return false;
  }
}

// An item given as a full list, or as an item (or items) of the folder.
bool PathOfItem(LPCITEMIDLIST folder, LPCITEMIDLIST item, shellns::wstring *path) {
  if (shellns::ReadIdList(item, path) == shellns::IdListKind::kPath) return true;
  LPITEMIDLIST combined = ILCombine(folder, item);
  bool ok = combined && shellns::ReadIdList(combined, path) == shellns::IdListKind::kPath;
  ILFree(combined);
  return ok;
}

}  // namespace

namespace winplat {

OpenFolderHandler SetOpenFolderHandler(OpenFolderHandler handler) {
  std::lock_guard<std::mutex> hold(g_handlerLock);
  std::swap(handler, g_handler);
  return handler;
}

}  // namespace winplat

HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE pidlFolder, UINT cidl, PCUITEMID_CHILD_ARRAY apidl,
                                          DWORD dwFlags) {
  if (!pidlFolder || (cidl && !apidl)) return E_INVALIDARG;
  winplat::OpenFolderRequest request;
  request.flags = dwFlags;
  if (!PathOfList(pidlFolder, &request.folder)) return E_INVALIDARG;
  for (UINT i = 0; i < cidl; ++i) {
    shellns::wstring path;
    if (!apidl[i] || !PathOfItem(pidlFolder, apidl[i], &path)) return E_INVALIDARG;
    request.selected.push_back(path);
  }
  winplat::OpenFolderHandler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    handler = g_handler;
  }
  if (handler && handler(request)) return S_OK;
  // The shell's folder view has no selection to pass on: the folder is opened as it stands.
  HINSTANCE result = ShellExecuteW(nullptr, u"open", request.folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) > 32) return S_OK;
  DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}
