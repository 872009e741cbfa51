// The window system's clock and timers: SetTimer/KillTimer, WM_TIMER generation, and the waker
// that rouses waiting threads when a real-time timer falls due.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <queue>
#include <thread>

#include "user_private.h"
#include "winplat/user.h"

using namespace user32;

namespace {

constexpr UINT kMinimumElapse = 10;  // USER_TIMER_MINIMUM
constexpr UINT kMaximumElapse = 0x7FFFFFFF;

uint64_t RealNow() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<bool> g_frozen{false};
std::atomic<uint64_t> g_frozenNow{0};

// Timer procs SetTimer was given: DispatchMessage calls only these.
std::mutex &ProcsLock() {
  static auto *lock = new std::mutex();
  return *lock;
}
std::vector<TIMERPROC> &Procs() {
  static auto *procs = new std::vector<TIMERPROC>();
  return *procs;
}

std::atomic<UINT_PTR> g_nextThreadTimerId{0x7FFF};

// Sleeps until each real-time due time it was told of, then wakes the waiting threads. Every due
// time is kept: a later one told while an earlier one is pending must still wake them.
class Waker {
 public:
  void Schedule(uint64_t due) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
    bool earliest = dues_.empty() || due < dues_.top();
    dues_.push(due);
    if (earliest) cv_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      if (dues_.empty()) {
        cv_.wait(lock);
        continue;
      }
      uint64_t now = RealNow();
      if (now < dues_.top()) {
        cv_.wait_for(lock, std::chrono::milliseconds(dues_.top() - now));
        continue;
      }
      while (!dues_.empty() && dues_.top() <= now) dues_.pop();
      lock.unlock();
      WakeWaiters();
      lock.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable cv_;
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> dues_;
  bool started_ = false;
};

Waker &TheWaker() {
  static auto *waker = new Waker();
  return *waker;
}

void ScheduleWake(uint64_t due) {
  if (!g_frozen.load()) TheWaker().Schedule(due);
}

bool Matches(const Timer &t, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return t.hwnd == nullptr;
  if (t.hwnd == filter) return true;
  UserGuard lock(UserLock());
  Window *f = WindowLocked(filter), *w = WindowLocked(t.hwnd);
  return f && w && IsDescendant(f, w);
}

}  // namespace

namespace user32 {

uint64_t ClockNow() { return g_frozen.load() ? g_frozenNow.load() : RealNow(); }
bool ClockFrozen() { return g_frozen.load(); }

bool TimerDueLocked(MessageQueue &q, uint64_t now) {
  if (q.hoverDue && q.hoverDue <= now) return true;
  return std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer &t) { return t.due <= now; });
}

bool IsTimerProc(LPARAM proc) {
  std::lock_guard<std::mutex> lock(ProcsLock());
  auto &procs = Procs();
  return std::find(procs.begin(), procs.end(), reinterpret_cast<TIMERPROC>(proc)) != procs.end();
}

bool TakeTimerMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out) {
  auto inRange = [&](UINT m) { return (first == 0 && last == 0) || (m >= first && m <= last); };
  if (!inRange(WM_TIMER) && !inRange(kSysTimerMessage)) return false;
  std::vector<Timer> due;
  uint64_t now = ClockNow();
  {
    std::lock_guard<std::mutex> lock(q.lock);
    for (const Timer &t : q.timers)
      if (t.due <= now) due.push_back(t);
  }
  std::sort(due.begin(), due.end(), [](const Timer &a, const Timer &b) { return a.due < b.due; });
  for (const Timer &t : due) {
    const UINT message = t.system ? kSysTimerMessage : WM_TIMER;
    if (!inRange(message) || !Matches(t, filter)) continue;
    POINT pt;
    GetCursorPos(&pt);
    *out = MSG{t.hwnd, message, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), pt};
    if (remove) {
      std::lock_guard<std::mutex> lock(q.lock);
      for (Timer &k : q.timers) {
        if (k.hwnd == t.hwnd && k.id == t.id && k.system == t.system) {
          k.due = now + k.elapse;
          ScheduleWake(RealNow() + k.elapse);
        }
      }
    }
    return true;
  }
  return false;
}

void SetSystemTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
  {
    std::lock_guard<std::mutex> lock(ProcsLock());
    auto &procs = Procs();
    if (std::find(procs.begin(), procs.end(), proc) == procs.end()) procs.push_back(proc);
  }
  MessageQueue &q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q.lock);
    std::erase_if(q.timers, [&](const Timer &t) { return t.system && t.id == id; });
    q.timers.push_back(Timer{nullptr, id, elapse, proc, ClockNow() + elapse, true});
  }
  ScheduleWake(RealNow() + elapse);
}

void KillSystemTimer(UINT_PTR id) {
  MessageQueue &q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.lock);
  std::erase_if(q.timers, [&](const Timer &t) { return t.system && t.id == id; });
}

void KillTimersOf(HWND hwnd) {
  DWORD thread;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return;
    thread = w->threadId;
  }
  if (auto q = QueueOf(thread)) {
    std::lock_guard<std::mutex> lock(q->lock);
    std::erase_if(q->timers, [&](const Timer &t) { return t.hwnd == hwnd; });
  }
}

}  // namespace user32

namespace winplat::user {

void FreezeClock() {
  if (!g_frozen.exchange(true)) g_frozenNow.store(RealNow());
}

bool ClockFrozen() { return g_frozen.load(); }

void AdvanceClock(uint32_t milliseconds) {
  FreezeClock();
  g_frozenNow.fetch_add(milliseconds);
  WakeWaiters();
}

uint64_t ClockMilliseconds() { return ClockNow(); }

uint32_t NextTimerDelay() {
  MessageQueue &q = CurrentQueue();
  uint64_t now = ClockNow();
  std::lock_guard<std::mutex> lock(q.lock);
  uint64_t best = UINT64_MAX;
  for (const Timer &t : q.timers) best = std::min(best, t.due);
  if (best == UINT64_MAX) return UINT32_MAX;
  return best <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(best - now, UINT32_MAX - 1));
}

}  // namespace winplat::user

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  std::shared_ptr<MessageQueue> q;
  if (hWnd) {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return 0;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    q = QueueOf(w->threadId);
  } else {
    q = CurrentQueueRef();
  }
  if (!q) return 0;
  uElapse = std::clamp(uElapse, kMinimumElapse, kMaximumElapse);
  if (lpTimerFunc) {
    std::lock_guard<std::mutex> lock(ProcsLock());
    auto &procs = Procs();
    if (std::find(procs.begin(), procs.end(), lpTimerFunc) == procs.end()) procs.push_back(lpTimerFunc);
  }
  UINT_PTR id = nIDEvent;
  uint64_t due = ClockNow() + uElapse;
  {
    std::lock_guard<std::mutex> lock(q->lock);
    if (!hWnd) {
      // Thread timers get ids of their own unless the caller names one of its timers.
      bool known = nIDEvent && std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer &t) {
                     return !t.system && !t.hwnd && t.id == nIDEvent;
                   });
      if (!known) {
        do {
          id = g_nextThreadTimerId.fetch_add(1);
        } while (!id);
      }
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return !t.system && t.hwnd == hWnd && t.id == id; });
    Timer t{hWnd, id, uElapse, lpTimerFunc, due};
    if (it != q->timers.end())
      *it = t;
    else
      q->timers.push_back(t);
  }
  ScheduleWake(RealNow() + uElapse);
  return hWnd && id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<MessageQueue> q;
  if (hWnd) {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    q = QueueOf(w->threadId);
  } else {
    q = CurrentQueueRef();
  }
  if (q) {
    std::lock_guard<std::mutex> lock(q->lock);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return !t.system && t.hwnd == hWnd && t.id == uIDEvent; });
    if (it != q->timers.end()) {
      q->timers.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
