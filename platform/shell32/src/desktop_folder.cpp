// The desktop folder (SHGetDesktopFolder): names parsed into item lists, item lists compared and
// named, their attributes; and StrRetToBufW for the names it returns.
#include <atomic>
#include <cstring>

#include "winplat/com.h"
#include "fileapi.h"
#include "pidl_private.h"
#include "shlwapi.h"

namespace {

using shellns::IdListKind;
using shellns::wstring;

HRESULT StringToStrRet(const wstring &s, STRRET *out) {
  auto copy = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::copy(s.begin(), s.end(), copy);
  copy[s.size()] = 0;
  out->uType = STRRET_WSTR;
  out->pOleStr = copy;
  return S_OK;
}

wstring LastComponent(const wstring &path) {
  if (path.size() <= 3) return path;  // "C:\"
  return path.substr(path.find_last_of(u'\\') + 1);
}

class DesktopFolder final : public winplat::ComObject<IShellFolder> {
 public:
  bool Serves(REFIID riid) const override { return IsEqualIID(riid, IID_IShellFolder); }

  STDMETHODIMP ParseDisplayName(HWND, IBindCtx *pbc, LPWSTR pszDisplayName, ULONG *pchEaten, PIDLIST_RELATIVE *ppidl,
                                ULONG *pdwAttributes) override {
    if (pchEaten) *pchEaten = 0;
    SFGAOF attributes = 0;
    HRESULT hr = SHParseDisplayName(pszDisplayName, pbc, ppidl, pdwAttributes ? *pdwAttributes : 0, &attributes);
    if (SUCCEEDED(hr)) {
      if (pdwAttributes) *pdwAttributes = attributes;
      if (pchEaten) *pchEaten = static_cast<ULONG>(winplat::WideLength(pszDisplayName));
    }
    return hr;
  }
  STDMETHODIMP EnumObjects(HWND, SHCONTF, IEnumIDList **ppenumIDList) override {
    if (ppenumIDList) *ppenumIDList = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE, IBindCtx *, REFIID, void **ppv) override { return NotImplemented(ppv); }
  STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE, IBindCtx *, REFIID, void **ppv) override { return NotImplemented(ppv); }
  // Orders by path, case-insensitively; the desktop and the computer come before any path.
  STDMETHODIMP CompareIDs(LPARAM, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) override {
    wstring path1, path2;
    IdListKind kind1 = shellns::ReadIdList(pidl1, &path1), kind2 = shellns::ReadIdList(pidl2, &path2);
    if (kind1 == IdListKind::kInvalid || kind2 == IdListKind::kInvalid) return E_INVALIDARG;
    int order = kind1 != kind2 ? (kind1 < kind2 ? -1 : 1) : winplat::CompareNoCase(path1, path2);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(order < 0 ? -1 : order > 0 ? 1 : 0));
  }
  STDMETHODIMP CreateViewObject(HWND, REFIID, void **ppv) override { return NotImplemented(ppv); }
  STDMETHODIMP GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF *rgfInOut) override {
    if (!rgfInOut || (cidl && !apidl)) return E_INVALIDARG;
    SFGAOF common = ~SFGAOF(0);
    for (UINT i = 0; i < cidl; ++i) {
      wstring path;
      switch (shellns::ReadIdList(apidl[i], &path)) {
        case IdListKind::kPath: {
          DWORD attributes = GetFileAttributesW(path.c_str());
          if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
          common &= SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK |
                    (attributes & FILE_ATTRIBUTE_DIRECTORY ? SFGAO_FOLDER | SFGAO_FILESYSANCESTOR : SFGAO_STREAM);
          break;
        }
        case IdListKind::kInvalid:
          return E_INVALIDARG;
        default:
          common &= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
          break;
      }
    }
    *rgfInOut &= common;
    return S_OK;
  }
  STDMETHODIMP GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT *, void **ppv) override {
    return NotImplemented(ppv);
  }
  // SHGDN_FORPARSING: the full path (just the name with SHGDN_INFOLDER); otherwise the name.
  STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET *pName) override {
    if (!pName) return E_INVALIDARG;
    wstring path;
    const bool parsing = uFlags & SHGDN_FORPARSING;
    switch (shellns::ReadIdList(pidl, &path)) {
      case IdListKind::kPath:
        return StringToStrRet(parsing && !(uFlags & SHGDN_INFOLDER) ? path : LastComponent(path), pName);
      case IdListKind::kDesktop: {
        WCHAR desktop[MAX_PATH];
        if (parsing && SHGetPathFromIDListW(pidl, desktop)) return StringToStrRet(desktop, pName);
        return StringToStrRet(u"Desktop", pName);
      }
      case IdListKind::kComputer:
        return StringToStrRet(parsing ? u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}" : u"Computer", pName);
      default:
        return E_INVALIDARG;
    }
  }
  STDMETHODIMP SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD *ppidlOut) override {
    if (ppidlOut) *ppidlOut = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~DesktopFolder() = default;
  static HRESULT NotImplemented(void **ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
};

}  // namespace

HRESULT WINAPI SHGetDesktopFolder(IShellFolder **ppshf) {
  if (!ppshf) return E_INVALIDARG;
  *ppshf = new DesktopFolder;
  return S_OK;
}

HRESULT WINAPI StrRetToBufW(STRRET *pstr, PCUITEMID_CHILD pidl, LPWSTR pszBuf, UINT cchBuf) {
  if (!pstr || !pszBuf || cchBuf == 0) return E_INVALIDARG;
  wstring text;
  switch (pstr->uType) {
    case STRRET_WSTR:
      if (pstr->pOleStr) text = pstr->pOleStr;
      CoTaskMemFree(pstr->pOleStr);
      pstr->pOleStr = nullptr;
      break;
    case STRRET_CSTR:
      text = winplat::FromAnsi(std::string_view(pstr->cStr, strnlen(pstr->cStr, sizeof pstr->cStr)));
      break;
    case STRRET_OFFSET: {
      // The text lies inside the item itself.
      if (!pidl || pstr->uOffset >= pidl->mkid.cb) return E_INVALIDARG;
      const char *s = reinterpret_cast<const char *>(pidl) + pstr->uOffset;
      const size_t room = pidl->mkid.cb - pstr->uOffset;
      const size_t length = strnlen(s, room);
      if (length == room) return E_INVALIDARG;
      text = winplat::FromAnsi(std::string_view(s, length));
      break;
    }
    default:
      pszBuf[0] = 0;
      return E_FAIL;
  }
  size_t n = std::min<size_t>(text.size(), cchBuf - 1);
  std::copy(text.begin(), text.begin() + n, pszBuf);
  pszBuf[n] = 0;
  return S_OK;
}
