// Engine services of no drawing: EngCheckAbort, memory, semaphores, errors, debug output, text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

#include "engine_private.h"

using namespace winddi;

namespace {

std::atomic<uint64_t> g_abortGeneration{1};

// The last surface a thread asked about, while nothing changed: the answer is then one load of
// the job's cancel word.
struct AbortCache {
  const SURFOBJ *pso = nullptr;
  uint64_t generation = 0;
  std::shared_ptr<const winplat::spool::JobCancelState> job;
};
thread_local AbortCache t_abortCache;

}  // namespace

void winddi::InvalidateAbortCache() { g_abortGeneration.fetch_add(1, std::memory_order_acq_rel); }

BOOL APIENTRY EngCheckAbort(SURFOBJ *pso) {
  AbortCache &cache = t_abortCache;
  if (pso && cache.pso == pso && cache.generation == g_abortGeneration.load(std::memory_order_acquire))
    return cache.job->Cancelled() ? TRUE : FALSE;
  std::function<bool()> query;
  {
    std::lock_guard lock(EngineLock());
    EngSurface *s = SurfaceOf(pso);
    EngDevice *device = s ? FindDevice(s->so.hdev) : nullptr;
    if (!device) return FALSE;
    if (device->job) {
      cache.pso = pso;
      cache.generation = g_abortGeneration.load(std::memory_order_acquire);
      cache.job = device->job;
      return device->job->Cancelled() ? TRUE : FALSE;
    }
    if (!device->info.aborted) return FALSE;
    query = device->info.aborted;
  }
  return query() ? TRUE : FALSE;
}

PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG cjMemSize, ULONG ulTag) {
  if (cjMemSize == 0) return nullptr;
  void *p = (Flags & FL_ZERO_MEMORY) ? calloc(1, cjMemSize) : malloc(cjMemSize);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

VOID APIENTRY EngFreeMem(PVOID pv) { free(pv); }

PVOID APIENTRY EngAllocUserMem(SIZE_T cj, ULONG tag) { return cj ? calloc(1, cj) : nullptr; }

VOID APIENTRY EngFreeUserMem(PVOID pv) { free(pv); }

struct _ENGSAFESEMAPHORE_OPAQUE {
  std::recursive_mutex mutex;
};

HSEMAPHORE APIENTRY EngCreateSemaphore(void) { return new (std::nothrow) _ENGSAFESEMAPHORE_OPAQUE; }
VOID APIENTRY EngAcquireSemaphore(HSEMAPHORE hsem) {
  if (hsem) hsem->mutex.lock();
}
VOID APIENTRY EngReleaseSemaphore(HSEMAPHORE hsem) {
  if (hsem) hsem->mutex.unlock();
}
VOID APIENTRY EngDeleteSemaphore(HSEMAPHORE hsem) { delete hsem; }

VOID APIENTRY EngSetLastError(ULONG iError) { SetLastError(iError); }
ULONG APIENTRY EngGetLastError(void) { return GetLastError(); }

VOID APIENTRY EngDebugPrint(PCHAR StandardPrefix, PCHAR DebugMessage, va_list ap) {
  char buffer[1024];
  int n = snprintf(buffer, sizeof(buffer), "%s", StandardPrefix ? StandardPrefix : "");
  if (n < 0) n = 0;
  if (DebugMessage && static_cast<size_t>(n) < sizeof(buffer))
    vsnprintf(buffer + n, sizeof(buffer) - static_cast<size_t>(n), DebugMessage, ap);
  OutputDebugStringA(buffer);
}

VOID APIENTRY EngDebugBreak(void) { OutputDebugStringA("EngDebugBreak\n"); }

VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, ULONG *BytesInUnicodeString,
                                     PCHAR MultiByteString, ULONG BytesInMultiByteString) {
  int chars = MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString),
                                  UnicodeString, static_cast<int>(MaxBytesInUnicodeString / sizeof(WCHAR)));
  if (BytesInUnicodeString) *BytesInUnicodeString = static_cast<ULONG>(chars > 0 ? chars : 0) * sizeof(WCHAR);
}

VOID APIENTRY EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                     ULONG *BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, UnicodeString, static_cast<int>(BytesInUnicodeString / sizeof(WCHAR)),
                                  MultiByteString, static_cast<int>(MaxBytesInMultiByteString), nullptr, nullptr);
  if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(bytes > 0 ? bytes : 0);
}
