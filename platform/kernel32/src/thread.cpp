// CreateThread and the calls on thread handles; Sleep and SwitchToThread; the CRT's thread calls.
#include <algorithm>
#include <cerrno>

#include "errhandlingapi.h"
#include "handleapi.h"
#include "host_thread.h"
#include "sync_private.h"

namespace winplat {
namespace {

struct StartInfo {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE routine;
  void *parameter;
};

void *ThreadMain(void *arg) {
  std::unique_ptr<StartInfo> info(static_cast<StartInfo *>(arg));
  BindCurrentThread(info->object);
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    WaitCondition().wait(lock, [&] { return info->object->suspendCount == 0; });
  }
  // Runs after ExitThread has unwound the stack too.
  struct EndGuard {
    ~EndGuard() { EndCurrentThread(); }
  } guard;
  SetCurrentThreadExitCode(info->routine(info->parameter));
  return nullptr;
}

// At least what was asked, in 64 KB steps. A commit size (the default) below the host's
// default stack gets the default, as Windows gives such threads the default reserve.
bool StackSizeFor(SIZE_T requested, DWORD flags, size_t *size) {
  constexpr size_t kGranularity = 64 * 1024;
  if (requested > SIZE_MAX - kGranularity) return false;
  size_t rounded = (requested + kGranularity - 1) / kGranularity * kGranularity;
  size_t minimum = (flags & STACK_SIZE_PARAM_IS_A_RESERVATION) ? 4 * kGranularity : host::DefaultStackSize();
  *size = std::max(rounded, minimum);
  return true;
}

bool ValidPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  size_t stackSize = 0;
  if (!lpStartAddress || !StackSizeFor(dwStackSize, dwCreationFlags, &stackSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(NewThreadId());
  object->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  HANDLE handle = InsertHandle(object, THREAD_ALL_ACCESS);
  auto *info = new StartInfo{object, lpStartAddress, lpParameter};
  if (!host::StartThread(ThreadMain, info, stackSize)) {
    delete info;
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = object->id();
  return handle;
}

void WINAPI ExitThread(DWORD dwExitCode) {
  SetCurrentThreadExitCode(dwExitCode);
  host::ExitCurrentThread();
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = ObjectFromHandleAs<ThreadObject>(hThread, ObjectKind::Thread, THREAD_QUERY_LIMITED_INFORMATION);
  if (!thread) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  *lpExitCode = thread->exitCode();
  return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = ObjectFromHandleAs<ThreadObject>(hThread, ObjectKind::Thread, THREAD_SUSPEND_RESUME);
  if (!thread) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lock(WaitLock());
  DWORD previous = thread->suspendCount;
  if (previous > 0 && --thread->suspendCount == 0) WaitChanged();
  return previous;
}

// Priorities are recorded only: every thread runs at the host's normal priority.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = ObjectFromHandleAs<ThreadObject>(hThread, ObjectKind::Thread, THREAD_SET_LIMITED_INFORMATION);
  if (!thread) return FALSE;
  if (!ValidPriority(nPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  thread->priority = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = ObjectFromHandleAs<ThreadObject>(hThread, ObjectKind::Thread, THREAD_QUERY_LIMITED_INFORMATION);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(WaitLock());
  return thread->priority;
}

BOOL WINAPI SwitchToThread(void) {
  host::YieldProcessor();
  return TRUE;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    host::YieldProcessor();
    return;
  }
  if (dwMilliseconds != INFINITE) {
    host::SleepMilliseconds(dwMilliseconds);
    return;
  }
  for (;;) host::SleepMilliseconds(24u * 3600u * 1000u);
}

uintptr_t _beginthreadex(void *security, unsigned stack_size, unsigned(WINAPI *start_address)(void *), void *arglist,
                         unsigned initflag, unsigned *thrdaddr) {
  if (!start_address) {
    errno = EINVAL;
    return 0;
  }
  DWORD id = 0;
  HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size, start_address, arglist,
                               initflag, &id);
  if (!handle) {
    errno = EAGAIN;
    return 0;
  }
  if (thrdaddr) *thrdaddr = id;
  return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned retval) { ExitThread(retval); }
