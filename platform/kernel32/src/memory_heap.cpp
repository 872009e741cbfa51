// The process heap: block storage, the allocation-failure hooks and HeapAlloc and friends.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "host_mmap.h"
#include "host_system.h"
#include "machine_settings.h"
#include "memory_private.h"
#include "winplat/testhooks.h"

namespace winplat {
namespace {

std::atomic<uint64_t> g_failFrom{0};
std::atomic<uint64_t> g_requestsSinceHook{0};
std::atomic<SIZE_T> g_failAbove{0};

// The largest single request worth trying: what the host could commit (RAM and swap), and for a
// 32-bit process its 2 GB of user address space. Larger ones fail as they would on Windows,
// instead of reaching the host allocator.
SIZE_T LargestRequest() {
  static const SIZE_T limit = [] {
    host::MemoryFigures m = host::HostMemory();
    uint64_t commit = m.totalPhys + m.totalSwap;
    if (commit == 0) commit = uint64_t(1) << 32;
    if (commit > (uint64_t(1) << 40)) commit = uint64_t(1) << 40;
    if (ProcessIs32Bit() && commit > 0x7FFE0000u) commit = 0x7FFE0000u;
    return static_cast<SIZE_T>(commit);
  }();
  return limit;
}

// What the machine root says a single request may take (nothing when it sets no figure). Only
// large requests ask: the settings are a file.
std::optional<uint64_t> ReportedLimit() {
  std::optional<uint64_t> commit = RootSettingNumber("PageFileAvailBytes");
  if (!commit) commit = RootSettingNumber("MemoryAvailBytes");
  std::optional<uint64_t> space = RootSettingNumber("VirtualAvailBytes");
  if (commit && space) return std::min(*commit, *space);
  return commit ? commit : space;
}

constexpr SIZE_T kLargeRequest = 1 << 20;
constexpr SIZE_T kHostMappedBlock = 4 << 20;

bool RequestAllowed(SIZE_T bytes) {
  uint64_t n = ++g_requestsSinceHook;
  uint64_t from = g_failFrom.load();
  if (from != 0 && n >= from) return false;
  SIZE_T above = g_failAbove.load();
  if (above != 0 && bytes > above) return false;
  if (bytes >= kLargeRequest)
    if (auto limit = ReportedLimit(); limit && bytes > *limit) return false;
  return bytes <= LargestRequest();
}

std::mutex g_heapLock;
std::unordered_map<void *, memory::Storage> g_heapBlocks;

// The one heap of the process; its handle is the address of this object.
int g_processHeap;

bool IsProcessHeap(HANDLE heap) { return heap == &g_processHeap; }

}  // namespace

void FailAllocationsFrom(uint64_t nth) {
  g_requestsSinceHook = 0;
  g_failFrom = nth;
}

void FailAllocationsAbove(SIZE_T bytes) { g_failAbove = bytes; }

namespace memory {

DWORD Allocate(SIZE_T bytes, bool zero, Storage *out) {
  if (!RequestAllowed(bytes)) return ERROR_NOT_ENOUGH_MEMORY;
  if (bytes >= kHostMappedBlock) {
    // Page images and DIBs: fresh zeroed memory in huge pages, given back whole when freed.
    SIZE_T capacity = 0;
    if (void *p = host::MapLargeBlock(bytes, &capacity)) {
      *out = Storage{p, bytes, capacity, true};
      return ERROR_SUCCESS;
    }
  }
  SIZE_T real = bytes ? bytes : 1;
  void *p = zero ? std::calloc(1, real) : std::malloc(real);
  if (!p) return ERROR_NOT_ENOUGH_MEMORY;
  *out = Storage{p, bytes, real};
  return ERROR_SUCCESS;
}

DWORD Resize(Storage *storage, SIZE_T bytes, bool zero, bool mayMove) {
  if (bytes <= storage->capacity && storage->data) {
    if (zero && bytes > storage->size)
      std::memset(static_cast<char *>(storage->data) + storage->size, 0, bytes - storage->size);
    storage->size = bytes;
    return ERROR_SUCCESS;
  }
  if (!mayMove) return ERROR_NOT_ENOUGH_MEMORY;
  Storage fresh;
  if (DWORD err = Allocate(bytes, false, &fresh); err != ERROR_SUCCESS) return err;
  if (storage->data) std::memcpy(fresh.data, storage->data, storage->size);
  SIZE_T kept = storage->data ? storage->size : 0;
  if (zero) std::memset(static_cast<char *>(fresh.data) + kept, 0, bytes - kept);
  Release(storage);
  *storage = fresh;
  return ERROR_SUCCESS;
}

void Release(Storage *storage) {
  if (storage->hostMapped)
    host::UnmapRange(storage->data, storage->capacity);
  else
    std::free(storage->data);
  *storage = Storage{};
}

DWORD HeapBlockAlloc(SIZE_T bytes, bool zero, void **out) {
  Storage s;
  if (DWORD err = Allocate(bytes, zero, &s); err != ERROR_SUCCESS) return err;
  std::lock_guard<std::mutex> lock(g_heapLock);
  g_heapBlocks[s.data] = s;
  *out = s.data;
  return ERROR_SUCCESS;
}

DWORD HeapBlockFree(void *block) {
  Storage s;
  if (!HeapBlockDetach(block, &s)) return ERROR_INVALID_PARAMETER;
  Release(&s);
  return ERROR_SUCCESS;
}

bool HeapBlockSize(const void *block, SIZE_T *size) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  auto it = g_heapBlocks.find(const_cast<void *>(block));
  if (it == g_heapBlocks.end()) return false;
  *size = it->second.size;
  return true;
}

DWORD HeapBlockResize(void *block, SIZE_T bytes, bool zero, bool mayMove, void **out) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  auto it = g_heapBlocks.find(block);
  if (it == g_heapBlocks.end()) return ERROR_INVALID_PARAMETER;
  Storage s = it->second;
  if (DWORD err = Resize(&s, bytes, zero, mayMove); err != ERROR_SUCCESS) return err;
  if (s.data != block) {
    g_heapBlocks.erase(it);
    g_heapBlocks[s.data] = s;
  } else {
    it->second = s;
  }
  *out = s.data;
  return ERROR_SUCCESS;
}

bool HeapBlockDetach(void *block, Storage *out) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  auto it = g_heapBlocks.find(block);
  if (it == g_heapBlocks.end()) return false;
  *out = it->second;
  g_heapBlocks.erase(it);
  return true;
}

}  // namespace memory
}  // namespace winplat

using namespace winplat;

HANDLE WINAPI GetProcessHeap(void) { return &g_processHeap; }

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void *p = nullptr;
  if (DWORD err = memory::HeapBlockAlloc(dwBytes, dwFlags & HEAP_ZERO_MEMORY, &p); err != ERROR_SUCCESS) {
    SetLastError(err);
    return nullptr;
  }
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!lpMem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void *p = nullptr;
  DWORD err = memory::HeapBlockResize(lpMem, dwBytes, dwFlags & HEAP_ZERO_MEMORY,
                                      !(dwFlags & HEAP_REALLOC_IN_PLACE_ONLY), &p);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return nullptr;
  }
  return p;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  if (!IsProcessHeap(hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpMem) return TRUE;
  if (DWORD err = memory::HeapBlockFree(lpMem); err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  SIZE_T size = 0;
  if (!IsProcessHeap(hHeap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<SIZE_T>(-1);
  }
  if (!memory::HeapBlockSize(lpMem, &size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return size;
}
