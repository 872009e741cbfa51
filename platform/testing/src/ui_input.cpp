// Test input through the window system's device input, the test clock, pumping and screenshots.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "winplat/text.h"
#include "winplat/user.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

// The dialog manager may not be part of every build of user32.
#pragma weak IsDialogMessageW

namespace wintest {
namespace {

POINT ToScreen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

bool IsDialog(HWND hwnd) {
  WCHAR name[16];
  return GetClassNameW(hwnd, name, 16) && winplat::EqualNoCase(name, u"#32770");
}

// The key and Shift state that type |c| on a US keyboard; false when no key does.
bool KeyOf(WCHAR c, UINT *vk, bool *shift) {
  *shift = false;
  if (c >= 'a' && c <= 'z') {
    *vk = c - 'a' + 'A';
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    *vk = c;
    *shift = true;
    return true;
  }
  if (c >= '0' && c <= '9') {
    *vk = c;
    return true;
  }
  static const char16_t shiftedDigits[] = u")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (shiftedDigits[i] == c) {
      *vk = '0' + i;
      *shift = true;
      return true;
    }
  struct Oem {
    UINT vk;
    WCHAR plain, shifted;
  };
  static const Oem oem[] = {{0xBA, u';', u':'}, {0xBB, u'=', u'+'}, {0xBC, u',', u'<'}, {0xBD, u'-', u'_'},
                            {0xBE, u'.', u'>'}, {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'}, {0xDB, u'[', u'{'},
                            {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'}};
  for (const Oem &o : oem) {
    if (o.plain == c || o.shifted == c) {
      *vk = o.vk;
      *shift = o.shifted == c;
      return true;
    }
  }
  switch (c) {
    case u' ': *vk = VK_SPACE; return true;
    case u'\n':
    case u'\r': *vk = VK_RETURN; return true;
    case u'\t': *vk = VK_TAB; return true;
    case 8: *vk = VK_BACK; return true;
  }
  return false;
}

void Click(HWND hwnd, int x, int y, UINT down, UINT up) {
  POINT p = ToScreen(hwnd, x, y);
  winplat::user::InjectMouseMove(p);
  winplat::user::InjectMouseButton(down, p);
  winplat::user::InjectMouseButton(up, p);
}

}  // namespace

void FreezeClock() { winplat::user::FreezeClock(); }

void AdvanceClock(DWORD ms) {
  winplat::user::FreezeClock();
  DWORD remaining = ms;
  for (;;) {
    PumpMessages();
    if (remaining == 0) break;
    uint32_t delay = winplat::user::NextTimerDelay();
    DWORD step = std::min<DWORD>(remaining, std::max<uint32_t>(delay, 1));
    winplat::user::AdvanceClock(step);
    remaining -= step;
  }
}

void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND top = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    if (top && IsDialogMessageW && IsDialog(top) && IsDialogMessageW(top, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void MoveMouse(HWND hwnd, int x, int y) { winplat::user::InjectMouseMove(ToScreen(hwnd, x, y)); }
void ClickAt(HWND hwnd, int x, int y) { Click(hwnd, x, y, WM_LBUTTONDOWN, WM_LBUTTONUP); }
void RightClickAt(HWND hwnd, int x, int y) { Click(hwnd, x, y, WM_RBUTTONDOWN, WM_RBUTTONUP); }

void DoubleClick(HWND hwnd, int x, int y) {
  ClickAt(hwnd, x, y);
  ClickAt(hwnd, x, y);
}

void Drag(HWND hwnd, POINT from, POINT to) {
  POINT a = ToScreen(hwnd, from.x, from.y), b = ToScreen(hwnd, to.x, to.y);
  winplat::user::InjectMouseMove(a);
  winplat::user::InjectMouseButton(WM_LBUTTONDOWN, a);
  const int steps = 4;
  for (int i = 1; i <= steps; ++i) {
    winplat::user::InjectMouseMove(POINT{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
  }
  winplat::user::InjectMouseButton(WM_LBUTTONUP, b);
}

bool ClickCloseBox(HWND top) {
  RECT r;
  if (!GetWindowRect(top, &r)) return false;
  for (int y = r.top; y < std::min<LONG>(r.bottom, r.top + 40); ++y) {
    for (int x = r.right - 1; x >= r.left; --x) {
      if (SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
        POINT p{x, y};
        winplat::user::InjectMouseMove(p);
        winplat::user::InjectMouseButton(WM_LBUTTONDOWN, p);
        winplat::user::InjectMouseButton(WM_LBUTTONUP, p);
        return true;
      }
    }
  }
  return false;
}

bool SystemMenuCommand(HWND top, UINT id) {
  HMENU menu = GetSystemMenu(top, FALSE);
  if (!menu || GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) return false;
  SendMessageW(top, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageW(top, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
  POINT pt;
  GetCursorPos(&pt);
  PostMessageW(top, WM_SYSCOMMAND, id, MAKELPARAM(pt.x, pt.y));
  return true;
}

void KeyDown(UINT vk) { winplat::user::InjectKey(vk, true); }
void KeyUp(UINT vk) { winplat::user::InjectKey(vk, false); }

void KeyPress(UINT vk, unsigned modifiers) {
  if (modifiers & kShift) KeyDown(VK_SHIFT);
  if (modifiers & kControl) KeyDown(VK_CONTROL);
  if (modifiers & kAlt) KeyDown(VK_MENU);
  KeyDown(vk);
  KeyUp(vk);
  if (modifiers & kAlt) KeyUp(VK_MENU);
  if (modifiers & kControl) KeyUp(VK_CONTROL);
  if (modifiers & kShift) KeyUp(VK_SHIFT);
}

void TypeText(LPCWSTR text) {
  for (LPCWSTR p = text; p && *p; ++p) {
    UINT vk;
    bool shift;
    if (KeyOf(*p, &vk, &shift))
      KeyPress(vk, shift ? static_cast<unsigned>(kShift) : 0u);
    else
      winplat::user::InjectCharacter(*p);
  }
}

bool CaptureWindowToPng(HWND hwnd, const std::string &path) { return winplat::user::CaptureWindowToPng(hwnd, path); }

std::string ScreenshotPath(const std::string &name) {
  std::string dir;
  if (const char *d = std::getenv("WIN_SCREENSHOT_DIR"); d && *d)
    dir = d;
  else
    dir = BuildPath("screenshots");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir + "/" + name + ".png";
}

}  // namespace wintest
