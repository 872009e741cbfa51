// Module lookups: GetProcAddress, GetModuleHandle(Ex), GetModuleFileName and the module view.
#include <cstring>

#include "errhandlingapi.h"
#include "host_dl.h"
#include "libloaderapi.h"
#include "module_private.h"
#include "winplat/exports.h"
#include "winplat/module.h"
#include "winplat/path.h"

namespace winplat::modules {

std::recursive_mutex &Lock() {
  static auto *lock = new std::recursive_mutex();
  return *lock;
}

std::map<uintptr_t, Module> &Loaded() {
  static auto *table = new std::map<uintptr_t, Module>();
  return *table;
}

std::vector<uintptr_t> &LoadOrder() {
  static auto *order = new std::vector<uintptr_t>();
  return *order;
}

std::map<uintptr_t, DataFile> &DataFiles() {
  static auto *table = new std::map<uintptr_t, DataFile>();
  return *table;
}

Module *FindLoaded(uintptr_t base) {
  auto it = Loaded().find(base);
  return it == Loaded().end() ? nullptr : &it->second;
}

wstring FileNamePart(wstring_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return wstring(slash == wstring_view::npos ? path : path.substr(slash + 1));
}

wstring FileNamePart(const std::string &hostPath) { return FileNamePart(FromUtf8(hostPath)); }

wstring WindowsFileName(const std::string &hostPath) {
  wstring name = FileNamePart(hostPath);
  // The platform's own libraries ("libkernel32.so") answer to their Windows names.
  if (name.size() > 6 && name.compare(0, 3, u"lib") == 0 && name.compare(name.size() - 3, 3, u".so") == 0)
    return name.substr(3, name.size() - 6) + u".dll";
  return name;
}

wstring WindowsPathOf(const std::string &host, wstring_view fileName) {
  wstring path;
  if (!host.empty() && HostToWindowsPath(host, &path)) return path;
  return u"C:\\Windows\\System32\\" + wstring(fileName);
}

wstring WithModuleExtension(wstring_view name) {
  wstring file = FileNamePart(name);
  wstring out(name);
  if (!file.empty() && file.back() == u'.') {
    out.pop_back();  // a trailing dot: the name has no extension
  } else if (file.find(u'.') == wstring::npos) {
    out += u".dll";
  }
  return out;
}

bool HasPathSeparator(wstring_view name) { return name.find_first_of(u"\\/") != wstring_view::npos; }

}  // namespace winplat::modules

namespace winplat {
namespace {

using namespace modules;

// What an HMODULE names: a module of the table, a data file, or another loaded object (the
// program, a library it was linked with, one a host program opened itself).
struct Resolved {
  enum Kind { kNone, kLoaded, kDataFile, kOther } kind = kNone;
  uintptr_t base = 0;
  std::string host;     // host path; empty for the program
  wstring windowsPath;  // kLoaded and kOther
};

Resolved Resolve(HMODULE module) {
  Resolved r;
  uintptr_t value = reinterpret_cast<uintptr_t>(module);
  if (!module) value = host::ProgramBase();
  if (value & 3) {
    auto it = DataFiles().find(value);
    if (it == DataFiles().end()) return r;
    r.kind = Resolved::kDataFile;
    r.base = value;
    r.host = it->second.host;
    return r;
  }
  if (Module *m = FindLoaded(value)) {
    r.kind = Resolved::kLoaded;
    r.base = value;
    r.host = m->host;
    r.windowsPath = m->windowsPath;
    return r;
  }
  host::LoadedObject object;
  if (!host::ObjectAt(reinterpret_cast<void *>(value), &object) || object.base != value) return r;
  r.kind = Resolved::kOther;
  r.base = value;
  r.host = value == host::ProgramBase() ? host::ProgramPath() : object.path;
  r.windowsPath = WindowsPathOf(r.host, WindowsFileName(r.host));
  return r;
}

// A host handle for a resolved module, released when this goes away.
class HostHandle {
 public:
  explicit HostHandle(const Resolved &r) {
    if (r.kind == Resolved::kLoaded) {
      handle_ = FindLoaded(r.base)->dl;
    } else if (r.kind == Resolved::kOther) {
      handle_ = host::DlOpenLoaded(r.base == host::ProgramBase() ? std::string() : r.host);
      owned_ = true;
    }
  }
  ~HostHandle() {
    if (owned_) host::DlClose(handle_);
  }
  HostHandle(const HostHandle &) = delete;
  HostHandle &operator=(const HostHandle &) = delete;
  void *get() const { return handle_; }

 private:
  void *handle_ = nullptr;
  bool owned_ = false;
};

void *SymbolByOrdinal(void *handle, WORD ordinal) {
  auto *table = static_cast<const WinOrdinalExport *>(host::DlOwnSymbol(handle, WIN_ORDINAL_TABLE_SYMBOL));
  if (!table || ordinal == 0) return nullptr;
  for (; table->name; ++table)
    if (table->ordinal == ordinal) return host::DlOwnSymbol(handle, table->name);
  return nullptr;
}

}  // namespace

HMODULE modules::FindByName(const wstring &requested) {
  wstring name = WithModuleExtension(requested);
  bool byPath = HasPathSeparator(name);
  if (byPath) {
    MappedPath mapped;
    if (MapWindowsPath(name.c_str(), &mapped) == ERROR_SUCCESS) name = mapped.full;
  }
  auto matches = [&](const wstring &windowsPath) {
    return EqualNoCase(byPath ? windowsPath : FileNamePart(windowsPath), name);
  };
  for (const auto &[base, m] : Loaded())
    if (matches(m.windowsPath)) return reinterpret_cast<HMODULE>(base);
  for (const host::LoadedObject &object : host::LoadedObjects()) {
    std::string path = object.base == host::ProgramBase() ? host::ProgramPath() : object.path;
    if (!path.empty() && matches(WindowsPathOf(path, WindowsFileName(path))))
      return reinterpret_cast<HMODULE>(object.base);
  }
  return nullptr;
}

namespace {

// GetModuleFileName's copy: truncated to the buffer with a terminating null and
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <class Char>
DWORD CopyName(const std::basic_string<Char> &name, Char *buffer, DWORD size) {
  if (size == 0 || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() < size) {
    std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
    buffer[name.size()] = 0;
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(buffer, name.data(), (size - 1) * sizeof(Char));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

bool ModuleFileName(HMODULE module, wstring *out) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Resolved r = Resolve(module);
  if (r.kind != Resolved::kLoaded && r.kind != Resolved::kOther) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  *out = r.windowsPath;
  return true;
}

}  // namespace

void *ModuleSymbol(HMODULE module, const char *name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Resolved r = Resolve(module);
  if (r.kind == Resolved::kDataFile) return const_cast<void *>(DataFiles().at(r.base).image->Symbol(name));
  HostHandle handle(r);
  return handle.get() ? host::DlOwnSymbol(handle.get(), name) : nullptr;
}

std::string ModuleHostPath(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return Resolve(module).host;
}

}  // namespace winplat

using namespace winplat;
using namespace winplat::modules;

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Resolved r = Resolve(hModule);
  if (r.kind == Resolved::kNone || r.kind == Resolved::kDataFile) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HostHandle handle(r);
  void *symbol = nullptr;
  if (handle.get() && lpProcName) {
    uintptr_t value = reinterpret_cast<uintptr_t>(lpProcName);
    symbol = value >> 16 == 0 ? SymbolByOrdinal(handle.get(), static_cast<WORD>(value))
                              : host::DlOwnSymbol(handle.get(), lpProcName);
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(host::ProgramBase());
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HMODULE found = FindByName(lpModuleName);
  if (!found) SetLastError(ERROR_MOD_NOT_FOUND);
  return found;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(FromAnsi(lpModuleName).c_str());
}

BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE *phModule) {
  if (phModule) *phModule = nullptr;
  const DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (!phModule || (dwFlags & ~known) ||
      ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HMODULE found = nullptr;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    host::LoadedObject object;
    if (host::ObjectAt(lpModuleName, &object)) found = reinterpret_cast<HMODULE>(object.base);
  } else {
    found = lpModuleName ? FindByName(lpModuleName) : reinterpret_cast<HMODULE>(host::ProgramBase());
  }
  if (!found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (Module *m = FindLoaded(reinterpret_cast<uintptr_t>(found))) {
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)
      m->pinned = true;
    else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
      ++m->refs;
  }
  *phModule = found;
  return TRUE;
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE *phModule) {
  if (!lpModuleName || (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS))
    return GetModuleHandleExW(dwFlags, reinterpret_cast<LPCWSTR>(lpModuleName), phModule);
  return GetModuleHandleExW(dwFlags, FromAnsi(lpModuleName).c_str(), phModule);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  wstring name;
  if (!ModuleFileName(hModule, &name)) return 0;
  return CopyName(name, lpFilename, nSize);
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  wstring name;
  if (!ModuleFileName(hModule, &name)) return 0;
  return CopyName(ToAnsi(name), lpFilename, nSize);
}
