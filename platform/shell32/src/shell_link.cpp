// The shell link object (CLSID_ShellLink): IShellLinkW over a shortcut's fields and IPersistFile
// saving and loading its .lnk file.
#include <atomic>

#include "errhandlingapi.h"
#include "fileapi.h"
#include "handleapi.h"
#include "pidl_private.h"
#include "shell_link_private.h"
#include "winplat/com.h"

namespace shelllink {
namespace {

// Files larger than this are not shortcuts.
constexpr DWORD kMaxLinkFile = 1 << 20;

// |s| into |buffer| of |cch| characters, cut to fit and always terminated.
HRESULT CopyOut(const wstring &s, LPWSTR buffer, int cch) {
  if (!buffer || cch <= 0) return E_INVALIDARG;
  size_t n = std::min(s.size(), static_cast<size_t>(cch - 1));
  std::copy(s.begin(), s.begin() + n, buffer);
  buffer[n] = 0;
  return S_OK;
}

HRESULT SetString(LPCWSTR from, wstring *to, bool *dirty) {
  if (!from) {
    to->clear();
  } else {
    wstring s = from;
    if (s.size() > kMaxLinkString) return E_INVALIDARG;
    *to = std::move(s);
  }
  *dirty = true;
  return S_OK;
}

wstring FullPath(LPCWSTR path) {
  WCHAR full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path, MAX_PATH * 4, full, nullptr);
  return n > 0 && n < MAX_PATH * 4 ? wstring(full, n) : wstring(path);
}

class ShellLink final : public IShellLinkW, public IPersistFile {
 public:
  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellLinkW))
      *ppv = static_cast<IShellLinkW *>(this);
    else if (IsEqualIID(riid, IID_IPersistFile) || IsEqualIID(riid, IID_IPersist))
      *ppv = static_cast<IPersistFile *>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkW
  STDMETHODIMP GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW *pfd, DWORD) override {
    if (pfd) *pfd = link_.path.empty() ? WIN32_FIND_DATAW{} : link_.target;
    HRESULT hr = CopyOut(link_.path, pszFile, cch);
    if (FAILED(hr)) return hr;
    return link_.path.empty() ? S_FALSE : S_OK;
  }
  STDMETHODIMP GetIDList(PIDLIST_ABSOLUTE *ppidl) override {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    if (link_.idList.empty()) return S_FALSE;
    *ppidl = static_cast<PIDLIST_ABSOLUTE>(ILClone(reinterpret_cast<LPCITEMIDLIST>(link_.idList.data())));
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP SetIDList(PCIDLIST_ABSOLUTE pidl) override {
    if (!pidl) return E_INVALIDARG;
    wstring path;
    const BYTE *bytes = reinterpret_cast<const BYTE *>(pidl);
    link_.idList.assign(bytes, bytes + ILGetSize(pidl));
    link_.target = WIN32_FIND_DATAW{};
    if (shellns::ReadIdList(pidl, &path) == shellns::IdListKind::kPath) {
      link_.path = path;
      shellns::FindEntry(path, &link_.target);
    } else {
      link_.path.clear();
    }
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetDescription(LPWSTR pszName, int cch) override { return CopyOut(link_.description, pszName, cch); }
  STDMETHODIMP SetDescription(LPCWSTR pszName) override { return SetString(pszName, &link_.description, &dirty_); }
  STDMETHODIMP GetWorkingDirectory(LPWSTR pszDir, int cch) override {
    return CopyOut(link_.workingDirectory, pszDir, cch);
  }
  STDMETHODIMP SetWorkingDirectory(LPCWSTR pszDir) override {
    return SetString(pszDir, &link_.workingDirectory, &dirty_);
  }
  STDMETHODIMP GetArguments(LPWSTR pszArgs, int cch) override { return CopyOut(link_.arguments, pszArgs, cch); }
  STDMETHODIMP SetArguments(LPCWSTR pszArgs) override { return SetString(pszArgs, &link_.arguments, &dirty_); }
  STDMETHODIMP GetHotkey(WORD *pwHotkey) override {
    if (!pwHotkey) return E_INVALIDARG;
    *pwHotkey = link_.hotkey;
    return S_OK;
  }
  STDMETHODIMP SetHotkey(WORD wHotkey) override {
    link_.hotkey = wHotkey;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetShowCmd(int *piShowCmd) override {
    if (!piShowCmd) return E_INVALIDARG;
    *piShowCmd = link_.showCommand;
    return S_OK;
  }
  STDMETHODIMP SetShowCmd(int iShowCmd) override {
    link_.showCommand = iShowCmd;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetIconLocation(LPWSTR pszIconPath, int cch, int *piIcon) override {
    if (!piIcon) return E_INVALIDARG;
    *piIcon = link_.iconIndex;
    return CopyOut(link_.iconLocation, pszIconPath, cch);
  }
  STDMETHODIMP SetIconLocation(LPCWSTR pszIconPath, int iIcon) override {
    HRESULT hr = SetString(pszIconPath, &link_.iconLocation, &dirty_);
    if (SUCCEEDED(hr)) link_.iconIndex = iIcon;
    return hr;
  }
  STDMETHODIMP SetRelativePath(LPCWSTR pszPathRel, DWORD) override {
    return SetString(pszPathRel, &link_.relativePath, &dirty_);
  }
  STDMETHODIMP Resolve(HWND, DWORD) override {
    if (link_.path.empty()) return S_OK;
    return GetFileAttributesW(link_.path.c_str()) != INVALID_FILE_ATTRIBUTES ? S_OK : S_FALSE;
  }
  // An existing target also gets its item list and directory entry; a missing one is kept by its
  // path alone and gives S_FALSE.
  STDMETHODIMP SetPath(LPCWSTR pszFile) override {
    if (!pszFile) return E_INVALIDARG;
    dirty_ = true;
    link_.idList.clear();
    link_.target = WIN32_FIND_DATAW{};
    if (!*pszFile) {
      link_.path.clear();
      return S_OK;
    }
    wstring path = FullPath(pszFile);
    if (path.size() > kMaxLinkString) return E_INVALIDARG;
    link_.path = path;
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(shellns::IdListFromPath(path, &pidl, nullptr))) return S_FALSE;
    const BYTE *bytes = reinterpret_cast<const BYTE *>(pidl);
    link_.idList.assign(bytes, bytes + ILGetSize(pidl));
    ILFree(pidl);
    shellns::FindEntry(path, &link_.target);
    // A drive root or a path given with other separators reads back as the shell spells it.
    shellns::ReadIdList(reinterpret_cast<LPCITEMIDLIST>(link_.idList.data()), &link_.path);
    return S_OK;
  }

  // IPersistFile
  STDMETHODIMP GetClassID(CLSID *pClassID) override {
    if (!pClassID) return E_INVALIDARG;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Load(LPCOLESTR pszFileName, DWORD) override {
    if (!pszFileName) return E_INVALIDARG;
    const wstring file = FullPath(pszFileName);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    LARGE_INTEGER size{};
    std::vector<BYTE> bytes;
    bool read = GetFileSizeEx(h, &size) && size.QuadPart <= kMaxLinkFile;
    if (read) {
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      read = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(h);
    std::optional<LinkData> loaded = read ? DecodeLinkFile(bytes) : std::nullopt;
    if (!loaded) return E_FAIL;
    link_ = std::move(*loaded);
    currentFile_ = file;
    dirty_ = false;
    return S_OK;
  }
  STDMETHODIMP Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    if (!pszFileName && currentFile_.empty()) return E_INVALIDARG;
    const wstring file = pszFileName ? FullPath(pszFileName) : currentFile_;
    const std::vector<BYTE> bytes = EncodeLinkFile(link_, file);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    if (!ok || written != bytes.size()) {
      DeleteFileW(file.c_str());  // no half-written shortcut stays behind
      return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
    }
    if (fRemember || !pszFileName) {
      currentFile_ = file;
      dirty_ = false;
    }
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR *ppszFileName) override {
    if (!ppszFileName) return E_INVALIDARG;
    *ppszFileName = nullptr;
    if (currentFile_.empty()) return S_FALSE;
    auto copy = static_cast<LPOLESTR>(CoTaskMemAlloc((currentFile_.size() + 1) * sizeof(WCHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::copy(currentFile_.begin(), currentFile_.end(), copy);
    copy[currentFile_.size()] = 0;
    *ppszFileName = copy;
    return S_OK;
  }

 private:
  ~ShellLink() = default;
  std::atomic<ULONG> refs_{1};
  LinkData link_;
  wstring currentFile_;
  bool dirty_ = false;
};

HRESULT CreateShellLink(IUnknown *outer, REFIID riid, void **ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  ShellLink *link = new ShellLink;
  HRESULT hr = link->QueryInterface(riid, ppv);
  link->Release();
  return hr;
}

const bool g_registered = winplat::RegisterComClass(CLSID_ShellLink, CreateShellLink);

}  // namespace
}  // namespace shelllink
