// FindResource, LoadResource, LockResource, SizeofResource and FreeResource.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "errhandlingapi.h"
#include "resource_table.h"
#include "winresource.h"

namespace {

using winplat::resources::Table;

// What an HRSRC stands for: one resource's data. Handles are kept for the process's life, one
// per resource, so LoadResource can check the handle it is given.
struct ResourceInfo {
  const uint8_t *data;
  DWORD size;
};

std::mutex g_lock;
std::map<std::pair<const uint8_t *, DWORD>, std::unique_ptr<ResourceInfo>> g_infos;
std::set<const ResourceInfo *> g_known;

HRSRC HandleFor(const uint8_t *data, DWORD size) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto &slot = g_infos[{data, size}];
  if (!slot) {
    slot = std::make_unique<ResourceInfo>(ResourceInfo{data, size});
    g_known.insert(slot.get());
  }
  return reinterpret_cast<HRSRC>(slot.get());
}

const ResourceInfo *InfoOf(HRSRC handle) {
  auto *info = reinterpret_cast<const ResourceInfo *>(handle);
  std::lock_guard<std::mutex> guard(g_lock);
  return g_known.count(info) ? info : nullptr;
}

}  // namespace

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  Table table;
  DWORD error = winplat::resources::ModuleTable(hModule, &table);
  size_t index = 0;
  if (error == ERROR_SUCCESS)
    error = winplat::resources::Find(table, winplat::resources::MakeKey(lpType), winplat::resources::MakeKey(lpName),
                                     wLanguage, &index);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  winplat::ResourceTableEntry e = table.Entry(index);
  return HandleFor(table.Data(e), e.dataSize);
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return FindResourceExW(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

// The data stays where it is (the module's read-only data or the cached file table), so
// loading, locking and freeing need no work.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  const ResourceInfo *info = InfoOf(hResInfo);
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t *>(info->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const ResourceInfo *info = InfoOf(hResInfo);
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return info->size;
}

BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }
