// Platform-internal per-process handle table shared by every platform DLL.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "../windef.h"

namespace winplat {

enum class ObjectKind {
  File,
  FindFile,
  Event,
  Mutex,
  Semaphore,
  Thread,
  Process,
  FileMapping,
  Pipe,
  Other,
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  ObjectKind kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// An object a thread can wait on. Every wait in the process uses one lock and one condition
// variable (WaitLock/WaitChanged), which keeps WaitForMultipleObjects(bWaitAll) exact.
class Waitable : public KernelObject {
 public:
  using KernelObject::KernelObject;
  // Both called with WaitLock() held. IsSignaled: would a wait by |threadId| be satisfied now?
  virtual bool IsSignaled(DWORD threadId) = 0;
  // The wait was satisfied: reset an auto-reset event, take a semaphore count or mutex
  // ownership. Returns true when a mutex was abandoned by its previous owner.
  virtual bool Acquire(DWORD threadId) { return false; }
  // IsSignaled answered true but the wait took nothing (a wait for all whose other objects
  // were not ready). Objects shared with other processes reserve their state in IsSignaled,
  // so no other process takes it before Acquire; this gives it back.
  virtual void Unclaim(DWORD threadId) {}
  // The state can also change in another process, which cannot call WaitChanged: waits on
  // this object re-check it at a short interval.
  virtual bool ChangesElsewhere() const { return false; }
};

std::mutex &WaitLock();
// Wake every waiter to re-check its objects. Change a Waitable's state with WaitLock held,
// then call this (a change made outside the lock can be missed by a waiter). The window
// layer calls it when a message is queued.
void WaitChanged();
std::condition_variable &WaitCondition();

// Handles are small multiples of 4, never 0 or INVALID_HANDLE_VALUE. A handle records the
// access rights it was opened with; inserted without them it has every right.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
HANDLE InsertHandle(std::shared_ptr<KernelObject> object, DWORD access);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, DWORD *access);
// Removes the handle; the object lives on while other handles or users hold it.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  auto object = LookupHandle(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

}  // namespace winplat
