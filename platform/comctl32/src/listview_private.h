// The list view's state and its layout/painting, shared by listview.cpp and listview_paint.cpp.
#pragma once

#include <string>
#include <vector>

#include "comctl_private.h"

namespace comctl::lv {

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  int subItem = 0;
  std::u16string text;
};

struct SubItem {
  std::u16string text;
  bool callback = false;
};

struct Item {
  UINT state = 0;
  LPARAM lParam = 0;
  int image = 0;
  int indent = 0;
  std::vector<SubItem> sub;  // index = sub-item (0 = the item's label)
};

struct ListView {
  std::vector<Column> columns;
  std::vector<Item> items;
  DWORD exStyle = 0;
  HFONT font = nullptr;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
  int top = 0;       // first visible row
  int scrollX = 0;   // horizontal scroll in pixels
  int anchor = -1;   // where a shift-click range starts
  bool focused = false;
  int pressedColumn = -1;
};

inline ListView *Of(HWND hwnd) { return State<ListView>(hwnd); }

// Geometry (client coordinates).
int RowHeight(HWND hwnd, ListView *lv);
int HeaderHeight(HWND hwnd, ListView *lv);
int CountPerPage(HWND hwnd, ListView *lv);
int TotalWidth(ListView *lv);
// The left edge of a column (by position) before horizontal scrolling.
int ColumnLeft(ListView *lv, int column);
RECT RowRect(HWND hwnd, ListView *lv, int item);
// LVIR_* rectangles of an item or one of its sub-items.
bool ItemRect(HWND hwnd, ListView *lv, int item, int code, RECT *out);
bool SubItemRect(HWND hwnd, ListView *lv, int item, int sub, int code, RECT *out);
RECT CheckBoxRect(HWND hwnd, ListView *lv, int item);
// LVM_SUBITEMHITTEST: fills flags, iItem and iSubItem; returns the item or -1.
int HitTest(HWND hwnd, ListView *lv, LVHITTESTINFO *info);
int ColumnAt(HWND hwnd, ListView *lv, POINT pt);  // a point in the header, or -1

void UpdateScrollBars(HWND hwnd, ListView *lv);
void Paint(HWND hwnd, ListView *lv, HDC hdc);
std::u16string ItemText(HWND hwnd, ListView *lv, int item, int sub);

}  // namespace comctl::lv
