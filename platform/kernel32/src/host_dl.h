// Host dynamic-loader primitives (dlopen, dlsym, dladdr) used by the module calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winplat::host {

enum class DlError { kNone, kNotFound, kMissingSymbol, kBadFormat, kOther };

// dlopen with local symbols; |lazy| leaves references unresolved until used.
void *DlOpen(const std::string &path, bool lazy, DlError *error, std::string *message);
// The handle of an object already loaded from |path| (nullptr: the program), or nullptr.
void *DlOpenLoaded(const std::string &path);
void DlClose(void *handle);
// A symbol the object itself defines, not one of the libraries it uses.
void *DlOwnSymbol(void *handle, const char *name);
// The base address of the object behind the handle.
uintptr_t DlBase(void *handle);

struct LoadedObject {
  uintptr_t base = 0;
  std::string path;  // empty for the program
};
// The loaded object holding |address|.
bool ObjectAt(const void *address, LoadedObject *out);
// Every loaded object, the program first.
std::vector<LoadedObject> LoadedObjects();
uintptr_t ProgramBase();
std::string ProgramPath();

}  // namespace winplat::host
