// A record of the messages windows receive, for comparing with the sequences Windows sends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"

namespace usertest {

struct Logged {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages that come and go with painting, hit testing and text queries, left out of sequences.
inline bool IsNoise(UINT m) {
  switch (m) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_GETICON:
    case WM_GETMINMAXINFO:
    case WM_NOTIFYFORMAT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      return true;
  }
  return false;
}

class MessageLog {
 public:
  static MessageLog &Get() {
    static MessageLog log;
    return log;
  }
  void Add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (recording_ && !IsNoise(message)) entries_.push_back(Logged{hwnd, message, wParam, lParam});
  }
  void Clear() { entries_.clear(); }
  void Record(bool on) { recording_ = on; }
  const std::vector<Logged> &entries() const { return entries_; }
  // The messages of one window, in order.
  std::vector<UINT> Of(HWND hwnd) const {
    std::vector<UINT> out;
    for (const Logged &e : entries_)
      if (e.hwnd == hwnd) out.push_back(e.message);
    return out;
  }
  std::vector<std::pair<HWND, UINT>> All() const {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged &e : entries_) out.emplace_back(e.hwnd, e.message);
    return out;
  }
  // Index of the first |message| sent to |hwnd|, or -1.
  int IndexOf(HWND hwnd, UINT message) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].hwnd == hwnd && entries_[i].message == message) return static_cast<int>(i);
    return -1;
  }

 private:
  std::vector<Logged> entries_;
  bool recording_ = true;
};

inline LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Get().Add(hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers a class with the logging procedure (and the given style and brush).
inline ATOM RegisterLoggingClass(LPCWSTR name, UINT style = 0, HBRUSH brush = nullptr, WNDPROC proc = LoggingProc) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = brush;
  wc.lpszClassName = name;
  return RegisterClassW(&wc);
}

}  // namespace usertest
