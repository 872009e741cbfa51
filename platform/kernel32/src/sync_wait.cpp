// WaitForSingleObject, WaitForMultipleObjects and MsgWaitForMultipleObjects(Ex).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "errhandlingapi.h"
#include "sync_private.h"
#include "winplat/sync.h"

namespace winplat {
namespace {

constexpr DWORD kPending = 0xFFFFFFFE;
// How often a wait re-checks objects that other processes change.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::atomic<InputPendingHook> g_inputHook{nullptr};

// A thread's wait, visible to PulseEvent while it blocks. Used with WaitLock held.
struct WaitBlock {
  DWORD threadId;
  std::vector<std::shared_ptr<Waitable>> objects;
  bool waitAll;
  bool forInput;
  DWORD wakeMask;
  DWORD flags;
  DWORD result = kPending;
};

std::vector<WaitBlock *> &BlockedWaits() {
  static auto *blocks = new std::vector<WaitBlock *>();
  return *blocks;
}

// The calling process: waits on it last as long as the process.
class CurrentProcessObject : public Waitable {
 public:
  CurrentProcessObject() : Waitable(ObjectKind::Process) {}
  bool IsSignaled(DWORD) override { return false; }
};

bool InputPending(const WaitBlock &block) {
  InputPendingHook hook = g_inputHook.load();
  return hook && hook(block.threadId, block.wakeMask, block.flags);
}

// Satisfies the wait if it can: acquires its objects and returns its result, else kPending.
DWORD TrySatisfy(WaitBlock &block) {
  const size_t count = block.objects.size();
  if (!block.waitAll) {
    for (size_t i = 0; i < count; ++i) {
      if (block.objects[i]->IsSignaled(block.threadId))
        return (block.objects[i]->Acquire(block.threadId) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
    }
    return block.forInput && InputPending(block) ? WAIT_OBJECT_0 + static_cast<DWORD>(count) : kPending;
  }
  size_t ready = 0;
  while (ready < count && block.objects[ready]->IsSignaled(block.threadId)) ++ready;
  if (ready < count || (block.forInput && !InputPending(block))) {
    while (ready > 0) block.objects[--ready]->Unclaim(block.threadId);
    return kPending;
  }
  DWORD result = WAIT_OBJECT_0;
  for (size_t i = 0; i < count; ++i) {
    if (block.objects[i]->Acquire(block.threadId) && result == WAIT_OBJECT_0)
      result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
  }
  return result;
}

DWORD Fail(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

DWORD Wait(DWORD count, const HANDLE *handles, bool waitAll, DWORD timeout, bool forInput, DWORD wakeMask,
           DWORD flags) {
  const DWORD limit = forInput ? MAXIMUM_WAIT_OBJECTS - 1 : MAXIMUM_WAIT_OBJECTS;
  if ((count == 0 && !forInput) || count > limit || (count > 0 && !handles)) return Fail(ERROR_INVALID_PARAMETER);
  WaitBlock block;
  block.threadId = GetCurrentThreadId();
  block.waitAll = waitAll;
  block.forInput = forInput;
  block.wakeMask = wakeMask;
  block.flags = flags;
  block.objects.reserve(count);
  bool poll = false;
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<Waitable> object;
    if (handles[i] == kCurrentProcessHandle) {
      static auto *process = new std::shared_ptr<Waitable>(std::make_shared<CurrentProcessObject>());
      object = *process;
    } else if (handles[i] == kCurrentThreadHandle) {
      object = CurrentThreadObject();
    } else {
      DWORD access = 0;
      object = std::dynamic_pointer_cast<Waitable>(LookupHandle(handles[i], &access));
      if (!object) return Fail(ERROR_INVALID_HANDLE);
      if (!(access & SYNCHRONIZE)) return Fail(ERROR_ACCESS_DENIED);
    }
    // Waiting for all of one object twice cannot be satisfied as asked.
    if (waitAll && std::find(block.objects.begin(), block.objects.end(), object) != block.objects.end())
      return Fail(ERROR_INVALID_PARAMETER);
    poll = poll || object->ChangesElsewhere();
    block.objects.push_back(std::move(object));
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = timeout == INFINITE;
  const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout);
  DWORD result;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    result = TrySatisfy(block);
    if (result == kPending && timeout != 0) {
      auto &blocked = BlockedWaits();
      blocked.push_back(&block);
      for (;;) {
        if (poll)
          WaitCondition().wait_until(lock, std::min(deadline, Clock::now() + kPollInterval));
        else if (forever)
          WaitCondition().wait(lock);
        else
          WaitCondition().wait_until(lock, deadline);
        // A PulseEvent may have satisfied the wait already (objects acquired for this thread).
        result = block.result != kPending ? block.result : TrySatisfy(block);
        if (result != kPending || (!forever && Clock::now() >= deadline)) break;
      }
      blocked.erase(std::find(blocked.begin(), blocked.end(), &block));
    }
  }
  // The objects are released here, outside the lock: a last reference may close a name.
  return result == kPending ? WAIT_TIMEOUT : result;
}

}  // namespace

void OfferToBlockedWaits(Waitable *object, const std::function<bool()> &available) {
  for (WaitBlock *block : BlockedWaits()) {
    if (block->result != kPending) continue;
    bool waitsOnIt = std::any_of(block->objects.begin(), block->objects.end(),
                                 [&](const std::shared_ptr<Waitable> &o) { return o.get() == object; });
    if (!waitsOnIt) continue;
    if (!available()) break;
    block->result = TrySatisfy(*block);
  }
}

void SetInputPendingHook(InputPendingHook hook) {
  g_inputHook.store(hook);
  std::lock_guard<std::mutex> lock(WaitLock());
  WaitChanged();
}

std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle, ObjectKind kind, DWORD access) {
  if (handle == kCurrentThreadHandle && kind == ObjectKind::Thread) return CurrentThreadObject();
  DWORD granted = 0;
  auto object = LookupHandle(handle, &granted);
  if (!object || object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((granted & access) != access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

}  // namespace winplat

using namespace winplat;

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return Wait(1, &hHandle, false, dwMilliseconds, false, 0, 0);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return Wait(nCount, lpHandles, bWaitAll, dwMilliseconds, false, 0, 0);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                       DWORD dwWakeMask) {
  return Wait(nCount, pHandles, fWaitAll, dwMilliseconds, true, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE *pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                         DWORD dwFlags) {
  if (dwFlags & ~(MWMO_WAITALL | MWMO_ALERTABLE | MWMO_INPUTAVAILABLE)) return Fail(ERROR_INVALID_PARAMETER);
  return Wait(nCount, pHandles, (dwFlags & MWMO_WAITALL) != 0, dwMilliseconds, true, dwWakeMask, dwFlags);
}
