// Loaded modules as the module calls of this folder share them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windef.h"
#include "host_elf.h"
#include "winplat/text.h"

namespace winplat::modules {

// A module loaded through LoadLibrary. Its HMODULE is the base address of the host object.
struct Module {
  uintptr_t base = 0;
  void *dl = nullptr;        // the one host handle this table holds
  int refs = 0;
  bool pinned = false;
  bool notify = true;        // DllMain is called (not DONT_RESOLVE_DLL_REFERENCES)
  bool detached = false;     // DLL_PROCESS_DETACH delivered at process exit
  bool threadCallsDisabled = false;
  std::string host;
  wstring windowsPath;
};

// A module file mapped for its resources only; its handle has the low bit(s) set.
struct DataFile {
  std::unique_ptr<host::ElfImage> image;
  std::string host;
};

// The loader lock: held while DllMain runs, so DllMain may load and free modules itself.
std::recursive_mutex &Lock();
std::map<uintptr_t, Module> &Loaded();      // by base address
std::vector<uintptr_t> &LoadOrder();        // bases, oldest first
std::map<uintptr_t, DataFile> &DataFiles(); // by handle value

Module *FindLoaded(uintptr_t base);
// A loaded module by file name or Windows path: the table's first, then any other loaded object
// (the program, the platform's libraries, libraries the program was linked with).
HMODULE FindByName(const wstring &name);
// The Windows path of a host file: its place inside the root, else as if it lay in System32.
wstring WindowsPathOf(const std::string &host, wstring_view fileName);
wstring FileNamePart(wstring_view path);
wstring FileNamePart(const std::string &hostPath);
// The name a host object answers to: its file name, "libx.so" as "x.dll".
wstring WindowsFileName(const std::string &hostPath);
// "x" and "x." name "x.dll" and "x" as Windows completes module names.
wstring WithModuleExtension(wstring_view name);
bool HasPathSeparator(wstring_view name);

}  // namespace winplat::modules
