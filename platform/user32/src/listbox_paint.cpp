// ListBox geometry (item rectangles, visible items, scrolling into view) and painting, owner
// drawing included.
#include <algorithm>

#include "listbox_private.h"

namespace user32 {
namespace {

int ItemHeight(const ListBoxState &s, DWORD style, int index) {
  if ((style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < static_cast<int>(s.items.size()))
    return s.items[static_cast<size_t>(index)].height;
  return s.itemHeight;
}

}  // namespace

RECT ListItemRect(HWND list, const ListBoxState &s, int index) {
  RECT rc;
  GetClientRect(list, &rc);
  DWORD style = StyleOf(list);
  int y = 0;
  if (style & LBS_OWNERDRAWVARIABLE) {
    if (index >= s.topIndex) {
      for (int i = s.topIndex; i < index; ++i) y += ItemHeight(s, style, i);
    } else {
      for (int i = index; i < s.topIndex; ++i) y -= ItemHeight(s, style, i);
    }
  } else {
    y = (index - s.topIndex) * s.itemHeight;
  }
  return RECT{0, y, std::max(rc.right, s.horizontalExtent), y + ItemHeight(s, style, index)};
}

int ListVisibleCount(HWND list, const ListBoxState &s) {
  RECT rc;
  GetClientRect(list, &rc);
  DWORD style = StyleOf(list);
  if (!(style & LBS_OWNERDRAWVARIABLE)) return std::max(1, RectHeight(rc) / std::max(1, s.itemHeight));
  int count = 0, y = 0;
  for (int i = s.topIndex; i < static_cast<int>(s.items.size()); ++i) {
    y += ItemHeight(s, style, i);
    if (y > RectHeight(rc) && count > 0) break;
    ++count;
  }
  return std::max(1, count);
}

void ListEnsureVisible(HWND list, ListBoxState &s, int index) {
  if (index < 0 || index >= static_cast<int>(s.items.size())) return;
  if (index < s.topIndex) {
    s.topIndex = index;
    return;
  }
  while (index >= s.topIndex + ListVisibleCount(list, s) && s.topIndex < index) ++s.topIndex;
}

void PaintListBox(HWND list, HDC dc, const ListBoxState &s) {
  DWORD style = StyleOf(list);
  HWND control = s.combo ? s.combo : list;
  bool disabled = !IsWindowEnabled(control);
  RECT rc;
  GetClientRect(list, &rc);
  SavedDC keep(dc);
  if (s.font) SelectObject(dc, s.font);
  HWND target = NotifyTarget(control);
  auto brush = target ? reinterpret_cast<HBRUSH>(SendMessageW(target, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(list)))
                      : nullptr;
  if (!brush) brush = DefaultControlColor(dc, WM_CTLCOLORLISTBOX);
  if (!IsHollowBrush(brush)) FillRect(dc, &rc, brush);
  if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  bool multi = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  int count = static_cast<int>(s.items.size());
  for (int i = s.topIndex; i < count; ++i) {
    RECT item = ListItemRect(list, s, i);
    if (item.top >= rc.bottom) break;
    const ListItem &it = s.items[static_cast<size_t>(i)];
    bool selected = multi ? it.selected : i == s.selected;
    bool focus = s.focused && i == s.caretIndex && !s.comboPopup;
    if (ownerDraw) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(ControlId(control));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
      dis.hwndItem = control;
      dis.hDC = dc;
      dis.rcItem = item;
      dis.itemData = it.data;
      SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    COLORREF oldText = 0;
    int oldMode = 0;
    if (selected) {
      FillSysColor(dc, item, COLOR_HIGHLIGHT);
      oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    oldMode = SetBkMode(dc, TRANSPARENT);
    RECT text = item;
    text.left += 2;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
    DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text, format);
    SetBkMode(dc, oldMode);
    if (selected) SetTextColor(dc, oldText);
    if (focus) DrawFocusRect(dc, &item);
  }
  if (count == 0 && s.focused && !s.comboPopup) {
    RECT first{0, 0, rc.right, s.itemHeight};
    DrawFocusRect(dc, &first);
  }
}

}  // namespace user32
