// Thread-local storage slots: TlsAlloc, TlsFree, TlsGetValue, TlsSetValue.
#include <atomic>
#include <mutex>
#include <vector>

#include "errhandlingapi.h"
#include "processthreadsapi.h"

namespace {

// As many slots as Windows offers (64 + 1024 expansion slots).
constexpr DWORD kSlots = 1088;

// A slot's generation is odd while it is allocated; each TlsAlloc and TlsFree advances it, so
// a value stored before the slot was freed reads as NULL afterwards, as TlsFree clears it.
std::atomic<uint32_t> g_generation[kSlots];
std::mutex g_allocLock;

struct SlotValue {
  void *value = nullptr;
  uint32_t generation = 0;
};
thread_local std::vector<SlotValue> t_slots;

bool Allocated(DWORD index, uint32_t *generation) {
  if (index >= kSlots) return false;
  *generation = g_generation[index].load(std::memory_order_acquire);
  return (*generation & 1) != 0;
}

}  // namespace

DWORD WINAPI TlsAlloc(void) {
  std::lock_guard<std::mutex> lock(g_allocLock);
  for (DWORD i = 0; i < kSlots; ++i) {
    if ((g_generation[i].load() & 1) == 0) {
      g_generation[i].fetch_add(1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
  std::lock_guard<std::mutex> lock(g_allocLock);
  uint32_t generation;
  if (!Allocated(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_generation[dwTlsIndex].fetch_add(1, std::memory_order_release);
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
  uint32_t generation;
  if (!Allocated(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Success clears the last error, so a stored NULL can be told from a failure.
  SetLastError(ERROR_SUCCESS);
  if (dwTlsIndex >= t_slots.size() || t_slots[dwTlsIndex].generation != generation) return nullptr;
  return t_slots[dwTlsIndex].value;
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  uint32_t generation;
  if (!Allocated(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwTlsIndex >= t_slots.size()) t_slots.resize(dwTlsIndex + 1);
  t_slots[dwTlsIndex] = SlotValue{lpTlsValue, generation};
  return TRUE;
}
