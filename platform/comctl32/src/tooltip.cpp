// Tooltips ("tooltips_class32"): tools, hover delay on the window system's clock, the tip popup.
#include <algorithm>
#include <vector>

#include "comctl_private.h"

namespace comctl {
namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;

struct Tool {
  UINT flags;
  HWND hwnd;
  UINT_PTR id;
  RECT rect;
  HINSTANCE hinst;
  bool callback;
  std::u16string text;
  LPARAM lParam;
};

struct Tooltip {
  std::vector<Tool> tools;
  bool active = true;
  int hover = -1;    // the tool under the mouse
  int shown = -1;    // the tool whose tip is up
  POINT cursor{};    // screen position of the last relayed mouse message
  int initial = -1, autopop = -1, reshow = -1;
  int maxWidth = -1;
  COLORREF back = 0, textColour = 0;
  bool backSet = false, textSet = false;
  HFONT font = nullptr;
  std::u16string showing;
};

int Delay(Tooltip *t, int which) {
  UINT dbl = GetDoubleClickTime();
  switch (which) {
    case TTDT_INITIAL: return t->initial >= 0 ? t->initial : static_cast<int>(dbl);
    case TTDT_AUTOPOP: return t->autopop >= 0 ? t->autopop : static_cast<int>(dbl * 10);
    case TTDT_RESHOW: return t->reshow >= 0 ? t->reshow : static_cast<int>(dbl / 5);
  }
  return 0;
}

bool SameTool(const Tool &tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

int FindTool(Tooltip *t, const TTTOOLINFOW *ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < t->tools.size(); ++i)
    if (SameTool(t->tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
  return -1;
}

void SetText(Tool &tool, const TTTOOLINFOW *ti) {
  tool.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
  tool.hinst = ti->hinst;
  tool.text.clear();
  if (tool.callback || !ti->lpszText) return;
  if (IS_INTRESOURCE(ti->lpszText)) {
    WCHAR buf[1024];
    int n = LoadStringW(ti->hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(ti->lpszText)), buf, 1024);
    tool.text.assign(buf, static_cast<size_t>(std::max(n, 0)));
  } else {
    tool.text = ti->lpszText;
  }
}

// The tool at a mouse message's position: a TTF_IDISHWND tool is the window itself, others a
// rectangle of their window.
int ToolAt(Tooltip *t, HWND hwnd, POINT client) {
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool &tool = t->tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == hwnd) return static_cast<int>(i);
    } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, client)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::u16string TextOf(HWND tip, Tooltip *t, Tool &tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOW di = {};
  di.hdr.hwndFrom = tip;
  di.hdr.idFrom = tool.id;
  di.hdr.code = TTN_GETDISPINFOW;
  di.lParam = tool.lParam;
  di.uFlags = tool.flags & TTF_IDISHWND;
  SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&di));
  std::u16string text;
  if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW) {
    if (IS_INTRESOURCE(di.lpszText)) {
      WCHAR buf[1024];
      int n = LoadStringW(di.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(di.lpszText)), buf, 1024);
      text.assign(buf, static_cast<size_t>(std::max(n, 0)));
    } else {
      text = di.lpszText;
    }
  } else {
    text = di.szText;
  }
  if (di.uFlags & TTF_DI_SETITEM) {
    tool.callback = false;
    tool.text = text;
  }
  return text;
}

UINT TextFormat(HWND hwnd, Tooltip *t) {
  UINT f = DT_LEFT | DT_TOP | DT_NOPREFIX;
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & TTS_NOPREFIX)) f &= ~DT_NOPREFIX;
  f |= t->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  return f;
}

void Hide(HWND hwnd, Tooltip *t) {
  KillTimer(hwnd, kPopTimer);
  if (t->shown < 0) return;
  Tool &tool = t->tools[static_cast<size_t>(t->shown)];
  NMHDR hdr = {hwnd, tool.id, static_cast<UINT>(TTN_POP)};
  t->shown = -1;
  SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
  ShowWindow(hwnd, SW_HIDE);
}

void Show(HWND hwnd, Tooltip *t, int index) {
  Tool &tool = t->tools[static_cast<size_t>(index)];
  std::u16string text = TextOf(hwnd, t, tool);
  if (text.empty()) return;
  t->showing = text;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(t->font));
  RECT r = {0, 0, t->maxWidth >= 0 ? t->maxWidth : 4000, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(hwnd, t) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int width = r.right - r.left + 8, height = r.bottom - r.top + 4;
  POINT at = t->cursor;
  at.y += GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
  t->shown = index;
  NMHDR hdr = {hwnd, tool.id, static_cast<UINT>(TTN_SHOW)};
  if (!SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr)))
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE);
  else
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, width, height, SWP_NOACTIVATE | SWP_NOMOVE);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kPopTimer, static_cast<UINT>(Delay(t, TTDT_AUTOPOP)), nullptr);
}

void Relay(HWND hwnd, Tooltip *t, const MSG &m) {
  if (!t->active) return;
  switch (m.message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      KillTimer(hwnd, kInitialTimer);
      Hide(hwnd, t);
      return;
    case WM_MOUSEMOVE: break;
    default: return;
  }
  POINT client = {XOf(m.lParam), YOf(m.lParam)};
  POINT screen = client;
  ClientToScreen(m.hwnd, &screen);
  t->cursor = screen;
  int tool = ToolAt(t, m.hwnd, client);
  if (tool == t->hover) return;
  bool wasShown = t->shown >= 0;
  t->hover = tool;
  KillTimer(hwnd, kInitialTimer);
  Hide(hwnd, t);
  if (tool >= 0) {
    SetTimer(hwnd, kInitialTimer, static_cast<UINT>(Delay(t, wasShown ? TTDT_RESHOW : TTDT_INITIAL)), nullptr);
    SetTimer(hwnd, kLeaveTimer, 100, nullptr);
  }
}

// TTF_SUBCLASS tools: the tool's window hands its mouse messages to the tooltip.
LRESULT CALLBACK ToolWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE) {
    MSG m = {};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    SendMessageW(reinterpret_cast<HWND>(ref), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

HWND SubclassTarget(const Tool &tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

void CopyOut(const Tool &tool, TTTOOLINFOW *ti) {
  ti->uFlags = tool.flags;
  ti->hwnd = tool.hwnd;
  ti->uId = tool.id;
  ti->rect = tool.rect;
  ti->hinst = tool.hinst;
  if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) ti->lParam = tool.lParam;
  if (tool.callback) ti->lpszText = LPSTR_TEXTCALLBACKW;
  else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText)) {
    size_t n = std::min<size_t>(tool.text.size(), 79);
    std::copy_n(tool.text.begin(), n, ti->lpszText);
    ti->lpszText[n] = 0;
  }
}

void Paint(HWND hwnd, Tooltip *t, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  Fill(hdc, rc, t->backSet ? t->back : GetSysColor(COLOR_INFOBK));
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(hdc, &rc, frame);
  DeleteObject(frame);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, t->textSet ? t->textColour : GetSysColor(COLOR_INFOTEXT));
  HGDIOBJ old = SelectObject(hdc, ControlFont(t->font));
  RECT tr = {rc.left + 4, rc.top + 2, rc.right - 4, rc.bottom - 2};
  DrawTextW(hdc, t->showing.c_str(), static_cast<int>(t->showing.size()), &tr, TextFormat(hwnd, t));
  SelectObject(hdc, old);
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tooltip *t = State<Tooltip>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      CreateState<Tooltip>(hwnd);
      // A tooltip is always a topmost popup without a caption, whatever style it was given.
      LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      SetWindowLongW(hwnd, GWL_STYLE, (style & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_BORDER)) | WS_POPUP);
      SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_DESTROY:
      for (auto &tool : t->tools)
        if (tool.flags & TTF_SUBCLASS) RemoveWindowSubclass(SubclassTarget(tool), ToolWindowProc, reinterpret_cast<UINT_PTR>(hwnd));
      return 0;
    case WM_NCDESTROY: DestroyState<Tooltip>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_TIMER:
      if (wp == kInitialTimer) {
        KillTimer(hwnd, kInitialTimer);
        if (t->hover >= 0 && t->active) Show(hwnd, t, t->hover);
      } else if (wp == kPopTimer) {
        Hide(hwnd, t);
      } else if (wp == kLeaveTimer) {
        // The mouse may leave a tool's window without a message reaching it.
        POINT pt;
        GetCursorPos(&pt);
        HWND under = WindowFromPoint(pt);
        bool still = false;
        if (t->hover >= 0) {
          const Tool &tool = t->tools[static_cast<size_t>(t->hover)];
          HWND target = SubclassTarget(tool);
          if (under == target) {
            POINT c = pt;
            ScreenToClient(target, &c);
            still = (tool.flags & TTF_IDISHWND) || PtInRect(&tool.rect, c);
          }
        }
        if (!still) {
          KillTimer(hwnd, kLeaveTimer);
          KillTimer(hwnd, kInitialTimer);
          t->hover = -1;
          Hide(hwnd, t);
        }
      }
      return 0;
    case TTM_ACTIVATE:
      t->active = wp != 0;
      if (!t->active) {
        KillTimer(hwnd, kInitialTimer);
        Hide(hwnd, t);
      }
      return 0;
    case TTM_ADDTOOLW: {
      auto *ti = reinterpret_cast<const TTTOOLINFOW *>(lp);
      if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
      Tool tool{ti->uFlags, ti->hwnd, ti->uId, ti->rect, ti->hinst, false, {},
                ti->cbSize >= TTTOOLINFOW_V2_SIZE ? ti->lParam : 0};
      SetText(tool, ti);
      int existing = FindTool(t, ti);
      if (existing >= 0) t->tools[static_cast<size_t>(existing)] = tool;
      else t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS)
        SetWindowSubclass(SubclassTarget(tool), ToolWindowProc, reinterpret_cast<UINT_PTR>(hwnd),
                          reinterpret_cast<DWORD_PTR>(hwnd));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      int i = FindTool(t, reinterpret_cast<const TTTOOLINFOW *>(lp));
      if (i < 0) return 0;
      if (t->shown == i) Hide(hwnd, t);
      Tool tool = t->tools[static_cast<size_t>(i)];
      t->tools.erase(t->tools.begin() + i);
      if (t->hover == i) t->hover = -1;
      else if (t->hover > i) --t->hover;
      if (t->shown > i) --t->shown;
      if (tool.flags & TTF_SUBCLASS) {
        bool more = std::any_of(t->tools.begin(), t->tools.end(), [&](const Tool &o) {
          return (o.flags & TTF_SUBCLASS) && SubclassTarget(o) == SubclassTarget(tool);
        });
        if (!more) RemoveWindowSubclass(SubclassTarget(tool), ToolWindowProc, reinterpret_cast<UINT_PTR>(hwnd));
      }
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      auto *ti = reinterpret_cast<const TTTOOLINFOW *>(lp);
      int i = FindTool(t, ti);
      if (i >= 0) t->tools[static_cast<size_t>(i)].rect = ti->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      auto *ti = reinterpret_cast<const TTTOOLINFOW *>(lp);
      int i = FindTool(t, ti);
      if (i < 0) return 0;
      SetText(t->tools[static_cast<size_t>(i)], ti);
      if (t->shown == i) {
        t->showing = TextOf(hwnd, t, t->tools[static_cast<size_t>(i)]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto *ti = reinterpret_cast<TTTOOLINFOW *>(lp);
      int i = FindTool(t, ti);
      if (i < 0) return FALSE;
      CopyOut(t->tools[static_cast<size_t>(i)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      auto *ti = reinterpret_cast<const TTTOOLINFOW *>(lp);
      int i = FindTool(t, ti);
      if (i < 0) return 0;
      Tool &tool = t->tools[static_cast<size_t>(i)];
      tool.flags = ti->uFlags;
      tool.rect = ti->rect;
      if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) tool.lParam = ti->lParam;
      SetText(tool, ti);
      return 0;
    }
    case TTM_GETTEXTW: {
      auto *ti = reinterpret_cast<TTTOOLINFOW *>(lp);
      int i = FindTool(t, ti);
      if (i < 0 || !ti->lpszText) return 0;
      std::u16string text = TextOf(hwnd, t, t->tools[static_cast<size_t>(i)]);
      size_t n = wp ? std::min<size_t>(text.size(), wp - 1) : std::min<size_t>(text.size(), 79);
      std::copy_n(text.begin(), n, ti->lpszText);
      ti->lpszText[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTM_GETCURRENTTOOLW: {
      if (t->shown < 0) return FALSE;
      if (auto *ti = reinterpret_cast<TTTOOLINFOW *>(lp)) CopyOut(t->tools[static_cast<size_t>(t->shown)], ti);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_RELAYEVENT:
      if (lp) Relay(hwnd, t, *reinterpret_cast<const MSG *>(lp));
      return 0;
    case TTM_SETDELAYTIME: {
      int value = static_cast<short>(LOWORD(lp));
      switch (wp) {
        case TTDT_AUTOMATIC:
          if (value < 0) t->initial = t->autopop = t->reshow = -1;
          else { t->initial = value; t->autopop = value * 10; t->reshow = value / 5; }
          break;
        case TTDT_INITIAL: t->initial = value; break;
        case TTDT_AUTOPOP: t->autopop = value; break;
        case TTDT_RESHOW: t->reshow = value; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return Delay(t, static_cast<int>(wp));
    case TTM_SETMAXTIPWIDTH: { int old = t->maxWidth; t->maxWidth = static_cast<int>(lp); return old; }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_SETTIPBKCOLOR: t->back = static_cast<COLORREF>(wp); t->backSet = true; InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_SETTIPTEXTCOLOR: t->textColour = static_cast<COLORREF>(wp); t->textSet = true; InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return t->backSet ? t->back : GetSysColor(COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR: return t->textSet ? t->textColour : GetSysColor(COLOR_INFOTEXT);
    case TTM_POP: KillTimer(hwnd, kInitialTimer); Hide(hwnd, t); return 0;
    case TTM_POPUP:
      if (t->hover >= 0) Show(hwnd, t, t->hover);
      return 0;
    case TTM_UPDATE:
      if (t->shown >= 0) {
        t->showing = TextOf(hwnd, t, t->tools[static_cast<size_t>(t->shown)]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case TTM_WINDOWFROMPOINT: return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<POINT *>(lp)));
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterTooltips() { RegisterControlClass(TOOLTIPS_CLASSW, TooltipProc, CS_DBLCLKS | CS_SAVEBITS); }

}  // namespace comctl
