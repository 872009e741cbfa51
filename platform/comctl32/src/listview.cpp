// The list view ("SysListView32") in report view: columns, items, sub-items, selection,
// check boxes, and the notifications a click or a key produces.
#include <algorithm>

#include "listview_private.h"

namespace comctl::lv {
namespace {

int Count(ListView *lv) { return static_cast<int>(lv->items.size()); }
bool Valid(ListView *lv, int i) { return i >= 0 && i < Count(lv); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

SubItem &Sub(Item &item, int sub) {
  if (static_cast<int>(item.sub.size()) <= sub) item.sub.resize(static_cast<size_t>(sub) + 1);
  return item.sub[static_cast<size_t>(sub)];
}

void SetSubText(Item &item, int sub, LPCWSTR text) {
  SubItem &s = Sub(item, sub);
  s.callback = text == LPSTR_TEXTCALLBACKW;
  s.text = (s.callback || !text) ? std::u16string() : std::u16string(text);
}

// Sends LVN_ITEMCHANGING/ITEMCHANGED around a state change; false when the parent refuses.
bool ChangeState(HWND hwnd, ListView *lv, int i, UINT state, UINT mask) {
  Item &item = lv->items[static_cast<size_t>(i)];
  UINT next = (item.state & ~mask) | (state & mask);
  if (next == item.state) return true;
  NMLISTVIEW nm = {};
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = item.state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.lParam;
  nm.ptAction = {};
  if (Notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (!Valid(lv, i)) return false;
  UINT old = lv->items[static_cast<size_t>(i)].state;
  lv->items[static_cast<size_t>(i)].state = next;
  if (next & LVIS_FOCUSED)
    for (int j = 0; j < Count(lv); ++j)
      if (j != i && (lv->items[static_cast<size_t>(j)].state & LVIS_FOCUSED)) {
        lv->items[static_cast<size_t>(j)].state &= ~LVIS_FOCUSED;
      }
  nm.uOldState = old;
  nm.uNewState = next;
  Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
  RECT r = RowRect(hwnd, lv, i);
  InvalidateRect(hwnd, &r, TRUE);
  return true;
}

void SetAll(HWND hwnd, ListView *lv, UINT state, UINT mask, int except = -1) {
  for (int i = 0; i < Count(lv); ++i)
    if (i != except) ChangeState(hwnd, lv, i, state, mask);
}

void SelectOnly(HWND hwnd, ListView *lv, int i) {
  SetAll(hwnd, lv, 0, LVIS_SELECTED, i);
  if (Valid(lv, i)) ChangeState(hwnd, lv, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void EnsureVisible(HWND hwnd, ListView *lv, int i) {
  if (!Valid(lv, i)) return;
  int page = std::max(1, CountPerPage(hwnd, lv));
  if (i < lv->top) lv->top = i;
  else if (i >= lv->top + page) lv->top = i - page + 1;
  UpdateScrollBars(hwnd, lv);
  Redraw(hwnd);
}

int InsertItem(HWND hwnd, ListView *lv, const LVITEMW *in) {
  if (!in || in->iSubItem != 0) return -1;
  Item item;
  if (in->mask & LVIF_TEXT) SetSubText(item, 0, in->pszText);
  else Sub(item, 0);
  if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
  if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
  if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask & ~(LVIS_FOCUSED);
  if ((lv->exStyle & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
  int at = std::clamp(in->iItem, 0, Count(lv));
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const std::u16string &text = item.sub[0].text;
    at = 0;
    while (at < Count(lv)) {
      int c = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), -1,
                             lv->items[static_cast<size_t>(at)].sub[0].text.c_str(), -1);
      if ((style & LVS_SORTASCENDING) ? c == CSTR_LESS_THAN : c == CSTR_GREATER_THAN) break;
      ++at;
    }
  }
  lv->items.insert(lv->items.begin() + at, std::move(item));
  if (lv->anchor >= at) ++lv->anchor;
  NMLISTVIEW nm = {};
  nm.iItem = at;
  nm.lParam = lv->items[static_cast<size_t>(at)].lParam;
  Notify(hwnd, LVN_INSERTITEM, &nm.hdr);
  UpdateScrollBars(hwnd, lv);
  Redraw(hwnd);
  return at;
}

BOOL SetItem(HWND hwnd, ListView *lv, const LVITEMW *in) {
  if (!in || !Valid(lv, in->iItem)) return FALSE;
  if (in->iSubItem < 0 || (in->iSubItem > 0 && in->iSubItem >= static_cast<int>(lv->columns.size()))) return FALSE;
  Item &item = lv->items[static_cast<size_t>(in->iItem)];
  if (in->iSubItem > 0 && (in->mask & ~(LVIF_TEXT | LVIF_IMAGE))) {
    // Only text and image belong to a sub-item.
  }
  if (in->mask & LVIF_TEXT) SetSubText(item, in->iSubItem, in->pszText);
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
    if (in->mask & LVIF_STATE) ChangeState(hwnd, lv, in->iItem, in->state, in->stateMask);
  }
  Redraw(hwnd);
  return TRUE;
}

int CopyText(const std::u16string &text, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), max - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return n;
}

BOOL GetItem(HWND hwnd, ListView *lv, LVITEMW *io) {
  if (!io || !Valid(lv, io->iItem)) return FALSE;
  if (io->iSubItem < 0 || (io->iSubItem > 0 && io->iSubItem >= static_cast<int>(lv->columns.size()))) return FALSE;
  Item &item = lv->items[static_cast<size_t>(io->iItem)];
  if (io->mask & LVIF_TEXT) CopyText(ItemText(hwnd, lv, io->iItem, io->iSubItem), io->pszText, io->cchTextMax);
  if (io->mask & LVIF_PARAM) io->lParam = item.lParam;
  if (io->mask & LVIF_IMAGE) io->iImage = item.image;
  if (io->mask & LVIF_INDENT) io->iIndent = item.indent;
  if (io->mask & LVIF_STATE) io->state = item.state & io->stateMask;
  return TRUE;
}

BOOL DeleteItem(HWND hwnd, ListView *lv, int i) {
  if (!Valid(lv, i)) return FALSE;
  NMLISTVIEW nm = {};
  nm.iItem = i;
  nm.lParam = lv->items[static_cast<size_t>(i)].lParam;
  Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
  if (!Valid(lv, i)) return FALSE;
  lv->items.erase(lv->items.begin() + i);
  if (lv->anchor == i) lv->anchor = -1;
  else if (lv->anchor > i) --lv->anchor;
  UpdateScrollBars(hwnd, lv);
  Redraw(hwnd);
  return TRUE;
}

BOOL DeleteAll(HWND hwnd, ListView *lv) {
  NMLISTVIEW nm = {};
  nm.iItem = -1;
  bool quiet = Notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
  if (!quiet)
    for (int i = 0; i < Count(lv); ++i) {
      NMLISTVIEW d = {};
      d.iItem = i;
      d.lParam = lv->items[static_cast<size_t>(i)].lParam;
      Notify(hwnd, LVN_DELETEITEM, &d.hdr);
    }
  lv->items.clear();
  lv->top = 0;
  lv->anchor = -1;
  UpdateScrollBars(hwnd, lv);
  Redraw(hwnd);
  return TRUE;
}

int NextItem(ListView *lv, int start, UINT flags) {
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) { return (lv->items[static_cast<size_t>(i)].state & want) == want; };
  if (flags & LVNI_ABOVE) {
    for (int i = std::min(start, Count(lv)) - 1; i >= 0; --i)
      if (matches(i)) return i;
    return -1;
  }
  for (int i = start < 0 ? 0 : start + 1; i < Count(lv); ++i)
    if (matches(i)) return i;
  return -1;
}

int AutoWidth(HWND hwnd, ListView *lv, int column, bool header) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(lv->font));
  int w = 0;
  auto measure = [&](const std::u16string &s) {
    SIZE ext = {};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &ext);
    return static_cast<int>(ext.cx);
  };
  for (int i = 0; i < Count(lv); ++i) w = std::max(w, measure(ItemText(hwnd, lv, i, column)) + 12);
  if (column == 0 && (lv->exStyle & LVS_EX_CHECKBOXES)) w += 18;
  if (header) w = std::max(w, measure(lv->columns[static_cast<size_t>(column)].text) + 12);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return w;
}

UINT KeyFlags() {
  UINT f = 0;
  if (GetKeyState(VK_MENU) < 0) f |= LVKF_ALT;
  if (GetKeyState(VK_CONTROL) < 0) f |= LVKF_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) f |= LVKF_SHIFT;
  return f;
}

void SendActivate(HWND hwnd, UINT code, int item, int sub, POINT pt) {
  NMITEMACTIVATE nm = {};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  nm.uKeyFlags = KeyFlags();
  Notify(hwnd, code, &nm.hdr);
}

void ToggleCheck(HWND hwnd, ListView *lv, int i) {
  UINT image = (lv->items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
  ChangeState(hwnd, lv, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void Click(HWND hwnd, ListView *lv, POINT pt, bool dbl) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  int column = ColumnAt(hwnd, lv, pt);
  if (column >= 0) {
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOSORTHEADER)) {
      NMLISTVIEW nm = {};
      nm.iItem = -1;
      nm.iSubItem = column;
      Notify(hwnd, LVN_COLUMNCLICK, &nm.hdr);
    }
    return;
  }
  LVHITTESTINFO hit = {};
  hit.pt = pt;
  int i = HitTest(hwnd, lv, &hit);
  bool onItem = i >= 0 && ((lv->exStyle & LVS_EX_FULLROWSELECT) || hit.iSubItem == 0);
  bool single = GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL;
  if (onItem && (hit.flags & LVHT_ONITEMSTATEICON) && (lv->exStyle & LVS_EX_CHECKBOXES)) {
    ToggleCheck(hwnd, lv, i);
  } else if (onItem) {
    UINT keys = KeyFlags();
    if (!single && (keys & LVKF_SHIFT) && Valid(lv, lv->anchor)) {
      int a = std::min(lv->anchor, i), b = std::max(lv->anchor, i);
      for (int j = 0; j < Count(lv); ++j) ChangeState(hwnd, lv, j, (j >= a && j <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
      ChangeState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (!single && (keys & LVKF_CONTROL)) {
      UINT sel = lv->items[static_cast<size_t>(i)].state & LVIS_SELECTED;
      ChangeState(hwnd, lv, i, (sel ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      lv->anchor = i;
    } else {
      SelectOnly(hwnd, lv, i);
      lv->anchor = i;
    }
  } else if (!(KeyFlags() & LVKF_CONTROL)) {
    SetAll(hwnd, lv, 0, LVIS_SELECTED);
  }
  int reported = onItem ? i : -1;
  SendActivate(hwnd, dbl ? NM_DBLCLK : NM_CLICK, reported, reported >= 0 ? hit.iSubItem : 0, pt);
  if (onItem && !(hit.flags & LVHT_ONITEMSTATEICON) &&
      (dbl || (lv->exStyle & LVS_EX_ONECLICKACTIVATE)))
    SendActivate(hwnd, LVN_ITEMACTIVATE, i, hit.iSubItem, pt);
}

void MoveFocus(HWND hwnd, ListView *lv, int to) {
  if (Count(lv) == 0) return;
  to = std::clamp(to, 0, Count(lv) - 1);
  bool single = GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL;
  if (!single && (KeyFlags() & LVKF_SHIFT) && Valid(lv, lv->anchor)) {
    int a = std::min(lv->anchor, to), b = std::max(lv->anchor, to);
    for (int j = 0; j < Count(lv); ++j) ChangeState(hwnd, lv, j, (j >= a && j <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    ChangeState(hwnd, lv, to, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (!single && (KeyFlags() & LVKF_CONTROL)) {
    ChangeState(hwnd, lv, to, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    SelectOnly(hwnd, lv, to);
    lv->anchor = to;
  }
  EnsureVisible(hwnd, lv, to);
}

void Key(HWND hwnd, ListView *lv, UINT vk) {
  NMLVKEYDOWN kd = {};
  kd.wVKey = static_cast<WORD>(vk);
  Notify(hwnd, LVN_KEYDOWN, &kd.hdr);
  int focus = NextItem(lv, -1, LVNI_FOCUSED);
  int page = std::max(1, CountPerPage(hwnd, lv));
  switch (vk) {
    case VK_UP: MoveFocus(hwnd, lv, focus < 0 ? 0 : focus - 1); break;
    case VK_DOWN: MoveFocus(hwnd, lv, focus < 0 ? 0 : focus + 1); break;
    case VK_HOME: MoveFocus(hwnd, lv, 0); break;
    case VK_END: MoveFocus(hwnd, lv, Count(lv) - 1); break;
    case VK_PRIOR: MoveFocus(hwnd, lv, focus < 0 ? 0 : focus - page + 1); break;
    case VK_NEXT: MoveFocus(hwnd, lv, focus < 0 ? 0 : focus + page - 1); break;
    case VK_SPACE:
      if (focus >= 0 && (lv->exStyle & LVS_EX_CHECKBOXES)) ToggleCheck(hwnd, lv, focus);
      else if (focus >= 0) ChangeState(hwnd, lv, focus, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case VK_RETURN: {
      NMHDR hdr = {};
      Notify(hwnd, NM_RETURN, &hdr);
      if (focus >= 0) SendActivate(hwnd, LVN_ITEMACTIVATE, focus, 0, POINT{-1, -1});
      break;
    }
  }
}

void Scroll(HWND hwnd, ListView *lv, int bar, int code, int track) {
  int page = std::max(1, CountPerPage(hwnd, lv));
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (bar == SB_VERT) {
    int top = lv->top;
    switch (code) {
      case SB_LINEUP: --top; break;
      case SB_LINEDOWN: ++top; break;
      case SB_PAGEUP: top -= page; break;
      case SB_PAGEDOWN: top += page; break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: top = track; break;
      case SB_TOP: top = 0; break;
      case SB_BOTTOM: top = Count(lv); break;
      default: return;
    }
    lv->top = top;
  } else {
    int x = lv->scrollX;
    switch (code) {
      case SB_LINELEFT: x -= 10; break;
      case SB_LINERIGHT: x += 10; break;
      case SB_PAGELEFT: x -= rc.right; break;
      case SB_PAGERIGHT: x += rc.right; break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: x = track; break;
      default: return;
    }
    lv->scrollX = x;
  }
  UpdateScrollBars(hwnd, lv);
  Redraw(hwnd);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ListView *lv = Of(hwnd);
  if (!lv && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: CreateState<ListView>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCDESTROY: DestroyState<ListView>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_DESTROY: DeleteAll(hwnd, lv); return 0;
    case WM_CREATE: UpdateScrollBars(hwnd, lv); return 0;
    case WM_SIZE: UpdateScrollBars(hwnd, lv); return 0;
    case WM_STYLECHANGED: UpdateScrollBars(hwnd, lv); Redraw(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, lv, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT: lv->font = reinterpret_cast<HFONT>(wp); UpdateScrollBars(hwnd, lv); if (lp) Redraw(hwnd); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lv->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: case WM_KILLFOCUS: {
      NMHDR hdr = {};
      Notify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
      Redraw(hwnd);
      return 0;
    }
    case WM_LBUTTONDOWN: Click(hwnd, lv, POINT{XOf(lp), YOf(lp)}, false); return 0;
    case WM_LBUTTONDBLCLK: Click(hwnd, lv, POINT{XOf(lp), YOf(lp)}, true); return 0;
    case WM_RBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      LVHITTESTINFO hit = {};
      hit.pt = {XOf(lp), YOf(lp)};
      int i = HitTest(hwnd, lv, &hit);
      if (i >= 0 && !(lv->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) SelectOnly(hwnd, lv, i);
      SendActivate(hwnd, NM_RCLICK, i, i >= 0 ? hit.iSubItem : 0, hit.pt);
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, lv, static_cast<UINT>(wp)); return 0;
    case WM_VSCROLL: Scroll(hwnd, lv, SB_VERT, LOWORD(wp), static_cast<short>(HIWORD(wp))); return 0;
    case WM_HSCROLL: Scroll(hwnd, lv, SB_HORZ, LOWORD(wp), static_cast<short>(HIWORD(wp))); return 0;
    case WM_MOUSEWHEEL: {
      int lines = -static_cast<short>(HIWORD(wp)) / 120 * 3;
      lv->top += lines;
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return 0;
    }

    case LVM_GETITEMCOUNT: return Count(lv);
    case LVM_INSERTITEMW: return InsertItem(hwnd, lv, reinterpret_cast<const LVITEMW *>(lp));
    case LVM_SETITEMW: return SetItem(hwnd, lv, reinterpret_cast<const LVITEMW *>(lp));
    case LVM_GETITEMW: return GetItem(hwnd, lv, reinterpret_cast<LVITEMW *>(lp));
    case LVM_DELETEITEM: return DeleteItem(hwnd, lv, static_cast<int>(wp));
    case LVM_DELETEALLITEMS: return DeleteAll(hwnd, lv);
    case LVM_GETITEMTEXTW: {
      auto *io = reinterpret_cast<LVITEMW *>(lp);
      int i = static_cast<int>(wp);
      if (!io || !Valid(lv, i)) return 0;
      return CopyText(ItemText(hwnd, lv, i, io->iSubItem), io->pszText, io->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
      auto *in = reinterpret_cast<const LVITEMW *>(lp);
      int i = static_cast<int>(wp);
      if (!in || !Valid(lv, i) || in->iSubItem < 0) return FALSE;
      if (in->iSubItem > 0 && in->iSubItem >= static_cast<int>(lv->columns.size())) return FALSE;
      SetSubText(lv->items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
      Redraw(hwnd);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto *in = reinterpret_cast<const LVITEMW *>(lp);
      if (!in) return FALSE;
      int i = static_cast<int>(wp);
      if (i == -1) { SetAll(hwnd, lv, in->state, in->stateMask); return TRUE; }
      if (!Valid(lv, i)) return FALSE;
      ChangeState(hwnd, lv, i, in->state, in->stateMask);
      if ((in->state & in->stateMask & LVIS_SELECTED)) lv->anchor = i;
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wp);
      return Valid(lv, i) ? lv->items[static_cast<size_t>(i)].state & static_cast<UINT>(lp) : 0;
    }
    case LVM_GETNEXTITEM: return NextItem(lv, static_cast<int>(wp), LOWORD(lp));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(lv->items.begin(), lv->items.end(), [](const Item &i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETTOPINDEX: return lv->top;
    case LVM_GETCOUNTPERPAGE: return CountPerPage(hwnd, lv);
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, lv, static_cast<int>(wp)); return Valid(lv, static_cast<int>(wp));
    case LVM_SCROLL: {
      lv->scrollX += static_cast<int>(wp);
      int rowH = RowHeight(hwnd, lv);
      lv->top += static_cast<int>(lp) / rowH + (static_cast<int>(lp) % rowH ? (lp > 0 ? 1 : -1) : 0);
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lp);
      return r && ItemRect(hwnd, lv, static_cast<int>(wp), r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lp);
      return r && SubItemRect(hwnd, lv, static_cast<int>(wp), r->top, r->left, r);
    }
    case LVM_HITTEST: {
      auto *info = reinterpret_cast<LVHITTESTINFO *>(lp);
      if (!info) return -1;
      int i = HitTest(hwnd, lv, info);
      if (i >= 0 && info->iSubItem > 0 && !(lv->exStyle & LVS_EX_FULLROWSELECT)) {
        info->flags = LVHT_NOWHERE;
        info->iItem = -1;
        return -1;
      }
      return i;
    }
    case LVM_SUBITEMHITTEST: {
      auto *info = reinterpret_cast<LVHITTESTINFO *>(lp);
      return info ? HitTest(hwnd, lv, info) : -1;
    }
    case LVM_INSERTCOLUMNW: {
      auto *in = reinterpret_cast<const LVCOLUMNW *>(lp);
      if (!in) return -1;
      Column c;
      if (in->mask & LVCF_FMT) c.fmt = in->fmt;
      if (in->mask & LVCF_WIDTH) c.cx = std::max(0, in->cx);
      if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) c.text = in->pszText;
      c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : static_cast<int>(lv->columns.size());
      int at = std::clamp(static_cast<int>(wp), 0, static_cast<int>(lv->columns.size()));
      lv->columns.insert(lv->columns.begin() + at, std::move(c));
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return at;
    }
    case LVM_SETCOLUMNW: case LVM_GETCOLUMNW: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(lv->columns.size()) || !lp) return FALSE;
      Column &c = lv->columns[static_cast<size_t>(i)];
      auto *io = reinterpret_cast<LVCOLUMNW *>(lp);
      if (msg == LVM_SETCOLUMNW) {
        if (io->mask & LVCF_FMT) c.fmt = io->fmt;
        if (io->mask & LVCF_WIDTH) c.cx = std::max(0, io->cx);
        if ((io->mask & LVCF_TEXT) && io->pszText && io->pszText != LPSTR_TEXTCALLBACKW) c.text = io->pszText;
        if (io->mask & LVCF_SUBITEM) c.subItem = io->iSubItem;
        UpdateScrollBars(hwnd, lv);
        Redraw(hwnd);
      } else {
        if (io->mask & LVCF_FMT) io->fmt = c.fmt;
        if (io->mask & LVCF_WIDTH) io->cx = c.cx;
        if (io->mask & LVCF_TEXT) CopyText(c.text, io->pszText, io->cchTextMax);
        if (io->mask & LVCF_SUBITEM) io->iSubItem = c.subItem;
      }
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(lv->columns.size())) return FALSE;
      lv->columns.erase(lv->columns.begin() + i);
      for (auto &item : lv->items)
        if (static_cast<int>(item.sub.size()) > i && i > 0) item.sub.erase(item.sub.begin() + i);
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int i = static_cast<int>(wp);
      return (i >= 0 && i < static_cast<int>(lv->columns.size())) ? lv->columns[static_cast<size_t>(i)].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(lv->columns.size())) return FALSE;
      int cx = static_cast<short>(LOWORD(lp));
      if (cx == LVSCW_AUTOSIZE) cx = AutoWidth(hwnd, lv, i, false);
      else if (cx == LVSCW_AUTOSIZE_USEHEADER) {
        if (i == static_cast<int>(lv->columns.size()) - 1) {
          RECT rc;
          GetClientRect(hwnd, &rc);
          cx = std::max(AutoWidth(hwnd, lv, i, true), static_cast<int>(rc.right) - ColumnLeft(lv, i));
        } else {
          cx = AutoWidth(hwnd, lv, i, true);
        }
      }
      lv->columns[static_cast<size_t>(i)].cx = std::max(0, cx);
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = lv->exStyle;
      DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFF;
      lv->exStyle = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
      if ((lv->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto &item : lv->items)
          if (!(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
      if (!(lv->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES))
        for (auto &item : lv->items) item.state &= ~LVIS_STATEIMAGEMASK;
      UpdateScrollBars(hwnd, lv);
      Redraw(hwnd);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv->exStyle;
    case LVM_SETBKCOLOR: lv->back = static_cast<COLORREF>(lp); Redraw(hwnd); return TRUE;
    case LVM_GETBKCOLOR: return lv->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : lv->back;
    case LVM_SETTEXTCOLOR: lv->text = static_cast<COLORREF>(lp); Redraw(hwnd); return TRUE;
    case LVM_GETTEXTCOLOR: return lv->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : lv->text;
    case LVM_SETTEXTBKCOLOR: lv->textBack = static_cast<COLORREF>(lp); Redraw(hwnd); return TRUE;
    case LVM_GETTEXTBKCOLOR: return lv->textBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : lv->textBack;
    case LVM_REDRAWITEMS: case LVM_UPDATE: Redraw(hwnd); return TRUE;
    case LVM_GETHEADER: return 0;
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!compare) return FALSE;
      std::stable_sort(lv->items.begin(), lv->items.end(), [&](const Item &a, const Item &b) {
        return compare(a.lParam, b.lParam, static_cast<LPARAM>(wp)) < 0;
      });
      Redraw(hwnd);
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

std::u16string ItemText(HWND hwnd, ListView *lv, int i, int sub) {
  Item &item = lv->items[static_cast<size_t>(i)];
  if (sub < 0 || static_cast<int>(item.sub.size()) <= sub) return {};
  if (!item.sub[static_cast<size_t>(sub)].callback) return item.sub[static_cast<size_t>(sub)].text;
  WCHAR buf[260] = {};
  NMLVDISPINFOW di = {};
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.pszText = buf;
  di.item.cchTextMax = 260;
  di.item.lParam = item.lParam;
  Notify(hwnd, LVN_GETDISPINFOW, &di.hdr);
  std::u16string text = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKW ? std::u16string(di.item.pszText) : std::u16string();
  if ((di.item.mask & LVIF_DI_SETITEM) && Valid(lv, i)) {
    SubItem &s = Sub(lv->items[static_cast<size_t>(i)], sub);
    s.callback = false;
    s.text = text;
  }
  return text;
}

}  // namespace comctl::lv

namespace comctl {
void RegisterListView() { RegisterControlClass(WC_LISTVIEWW, lv::ListViewProc); }
}  // namespace comctl
