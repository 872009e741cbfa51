// SetWindowSubclass and friends: a chain of subclass procedures in front of a window's procedure.
#include <algorithm>
#include <vector>

#include "comctl_private.h"

namespace {

constexpr const WCHAR *kProp = u"CC32SubclassInfo";

struct Entry {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR data;
};

struct Chain {
  WNDPROC original = nullptr;
  std::vector<Entry> entries;  // the last one runs first
  size_t depth = 0;            // which entry DefSubclassProc calls next, counted from the end
  int running = 0;
};

thread_local std::vector<std::pair<HWND, size_t>> t_next;  // per call in progress: next entry index

Chain *ChainOf(HWND hwnd) { return static_cast<Chain *>(GetPropW(hwnd, kProp)); }

LRESULT CallFrom(HWND hwnd, Chain *c, size_t index, UINT msg, WPARAM wp, LPARAM lp) {
  if (index == 0) return CallWindowProcW(c->original, hwnd, msg, wp, lp);
  Entry e = c->entries[index - 1];
  t_next.emplace_back(hwnd, index - 1);
  LRESULT r = e.proc(hwnd, msg, wp, lp, e.id, e.data);
  t_next.pop_back();
  return r;
}

void Unhook(HWND hwnd, Chain *c) {
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(c->original));
  RemovePropW(hwnd, kProp);
  delete c;
}

LRESULT CALLBACK Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Chain *c = ChainOf(hwnd);
  if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
  ++c->running;
  LRESULT r = CallFrom(hwnd, c, c->entries.size(), msg, wp, lp);
  --c->running;
  if (msg == WM_NCDESTROY && c->running == 0) Unhook(hwnd, c);
  else if (c->entries.empty() && c->running == 0) Unhook(hwnd, c);
  return r;
}

}  // namespace

BOOL WINAPI SetWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass, DWORD_PTR dwRefData) {
  if (!IsWindow(hWnd) || !pfnSubclass) return FALSE;
  Chain *c = ChainOf(hWnd);
  if (!c) {
    c = new Chain();
    c->original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    SetPropW(hWnd, kProp, c);
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Dispatch));
  }
  for (auto &e : c->entries)
    if (e.proc == pfnSubclass && e.id == uIdSubclass) {
      e.data = dwRefData;
      return TRUE;
    }
  c->entries.push_back({pfnSubclass, uIdSubclass, dwRefData});
  return TRUE;
}

BOOL WINAPI GetWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass, DWORD_PTR *pdwRefData) {
  Chain *c = IsWindow(hWnd) ? ChainOf(hWnd) : nullptr;
  if (c)
    for (auto &e : c->entries)
      if (e.proc == pfnSubclass && e.id == uIdSubclass) {
        if (pdwRefData) *pdwRefData = e.data;
        return TRUE;
      }
  if (pdwRefData) *pdwRefData = 0;
  return FALSE;
}

BOOL WINAPI RemoveWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass) {
  Chain *c = IsWindow(hWnd) ? ChainOf(hWnd) : nullptr;
  if (!c) return FALSE;
  for (size_t i = 0; i < c->entries.size(); ++i)
    if (c->entries[i].proc == pfnSubclass && c->entries[i].id == uIdSubclass) {
      c->entries.erase(c->entries.begin() + static_cast<std::ptrdiff_t>(i));
      for (auto &n : t_next)
        if (n.first == hWnd && n.second > i) --n.second;
      if (c->entries.empty() && c->running == 0) Unhook(hWnd, c);
      return TRUE;
    }
  return FALSE;
}

LRESULT WINAPI DefSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Chain *c = ChainOf(hWnd);
  if (!c) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
  size_t next = 0;
  for (auto it = t_next.rbegin(); it != t_next.rend(); ++it)
    if (it->first == hWnd) {
      next = it->second;
      break;
    }
  return CallFrom(hWnd, c, std::min(next, c->entries.size()), uMsg, wParam, lParam);
}
