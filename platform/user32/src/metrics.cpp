// System metrics of the virtual screen, system colours, SystemParametersInfoW and the monitor.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "user_private.h"
#include "winplat/root.h"

namespace {

constexpr int kTaskbarHeight = 30;
const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));

int SettingInt(const char *key, int fallback, int low, int high) {
  std::string text = winplat::RootSetting(key, std::to_string(fallback));
  char *end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || v < low || v > high) return fallback;
  return static_cast<int>(v);
}

// Read once per machine root.
SIZE Screen() {
  static std::mutex lock;
  static std::string root;
  static SIZE size;
  std::lock_guard<std::mutex> guard(lock);
  const std::string &current = winplat::MachineRootDir();
  if (root != current) {
    root = current;
    size = SIZE{SettingInt("ScreenWidth", 1024, 320, 16384), SettingInt("ScreenHeight", 768, 200, 16384)};
  }
  return size;
}

// The classic "Windows Standard" colour scheme.
const COLORREF kColors[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

}  // namespace

int WINAPI GetSystemMetrics(int nIndex) {
  const SIZE s = Screen();
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return s.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.cy;
    case SM_CYFULLSCREEN: return s.cy - kTaskbarHeight - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMAXIMIZED: return s.cx + 8;
    case SM_CYMAXIMIZED: return s.cy - kTaskbarHeight + 8;
    case SM_CMONITORS: return 1;
    case SM_REMOTESESSION: return 0;
  }
  return 0;
}

DWORD WINAPI GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(sizeof(kColors) / sizeof(kColors[0]))) return 0;
  return kColors[nIndex];
}

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  const SIZE s = Screen();
  switch (uiAction) {
    case SPI_GETWORKAREA:
      if (!pvParam) break;
      *static_cast<RECT *>(pvParam) = RECT{0, 0, s.cx, s.cy - kTaskbarHeight};
      return TRUE;
    case SPI_GETNONCLIENTMETRICS:
    case SPI_GETICONTITLELOGFONT: {
      if (!pvParam) break;
      // NONCLIENTMETRICSW starts with its size; the fonts are gditext's, so only the sizes here.
      UINT size = uiParam;
      if (uiAction == SPI_GETNONCLIENTMETRICS) {
        if (size < sizeof(UINT)) break;
        memset(pvParam, 0, size);
        static_cast<UINT *>(pvParam)[0] = size;
        return TRUE;
      }
      memset(pvParam, 0, sizeof(LOGFONTW));
      auto *lf = static_cast<LOGFONTW *>(pvParam);
      lf->lfHeight = -11;
      lf->lfWeight = 400;
      const char16_t face[] = u"Tahoma";
      memcpy(lf->lfFaceName, face, sizeof(face));
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : kPrimaryMonitor;
  const SIZE s = Screen();
  bool inside = r.right > 0 && r.bottom > 0 && r.left < s.cx && r.top < s.cy;
  return inside || dwFlags != MONITOR_DEFAULTTONULL ? kPrimaryMonitor : nullptr;
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
  const SIZE s = Screen();
  bool inside = pt.x >= 0 && pt.y >= 0 && pt.x < s.cx && pt.y < s.cy;
  return inside || dwFlags != MONITOR_DEFAULTTONULL ? kPrimaryMonitor : nullptr;
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  if (hMonitor != kPrimaryMonitor || !lpmi || lpmi->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SIZE s = Screen();
  lpmi->rcMonitor = RECT{0, 0, s.cx, s.cy};
  lpmi->rcWork = RECT{0, 0, s.cx, s.cy - kTaskbarHeight};
  lpmi->dwFlags = 1;  // MONITORINFOF_PRIMARY
  return TRUE;
}
