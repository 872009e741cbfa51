// ListBox items: adding, sorting, deleting (WM_DELETEITEM), searching, selection, measuring,
// hit testing, the scroll bar, and the LB_* messages.
#include <algorithm>
#include <cstring>

#include "listbox_private.h"

namespace user32 {
namespace {

bool IsOwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
UINT OwnerId(HWND list, const ListBoxState &s) { return static_cast<UINT>(ControlId(s.combo ? s.combo : list)); }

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
  return static_cast<int>(SendMessageW(ListOwner(list, s), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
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
  int count = ListCount(s);
  if (index == -1 || index > count) {
    if (index > count) return LB_ERR;
    index = count;
  }
  if (sort) {
    index = 0;
    while (index < count && Compare(list, s, s.items[static_cast<size_t>(index)], item) <= 0) ++index;
  }
  if (style & LBS_OWNERDRAWVARIABLE) item.height = ListMeasureItem(list, s, index, item.data);
  s.items.insert(s.items.begin() + index, std::move(item));
  if (s.selected >= index) ++s.selected;
  if (s.caretIndex >= index && count > 0) ++s.caretIndex;
  ListChanged(list, s);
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
  if (HWND owner = ListOwner(list, s)) SendMessageW(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT Delete(HWND list, ListBoxState &s, int index) {
  if (index < 0 || index >= ListCount(s)) return LB_ERR;
  SendDeleteItem(list, s, index);
  s.items.erase(s.items.begin() + index);
  if (s.selected == index) s.selected = -1;
  else if (s.selected > index) --s.selected;
  if (s.caretIndex >= ListCount(s)) s.caretIndex = std::max(0, ListCount(s) - 1);
  ListChanged(list, s);
  return ListCount(s);
}

LRESULT SetCurSel(HWND list, ListBoxState &s, int index) {
  if (ListIsMulti(StyleOf(list))) return LB_ERR;
  if (index < 0 || index >= ListCount(s)) {
    s.selected = -1;
    ListChanged(list, s);
    return LB_ERR;
  }
  s.selected = s.caretIndex = index;
  ListEnsureVisible(list, s, index);
  ListChanged(list, s);
  return index;
}

}  // namespace

void ListSelectRange(ListBoxState &s, int first, int last, bool select) {
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, ListCount(s) - 1);
  for (int i = first; i <= last; ++i) s.items[static_cast<size_t>(i)].selected = select;
}


HWND ListOwner(HWND list, const ListBoxState &s) { return NotifyTarget(s.combo ? s.combo : list); }
void ListNotify(HWND list, const ListBoxState &s, WORD code) {
  if (s.combo && s.comboPopup) return;
  if (StyleOf(list) & LBS_NOTIFY) NotifyParent(list, code);
}

void ListChanged(HWND list, ListBoxState &s) {
  static thread_local bool busy = false;
  DWORD style = StyleOf(list);
  if (s.wantsScrollBar && !busy) {
    busy = true;
    int count = ListCount(s), visible = ListVisibleCount(list, s);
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

int ListMeasureItem(HWND list, const ListBoxState &s, int index, ULONG_PTR data) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = OwnerId(list, s);
  mis.itemID = static_cast<UINT>(index);
  RECT rc;
  GetClientRect(list, &rc);
  mis.itemWidth = static_cast<UINT>(RectWidth(rc));
  mis.itemHeight = static_cast<UINT>(s.itemHeight);
  mis.itemData = data;
  SendMessageW(ListOwner(list, s), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight > 0 ? static_cast<int>(mis.itemHeight) : s.itemHeight;
}

void ListReset(HWND list, ListBoxState &s) {
  for (int i = 0; i < ListCount(s); ++i) SendDeleteItem(list, s, i);
  s.items.clear();
  s.selected = -1;
  s.caretIndex = 0;
  s.anchor = 0;
  s.topIndex = 0;
  ListChanged(list, s);
}

// Prefix (or exact) search from the item after |start|, wrapping round.
LRESULT ListFind(HWND list, const ListBoxState &s, int start, LPARAM lParam, bool exact) {
  int count = ListCount(s);
  if (!count) return LB_ERR;
  bool strings = HasStrings(StyleOf(list));
  winplat::wstring wanted =
      strings && lParam ? winplat::wstring(reinterpret_cast<LPCWSTR>(lParam)) : winplat::wstring();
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

int ListItemAt(HWND list, const ListBoxState &s, POINT pt, bool *outside) {
  RECT rc;
  GetClientRect(list, &rc);
  *outside = !PtInRect(&rc, pt);
  int count = ListCount(s);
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

LRESULT ListMessage(HWND list, ListBoxState &s, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(list);
  int index = static_cast<int>(wParam);
  bool valid = index >= 0 && index < ListCount(s);
  switch (msg) {
    case LB_ADDSTRING:
      return Insert(list, s, -1, MakeItem(style, lParam), (style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(list, s, index, MakeItem(style, lParam), false);
    case LB_DELETESTRING: return Delete(list, s, index);
    case LB_RESETCONTENT: ListReset(list, s); return LB_OKAY;
    case LB_GETCOUNT: return ListCount(s);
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
      if (ListIsMulti(style)) return ListCount(s) ? s.caretIndex : LB_ERR;
      return s.selected >= 0 ? s.selected : LB_ERR;
    case LB_SETCURSEL: return SetCurSel(list, s, index);
    case LB_GETSEL:
      if (!valid) return LB_ERR;
      return ListIsMulti(style) ? s.items[static_cast<size_t>(index)].selected : index == s.selected;
    case LB_SETSEL: {
      if (!ListIsMulti(style)) return LB_ERR;
      int target = static_cast<int>(lParam);
      if (target == -1) {
        for (ListItem &item : s.items) item.selected = wParam != 0;
      } else {
        if (target < 0 || target >= ListCount(s)) return LB_ERR;
        s.items[static_cast<size_t>(target)].selected = wParam != 0;
        s.caretIndex = target;
      }
      ListChanged(list, s);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!ListIsMulti(style)) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const ListItem &i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!ListIsMulti(style)) return LB_ERR;
      auto *out = reinterpret_cast<int *>(lParam);
      int n = 0;
      for (int i = 0; i < ListCount(s) && n < index; ++i)
        if (s.items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
      if (!ListIsMulti(style)) return LB_ERR;
      ListSelectRange(s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
      ListChanged(list, s);
      return LB_OKAY;
    case LB_SELITEMRANGEEX:
      if (!ListIsMulti(style)) return LB_ERR;
      if (index <= static_cast<int>(lParam)) ListSelectRange(s, index, static_cast<int>(lParam), true);
      else ListSelectRange(s, static_cast<int>(lParam), index, false);
      ListChanged(list, s);
      return LB_OKAY;
    case LB_FINDSTRING: return ListFind(list, s, index, lParam, false);
    case LB_FINDSTRINGEXACT: return ListFind(list, s, index, lParam, true);
    case LB_SELECTSTRING: {
      LRESULT found = ListFind(list, s, index, lParam, false);
      if (found == LB_ERR) return LB_ERR;
      if (ListIsMulti(style)) return found;
      SetCurSel(list, s, static_cast<int>(found));
      return found;
    }
    case LB_GETTOPINDEX: return s.topIndex;
    case LB_SETTOPINDEX:
      if (!valid && !(index == 0 && ListCount(s) == 0)) return LB_ERR;
      s.topIndex = index;
      ListChanged(list, s);
      return LB_OKAY;
    case LB_GETITEMRECT:
      if (!valid && !(index == 0 && ListCount(s) == 0)) return LB_ERR;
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
      ListChanged(list, s);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      if (style & LBS_OWNERDRAWVARIABLE) return valid ? s.items[static_cast<size_t>(index)].height : LB_ERR;
      return s.itemHeight;
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ListItemAt(list, s, ClientPoint(lParam), &outside);
      return MAKELRESULT(static_cast<WORD>(i < 0 ? 0xFFFF : i), outside ? 1 : 0);
    }
    case LB_GETCARETINDEX: return s.caretIndex;
    case LB_SETCARETINDEX:
      if (!valid) return LB_ERR;
      s.caretIndex = index;
      ListEnsureVisible(list, s, index);
      ListChanged(list, s);
      return LB_OKAY;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_SETANCHORINDEX:
      if (!valid) return LB_ERR;
      s.anchor = index;
      return LB_OKAY;
    case LB_SETTABSTOPS: {
      s.tabStops.assign(reinterpret_cast<const int *>(lParam),
                        reinterpret_cast<const int *>(lParam) + (lParam ? index : 0));
      return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s.horizontalExtent = index; return 0;
    case LB_SETCOLUMNWIDTH: return LB_OKAY;
    case LB_INITSTORAGE: return ListCount(s) + index;
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    default: return DefWindowProcW(list, msg, wParam, lParam);
  }
}

}  // namespace user32
