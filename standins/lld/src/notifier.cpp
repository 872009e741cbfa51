// The notice thread: one per device, started with the first notice.
#include "notifier.h"

#include <cstdint>
#include <vector>

namespace lld {
namespace {

// Threads of notifiers stopped from their own callback; joined when the module is unloaded.
struct Orphans {
  std::mutex lock;
  std::vector<std::thread> threads;
  ~Orphans() {
    for (std::thread &t : threads) {
      if (!t.joinable()) continue;
      // A thread cannot join itself, so if the unloading runs on one of these threads, that one is
      // detached.
      if (t.get_id() == std::this_thread::get_id())
        t.detach();
      else
        t.join();
    }
  }
} g_orphans;

}  // namespace

// Stop leaves thread_ unjoinable on both of its paths; destroying a joinable std::thread would end
// the process.
Notifier::~Notifier() { Stop(); }

void Notifier::SetCallback(ScanDrvCallBack callback, void *context) {
  std::lock_guard<std::mutex> lock(state_->lock);
  state_->callback = callback;
  state_->context = context;
}

bool Notifier::HasCallback() const {
  std::lock_guard<std::mutex> lock(state_->lock);
  return state_->callback != nullptr;
}

void Notifier::Post(unsigned notice, int page, int status, Clock::time_point when) {
  std::lock_guard<std::mutex> lock(state_->lock);
  if (state_->stopping || !state_->callback) return;
  // With the last queued notice due at 100 ms, one posted for 80 ms is moved to 100 ms.
  if (!state_->queue.empty() && when < state_->queue.back().when) when = state_->queue.back().when;
  state_->queue.push_back(Item{notice, page, status, when});
  // The thread holds its own reference to the state, so it can finish after the notifier is gone.
  if (!thread_.joinable()) thread_ = std::thread([state = state_] { Run(state); });
  state_->wake.notify_all();
}

void Notifier::DropPending() {
  std::lock_guard<std::mutex> lock(state_->lock);
  state_->queue.clear();
}

void Notifier::Stop() {
  {
    // The lock is released before the join below, because Run needs it to finish.
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->stopping = true;
    state_->wake.notify_all();
  }
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Stopped from inside the callback: the thread ends when the callback returns.
    std::lock_guard<std::mutex> lock(g_orphans.lock);
    g_orphans.threads.push_back(std::move(thread_));
  } else {
    thread_.join();
  }
}

void Notifier::Run(const std::shared_ptr<State> &state) {
  std::unique_lock<std::mutex> lock(state->lock);
  for (;;) {
    if (state->queue.empty()) {
      if (state->stopping) return;
      state->wake.wait(lock);
      continue;
    }
    Item item = state->queue.front();
    if (!state->stopping && Clock::now() < item.when) {
      // Waking proves nothing: the queue may have been cleared or Stop called, so the loop checks
      // everything again.
      state->wake.wait_until(lock, item.when);
      continue;
    }
    state->queue.pop_front();
    if (state->stopping && item.when > Clock::now()) continue;  // not due yet: dropped with the device
    ScanDrvCallBack callback = state->callback;
    void *context = state->context;
    // The callback runs unlocked so that it can post, change the callback or stop the notifier. A
    // notice already taken here is still delivered after DropPending.
    lock.unlock();
    if (callback)
      callback(context, item.notice, reinterpret_cast<void *>(static_cast<intptr_t>(item.page)),
               reinterpret_cast<void *>(static_cast<intptr_t>(item.status)));
    lock.lock();
  }
}

}  // namespace lld
