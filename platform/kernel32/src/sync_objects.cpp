// Events, mutexes and semaphores: their wait semantics and the calls that make and change them.
#include "errhandlingapi.h"
#include "sync_private.h"
#include "winplat/text.h"

namespace winplat {

// ---- Events

bool EventObject::IsSignaled(DWORD) {
  if (!named_) return signaled_;
  if (claimed_) return true;
  bool signaled = false;
  named_->Update([&](NamedObjectRecord &r) {
    signaled = r.value != 0;
    if (!signaled || manualReset_) return false;
    r.value = 0;  // reserved for this waiter until Acquire or Unclaim
    claimed_ = true;
    return true;
  });
  return signaled;
}

bool EventObject::Acquire(DWORD) {
  if (named_)
    claimed_ = false;
  else if (!manualReset_)
    signaled_ = false;
  return false;
}

void EventObject::Unclaim(DWORD) {
  if (!claimed_) return;
  claimed_ = false;
  named_->Update([](NamedObjectRecord &r) {
    r.value = 1;
    return true;
  });
}

void EventObject::SetSignaled(bool signaled) {
  if (!named_) {
    signaled_ = signaled;
    return;
  }
  named_->Update([&](NamedObjectRecord &r) {
    r.value = signaled ? 1 : 0;
    return true;
  });
}

// ---- Mutexes

bool MutexObject::IsSignaled(DWORD threadId) {
  if (owner_ == threadId) return true;
  if (owner_ != 0) return false;
  if (named_ && !hostLocked_) {
    // Another process's owner holds the lock; taking it reserves the mutex for this waiter.
    if (!named_->file().TryLockOwnership()) return false;
    hostLocked_ = true;
  }
  return true;
}

bool MutexObject::Acquire(DWORD threadId) {
  if (owner_ == threadId) {
    ++recursion_;
    return false;
  }
  owner_ = threadId;
  recursion_ = 1;
  bool abandoned = abandoned_;
  abandoned_ = false;
  if (named_) {
    named_->Update([&](NamedObjectRecord &r) {
      abandoned = r.value != 0;  // the last owner ended without releasing it
      r.value = 1;
      return true;
    });
  }
  NoteMutexOwned(threadId, shared_from_this());
  return abandoned;
}

void MutexObject::Unclaim(DWORD) {
  if (named_ && owner_ == 0 && hostLocked_) {
    named_->file().UnlockOwnership();
    hostLocked_ = false;
  }
}

DWORD MutexObject::Release(DWORD threadId) {
  if (owner_ != threadId || owner_ == 0) return ERROR_NOT_OWNER;
  if (--recursion_ > 0) return ERROR_SUCCESS;
  owner_ = 0;
  NoteMutexReleased(threadId, shared_from_this());
  if (named_) {
    named_->Update([](NamedObjectRecord &r) {
      r.value = 0;
      return true;
    });
    named_->file().UnlockOwnership();
    hostLocked_ = false;
  }
  return ERROR_SUCCESS;
}

void MutexObject::Abandon(DWORD threadId) {
  if (owner_ != threadId || owner_ == 0) return;
  owner_ = 0;
  recursion_ = 0;
  if (named_) {
    named_->file().UnlockOwnership();  // the record still says owned: the next owner sees it
    hostLocked_ = false;
  } else {
    abandoned_ = true;
  }
}

// ---- Semaphores

bool SemaphoreObject::IsSignaled(DWORD) {
  if (!named_) return count_ > 0;
  if (claimed_) return true;
  named_->Update([&](NamedObjectRecord &r) {
    if (r.value <= 0) return false;
    --r.value;  // reserved for this waiter until Acquire or Unclaim
    claimed_ = true;
    return true;
  });
  return claimed_;
}

bool SemaphoreObject::Acquire(DWORD) {
  if (named_)
    claimed_ = false;
  else
    --count_;
  return false;
}

void SemaphoreObject::Unclaim(DWORD) {
  if (!claimed_) return;
  claimed_ = false;
  named_->Update([](NamedObjectRecord &r) {
    if (r.value >= r.limit) return false;
    ++r.value;
    return true;
  });
}

DWORD SemaphoreObject::Release(LONG count, LONG *previous) {
  DWORD error = ERROR_SUCCESS;
  auto add = [&](LONG &current, LONG maximum) {
    if (int64_t(current) + count > maximum) {
      error = ERROR_TOO_MANY_POSTS;
      return false;
    }
    if (previous) *previous = current;
    current += count;
    return true;
  };
  if (!named_) {
    add(count_, maximum_);
    return error;
  }
  if (!named_->Update([&](NamedObjectRecord &r) { return add(r.value, r.limit); }) && error == ERROR_SUCCESS)
    error = ERROR_GEN_FAILURE;
  return error;
}

namespace {

// Generic rights as Windows maps them for each kind of object.
struct KindRights {
  ObjectKind kind;
  NamedKind named;
  GenericMapping mapping;
  DWORD all;
};
constexpr KindRights kEventRights = {
    ObjectKind::Event,
    NamedKind::Event,
    {STANDARD_RIGHTS_READ | EVENT_QUERY_STATE, STANDARD_RIGHTS_WRITE | EVENT_MODIFY_STATE,
     STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, EVENT_ALL_ACCESS},
    EVENT_ALL_ACCESS};
constexpr KindRights kMutexRights = {
    ObjectKind::Mutex,
    NamedKind::Mutex,
    {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE, STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,
     MUTEX_ALL_ACCESS},
    MUTEX_ALL_ACCESS};
constexpr KindRights kSemaphoreRights = {
    ObjectKind::Semaphore,
    NamedKind::Semaphore,
    {STANDARD_RIGHTS_READ | SEMAPHORE_QUERY_STATE, STANDARD_RIGHTS_WRITE | SEMAPHORE_MODIFY_STATE,
     STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, SEMAPHORE_ALL_ACCESS},
    SEMAPHORE_ALL_ACCESS};

// Creates (or, when |name| exists, opens) an object; |make| builds it from its record.
HANDLE CreateObject(const KindRights &rights, const SECURITY_ATTRIBUTES *security, LPCWSTR name,
                    NamedObjectRecord initial, const NamedFactory &make) {
  if (!name || !*name) {
    HANDLE handle = InsertHandle(make(nullptr, initial, true), rights.all);
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  // An existing object is opened with every right, which its DACL may refuse.
  NamedRequest request = {rights.named, rights.kind, name, true, true, security, initial, rights.mapping,
                          rights.all, false};
  bool existed = false;
  DWORD granted = 0, error = ERROR_SUCCESS;
  auto object = OpenNamedObject(request, make, &existed, &granted, &error);
  if (!object) {
    SetLastError(error);
    return nullptr;
  }
  HANDLE handle = InsertHandle(object, granted);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenObject(const KindRights &rights, DWORD desiredAccess, LPCWSTR name, const NamedFactory &make) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool maximum = (desiredAccess & MAXIMUM_ALLOWED) != 0;
  const DWORD access = MapGenericRights(desiredAccess & ~MAXIMUM_ALLOWED, rights.mapping);
  NamedRequest request = {rights.named, rights.kind, name, false, maximum || (access & ~READ_CONTROL) != 0,
                          nullptr, {}, rights.mapping, access, maximum};
  bool existed = false;
  DWORD granted = 0, error = ERROR_SUCCESS;
  auto object = OpenNamedObject(request, make, &existed, &granted, &error);
  if (!object) {
    SetLastError(error);
    return nullptr;
  }
  return InsertHandle(object, granted);
}

NamedFactory EventFactory(bool manualReset, bool initialState) {
  return [=](std::shared_ptr<NamedBacking> backing, const NamedObjectRecord &r, bool) -> std::shared_ptr<Waitable> {
    if (!backing) return std::make_shared<EventObject>(manualReset, initialState, nullptr);
    return std::make_shared<EventObject>(r.limit != 0, false, std::move(backing));
  };
}

// Only the creator of a new mutex becomes its initial owner.
NamedFactory MutexFactory(bool initialOwner) {
  return [=](std::shared_ptr<NamedBacking> backing, const NamedObjectRecord &, bool created) -> std::shared_ptr<Waitable> {
    auto mutex = std::make_shared<MutexObject>(std::move(backing));
    if (created && initialOwner) {
      DWORD self = GetCurrentThreadId();
      std::lock_guard<std::mutex> lock(WaitLock());
      if (mutex->IsSignaled(self)) mutex->Acquire(self);
    }
    return mutex;
  };
}

NamedFactory SemaphoreFactory(LONG initial, LONG maximum) {
  return [=](std::shared_ptr<NamedBacking> backing, const NamedObjectRecord &r, bool) -> std::shared_ptr<Waitable> {
    if (!backing) return std::make_shared<SemaphoreObject>(initial, maximum, nullptr);
    return std::make_shared<SemaphoreObject>(r.value, r.limit, std::move(backing));
  };
}

}  // namespace
}  // namespace winplat

using namespace winplat;

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName) {
  NamedObjectRecord initial = {};
  initial.value = bInitialState ? 1 : 0;
  initial.limit = bManualReset ? 1 : 0;
  return CreateObject(kEventRights, lpEventAttributes, lpName, initial, EventFactory(bManualReset, bInitialState));
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName) {
  if (!lpName) return CreateEventW(lpEventAttributes, bManualReset, bInitialState, nullptr);
  wstring name = FromAnsi(lpName);
  return CreateEventW(lpEventAttributes, bManualReset, bInitialState, name.c_str());
}

HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  return OpenObject(kEventRights, dwDesiredAccess, lpName, EventFactory(false, false));
}

namespace {

BOOL ChangeEvent(HANDLE hEvent, int change) {
  auto event = ObjectFromHandleAs<EventObject>(hEvent, ObjectKind::Event, EVENT_MODIFY_STATE);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (change == 2) {
      // Releases the threads waiting now (one for an auto-reset event), then resets.
      event->SetSignaled(true);
      OfferToBlockedWaits(event.get(), [&] { return event->manualReset() || event->IsSignaled(0); });
      event->Unclaim(0);
      event->SetSignaled(false);
    } else {
      event->SetSignaled(change == 1);
    }
    WaitChanged();
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, 1); }
BOOL WINAPI ResetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, 0); }
BOOL WINAPI PulseEvent(HANDLE hEvent) { return ChangeEvent(hEvent, 2); }

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  return CreateObject(kMutexRights, lpMutexAttributes, lpName, {}, MutexFactory(bInitialOwner));
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  if (!lpName) return CreateMutexW(lpMutexAttributes, bInitialOwner, nullptr);
  wstring name = FromAnsi(lpName);
  return CreateMutexW(lpMutexAttributes, bInitialOwner, name.c_str());
}

HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  return OpenObject(kMutexRights, dwDesiredAccess, lpName, MutexFactory(false));
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = ObjectFromHandleAs<MutexObject>(hMutex, ObjectKind::Mutex, 0);
  if (!mutex) return FALSE;
  DWORD self = GetCurrentThreadId();
  DWORD error;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    error = mutex->Release(self);
    if (!error) WaitChanged();
  }
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR lpName) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  NamedObjectRecord initial = {};
  initial.value = lInitialCount;
  initial.limit = lMaximumCount;
  return CreateObject(kSemaphoreRights, lpSemaphoreAttributes, lpName, initial,
                      SemaphoreFactory(lInitialCount, lMaximumCount));
}

HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  return OpenObject(kSemaphoreRights, dwDesiredAccess, lpName, SemaphoreFactory(0, 1));
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto semaphore = ObjectFromHandleAs<SemaphoreObject>(hSemaphore, ObjectKind::Semaphore, SEMAPHORE_MODIFY_STATE);
  if (!semaphore) return FALSE;
  DWORD error;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    error = semaphore->Release(lReleaseCount, lpPreviousCount);
    if (!error) WaitChanged();
  }
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
