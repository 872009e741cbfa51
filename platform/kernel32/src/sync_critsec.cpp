// Critical sections: a recursive lock kept inside the CRITICAL_SECTION structure.
#include <cstring>

#include "host_thread.h"
#include "processthreadsapi.h"
#include "synchapi.h"

namespace {

static_assert(sizeof(HANDLE) == sizeof(uintptr_t));

DWORD Owner(LPCRITICAL_SECTION cs) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED)));
}

void SetOwner(LPCRITICAL_SECTION cs, DWORD threadId) {
  __atomic_store_n(&cs->OwningThread, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(threadId)), __ATOMIC_RELAXED);
}

bool TryLockWord(LPCRITICAL_SECTION cs) {
  LONG expected = 0;
  return __atomic_compare_exchange_n(&cs->LockCount, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

void Init(LPCRITICAL_SECTION cs, DWORD spinCount) {
  std::memset(cs, 0, sizeof *cs);
  // The high bits of a spin count are Windows flags (0x80000400: preallocate, 1024 spins).
  cs->SpinCount = spinCount & 0x00FFFFFF;
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { Init(lpCriticalSection, 0); }

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  Init(lpCriticalSection, dwSpinCount);
  return TRUE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  const DWORD self = GetCurrentThreadId();
  if (Owner(cs) == self) {
    ++cs->RecursionCount;
    return;
  }
  bool locked = false;
  for (ULONG_PTR spin = cs->SpinCount; spin > 0 && !locked; --spin) locked = TryLockWord(cs);
  if (!locked && !TryLockWord(cs)) {
    // 2 marks waiters, so the leaving owner wakes one.
    while (__atomic_exchange_n(&cs->LockCount, 2, __ATOMIC_ACQUIRE) != 0)
      winplat::host::FutexWait(reinterpret_cast<int32_t *>(&cs->LockCount), 2);
  }
  SetOwner(cs, self);
  cs->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  const DWORD self = GetCurrentThreadId();
  if (Owner(cs) == self) {
    ++cs->RecursionCount;
    return TRUE;
  }
  if (!TryLockWord(cs)) return FALSE;
  SetOwner(cs, self);
  cs->RecursionCount = 1;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Leaving a section the thread does not own is a caller's bug; it must not unlock another's.
  if (Owner(cs) != GetCurrentThreadId() || cs->RecursionCount <= 0) return;
  if (--cs->RecursionCount > 0) return;
  SetOwner(cs, 0);
  if (__atomic_exchange_n(&cs->LockCount, 0, __ATOMIC_RELEASE) == 2)
    winplat::host::FutexWakeOne(reinterpret_cast<int32_t *>(&cs->LockCount));
}
