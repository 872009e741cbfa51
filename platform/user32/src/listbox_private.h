// The ListBox control's state and the interface between a combo box and its list.
#pragma once

#include <vector>

#include "dialog_private.h"

namespace user32 {

struct ListItem {
  winplat::wstring text;
  ULONG_PTR data = 0;
  bool selected = false;  // multiple-selection lists
  int height = 0;         // LBS_OWNERDRAWVARIABLE
};

struct ListBoxState {
  std::vector<ListItem> items;
  int selected = -1;  // single-selection lists
  int caretIndex = 0;
  int anchor = 0;
  int topIndex = 0;
  int itemHeight = 13;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;    // a mouse button went down inside and holds the capture
  int hot = -1;             // a combo box's list: the item under the mouse
  HWND combo = nullptr;     // the combo box this list belongs to
  bool comboPopup = false;  // the list drops down from its combo box
  int horizontalExtent = 0;
  bool redraw = true;
  bool wantsScrollBar = false;  // WS_VSCROLL at creation: the bar comes and goes with the items
  std::vector<int> tabStops;
};

// List messages a combo box forwards to its list.
inline bool HasStrings(DWORD style) {
  return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

inline bool ListIsMulti(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
inline int ListCount(const ListBoxState &s) { return static_cast<int>(s.items.size()); }
// The window that hears about the list's items: the parent, or the combo box's parent.
HWND ListOwner(HWND list, const ListBoxState &s);
// LBN_* to the parent of a list with LBS_NOTIFY (never from a combo box's drop-down).
void ListNotify(HWND list, const ListBoxState &s, WORD code);
// After items or the view changed: the scroll bar and a repaint.
void ListChanged(HWND list, ListBoxState &s);
// WM_MEASUREITEM for item |index| (owner-drawn lists).
int ListMeasureItem(HWND list, const ListBoxState &s, int index, ULONG_PTR data);
// Removes every item (WM_DELETEITEM for owner-drawn ones).
void ListReset(HWND list, ListBoxState &s);
// Prefix (or exact) search from the item after |start|, wrapping round; LB_ERR when none.
LRESULT ListFind(HWND list, const ListBoxState &s, int start, LPARAM lParam, bool exact);
// Selects or deselects the items from |first| to |last| (either order) of a multiple-selection list.
void ListSelectRange(ListBoxState &s, int first, int last, bool select);
// The item under a client point (|outside|: the point is not on an item).
int ListItemAt(HWND list, const ListBoxState &s, POINT pt, bool *outside);
// The LB_* messages.
LRESULT ListMessage(HWND list, ListBoxState &s, UINT msg, WPARAM wParam, LPARAM lParam);

// What a combo box passes as the creation parameter of its list.
constexpr DWORD kComboListMagic = 0x4C424F43;
struct ComboListCreate {
  DWORD magic;
  HWND combo;
  bool popup;
};

// A combo box hands its list over (child list of a simple combo, or the drop-down pop-up).
void AttachListToCombo(HWND list, HWND combo, bool popup);
// From the list to its combo box: the user chose |index| (|commit|: closes the drop-down) or
// cancelled the drop-down.
void ComboChoose(HWND combo, int index, bool commit);
void ComboCancel(HWND combo);
// The item rectangle of |index| in the list's client area.
RECT ListItemRect(HWND list, const ListBoxState &s, int index);
int ListVisibleCount(HWND list, const ListBoxState &s);
// Keeps |index| in view.
void ListEnsureVisible(HWND list, ListBoxState &s, int index);
void PaintListBox(HWND list, HDC dc, const ListBoxState &s);

}  // namespace user32
