// Per-thread message queues: posting, GetMessage/PeekMessage, dispatching, queue status and the
// input-pending answer MsgWaitForMultipleObjects asks for.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "user_private.h"
#include "winplat/handles.h"
#include "winplat/sync.h"

using namespace user32;

// Provided by input.cpp and timer.cpp.
namespace user32 {
bool TakeInputMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out);
bool TakeTimerMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out);
bool TakeHoverMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out);
bool TimerDueLocked(MessageQueue &q, uint64_t now);
bool IsTimerProc(LPARAM proc);
bool TakePaintMessage(DWORD threadId, HWND filter, MSG *out);
void FreeWindowsOfThread(DWORD threadId);
}  // namespace user32

namespace {

std::mutex &QueuesLock() {
  static auto *lock = new std::mutex();
  return *lock;
}

std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> &Queues() {
  static auto *queues = new std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>();
  return *queues;
}

bool InputPending(DWORD threadId, DWORD wakeMask, DWORD flags);

// Made with the thread's first window-system call; ends with the thread.
struct QueueHolder {
  std::shared_ptr<MessageQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    FreeWindowsOfThread(queue->threadId);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> lock(queue->lock);
      queue->alive = false;
      pending.swap(queue->sent);
    }
    {
      std::lock_guard<std::mutex> lock(QueuesLock());
      Queues().erase(queue->threadId);
    }
    std::lock_guard<std::mutex> lock(winplat::WaitLock());
    for (auto &s : pending) s->done = true;
    winplat::WaitChanged();
  }
};
thread_local QueueHolder t_queue;

bool MessageInRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool WindowMatches(HWND hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  if (hwnd == filter) return true;
  UserGuard lock(UserLock());
  Window *f = WindowLocked(filter), *w = WindowLocked(hwnd);
  return f && w && IsDescendant(f, w);
}

// QS_* bits of what the queue holds now.
DWORD StatusLocked(MessageQueue &q, uint64_t now) {
  DWORD bits = 0;
  if (!q.posted.empty()) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  for (const InputEvent &e : q.input) {
    if (e.kind == InputEvent::kKey) bits |= QS_KEY;
    else if (e.message == WM_MOUSEMOVE) bits |= QS_MOUSEMOVE;
    else bits |= QS_MOUSEBUTTON;
  }
  if (TimerDueLocked(q, now)) bits |= QS_TIMER;
  if (q.paintCount.load() > 0) bits |= QS_PAINT;
  return bits;
}

bool InputPending(DWORD threadId, DWORD wakeMask, DWORD flags) {
  std::shared_ptr<MessageQueue> q;
  {
    std::lock_guard<std::mutex> lock(QueuesLock());
    auto it = Queues().find(threadId);
    if (it == Queues().end()) return false;
    q = it->second;
  }
  std::lock_guard<std::mutex> lock(q->lock);
  DWORD status = StatusLocked(*q, ClockNow());
  if (!(flags & MWMO_INPUTAVAILABLE)) {
    // Only what arrived since the thread last looked, except sends, timers and painting.
    status &= q->newBits | QS_SENDMESSAGE | QS_TIMER | QS_PAINT;
  }
  return (status & wakeMask) != 0;
}

void InstallInputHook() {
  static bool installed = [] {
    winplat::SetInputPendingHook(InputPending);
    return true;
  }();
  (void)installed;
}

// Waits until the queue has something (or the deadline passes). |excluded|: painting or timers
// that were pending already and did not match, so only new ones count.
void WaitForQueue(MessageQueue &q, DWORD mask, DWORD excluded, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(winplat::WaitLock());
  for (;;) {
    {
      std::lock_guard<std::mutex> own(q.lock);
      DWORD always = QS_SENDMESSAGE | ((QS_TIMER | QS_PAINT) & ~excluded);
      DWORD status = StatusLocked(q, ClockNow()) & (q.newBits | always);
      if (status & mask) return;
    }
    if (deadline == std::chrono::steady_clock::time_point::max())
      winplat::WaitCondition().wait(lock);
    else if (winplat::WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout)
      return;
  }
}

// One pass over the queue in Windows' order: sent, posted, input, quit, paint, timers.
bool Fetch(MessageQueue &q, MSG *msg, HWND filter, UINT first, UINT last, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  HandleIncomingSends(q);
  {
    std::unique_lock<std::mutex> lock(q.lock);
    q.newBits = 0;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!MessageInRange(it->message, first, last)) continue;
      MSG m = *it;
      lock.unlock();
      bool match = WindowMatches(m.hwnd, filter);
      lock.lock();
      if (!match) continue;
      // The queue may have changed while unlocked: find the message again.
      auto again = std::find_if(q.posted.begin(), q.posted.end(), [&](const MSG &x) {
        return x.hwnd == m.hwnd && x.message == m.message && x.wParam == m.wParam && x.lParam == m.lParam &&
               x.time == m.time;
      });
      if (again == q.posted.end()) return false;
      *msg = *again;
      if (remove) q.posted.erase(again);
      return true;
    }
  }
  if (TakeInputMessage(q, filter, first, last, remove, msg)) return true;
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (q.quit && MessageInRange(WM_QUIT, first, last)) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(ClockNow()), {}};
      if (remove) q.quit = false;
      return true;
    }
  }
  if (MessageInRange(WM_PAINT, first, last) && q.paintCount.load() > 0 &&
      TakePaintMessage(q.threadId, filter, msg))
    return true;
  if (TakeTimerMessage(q, filter, first, last, remove, msg)) return true;
  return TakeHoverMessage(q, filter, first, last, remove, msg);
}

bool Retrieve(MSG *msg, HWND filter, UINT first, UINT last, UINT flags, bool wait) {
  MessageQueue &q = CurrentQueue();
  for (;;) {
    // Timers and painting pending before the pass and still pending after it did not match the
    // filter; whatever fell due during the pass (a timer crossing its due time) was not looked at.
    DWORD pendingBefore;
    {
      std::lock_guard<std::mutex> lock(q.lock);
      pendingBefore = StatusLocked(q, ClockNow()) & (QS_TIMER | QS_PAINT);
    }
    if (Fetch(q, msg, filter, first, last, flags)) {
      {
        UserGuard lock(UserLock());
        q.lastTime = msg->time;
        q.lastPoint = msg->pt;
      }
      if (HasHooks(WH_GETMESSAGE)) {
        CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
      }
      return true;
    }
    if (!wait) return false;
    DWORD unmatched;
    {
      std::lock_guard<std::mutex> lock(q.lock);
      unmatched = StatusLocked(q, ClockNow()) & pendingBefore;
    }
    WaitForQueue(q, QS_ALLINPUT, unmatched, std::chrono::steady_clock::time_point::max());
  }
}

}  // namespace

namespace user32 {

MessageQueue &CurrentQueue() { return *CurrentQueueRef(); }

std::shared_ptr<MessageQueue> CurrentQueueRef() {
  if (!t_queue.queue) {
    InstallInputHook();
    auto q = std::make_shared<MessageQueue>(GetCurrentThreadId());
    {
      std::lock_guard<std::mutex> lock(QueuesLock());
      Queues()[q->threadId] = q;
    }
    t_queue.queue = q;
  }
  return t_queue.queue;
}

std::shared_ptr<MessageQueue> QueueOf(DWORD threadId) {
  std::lock_guard<std::mutex> lock(QueuesLock());
  auto it = Queues().find(threadId);
  return it == Queues().end() ? nullptr : it->second;
}

void WakeWaiters() {
  std::lock_guard<std::mutex> lock(winplat::WaitLock());
  winplat::WaitChanged();
}

bool PostToQueue(MessageQueue &q, const MSG &msg) {
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (!q.alive) return false;
    q.posted.push_back(msg);
    q.newBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WakeWaiters();
  return true;
}

void AddInput(MessageQueue &q, const InputEvent &event) {
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (!q.alive) return;
    q.input.push_back(event);
    q.newBits |= event.kind == InputEvent::kKey ? QS_KEY : event.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  }
  WakeWaiters();
}

void SetNeedsPaintLocked(Window *w, bool needs) {
  if (w->needsPaint == needs) return;
  w->needsPaint = needs;
  if (auto q = QueueOf(w->threadId)) {
    q->paintCount += needs ? 1 : -1;
    if (needs) {
      std::lock_guard<std::mutex> lock(q->lock);
      q->newBits |= QS_PAINT;
    }
  }
}

}  // namespace user32

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      UserGuard lock(UserLock());
      for (Window *w : Desktop().children) targets.push_back(w->hwnd);
    }
    for (HWND h : targets) PostMessageW(h, Msg, wParam, lParam);
    for (const ForeignWindow &f : ForeignTopLevelWindows()) {
      LRESULT ignored;
      RemoteWindowCall(f.hwnd, kRemotePost, Msg, wParam, lParam, &ignored);
    }
    return TRUE;
  }
  std::shared_ptr<MessageQueue> q;
  POINT pt;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hWnd);
    if (w) q = QueueOf(w->threadId);
    GetCursorPos(&pt);
    if (w && !q) return TRUE;
  }
  if (!q) {
    LRESULT ignored;
    if (IsForeignHandle(hWnd) && RemoteWindowCall(hWnd, kRemotePost, Msg, wParam, lParam, &ignored)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostToQueue(*q, MSG{hWnd, Msg, wParam, lParam, static_cast<DWORD>(ClockNow()), pt}) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<MessageQueue> q =
      idThread == GetCurrentThreadId() ? CurrentQueueRef() : QueueOf(idThread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  POINT pt;
  GetCursorPos(&pt);
  if (!PostToQueue(*q, MSG{nullptr, Msg, wParam, lParam, static_cast<DWORD>(ClockNow()), pt})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  MessageQueue &q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q.lock);
    q.quit = true;
    q.quitCode = nExitCode;
    q.newBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WakeWaiters();
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false) ? TRUE : FALSE;
}

BOOL WINAPI WaitMessage(void) {
  MessageQueue &q = CurrentQueue();
  HandleIncomingSends(q);
  WaitForQueue(q, QS_ALLINPUT, 0, std::chrono::steady_clock::time_point::max());
  return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  MessageQueue &q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.lock);
  DWORD status = StatusLocked(q, ClockNow()) & flags;
  DWORD changed = q.newBits & flags;
  q.newBits &= ~flags;
  return (changed << 16) | status;
}

LRESULT WINAPI DispatchMessageW(const MSG *lpMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return 0;
  }
  if ((lpMsg->message == WM_TIMER || lpMsg->message == kSysTimerMessage) && lpMsg->lParam) {
    if (!IsTimerProc(lpMsg->lParam)) return 0;
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, static_cast<DWORD>(ClockNow()));
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  WNDPROC proc;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(lpMsg->hwnd);
    if (!w) return 0;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return 0;
    }
    proc = w->proc;
  }
  LRESULT result = proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
  if (lpMsg->message == WM_PAINT) {
    // A window procedure that did not paint would get WM_PAINT forever.
    bool frame = false;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(lpMsg->hwnd);
      if (w && w->needsPaint) {
        frame = w->frameNeeded;
        w->frameNeeded = false;
        w->internalPaint = false;
        w->eraseNeeded = false;
        w->update = RECT{};
        SetNeedsPaintLocked(w, false);
      }
    }
    if (frame) SendMessageW(lpMsg->hwnd, WM_NCPAINT, 1, 0);
  }
  return result;
}

DWORD WINAPI GetMessagePos(void) {
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  return MAKELONG(static_cast<SHORT>(q.lastPoint.x), static_cast<SHORT>(q.lastPoint.y));
}

LONG WINAPI GetMessageTime(void) {
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  return static_cast<LONG>(q.lastTime);
}
