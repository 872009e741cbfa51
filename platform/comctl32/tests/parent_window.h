// A parent window for control tests: records the notifications and scroll messages it gets,
// and lets a test answer WM_NOTIFY.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"

namespace cctest {

struct Received {
  UINT message;  // WM_NOTIFY, WM_HSCROLL, WM_VSCROLL
  UINT code;     // the notification code or the scroll code
  int pos;       // the scroll position, or NMITEMACTIVATE::iItem / NMUPDOWN::iPos
  int sub;       // NMITEMACTIVATE::iSubItem / NMUPDOWN::iDelta
  POINT pt;
};

class Parent {
 public:
  Parent(int width = 400, int height = 300);
  ~Parent();
  HWND hwnd() const { return hwnd_; }
  HWND Child(LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0);
  std::vector<Received> received;
  // Codes of the WM_NOTIFY messages received so far, in order.
  std::vector<UINT> Codes() const;
  std::function<LRESULT(NMHDR *)> onNotify;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

}  // namespace cctest
