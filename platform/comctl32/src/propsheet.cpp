// PropertySheetW: the sheet window with its tabs, pages and OK/Cancel/Apply/Help buttons, the
// PSN_* notifications and the "?" context-help mode.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "propsheet_private.h"
#include "winplat/user.h"

namespace comctl {
namespace {

constexpr int kApplyId = 0x3021;
constexpr int kMargin = 7;
constexpr int kTabHeight = 21;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

struct SheetPage {
  HPROPSHEETPAGE handle;
  HWND hwnd = nullptr;
  bool failed = false;
  bool changed = false;
  std::u16string title;
};

struct Sheet {
  PROPSHEETHEADERW header{};
  std::vector<SheetPage> pages;
  int current = -1;
  bool saved = false;
  bool helpMode = false;
  HWND hwnd = nullptr;
  HWND buttons[4] = {};  // OK, Cancel, Apply, Help
  RECT pageArea{};
  std::vector<RECT> tabs;
};

LRESULT SendToPage(Sheet *s, int i, UINT code, LPARAM param = 0) {
  HWND page = s->pages[static_cast<size_t>(i)].hwnd;
  if (!page) return 0;
  PSHNOTIFY nm = {};
  nm.hdr.hwndFrom = s->hwnd;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = param;
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// The template's size in dialog units: DLGTEMPLATE or DLGTEMPLATEEX.
SIZE TemplateSize(const BYTE *t) {
  WORD cx, cy;
  bool ex = reinterpret_cast<const WORD *>(t)[1] == 0xFFFF;
  std::memcpy(&cx, t + (ex ? 22 : 14), 2);
  std::memcpy(&cy, t + (ex ? 24 : 16), 2);
  return {static_cast<short>(cx), static_cast<short>(cy)};
}

const BYTE *PageTemplate(PROPSHEETPAGEW *p) {
  if (p->dwFlags & PSP_DLGINDIRECT) return reinterpret_cast<const BYTE *>(p->pResource);
  HRSRC res = FindResourceW(p->hInstance, p->pszTemplate, MAKEINTRESOURCEW(5));
  HGLOBAL g = res ? LoadResource(p->hInstance, res) : nullptr;
  return g ? static_cast<const BYTE *>(LockResource(g)) : nullptr;
}

bool CreatePage(Sheet *s, int i) {
  SheetPage &sp = s->pages[static_cast<size_t>(i)];
  if (sp.hwnd || sp.failed) return sp.hwnd != nullptr;
  PROPSHEETPAGEW *p = sp.handle->page();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) {
    sp.failed = true;
    return false;
  }
  const BYTE *t = PageTemplate(p);
  if (!t) {
    sp.failed = true;
    return false;
  }
  ULONG_PTR cookie = 0;
  bool activated = (p->dwFlags & PSP_USEFUSIONCONTEXT) && p->hActCtx && ActivateActCtx(p->hActCtx, &cookie);
  HWND page = CreateDialogIndirectParamW(p->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t), s->hwnd, p->pfnDlgProc,
                                         reinterpret_cast<LPARAM>(p));
  if (activated) DeactivateActCtx(0, cookie);
  if (!page) {
    sp.failed = true;
    return false;
  }
  LONG style = GetWindowLongW(page, GWL_STYLE);
  style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_BORDER);
  SetWindowLongW(page, GWL_STYLE, style | WS_CHILD | DS_CONTROL);
  SetWindowLongW(page, GWL_EXSTYLE, (GetWindowLongW(page, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)) |
                                        WS_EX_CONTROLPARENT);
  SetParent(page, s->hwnd);
  SetWindowPos(page, HWND_TOP, s->pageArea.left, s->pageArea.top, s->pageArea.right - s->pageArea.left,
               s->pageArea.bottom - s->pageArea.top, SWP_NOACTIVATE | SWP_FRAMECHANGED);
  sp.hwnd = page;
  return true;
}

void Layout(Sheet *s) {
  // Page size: the largest template, in the sheet's dialog units.
  int cx = 0, cy = 0;
  for (auto &sp : s->pages) {
    const BYTE *t = PageTemplate(sp.handle->page());
    if (!t) continue;
    SIZE size = TemplateSize(t);
    cx = std::max<int>(cx, size.cx);
    cy = std::max<int>(cy, size.cy);
  }
  RECT du = {0, 0, std::max(cx, 100), std::max(cy, 50)};
  MapDialogRect(s->hwnd, &du);
  int pageW = du.right, pageH = du.bottom;
  int frameW = pageW + 8;
  s->pageArea = {kMargin + 4, kMargin + kTabHeight + 4, kMargin + 4 + pageW, kMargin + kTabHeight + 4 + pageH};
  int clientW = frameW + 2 * kMargin;
  int buttonsTop = s->pageArea.bottom + 4 + kMargin;
  int clientH = buttonsTop + kButtonHeight + kMargin;
  RECT wr = {0, 0, clientW, clientH};
  AdjustWindowRectEx(&wr, GetWindowLongW(s->hwnd, GWL_STYLE), FALSE, GetWindowLongW(s->hwnd, GWL_EXSTYLE));
  SetWindowPos(s->hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
  // Buttons from the right: [Help] Apply Cancel OK.
  int x = clientW - kMargin;
  for (int b = 3; b >= 0; --b) {
    if (!s->buttons[b] || !(GetWindowLongW(s->buttons[b], GWL_STYLE) & WS_VISIBLE)) continue;
    x -= kButtonWidth;
    SetWindowPos(s->buttons[b], nullptr, x, buttonsTop, kButtonWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x -= 6;
  }
  // Tabs.
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(s->hwnd, WM_GETFONT, 0, 0)));
  s->tabs.clear();
  int tx = kMargin;
  for (auto &sp : s->pages) {
    SIZE ext = {};
    GetTextExtentPoint32W(dc, sp.title.c_str(), static_cast<int>(sp.title.size()), &ext);
    int w = ext.cx + 12;
    s->tabs.push_back({tx, kMargin, tx + w, kMargin + kTabHeight});
    tx += w;
  }
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
}

bool Activate(Sheet *s, int i) {
  if (i < 0 || i >= static_cast<int>(s->pages.size()) || i == s->current) return i == s->current;
  if (s->current >= 0 && SendToPage(s, s->current, PSN_KILLACTIVE)) return false;  // the page is not valid
  if (!CreatePage(s, i)) return false;
  int old = s->current;
  s->current = i;
  SendToPage(s, i, PSN_SETACTIVE);
  if (old >= 0 && s->pages[static_cast<size_t>(old)].hwnd) ShowWindow(s->pages[static_cast<size_t>(old)].hwnd, SW_HIDE);
  ShowWindow(s->pages[static_cast<size_t>(i)].hwnd, SW_SHOW);
  // Help is for the pages that have it.
  if (s->buttons[3]) EnableWindow(s->buttons[3], (s->pages[static_cast<size_t>(i)].handle->page()->dwFlags & PSP_HASHELP) != 0);
  HWND first = GetNextDlgTabItem(s->pages[static_cast<size_t>(i)].hwnd, nullptr, FALSE);
  if (first && IsWindowVisible(s->hwnd)) SetFocus(first);
  RECT tabs = {0, 0, 10000, kMargin + kTabHeight + 2};
  InvalidateRect(s->hwnd, &tabs, TRUE);
  return true;
}

void UpdateApply(Sheet *s) {
  bool any = std::any_of(s->pages.begin(), s->pages.end(), [](const SheetPage &p) { return p.changed; });
  if (s->buttons[2]) EnableWindow(s->buttons[2], any);
}

// Apply to every page that exists; false when one refuses (it becomes the current page).
bool ApplyAll(Sheet *s, bool closing) {
  if (s->current >= 0 && SendToPage(s, s->current, PSN_KILLACTIVE)) return false;
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) {
    if (!s->pages[static_cast<size_t>(i)].hwnd) continue;
    LRESULT r = SendToPage(s, i, PSN_APPLY, closing ? TRUE : FALSE);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (r == PSNRET_INVALID) {
        int was = s->current;
        s->current = -1;  // no PSN_KILLACTIVE for a page that just failed to apply
        if (!Activate(s, i)) s->current = was;
      }
      return false;
    }
  }
  for (auto &p : s->pages) p.changed = false;
  s->saved = true;
  UpdateApply(s);
  return true;
}

void Cancel(Sheet *s) {
  if (s->current >= 0 && SendToPage(s, s->current, PSN_QUERYCANCEL)) return;
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i)
    if (s->pages[static_cast<size_t>(i)].hwnd) SendToPage(s, i, PSN_RESET, FALSE);
  EndDialog(s->hwnd, s->saved ? 1 : 0);
}

void PaintTabs(Sheet *s, HDC hdc) {
  HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(s->hwnd, WM_GETFONT, 0, 0)));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  RECT frame = {kMargin, kMargin + kTabHeight, s->pageArea.right + 4, s->pageArea.bottom + 4};
  DrawEdge(hdc, &frame, EDGE_RAISED, BF_LEFT | BF_BOTTOM | BF_RIGHT | BF_TOP);
  for (size_t i = 0; i < s->tabs.size(); ++i) {
    RECT r = s->tabs[i];
    bool sel = static_cast<int>(i) == s->current;
    if (sel) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
    else r.top += 1;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    RECT t = r;
    DrawTextW(hdc, s->pages[i].title.c_str(), static_cast<int>(s->pages[i].title.size()), &t,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (sel && GetFocus() == s->hwnd) {
      RECT f = t;
      InflateRect(&f, -3, -3);
      DrawFocusRect(hdc, &f);
    }
  }
  SelectObject(hdc, old);
}

// In context-help mode the next click names a control: it gets WM_HELP, which goes up to its page.
void ContextHelpClick(Sheet *s, POINT client) {
  s->helpMode = false;
  ReleaseCapture();
  POINT screen = client;
  ClientToScreen(s->hwnd, &screen);
  HWND target = nullptr;
  HWND at = s->hwnd;
  for (;;) {
    POINT pt = screen;
    ScreenToClient(at, &pt);
    HWND child = ChildWindowFromPoint(at, pt);
    if (!child || child == at || !IsWindowVisible(child)) break;
    target = child;
    at = child;
  }
  if (!target) return;
  HELPINFO hi = {sizeof(hi)};
  hi.iContextType = HELPINFO_WINDOW;
  hi.iCtrlId = GetDlgCtrlID(target);
  hi.hItemHandle = target;
  hi.dwContextId = 0;
  hi.MousePos = screen;
  SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Sheet *s = reinterpret_cast<Sheet *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    s = reinterpret_cast<Sheet *>(lp);
    s->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback) s->header.pfnCallback(hwnd, PSCB_PRECREATE, 0);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // The Help button is there when the sheet or one of its pages asks for it.
    bool helpButton = (s->header.dwFlags & PSH_HASHELP) != 0;
    for (auto &sp : s->pages)
      if (sp.handle->page()->dwFlags & PSP_HASHELP) helpButton = true;
    const char16_t *labels[] = {u"OK", u"Cancel", u"&Apply", u"Help"};
    const int ids[] = {IDOK, IDCANCEL, kApplyId, IDHELP};
    for (int b = 0; b < 4; ++b) {
      bool show = b < 2 || (b == 2 && !(s->header.dwFlags & PSH_NOAPPLYNOW)) || (b == 3 && helpButton);
      s->buttons[b] = CreateWindowExW(0, u"Button", labels[b],
                                      WS_CHILD | WS_TABSTOP | (show ? WS_VISIBLE : 0) | (b == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                      0, 0, kButtonWidth, kButtonHeight, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[b])), nullptr, nullptr);
      SendMessageW(s->buttons[b], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    EnableWindow(s->buttons[2], FALSE);
    Layout(s);
    int start = 0;
    if (s->header.dwFlags & PSH_USEPSTARTPAGE) {
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (s->pages[i].title == (s->header.pStartPage ? std::u16string(s->header.pStartPage) : u"")) start = static_cast<int>(i);
    } else {
      start = std::min<int>(static_cast<int>(s->header.nStartPage), static_cast<int>(s->pages.size()) - 1);
    }
    // Pages that cannot be created are skipped.
    for (int k = 0; k < static_cast<int>(s->pages.size()); ++k)
      if (Activate(s, (start + k) % static_cast<int>(s->pages.size()))) break;
    if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback) s->header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);
    if (s->current >= 0) {
      HWND first = GetNextDlgTabItem(s->pages[static_cast<size_t>(s->current)].hwnd, nullptr, FALSE);
      if (first) {
        SetFocus(first);
        return FALSE;
      }
    }
    return TRUE;
  }
  if (!s) return FALSE;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintTabs(s, hdc);
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      POINT pt = {XOf(lp), YOf(lp)};
      if (s->helpMode) {
        ContextHelpClick(s, pt);
        return TRUE;
      }
      for (size_t i = 0; i < s->tabs.size(); ++i)
        if (PtInRect(&s->tabs[i], pt)) Activate(s, static_cast<int>(i));
      return TRUE;
    }
    case WM_SETCURSOR:
      if (s->helpMode) {
        SetCursor(LoadCursorW(nullptr, IDC_HELP));
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_RBUTTONDOWN: case WM_CAPTURECHANGED:
      if (s->helpMode && (msg == WM_RBUTTONDOWN || reinterpret_cast<HWND>(lp) != hwnd)) {
        s->helpMode = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CONTEXTHELP) {
        s->helpMode = true;
        SetCapture(hwnd);
        SetCursor(LoadCursorW(nullptr, IDC_HELP));
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: if (ApplyAll(s, true)) EndDialog(hwnd, 1); return TRUE;
        case IDCANCEL: Cancel(s); return TRUE;
        case kApplyId: ApplyAll(s, false); return TRUE;
        case IDHELP: if (s->current >= 0) SendToPage(s, s->current, PSN_HELP); return TRUE;
      }
      return FALSE;
    case WM_KEYDOWN:
      if (wp == VK_TAB && GetKeyState(VK_CONTROL) < 0 && !s->pages.empty()) {
        int n = static_cast<int>(s->pages.size());
        Activate(s, (s->current + (GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1)) % n);
        return TRUE;
      }
      return FALSE;
    case PSM_CHANGED: case PSM_UNCHANGED:
      for (auto &p : s->pages)
        if (p.hwnd == reinterpret_cast<HWND>(wp)) p.changed = msg == PSM_CHANGED;
      UpdateApply(s);
      return TRUE;
    case PSM_SETCURSEL: {
      int i = static_cast<int>(wp);
      if (lp)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k].handle == reinterpret_cast<HPROPSHEETPAGE>(lp)) i = static_cast<int>(k);
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, Activate(s, i));
      return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                        reinterpret_cast<LONG_PTR>(s->current >= 0 ? s->pages[static_cast<size_t>(s->current)].hwnd : nullptr));
      return TRUE;
    case PSM_HWNDTOINDEX: {
      LONG_PTR r = -1;
      for (size_t k = 0; k < s->pages.size(); ++k)
        if (s->pages[k].hwnd == reinterpret_cast<HWND>(wp)) r = static_cast<LONG_PTR>(k);
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
      return TRUE;
    }
    case PSM_INDEXTOHWND: {
      size_t k = wp;
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(k < s->pages.size() ? s->pages[k].hwnd : nullptr));
      return TRUE;
    }
    case PSM_APPLY: SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, ApplyAll(s, false)); return TRUE;
    case PSM_QUERYSIBLINGS: {
      LRESULT r = 0;
      for (auto &p : s->pages)
        if (p.hwnd && p.hwnd != GetFocus() && (r = SendMessageW(p.hwnd, PSM_QUERYSIBLINGS, wp, lp)) != 0) break;
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      EnableWindow(s->buttons[1], FALSE);
      SetWindowTextW(s->buttons[0], u"Close");
      return TRUE;
    case PSM_PRESSBUTTON: {
      const int ids[] = {0, 0, 0, IDOK, kApplyId, IDCANCEL, IDHELP};
      if (wp <= PSBTN_HELP && ids[wp]) SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(ids[wp], BN_CLICKED), 0);
      return TRUE;
    }
    case PSM_SETTITLEW: {
      std::u16string title = lp && !IS_INTRESOURCE(lp) ? reinterpret_cast<LPCWSTR>(lp) : u"";
      if (wp & PSH_PROPTITLE) title = u"Properties for " + title;
      SetWindowTextW(hwnd, title.c_str());
      return TRUE;
    }
    case PSM_GETTABCONTROL: SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0); return TRUE;
    case PSM_ISDIALOGMESSAGE:
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, IsDialogMessageW(hwnd, reinterpret_cast<MSG *>(lp)));
      return TRUE;
  }
  return FALSE;
}

// The sheet's own template: an empty modal frame, sized when the pages are known.
std::vector<WORD> SheetTemplate(const PROPSHEETHEADERW &h, const std::u16string &caption) {
  return winplat::user::EmptyDialogTemplate(
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CENTER,
      WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME | ((h.dwFlags & PSH_NOCONTEXTHELP) ? 0 : WS_EX_CONTEXTHELP), caption);
}

}  // namespace
}  // namespace comctl

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
  using namespace comctl;
  RegisterClasses();
  if (!h || h->dwSize < PROPSHEETHEADERW_V1_SIZE || (h->nPages && !h->ppsp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (h->dwFlags & (PSH_MODELESS | PSH_WIZARD)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return -1;
  }
  Sheet sheet;
  std::memcpy(&sheet.header, h, std::min<size_t>(h->dwSize, sizeof(PROPSHEETHEADERW)));
  for (UINT i = 0; i < h->nPages; ++i) {
    HPROPSHEETPAGE page;
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
      auto *psp = reinterpret_cast<LPCPROPSHEETPAGEW>(reinterpret_cast<const BYTE *>(h->ppsp) +
                                                      [&] {
                                                        size_t off = 0;
                                                        const BYTE *b = reinterpret_cast<const BYTE *>(h->ppsp);
                                                        for (UINT k = 0; k < i; ++k)
                                                          off += reinterpret_cast<LPCPROPSHEETPAGEW>(b + off)->dwSize;
                                                        return off;
                                                      }());
      page = CreatePropertySheetPageW(psp);
    } else {
      page = ValidPage(h->phpage[i]) ? h->phpage[i] : nullptr;
    }
    if (!page) continue;
    SheetPage sp;
    sp.handle = page;
    PROPSHEETPAGEW *p = page->page();
    if ((p->dwFlags & PSP_USETITLE) && p->pszTitle) {
      if (IS_INTRESOURCE(p->pszTitle)) {
        WCHAR buf[256];
        int n = LoadStringW(p->hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(p->pszTitle)), buf, 256);
        sp.title.assign(buf, static_cast<size_t>(std::max(n, 0)));
      } else {
        sp.title = p->pszTitle;
      }
    } else if (const BYTE *t = PageTemplate(p)) {
      // The template's caption follows its menu and class.
      bool ex = reinterpret_cast<const WORD *>(t)[1] == 0xFFFF;
      const WORD *w = reinterpret_cast<const WORD *>(t + (ex ? 26 : 18));
      for (int field = 0; field < 2; ++field) {
        if (*w == 0xFFFF) w += 2;
        else { while (*w) ++w; ++w; }
      }
      for (; *w; ++w) sp.title += static_cast<char16_t>(*w);
    }
    sheet.pages.push_back(sp);
  }
  std::u16string caption;
  if (h->pszCaption && !IS_INTRESOURCE(h->pszCaption)) caption = h->pszCaption;
  else if (h->pszCaption) {
    WCHAR buf[256];
    int n = LoadStringW(h->hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(h->pszCaption)), buf, 256);
    caption.assign(buf, static_cast<size_t>(std::max(n, 0)));
  }
  if (h->dwFlags & PSH_PROPTITLE) caption = u"Properties for " + caption;
  INT_PTR result = -1;
  if (!sheet.pages.empty()) {
    std::vector<WORD> t = SheetTemplate(*h, caption);
    result = DialogBoxIndirectParamW(h->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), h->hwndParent, SheetProc,
                                     reinterpret_cast<LPARAM>(&sheet));
  }
  // The sheet destroys every page it was given.
  for (auto &sp : sheet.pages) DestroyPropertySheetPage(sp.handle);
  return result;
}
