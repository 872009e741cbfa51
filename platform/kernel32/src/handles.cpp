// The per-process handle table and CloseHandle.
#include "winplat/handles.h"

#include <mutex>
#include <unordered_map>

#include "handleapi.h"

namespace winplat {
namespace {

struct HandleEntry {
  std::shared_ptr<KernelObject> object;
  DWORD access;
};

std::mutex g_handleLock;
std::unordered_map<uintptr_t, HandleEntry> *g_handles;
uintptr_t g_nextHandle = 0x100;

std::unordered_map<uintptr_t, HandleEntry> &Table() {
  // Never destroyed: handles may be closed from static destructors of other modules.
  if (!g_handles) g_handles = new std::unordered_map<uintptr_t, HandleEntry>();
  return *g_handles;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) { return InsertHandle(std::move(object), 0xFFFFFFFF); }

HANDLE InsertHandle(std::shared_ptr<KernelObject> object, DWORD access) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> lock(g_handleLock);
  auto &table = Table();
  uintptr_t value;
  do {
    value = g_nextHandle;
    g_nextHandle += 4;
    if (g_nextHandle >= 0x7FFFFFF0) g_nextHandle = 0x100;
  } while (table.count(value));
  table.emplace(value, HandleEntry{std::move(object), access});
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) { return LookupHandle(handle, nullptr); }

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, DWORD *access) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  auto &table = Table();
  auto it = table.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.end()) return nullptr;
  if (access) *access = it->second.access;
  return it->second.object;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  auto &table = Table();
  auto it = table.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.end()) return nullptr;
  auto object = std::move(it->second.object);
  table.erase(it);
  return object;
}

}  // namespace winplat

BOOL WINAPI CloseHandle(HANDLE hObject) {
  // The object is destroyed outside the table lock: destructors may close other handles.
  auto object = winplat::RemoveHandle(hObject);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object.reset();
  return TRUE;
}
