// Windows hooks of this process: SetWindowsHookExW chains per thread, CallNextHookEx and
// UnhookWindowsHookEx.
#include <algorithm>
#include <atomic>

#include "user_private.h"

using namespace user32;

namespace {

struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  DWORD thread;  // 0: every thread of the process
  bool removed = false;
};

struct HookTable {
  std::mutex lock;
  std::vector<std::shared_ptr<Hook>> hooks;  // newest first
  uintptr_t next = 0x10;
};

HookTable &Hooks() {
  static auto *table = new HookTable();
  return *table;
}

std::atomic<int> g_hookCount{0};

bool Supported(int id) {
  switch (id) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_SYSMSGFILTER:
    case WH_MOUSE:
    case WH_CALLWNDPROCRET:
    case WH_KEYBOARD_LL:
    case WH_MOUSE_LL:
    case WH_FOREGROUNDIDLE:
    case WH_SHELL:
    case WH_DEBUG:
      return true;
  }
  return false;
}

// The first hook of kind |id| for the calling thread after |after| (nullptr: the first).
std::shared_ptr<Hook> NextHook(int id, HHOOK after) {
  auto &t = Hooks();
  DWORD thread = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(t.lock);
  bool passed = after == nullptr;
  for (auto &h : t.hooks) {
    if (!passed) {
      if (h->handle == after) passed = true;
      continue;
    }
    if (h->removed || h->id != id || (h->thread && h->thread != thread)) continue;
    return h;
  }
  return nullptr;
}

LRESULT CallFrom(int id, HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
  auto h = NextHook(id, after);
  if (!h) return 0;
  return h->proc(code, wParam, lParam);
}

}  // namespace

namespace user32 {

bool HasHooks(int idHook) { return g_hookCount.load() > 0 && NextHook(idHook, nullptr) != nullptr; }

LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam) {
  if (g_hookCount.load() == 0) return 0;
  return CallFrom(idHook, nullptr, code, wParam, lParam);
}

}  // namespace user32

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (!Supported(idHook)) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  // A hook for every thread lives in a module; low-level hooks run in the installing thread.
  if (!dwThreadId && !hmod && idHook != WH_KEYBOARD_LL && idHook != WH_MOUSE_LL) {
    SetLastError(ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  if (dwThreadId && dwThreadId != GetCurrentThreadId() && !QueueOf(dwThreadId)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto &t = Hooks();
  auto h = std::make_shared<Hook>();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    h->handle = reinterpret_cast<HHOOK>(t.next);
    t.next += 4;
    h->id = idHook;
    h->proc = lpfn;
    h->thread = dwThreadId;
    t.hooks.insert(t.hooks.begin(), h);
  }
  g_hookCount++;
  return h->handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  auto &t = Hooks();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = std::find_if(t.hooks.begin(), t.hooks.end(), [&](auto &h) { return h->handle == hhk && !h->removed; });
  if (it == t.hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  // A hook that unhooks itself while running still passes the call on: keep it in the chain
  // (marked) until nothing can refer to it.
  (*it)->removed = true;
  g_hookCount--;
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  int id;
  {
    auto &t = Hooks();
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = std::find_if(t.hooks.begin(), t.hooks.end(), [&](auto &h) { return h->handle == hhk; });
    if (it == t.hooks.end()) return 0;
    id = (*it)->id;
  }
  return CallFrom(id, hhk, nCode, wParam, lParam);
}
