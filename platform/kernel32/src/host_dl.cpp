// Host dynamic-loader primitives (glibc dlfcn and link maps).
#include "host_dl.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace winplat::host {
namespace {

struct link_map *LinkMapOf(void *handle) {
  struct link_map *map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

uintptr_t BaseOfLinkMap(const struct link_map *map) {
  Dl_info info;
  if (!map || !map->l_ld || !dladdr(map->l_ld, &info)) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

DlError Classify(const char *message) {
  if (!message) return DlError::kOther;
  if (strstr(message, "undefined symbol") || strstr(message, "symbol lookup error")) return DlError::kMissingSymbol;
  if (strstr(message, "No such file") || strstr(message, "cannot open shared object")) return DlError::kNotFound;
  if (strstr(message, "ELF") || strstr(message, "PIE") || strstr(message, "file too short") ||
      strstr(message, "not a dynamic") || strstr(message, "wrong"))
    return DlError::kBadFormat;
  return DlError::kOther;
}

}  // namespace

void *DlOpen(const std::string &path, bool lazy, DlError *error, std::string *message) {
  void *handle = dlopen(path.c_str(), (lazy ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
  if (handle) {
    *error = DlError::kNone;
    return handle;
  }
  const char *text = dlerror();
  *error = Classify(text);
  if (message) *message = text ? text : "";
  return nullptr;
}

void *DlOpenLoaded(const std::string &path) {
  return dlopen(path.empty() ? nullptr : path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

void DlClose(void *handle) {
  if (handle) dlclose(handle);
}

void *DlOwnSymbol(void *handle, const char *name) {
  dlerror();
  void *symbol = dlsym(handle, name);
  if (!symbol) return nullptr;
  // dlsym also searches the object's dependencies (and, for the program, the global scope).
  Dl_info info;
  struct link_map *owner = nullptr;
  if (!dladdr1(symbol, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) || !owner) return nullptr;
  return BaseOfLinkMap(owner) == DlBase(handle) ? symbol : nullptr;
}

uintptr_t DlBase(void *handle) { return BaseOfLinkMap(LinkMapOf(handle)); }

bool ObjectAt(const void *address, LoadedObject *out) {
  Dl_info info;
  struct link_map *map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map) return false;
  out->base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  out->path = map->l_name ? map->l_name : "";
  return true;
}

std::vector<LoadedObject> LoadedObjects() {
  std::vector<LoadedObject> objects;
  dl_iterate_phdr(
      [](struct dl_phdr_info *info, size_t, void *data) {
        auto *list = static_cast<std::vector<LoadedObject> *>(data);
        uintptr_t lowest = UINTPTR_MAX;
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
        if (lowest == UINTPTR_MAX) return 0;  // the vDSO and the like have nothing to map
        uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        LoadedObject object;
        object.base = (info->dlpi_addr + lowest) & ~(page - 1);
        object.path = info->dlpi_name ? info->dlpi_name : "";
        list->push_back(std::move(object));
        return 0;
      },
      &objects);
  return objects;
}

uintptr_t ProgramBase() {
  static const uintptr_t base = [] {
    void *self = dlopen(nullptr, RTLD_LAZY);
    uintptr_t b = BaseOfLinkMap(LinkMapOf(self));
    dlclose(self);
    return b;
  }();
  return base;
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace winplat::host
