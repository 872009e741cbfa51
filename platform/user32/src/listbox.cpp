// The "ListBox" class (and "ComboLBox", the list of a combo box): items with texts and data,
// sorting, single and multiple selection by mouse and keyboard, owner drawing, scrolling and
// the LB_* messages and LBN_* notifications.
#include <algorithm>
#include <cstring>

#include "listbox_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

bool IsMulti(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool IsOwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
int Count(const ListBoxState &s) { return static_cast<int>(s.items.size()); }

HWND Owner(HWND list, const ListBoxState &s) { return NotifyTarget(s.combo ? s.combo : list); }
UINT OwnerId(HWND list, const ListBoxState &s) { return static_cast<UINT>(ControlId(s.combo ? s.combo : list)); }

void Notify(HWND list, const ListBoxState &s, WORD code) {
  if (s.combo && s.comboPopup) return;
  if (StyleOf(list) & LBS_NOTIFY) NotifyParent(list, code);
}

void Changed(HWND list, ListBoxState &s) {
  static thread_local bool busy = false;
  DWORD style = StyleOf(list);
  if (s.wantsScrollBar && !busy) {
    busy = true;
    int count = Count(s), visible = ListVisibleCount(list, s);
    s.topIndex = std::clamp(s.topIndex, 0, std::max(0, count - visible));
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    if (style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(visible);
    si.nPos = s.topIndex;
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    busy = false;
  }
  if (s.redraw) Redraw(list);
}

int MeasureItem(HWND list, const ListBoxState &s, int index, ULONG_PTR data) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = OwnerId(list, s);
  mis.itemID = static_cast<UINT>(index);
  RECT rc;
  GetClientRect(list, &rc);
  mis.itemWidth = static_cast<UINT>(RectWidth(rc));
  mis.itemHeight = static_cast<UINT>(s.itemHeight);
  mis.itemData = data;
  SendMessageW(Owner(list, s), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight > 0 ? static_cast<int>(mis.itemHeight) : s.itemHeight;
}

int Compare(HWND list, const ListBoxState &s, const ListItem &a, const ListItem &b) {
  if (HasStrings(StyleOf(list))) return winplat::CompareNoCase(a.text, b.text);
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
  cis.CtlID = OwnerId(list, s);
  cis.hwndItem = s.combo ? s.combo : list;
  cis.itemID1 = static_cast<UINT>(-1);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(-1);
  cis.itemData2 = b.data;
  return static_cast<int>(SendMessageW(Owner(list, s), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

ListItem MakeItem(DWORD style, LPARAM lParam) {
  ListItem item;
  if (HasStrings(style)) {
    auto text = reinterpret_cast<LPCWSTR>(lParam);
    if (text) item.text = text;
  } else {
    item.data = static_cast<ULONG_PTR>(lParam);
  }
  return item;
}

LRESULT Insert(HWND list, ListBoxState &s, int index, ListItem item, bool sort) {
  DWORD style = StyleOf(list);
  int count = Count(s);
  if (index == -1 || index > count) {
    if (index > count) return LB_ERR;
    index = count;
  }
  if (sort) {
    index = 0;
    while (index < count && Compare(list, s, s.items[static_cast<size_t>(index)], item) <= 0) ++index;
  }
  if (style & LBS_OWNERDRAWVARIABLE) item.height = MeasureItem(list, s, index, item.data);
  s.items.insert(s.items.begin() + index, std::move(item));
  if (s.selected >= index) ++s.selected;
  if (s.caretIndex >= index && count > 0) ++s.caretIndex;
  Changed(list, s);
  return index;
}

void SendDeleteItem(HWND list, const ListBoxState &s, int index) {
  if (!IsOwnerDraw(StyleOf(list)) && !s.items[static_cast<size_t>(index)].data) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
  dis.CtlID = OwnerId(list, s);
  dis.itemID = static_cast<UINT>(index);
  dis.hwndItem = s.combo ? s.combo : list;
  dis.itemData = s.items[static_cast<size_t>(index)].data;
  if (HWND owner = Owner(list, s)) SendMessageW(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT Delete(HWND list, ListBoxState &s, int index) {
  if (index < 0 || index >= Count(s)) return LB_ERR;
  SendDeleteItem(list, s, index);
  s.items.erase(s.items.begin() + index);
  if (s.selected == index) s.selected = -1;
  else if (s.selected > index) --s.selected;
  if (s.caretIndex >= Count(s)) s.caretIndex = std::max(0, Count(s) - 1);
  Changed(list, s);
  return Count(s);
}

void Reset(HWND list, ListBoxState &s) {
  for (int i = 0; i < Count(s); ++i) SendDeleteItem(list, s, i);
  s.items.clear();
  s.selected = -1;
  s.caretIndex = 0;
  s.anchor = 0;
  s.topIndex = 0;
  Changed(list, s);
}

// Prefix (or exact) search from the item after |start|, wrapping round.
LRESULT Find(HWND list, const ListBoxState &s, int start, LPARAM lParam, bool exact) {
  int count = Count(s);
  if (!count) return LB_ERR;
  bool strings = HasStrings(StyleOf(list));
  winplat::wstring wanted = strings && lParam ? winplat::wstring(reinterpret_cast<LPCWSTR>(lParam)) : winplat::wstring();
  if (start < -1 || start >= count) start = -1;
  for (int k = 1; k <= count; ++k) {
    int i = (start + k) % count;
    const ListItem &item = s.items[static_cast<size_t>(i)];
    if (!strings) {
      if (item.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    if (exact ? winplat::EqualNoCase(item.text, wanted)
              : item.text.size() >= wanted.size() && winplat::EqualNoCase(item.text.substr(0, wanted.size()), wanted))
      return i;
  }
  return LB_ERR;
}

void SelectRange(ListBoxState &s, int first, int last, bool select) {
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, Count(s) - 1);
  for (int i = first; i <= last; ++i) s.items[static_cast<size_t>(i)].selected = select;
}

LRESULT SetCurSel(HWND list, ListBoxState &s, int index) {
  if (IsMulti(StyleOf(list))) return LB_ERR;
  if (index < 0 || index >= Count(s)) {
    s.selected = -1;
    Changed(list, s);
    return LB_ERR;
  }
  s.selected = s.caretIndex = index;
  ListEnsureVisible(list, s, index);
  Changed(list, s);
  return index;
}

int ItemAt(HWND list, const ListBoxState &s, POINT pt, bool *outside) {
  RECT rc;
  GetClientRect(list, &rc);
  *outside = !PtInRect(&rc, pt);
  int count = Count(s);
  if (!count) return -1;
  if (pt.y < 0) return std::max(0, s.topIndex - 1);
  for (int i = s.topIndex; i < count; ++i) {
    RECT r = ListItemRect(list, s, i);
    if (pt.y >= r.top && pt.y < r.bottom) return i;
    if (r.top >= rc.bottom) return i;
  }
  *outside = true;
  return count - 1;
}

// The user moved to |index|: the selection follows as the list's style says.
void UserSelect(HWND list, ListBoxState &s, int index, bool shift, bool control, bool toggle) {
  if (index < 0 || index >= Count(s)) return;
  DWORD style = StyleOf(list);
  bool changed = false;
  if (style & LBS_NOSEL) {
    s.caretIndex = index;
  } else if (style & LBS_MULTIPLESEL) {
    s.caretIndex = index;
    if (toggle) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      changed = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    if (shift) {
      for (ListItem &item : s.items) item.selected = false;
      SelectRange(s, s.anchor, index, true);
    } else if (control) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      s.anchor = index;
    } else {
      for (ListItem &item : s.items) item.selected = false;
      s.items[static_cast<size_t>(index)].selected = true;
      s.anchor = index;
    }
    s.caretIndex = index;
    changed = true;
  } else {
    changed = s.selected != index;
    s.selected = s.caretIndex = index;
  }
  ListEnsureVisible(list, s, index);
  Changed(list, s);
  if (changed) {
    if (s.combo && !s.comboPopup) ComboChoose(s.combo, index, false);
    else Notify(list, s, LBN_SELCHANGE);
  }
}

void OnKeyDown(HWND list, ListBoxState &s, UINT vk) {
  DWORD style = StyleOf(list);
  int index = s.caretIndex;
  if (style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessageW(Owner(list, s), WM_VKEYTOITEM, MAKEWPARAM(vk, index), reinterpret_cast<LPARAM>(list));
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(list, s, static_cast<int>(r), false, false, false);
      return;
    }
  }
  int count = Count(s), page = ListVisibleCount(list, s);
  if (!count) return;
  bool multi = IsMulti(style);
  int current = multi ? index : (s.selected >= 0 ? s.selected : -1);
  switch (vk) {
    case VK_UP: index = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: index = current < 0 ? 0 : current + 1; break;
    case VK_PRIOR: index = current - page + 1; break;
    case VK_NEXT: index = current + page - 1; break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; break;
    case VK_SPACE:
      if (style & LBS_MULTIPLESEL) UserSelect(list, s, index, false, false, true);
      return;
    default: return;
  }
  index = std::clamp(index, 0, count - 1);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (style & LBS_MULTIPLESEL) {
    s.caretIndex = index;
    ListEnsureVisible(list, s, index);
    Changed(list, s);
    return;
  }
  UserSelect(list, s, index, shift, false, false);
}

void OnChar(HWND list, ListBoxState &s, WCHAR ch) {
  DWORD style = StyleOf(list);
  if (style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessageW(Owner(list, s), WM_CHARTOITEM, MAKEWPARAM(ch, s.caretIndex), reinterpret_cast<LPARAM>(list));
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(list, s, static_cast<int>(r), false, false, false);
      return;
    }
  }
  if (!HasStrings(style) || ch < u' ') return;
  WCHAR text[2] = {ch, 0};
  LRESULT found = Find(list, s, IsMulti(style) ? s.caretIndex : s.selected, reinterpret_cast<LPARAM>(text), false);
  if (found != LB_ERR) UserSelect(list, s, static_cast<int>(found), false, false, false);
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

void OnPopupMouse(HWND list, ListBoxState &s, UINT msg, POINT pt) {
  bool outside = false;
  int index = ItemAt(list, s, pt, &outside);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!outside && index >= 0 && index != s.selected) {
        s.selected = s.caretIndex = index;
        Redraw(list);
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (outside) ComboCancel(s.combo);
      else s.tracking = true;
      return;
    case WM_LBUTTONUP:
      if (!outside && index >= 0) ComboChoose(s.combo, index, true);
      s.tracking = false;
      return;
    default: return;
  }
}

LRESULT ListMessage(HWND list, ListBoxState &s, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(list);
  int index = static_cast<int>(wParam);
  bool valid = index >= 0 && index < Count(s);
  switch (msg) {
    case LB_ADDSTRING:
      return Insert(list, s, -1, MakeItem(style, lParam), (style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(list, s, index, MakeItem(style, lParam), false);
    case LB_DELETESTRING: return Delete(list, s, index);
    case LB_RESETCONTENT: Reset(list, s); return LB_OKAY;
    case LB_GETCOUNT: return Count(s);
    case LB_GETTEXT: {
      if (!valid) return LB_ERR;
      const ListItem &item = s.items[static_cast<size_t>(index)];
      if (!HasStrings(style)) {
        if (lParam) std::memcpy(reinterpret_cast<void *>(lParam), &item.data, sizeof(item.data));
        return sizeof(item.data);
      }
      if (lParam) {
        auto *buffer = reinterpret_cast<WCHAR *>(lParam);
        std::memcpy(buffer, item.text.c_str(), (item.text.size() + 1) * sizeof(WCHAR));
      }
      return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN:
      if (!valid) return LB_ERR;
      return HasStrings(style) ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size())
                               : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (index == -1) {
        for (ListItem &item : s.items) item.data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
      }
      if (!valid) return LB_ERR;
      s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_GETCURSEL:
      if (IsMulti(style)) return Count(s) ? s.caretIndex : LB_ERR;
      return s.selected >= 0 ? s.selected : LB_ERR;
    case LB_SETCURSEL: return SetCurSel(list, s, index);
    case LB_GETSEL:
      if (!valid) return LB_ERR;
      return IsMulti(style) ? s.items[static_cast<size_t>(index)].selected : index == s.selected;
    case LB_SETSEL: {
      if (!IsMulti(style)) return LB_ERR;
      int target = static_cast<int>(lParam);
      if (target == -1) {
        for (ListItem &item : s.items) item.selected = wParam != 0;
      } else {
        if (target < 0 || target >= Count(s)) return LB_ERR;
        s.items[static_cast<size_t>(target)].selected = wParam != 0;
        s.caretIndex = target;
      }
      Changed(list, s);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!IsMulti(style)) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const ListItem &i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!IsMulti(style)) return LB_ERR;
      auto *out = reinterpret_cast<int *>(lParam);
      int n = 0;
      for (int i = 0; i < Count(s) && n < index; ++i)
        if (s.items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
      if (!IsMulti(style)) return LB_ERR;
      SelectRange(s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
      Changed(list, s);
      return LB_OKAY;
    case LB_SELITEMRANGEEX:
      if (!IsMulti(style)) return LB_ERR;
      if (index <= static_cast<int>(lParam)) SelectRange(s, index, static_cast<int>(lParam), true);
      else SelectRange(s, static_cast<int>(lParam), index, false);
      Changed(list, s);
      return LB_OKAY;
    case LB_FINDSTRING: return Find(list, s, index, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(list, s, index, lParam, true);
    case LB_SELECTSTRING: {
      LRESULT found = Find(list, s, index, lParam, false);
      if (found == LB_ERR) return LB_ERR;
      if (IsMulti(style)) return found;
      SetCurSel(list, s, static_cast<int>(found));
      return found;
    }
    case LB_GETTOPINDEX: return s.topIndex;
    case LB_SETTOPINDEX:
      if (!valid && !(index == 0 && Count(s) == 0)) return LB_ERR;
      s.topIndex = index;
      Changed(list, s);
      return LB_OKAY;
    case LB_GETITEMRECT:
      if (!valid && !(index == 0 && Count(s) == 0)) return LB_ERR;
      if (lParam) *reinterpret_cast<RECT *>(lParam) = ListItemRect(list, s, index);
      return LB_OKAY;
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(lParam);
      if (height <= 0 || height > 255) return LB_ERR;
      if (style & LBS_OWNERDRAWVARIABLE) {
        if (!valid) return LB_ERR;
        s.items[static_cast<size_t>(index)].height = height;
      } else {
        s.itemHeight = height;
      }
      Changed(list, s);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      if (style & LBS_OWNERDRAWVARIABLE) return valid ? s.items[static_cast<size_t>(index)].height : LB_ERR;
      return s.itemHeight;
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemAt(list, s, PointOf(lParam), &outside);
      return MAKELRESULT(static_cast<WORD>(i < 0 ? 0xFFFF : i), outside ? 1 : 0);
    }
    case LB_GETCARETINDEX: return s.caretIndex;
    case LB_SETCARETINDEX:
      if (!valid) return LB_ERR;
      s.caretIndex = index;
      ListEnsureVisible(list, s, index);
      Changed(list, s);
      return LB_OKAY;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_SETANCHORINDEX:
      if (!valid) return LB_ERR;
      s.anchor = index;
      return LB_OKAY;
    case LB_SETTABSTOPS: {
      s.tabStops.assign(reinterpret_cast<const int *>(lParam), reinterpret_cast<const int *>(lParam) + (lParam ? index : 0));
      return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s.horizontalExtent = index; return 0;
    case LB_SETCOLUMNWIDTH: return LB_OKAY;
    case LB_INITSTORAGE: return Count(s) + index;
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    default: return DefWindowProcW(list, msg, wParam, lParam);
  }
}

// Lists that show whole items only get a height of whole items.
void FitIntegralHeight(HWND list, const ListBoxState &s) {
  DWORD style = StyleOf(list);
  if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || s.comboPopup) return;
  RECT client, window;
  GetClientRect(list, &client);
  GetWindowRect(list, &window);
  int extra = RectHeight(client) % std::max(1, s.itemHeight);
  if (extra && RectHeight(client) > s.itemHeight)
    SetWindowPos(list, nullptr, 0, 0, RectWidth(window), RectHeight(window) - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ListBoxProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *s = ControlState<ListBoxState>(list);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(list, msg, wParam, lParam);
  if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return ListMessage(list, *s, msg, wParam, lParam);
  DWORD style = StyleOf(list);
  switch (msg) {
    case WM_NCCREATE: {
      s = AttachControlState<ListBoxState>(list);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      auto *combo = static_cast<const ComboListCreate *>(cs->lpCreateParams);
      if (combo && combo->magic == kComboListMagic) {
        s->combo = combo->combo;
        s->comboPopup = combo->popup;
      }
      s->itemHeight = MeasureDC(nullptr).Metrics().tmHeight;
      s->wantsScrollBar = (cs->style & WS_VSCROLL) != 0;
      return DefWindowProcW(list, msg, wParam, lParam);
    }
    case WM_CREATE:
      if (style & LBS_OWNERDRAWFIXED) s->itemHeight = MeasureItem(list, *s, 0, 0);
      FitIntegralHeight(list, *s);
      Changed(list, *s);
      return 0;
    case WM_NCDESTROY:
      Reset(list, *s);
      DetachControlState<ListBoxState>(list);
      return DefWindowProcW(list, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(list, msg, wParam, [&](HDC dc) { PaintListBox(list, dc, *s); });
    case WM_SIZE: Changed(list, *s); return 0;
    case WM_ENABLE: Redraw(list); return 0;
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) Changed(list, *s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) s->itemHeight = MeasureDC(s->font).Metrics().tmHeight;
      if (!s->combo) FitIntegralHeight(list, *s);
      if (LOWORD(lParam)) Changed(list, *s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(list);
      if (!s->combo) NotifyParent(list, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      Redraw(list);
      if (!s->combo) NotifyParent(list, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      if (s->comboPopup) return MA_NOACTIVATE;
      return DefWindowProcW(list, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      POINT pt = PointOf(lParam);
      if (s->comboPopup) {
        OnPopupMouse(list, *s, msg, pt);
        return 0;
      }
      bool outside = false;
      int index = ItemAt(list, *s, pt, &outside);
      if (msg == WM_LBUTTONDOWN) {
        if (GetFocus() != list && !s->combo) SetFocus(list);
        s->tracking = true;
        SetCapture(list);
        if (!outside) UserSelect(list, *s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      } else if (msg == WM_MOUSEMOVE) {
        if (s->tracking && !(style & LBS_MULTIPLESEL) && index >= 0 && index != (IsMulti(style) ? s->caretIndex : s->selected))
          UserSelect(list, *s, index, IsMulti(style), false, false);
      } else if (msg == WM_LBUTTONUP) {
        if (s->tracking) {
          s->tracking = false;
          if (GetCapture() == list) ReleaseCapture();
        }
      } else if (!outside && index >= 0) {
        if (s->combo) NotifyParent(list, LBN_DBLCLK);
        else Notify(list, *s, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_KEYDOWN: OnKeyDown(list, *s, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: OnChar(list, *s, static_cast<WCHAR>(wParam)); return 0;
    case WM_VSCROLL: {
      int page = ListVisibleCount(list, *s), top = s->topIndex;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = Count(*s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{sizeof(si), SIF_TRACKPOS};
          GetScrollInfo(list, SB_VERT, &si);
          top = si.nTrackPos;
          break;
        }
        default: return 0;
      }
      s->topIndex = std::clamp(top, 0, std::max(0, Count(*s) - page));
      Changed(list, *s);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int notches = static_cast<short>(HIWORD(wParam)) / 120;
      s->topIndex = std::clamp(s->topIndex - 3 * notches, 0, std::max(0, Count(*s) - ListVisibleCount(list, *s)));
      Changed(list, *s);
      return 0;
    }
    default: return DefWindowProcW(list, msg, wParam, lParam);
  }
}

void RegisterListBoxes() {
  RegisterControlClass(u"ListBox", ListBoxProc, CS_DBLCLKS, 32512);
  RegisterControlClass(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 32512);
}
const SystemClassInit g_listBox(RegisterListBoxes);

}  // namespace

void AttachListToCombo(HWND list, HWND combo, bool popup) {
  if (ListBoxState *s = ControlState<ListBoxState>(list)) {
    s->combo = combo;
    s->comboPopup = popup;
  }
}

}  // namespace user32
