// Per-thread state: thread ids, the calling thread's object, and the mutexes each thread owns.
#include <atomic>
#include <unordered_map>
#include <vector>

#include "sync_private.h"

namespace winplat {
namespace {

// Ids are multiples of 4 as on Windows, unique in this process and never reused.
std::atomic<DWORD> g_nextThreadId{4};

struct ThreadRecord {
  DWORD id = 0;
  DWORD exitCode = 0;
  bool ended = false;
  std::shared_ptr<ThreadObject> object;
  ~ThreadRecord() {
    if (id) EndCurrentThread();
  }
};

thread_local ThreadRecord t_thread;

ThreadRecord &Current() {
  if (!t_thread.id) t_thread.id = NewThreadId();
  return t_thread;
}

// Mutexes owned by each thread, by thread id. Used with WaitLock held.
std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObject>>> &OwnedMutexes() {
  static auto *owned = new std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObject>>>();
  return *owned;
}

}  // namespace

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  ThreadRecord &t = Current();
  if (!t.object) t.object = std::make_shared<ThreadObject>(t.id);
  return t.object;
}

void BindCurrentThread(const std::shared_ptr<ThreadObject> &object) {
  t_thread.id = object->id();
  t_thread.object = object;
}

void SetCurrentThreadExitCode(DWORD exitCode) { Current().exitCode = exitCode; }

void NoteMutexOwned(DWORD threadId, const std::shared_ptr<MutexObject> &mutex) {
  OwnedMutexes()[threadId].push_back(mutex);
}

void NoteMutexReleased(DWORD threadId, const std::shared_ptr<MutexObject> &mutex) {
  auto &owned = OwnedMutexes();
  auto it = owned.find(threadId);
  if (it == owned.end()) return;
  auto &list = it->second;
  // No lock() here: a last reference must not be dropped with WaitLock held.
  std::erase_if(list, [&](const std::weak_ptr<MutexObject> &w) {
    return w.expired() || (!w.owner_before(mutex) && !mutex.owner_before(w));
  });
  if (list.empty()) owned.erase(it);
}

void EndCurrentThread() {
  ThreadRecord &t = t_thread;
  if (!t.id || t.ended) return;
  t.ended = true;
  std::vector<std::shared_ptr<MutexObject>> abandoned;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    auto &owned = OwnedMutexes();
    auto it = owned.find(t.id);
    if (it != owned.end()) {
      for (auto &w : it->second) {
        if (auto m = w.lock()) {
          m->Abandon(t.id);
          abandoned.push_back(std::move(m));
        }
      }
      owned.erase(it);
    }
    if (t.object) t.object->End(t.exitCode);
    WaitChanged();
  }
}

}  // namespace winplat

DWORD WINAPI GetCurrentThreadId(void) { return winplat::Current().id; }
HANDLE WINAPI GetCurrentThread(void) { return winplat::kCurrentThreadHandle; }
HANDLE WINAPI GetCurrentProcess(void) { return winplat::kCurrentProcessHandle; }
