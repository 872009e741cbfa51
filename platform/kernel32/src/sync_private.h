// Kernel objects of the synchronisation and thread calls, shared by this folder's sources.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "host_objects.h"
#include "processthreadsapi.h"
#include "synchapi.h"
#include "winplat/handles.h"
#include "winplat/security.h"

namespace winplat {

// ---- Named objects: one file per name in the root's run-time folder.

enum class NamedKind : uint16_t { Mutex = 1, Event = 2, Semaphore = 3 };

// The record at the start of a named object's file, read and written by every process.
struct NamedObjectRecord {
  uint32_t magic;
  uint16_t version;
  uint16_t kind;  // NamedKind
  int32_t value;  // mutex: 1 while a thread owns it; event: 1 when signalled; semaphore: count
  int32_t limit;  // event: 1 for manual reset; semaphore: maximum count
  uint32_t nameLength;
  WCHAR name[MAX_PATH];  // the name after its namespace prefix
};
static_assert(sizeof(NamedObjectRecord) == 540 && offsetof(NamedObjectRecord, value) == 8 &&
                  offsetof(NamedObjectRecord, name) == 20,
              "named object record layout");
constexpr uint32_t kNamedObjectMagic = 0x4A424F57;  // "WOBJ"
constexpr uint16_t kNamedObjectVersion = 1;

// This process's hold on a named object's file.
class NamedBacking {
 public:
  NamedBacking(std::string dir, std::string path, std::unique_ptr<host::ObjectFile> file, ObjectSecurity security)
      : dir_(std::move(dir)), path_(std::move(path)), file_(std::move(file)), security_(std::move(security)) {}
  const std::string &dir() const { return dir_; }
  const std::string &path() const { return path_; }
  // The descriptor the object was created with (fixed for its life).
  const ObjectSecurity &security() const { return security_; }
  // The file may be reopened for writing (with WaitLock held), so use it with WaitLock held.
  host::ObjectFile &file() { return *file_; }
  std::unique_ptr<host::ObjectFile> ReplaceFile(std::unique_ptr<host::ObjectFile> file) {
    file_.swap(file);
    return file;
  }
  // Runs |change| on the record with its state locked; it returns true to write it back.
  template <class F>
  bool Update(F change) {
    NamedObjectRecord r;
    return file_->UpdateState(&r, sizeof r, [&] { return change(r); });
  }
  bool Read(NamedObjectRecord *r) { return file_->ReadState(r, sizeof *r); }

 private:
  std::string dir_;
  std::string path_;
  std::unique_ptr<host::ObjectFile> file_;
  ObjectSecurity security_;
};

struct NamedRequest {
  NamedKind kind;
  ObjectKind objectKind;
  LPCWSTR name;
  bool create;
  bool writable;  // the handle needs more than READ_CONTROL
  const SECURITY_ATTRIBUTES *security;
  NamedObjectRecord initial;  // value and limit of a new object
  GenericMapping mapping;     // of the kind's rights
  DWORD access;               // the rights an existing object must grant (mapped)
  bool maximumAllowed;        // or whichever it grants, when it grants any
};
// Builds the object around its file (nullptr for an unnamed object) and record; |created|:
// the object is new. Runs with the name's locks held, so a new mutex is owned before anyone
// else can open it.
using NamedFactory = std::function<std::shared_ptr<Waitable>(std::shared_ptr<NamedBacking>, const NamedObjectRecord &,
                                                             bool created)>;

// The object named by |request|: this process's object of that name, or one |make| builds
// around the object file (new, or opened from another process: |*existed|), with the rights the
// handle gets in |*granted| (all of the kind's for a new object). nullptr and *error on failure
// (ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE for another kind, ERROR_ACCESS_DENIED when the
// object's DACL does not grant the rights asked for, ERROR_INVALID_SECURITY_DESCR,
// ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE...).
std::shared_ptr<Waitable> OpenNamedObject(const NamedRequest &request, const NamedFactory &make, bool *existed,
                                          DWORD *granted, DWORD *error);
// Called by a named object's destructor: gives up this process's hold on the name.
void ReleaseNamedObject(const std::shared_ptr<NamedBacking> &backing);

// ---- Objects

class SyncObject : public Waitable {
 public:
  SyncObject(ObjectKind kind, std::shared_ptr<NamedBacking> named) : Waitable(kind), named_(std::move(named)) {}
  ~SyncObject() override {
    if (named_) ReleaseNamedObject(named_);
  }
  bool ChangesElsewhere() const override { return named_ != nullptr; }

 protected:
  std::shared_ptr<NamedBacking> named_;
};

// Every member below is used with WaitLock() held.
class EventObject : public SyncObject {
 public:
  EventObject(bool manualReset, bool signaled, std::shared_ptr<NamedBacking> named)
      : SyncObject(ObjectKind::Event, std::move(named)), manualReset_(manualReset), signaled_(signaled) {}
  bool IsSignaled(DWORD threadId) override;
  bool Acquire(DWORD threadId) override;
  void Unclaim(DWORD threadId) override;
  void SetSignaled(bool signaled);
  bool manualReset() const { return manualReset_; }

 private:
  bool manualReset_;
  bool signaled_;        // unnamed events; a named event's state is in its file
  bool claimed_ = false;  // IsSignaled reset a named auto-reset event for the waiter
};

class MutexObject : public SyncObject, public std::enable_shared_from_this<MutexObject> {
 public:
  explicit MutexObject(std::shared_ptr<NamedBacking> named) : SyncObject(ObjectKind::Mutex, std::move(named)) {}
  bool IsSignaled(DWORD threadId) override;
  bool Acquire(DWORD threadId) override;
  void Unclaim(DWORD threadId) override;
  // ERROR_SUCCESS or ERROR_NOT_OWNER.
  DWORD Release(DWORD threadId);
  // Thread |threadId| ended owning the mutex: the next owner learns it was abandoned.
  void Abandon(DWORD threadId);

 private:
  DWORD owner_ = 0;
  DWORD recursion_ = 0;
  bool abandoned_ = false;  // unnamed mutexes; a named one keeps the mark in its file
  bool hostLocked_ = false;  // this process holds the file's ownership lock
};

class SemaphoreObject : public SyncObject {
 public:
  SemaphoreObject(LONG count, LONG maximum, std::shared_ptr<NamedBacking> named)
      : SyncObject(ObjectKind::Semaphore, std::move(named)), count_(count), maximum_(maximum) {}
  bool IsSignaled(DWORD threadId) override;
  bool Acquire(DWORD threadId) override;
  void Unclaim(DWORD threadId) override;
  // ERROR_SUCCESS or ERROR_TOO_MANY_POSTS.
  DWORD Release(LONG count, LONG *previous);

 private:
  LONG count_;
  LONG maximum_;
  bool claimed_ = false;  // IsSignaled took a named semaphore's count for the waiter
};

class ThreadObject : public Waitable {
 public:
  explicit ThreadObject(DWORD id) : Waitable(ObjectKind::Thread), id_(id) {}
  bool IsSignaled(DWORD) override { return ended_; }
  DWORD id() const { return id_; }
  // With WaitLock held:
  bool ended() const { return ended_; }
  DWORD exitCode() const { return ended_ ? exitCode_ : STILL_ACTIVE; }
  void End(DWORD exitCode) {
    exitCode_ = exitCode;
    ended_ = true;
  }
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;

 private:
  DWORD id_;
  DWORD exitCode_ = STILL_ACTIVE;
  bool ended_ = false;
};

// ---- Threads (thread_state.cpp)

// The calling thread's object, made on first use for threads not started by CreateThread.
std::shared_ptr<ThreadObject> CurrentThreadObject();
// With WaitLock held: thread |threadId| took or gave up |mutex|.
void NoteMutexOwned(DWORD threadId, const std::shared_ptr<MutexObject> &mutex);
void NoteMutexReleased(DWORD threadId, const std::shared_ptr<MutexObject> &mutex);
// Binds a thread started by CreateThread to its object.
void BindCurrentThread(const std::shared_ptr<ThreadObject> &object);
// The exit code the calling thread's object gets when it ends (0 unless set).
void SetCurrentThreadExitCode(DWORD exitCode);
// The calling thread is ending: abandons its mutexes and signals its object. Idempotent; runs
// by itself at the end of every thread that used these calls.
void EndCurrentThread();
DWORD NewThreadId();

// ---- Handles and waits

inline const HANDLE kCurrentProcessHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline const HANDLE kCurrentThreadHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The object behind |handle| when it is of |kind| and has |access|; else nullptr after
// SetLastError (ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED). GetCurrentThread() resolves.
std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle, ObjectKind kind, DWORD access);
template <class T>
std::shared_ptr<T> ObjectFromHandleAs(HANDLE handle, ObjectKind kind, DWORD access) {
  return std::static_pointer_cast<T>(ObjectFromHandle(handle, kind, access));
}

// With WaitLock held: offers |object| to the waits blocked on it, oldest first, while
// |available| says it is still signalled (PulseEvent).
void OfferToBlockedWaits(Waitable *object, const std::function<bool()> &available);

}  // namespace winplat
