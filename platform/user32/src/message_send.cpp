// Sent messages: direct calls in the window's thread, sends across threads and processes,
// replies, and window-procedure calls with their hooks.
#include <algorithm>
#include <chrono>

#include "user_private.h"
#include "winplat/handles.h"

using namespace user32;

namespace user32 {
namespace {

// A send made to a window of another process, or to every top-level window.
LRESULT SendElsewhere(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool *ok) {
  LRESULT result = 0;
  *ok = IsForeignHandle(hwnd) && RemoteWindowCall(hwnd, kRemoteSend, msg, wParam, lParam, &result);
  if (!*ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return result;
}

}  // namespace

LRESULT CallWindowDirect(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  if (!proc) return 0;
  if (HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp));
  }
  LRESULT result = proc(hwnd, msg, wParam, lParam);
  if (HasHooks(WH_CALLWNDPROCRET)) {
    CWPRETSTRUCT ret{result, lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 0, reinterpret_cast<LPARAM>(&ret));
  }
  return result;
}

bool HandleIncomingSends(MessageQueue &q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q.lock);
      if (q.sent.empty()) break;
      s = q.sent.front();
      q.sent.pop_front();
    }
    any = true;
    q.handling.push_back(s);
    LRESULT result = s->call ? s->call() : CallWindowDirect(s->hwnd, s->message, s->wParam, s->lParam);
    q.handling.pop_back();
    std::lock_guard<std::mutex> lock(winplat::WaitLock());
    if (!s->done) {
      s->result = result;
      s->done = true;
    }
    winplat::WaitChanged();
  }
  return any;
}

bool SendAcrossThreads(MessageQueue &target, const std::shared_ptr<SentMessage> &sent, DWORD timeout) {
  sent->senderThread = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(target.lock);
    if (!target.alive) return false;
    target.sent.push_back(sent);
    target.newBits |= QS_SENDMESSAGE;
  }
  WakeWaiters();
  if (sent->notify) return true;
  MessageQueue &self = CurrentQueue();
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    HandleIncomingSends(self);
    std::unique_lock<std::mutex> lock(winplat::WaitLock());
    if (sent->done) return true;
    {
      std::lock_guard<std::mutex> own(self.lock);
      if (!self.sent.empty()) continue;
    }
    if (deadline == Clock::time_point::max()) {
      winplat::WaitCondition().wait(lock);
    } else if (winplat::WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
      // Nobody waits for the answer any more.
      sent->notify = true;
      lock.unlock();
      std::lock_guard<std::mutex> other(target.lock);
      auto &queue = target.sent;
      queue.erase(std::remove(queue.begin(), queue.end(), sent), queue.end());
      return false;
    }
  }
}

LRESULT RunInWindowThread(HWND hwnd, std::function<LRESULT()> call) {
  std::shared_ptr<MessageQueue> target;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return 0;
    if (w->threadId == GetCurrentThreadId()) target = nullptr;
    else target = QueueOf(w->threadId);
    if (w->threadId != GetCurrentThreadId() && !target) return 0;
  }
  if (!target) return call();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->call = std::move(call);
  if (!SendAcrossThreads(*target, sent, INFINITE)) return 0;
  return sent->result;
}

}  // namespace user32

namespace {

// Sends to a window of this process. |timeout| applies to other threads' windows only.
bool SendLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool notify, LRESULT *result) {
  std::shared_ptr<MessageQueue> target;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return false;
    if (w->threadId != GetCurrentThreadId()) {
      target = QueueOf(w->threadId);
      if (!target) {
        *result = 0;
        return true;
      }
    }
  }
  if (!target) {
    *result = CallWindowDirect(hwnd, msg, wParam, lParam);
    return true;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->notify = notify;
  if (!SendAcrossThreads(*target, sent, timeout)) {
    SetLastError(ERROR_TIMEOUT);
    *result = 0;
    return false;
  }
  *result = notify ? 0 : sent->result;
  return true;
}

void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool post) {
  std::vector<HWND> targets;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children) targets.push_back(w->hwnd);
  }
  for (HWND h : targets) {
    if (post)
      PostMessageW(h, msg, wParam, lParam);
    else
      SendMessageTimeoutW(h, msg, wParam, lParam, SMTO_NORMAL, 5000, nullptr);
  }
  for (const ForeignWindow &f : ForeignTopLevelWindows()) {
    LRESULT ignored;
    RemoteWindowCall(f.hwnd, kRemotePost, msg, wParam, lParam, &ignored);
  }
}

}  // namespace

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    Broadcast(Msg, wParam, lParam, false);
    return 0;
  }
  LRESULT result = 0;
  {
    bool local;
    {
      UserGuard lock(UserLock());
      local = WindowLocked(hWnd) != nullptr;
    }
    if (local) {
      SendLocal(hWnd, Msg, wParam, lParam, INFINITE, false, &result);
      return result;
    }
  }
  bool ok;
  return SendElsewhere(hWnd, Msg, wParam, lParam, &ok);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult) {
  if (hWnd == HWND_BROADCAST) {
    Broadcast(Msg, wParam, lParam, false);
    if (lpdwResult) *lpdwResult = 0;
    return TRUE;
  }
  LRESULT result = 0;
  bool local;
  {
    UserGuard lock(UserLock());
    local = WindowLocked(hWnd) != nullptr;
  }
  bool ok;
  if (local)
    ok = SendLocal(hWnd, Msg, wParam, lParam, uTimeout, false, &result);
  else
    result = SendElsewhere(hWnd, Msg, wParam, lParam, &ok);
  if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(result);
  return ok ? TRUE : FALSE;
}

BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    Broadcast(Msg, wParam, lParam, true);
    return TRUE;
  }
  LRESULT result;
  bool local;
  {
    UserGuard lock(UserLock());
    local = WindowLocked(hWnd) != nullptr;
  }
  if (local) return SendLocal(hWnd, Msg, wParam, lParam, INFINITE, true, &result);
  return IsForeignHandle(hWnd) && RemoteWindowCall(hWnd, kRemotePost, Msg, wParam, lParam, &result);
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI InSendMessage(void) {
  MessageQueue &q = CurrentQueue();
  return !q.handling.empty() && q.handling.back()->senderThread != 0;
}

BOOL WINAPI ReplyMessage(LRESULT lResult) {
  MessageQueue &q = CurrentQueue();
  if (q.handling.empty()) return FALSE;
  auto &s = q.handling.back();
  std::lock_guard<std::mutex> lock(winplat::WaitLock());
  if (s->done) return FALSE;
  s->result = lResult;
  s->done = true;
  winplat::WaitChanged();
  return TRUE;
}
