// Loading and freeing modules: LoadLibrary(Ex), FreeLibrary, DllMain notifications.
#include <cstdlib>

#include "errhandlingapi.h"
#include "host_dl.h"
#include "host_elf.h"
#include "libloaderapi.h"
#include "module_private.h"
#include "sysinfoapi.h"
#include "winplat/guard.h"
#include "winplat/module.h"
#include "winplat/path.h"
#include "winplat/root.h"

namespace winplat {
namespace {

using namespace modules;

using DllEntry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

constexpr DWORD kDataFileFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | kDataFileFlags | LOAD_WITH_ALTERED_SEARCH_PATH |
                              LOAD_IGNORE_CODE_AUTHZ_LEVEL | kSearchFlags;

const wstring kWindowsDir = u"C:\\Windows";
const wstring kSystemDir = u"C:\\Windows\\System32";

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Runs DllMain when the module has one; false when it returned FALSE or faulted.
bool Notify(const Module &m, DWORD reason, LPVOID reserved) {
  if (!m.notify) return true;
  auto entry = reinterpret_cast<DllEntry>(host::DlOwnSymbol(m.dl, "DllMain"));
  if (!entry) return true;
  BOOL ok = FALSE;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(m.base);
  if (!GuardedCall([&] { ok = entry(instance, reason, reserved); })) return false;
  return ok != FALSE;
}

// At process exit every module still loaded hears DLL_PROCESS_DETACH, newest first. The handler
// is registered again after each module with an entry point is loaded, so that it runs before
// that module's own static destructors.
void DetachAllAtExit() {
  std::unique_lock<std::recursive_mutex> lock(Lock(), std::try_to_lock);
  if (!lock.owns_lock()) return;  // another thread is inside the loader: leave the modules alone
  std::vector<uintptr_t> order = LoadOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Module *m = FindLoaded(*it);
    if (!m || m->detached) continue;
    m->detached = true;
    Notify(*m, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  }
}

void Unregister(uintptr_t base) {
  auto &order = LoadOrder();
  for (auto it = order.begin(); it != order.end(); ++it)
    if (*it == base) {
      order.erase(it);
      break;
    }
  Loaded().erase(base);
}

struct Found {
  std::string host;
  wstring windowsPath;
};

bool FindInFolder(const wstring &folder, const wstring &name, Found *out) {
  MappedPath mapped;
  wstring path = folder;
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += name;
  if (MapWindowsPath(path.c_str(), &mapped) != ERROR_SUCCESS) return false;
  if (host::ProbeElf(mapped.host) == host::ElfKind::kUnreadable) return false;
  out->host = mapped.host;
  out->windowsPath = mapped.full;
  return true;
}

// "ModuleMap.<name>" in the root's settings points a bare module name at a host library (an
// absolute host path) or at another Windows path.
bool FindInModuleMap(const wstring &name, Found *out) {
  std::string key = ToUtf8(name);
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string target = RootSetting("ModuleMap." + key);
  if (target.empty()) return false;
  if (target[0] == '/') {
    out->host = target;
    out->windowsPath = kSystemDir + u"\\" + name;
    return true;
  }
  MappedPath mapped;
  if (MapWindowsPath(FromUtf8(target).c_str(), &mapped) != ERROR_SUCCESS) return false;
  out->host = mapped.host;
  out->windowsPath = mapped.full;
  return true;
}

// The folder of the program's file, when it lies inside the machine root.
bool ProgramFolder(wstring *out) {
  wstring path;
  if (!HostToWindowsPath(host::ProgramPath(), &path)) return false;
  *out = path.substr(0, path.find_last_of(u'\\'));
  if (out->size() == 2) *out += u'\\';
  return true;
}

// The folders of the process's PATH variable.
std::vector<wstring> PathFolders() {
  std::vector<wstring> folders;
  DWORD saved = GetLastError();
  DWORD size = GetEnvironmentVariableW(u"PATH", nullptr, 0);
  wstring value(size, u'\0');
  DWORD length = size ? GetEnvironmentVariableW(u"PATH", value.data(), size) : 0;
  SetLastError(saved);
  if (length == 0 || length >= size) return folders;
  value.resize(length);
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(u';', start);
    if (end == wstring::npos) end = value.size();
    wstring folder = value.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty()) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

// The platform's own library of a system DLL's bare name ("sti.dll" -> "libsti.so" beside
// libkernel32.so): what System32 holds on Windows, loadable by name whether or not the program
// was linked with it.
bool FindPlatformLibrary(const wstring &name, Found *out) {
  if (name.size() <= 4 || !EqualNoCase(wstring_view(name).substr(name.size() - 4), u".dll")) return false;
  std::string base;
  for (size_t i = 0; i + 4 < name.size(); ++i) {
    WCHAR c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    base += static_cast<char>(c);
  }
  host::LoadedObject self;
  if (!host::ObjectAt(reinterpret_cast<const void *>(&LoadLibraryExW), &self) || self.path.empty()) return false;
  const std::string folder = self.path.substr(0, self.path.find_last_of('/') + 1);
  const std::string path = folder + "lib" + base + ".so";
  if (host::ProbeElf(path) != host::ElfKind::kSharedObject) return false;
  out->host = path;
  out->windowsPath = kSystemDir + u"\\" + name;
  return true;
}

DWORD Search(const wstring &name, DWORD flags, Found *out) {
  if (HasPathSeparator(name)) {
    MappedPath mapped;
    DWORD err = MapWindowsPath(name.c_str(), &mapped);
    if (err != ERROR_SUCCESS) return err == ERROR_INVALID_NAME ? err : ERROR_MOD_NOT_FOUND;
    out->host = mapped.host;
    out->windowsPath = mapped.full;
    return ERROR_SUCCESS;
  }
  if (FindInModuleMap(name, out)) return ERROR_SUCCESS;
  std::vector<wstring> folders;
  wstring programFolder;
  bool haveProgramFolder = ProgramFolder(&programFolder);
  if (flags & kSearchFlags) {
    bool defaults = flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if ((defaults || (flags & LOAD_LIBRARY_SEARCH_APPLICATION_DIR)) && haveProgramFolder)
      folders.push_back(programFolder);
    if (defaults || (flags & LOAD_LIBRARY_SEARCH_SYSTEM32)) folders.push_back(kSystemDir);
  } else {
    if (haveProgramFolder) folders.push_back(programFolder);
    folders.push_back(CurrentDirectory());
    folders.push_back(kSystemDir);
    folders.push_back(kWindowsDir);
    for (wstring &folder : PathFolders()) folders.push_back(std::move(folder));
  }
  for (const wstring &folder : folders)
    if (FindInFolder(folder, name, out)) return ERROR_SUCCESS;
  if ((!(flags & kSearchFlags) || (flags & (LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))) &&
      FindPlatformLibrary(name, out))
    return ERROR_SUCCESS;
  return ERROR_MOD_NOT_FOUND;
}

HMODULE AddRef(Module &m) {
  if (!m.pinned) ++m.refs;
  return reinterpret_cast<HMODULE>(m.base);
}

HMODULE LoadDataFile(const Found &found, DWORD flags) {
  auto image = host::ElfImage::Map(found.host);
  if (!image) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  uintptr_t handle = image->address() | ((flags & LOAD_LIBRARY_AS_IMAGE_RESOURCE) ? 2 : 1);
  DataFile &entry = DataFiles()[handle];
  entry.image = std::move(image);
  entry.host = found.host;
  return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadImage(const Found &found, DWORD flags) {
  host::DlError error;
  std::string message;
  void *dl = host::DlOpen(found.host, flags & DONT_RESOLVE_DLL_REFERENCES, &error, &message);
  if (!dl) {
    OutputDebugStringA(("LoadLibrary: " + message + "\n").c_str());
    switch (error) {
      case host::DlError::kMissingSymbol:
        return Fail(ERROR_PROC_NOT_FOUND);
      case host::DlError::kBadFormat:
        return Fail(ERROR_BAD_EXE_FORMAT);
      default:
        return Fail(ERROR_MOD_NOT_FOUND);
    }
  }
  uintptr_t base = host::DlBase(dl);
  if (Module *loaded = FindLoaded(base)) {
    host::DlClose(dl);
    return AddRef(*loaded);
  }
  Module &m = Loaded()[base];
  m.base = base;
  m.dl = dl;
  m.refs = 1;
  m.notify = !(flags & DONT_RESOLVE_DLL_REFERENCES);
  m.host = found.host;
  m.windowsPath = found.windowsPath;
  LoadOrder().push_back(base);
  if (m.notify && host::DlOwnSymbol(dl, "DllMain")) {
    if (!Notify(m, DLL_PROCESS_ATTACH, nullptr)) {
      Notify(m, DLL_PROCESS_DETACH, nullptr);
      Unregister(base);
      host::DlClose(dl);
      return Fail(ERROR_DLL_INIT_FAILED);
    }
    atexit(DetachAllAtExit);
  }
  return reinterpret_cast<HMODULE>(base);
}

std::vector<ModuleUnloadCallback> &UnloadCallbacks() {
  static auto *callbacks = new std::vector<ModuleUnloadCallback>();
  return *callbacks;
}

}  // namespace

void AddModuleUnloadCallback(ModuleUnloadCallback callback) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  UnloadCallbacks().push_back(callback);
}

}  // namespace winplat

using namespace winplat;
using namespace winplat::modules;

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName || hFile || (dwFlags & ~kKnownFlags)) return Fail(ERROR_INVALID_PARAMETER);
  if (!*lpLibFileName) return Fail(ERROR_MOD_NOT_FOUND);
  const wstring name = WithModuleExtension(lpLibFileName);
  const bool asData = dwFlags & kDataFileFlags;
  std::lock_guard<std::recursive_mutex> lock(Lock());

  // A bare name of a module already loaded is that module, wherever it came from.
  if (!HasPathSeparator(name)) {
    if (HMODULE loaded = FindByName(name)) {
      Module *m = FindLoaded(reinterpret_cast<uintptr_t>(loaded));
      return m ? AddRef(*m) : loaded;
    }
  }
  Found found;
  if (DWORD err = Search(name, dwFlags, &found)) return Fail(err);
  switch (host::ProbeElf(found.host)) {
    case host::ElfKind::kUnreadable:
      return Fail(ERROR_MOD_NOT_FOUND);
    case host::ElfKind::kNotModule:
      return Fail(ERROR_BAD_EXE_FORMAT);
    case host::ElfKind::kExecutable:
      return LoadDataFile(found, LOAD_LIBRARY_AS_IMAGE_RESOURCE);  // a program: its resources only
    case host::ElfKind::kSharedObject:
      break;
  }
  if (asData) {
    // A file already loaded as a module gives that module.
    if (void *dl = host::DlOpenLoaded(found.host)) {
      uintptr_t base = host::DlBase(dl);
      host::DlClose(dl);
      Module *m = FindLoaded(base);
      return m ? AddRef(*m) : reinterpret_cast<HMODULE>(base);
    }
    return LoadDataFile(found, dwFlags);
  }
  return LoadImage(found, dwFlags);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName) return LoadLibraryExW(nullptr, hFile, dwFlags);
  return LoadLibraryExW(FromAnsi(lpLibFileName).c_str(), hFile, dwFlags);
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hLibModule);
  std::unique_lock<std::recursive_mutex> lock(Lock());
  if (value & 3) {
    auto it = DataFiles().find(value);
    if (it == DataFiles().end()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    auto image = std::move(it->second.image);
    DataFiles().erase(it);
    return TRUE;
  }
  Module *m = value ? FindLoaded(value) : nullptr;
  if (!m) {
    // The program and the libraries it was linked with stay loaded.
    host::LoadedObject object;
    if (value && host::ObjectAt(hLibModule, &object) && object.base == value) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (m->pinned || --m->refs > 0) return TRUE;
  Notify(*m, DLL_PROCESS_DETACH, nullptr);
  for (ModuleUnloadCallback callback : UnloadCallbacks()) callback(hLibModule);
  void *dl = m->dl;
  Unregister(value);
  host::DlClose(dl);
  return TRUE;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  uintptr_t value = reinterpret_cast<uintptr_t>(hLibModule);
  if (Module *m = FindLoaded(value)) {
    m->threadCallsDisabled = true;
    return TRUE;
  }
  host::LoadedObject object;
  if (value && !(value & 3) && host::ObjectAt(hLibModule, &object) && object.base == value) return TRUE;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}
