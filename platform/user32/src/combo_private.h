// The ComboBox control's state and what its window procedure and painter share.
#pragma once

#include <string>

#include "listbox_private.h"

namespace user32 {

struct ComboState {
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  int fieldHeight = 13;  // item height of the selection field
  int listHeight = 0;    // height of the drop-down list
  int droppedWidth = 0;
  HFONT font = nullptr;
  bool focused = false;
  bool extendedUI = false;
  int selectionAtDrop = -1;
  int notified = -1;  // the selection the parent last heard of by CBN_SELCHANGE while dropped
  bool settingText = false;  // the combo itself is filling its edit field
};

inline UINT ComboType(DWORD style) { return style & 3; }
inline bool HasEdit(DWORD style) { return ComboType(style) != CBS_DROPDOWNLIST; }
inline bool IsOwnerDraw(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
inline int FieldWindowHeight(const ComboState &s) { return s.fieldHeight + 8; }
inline LRESULT ToList(const ComboState &s, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return s.list ? SendMessageW(s.list, msg, wParam, lParam) : CB_ERR;
}
inline int CurSel(const ComboState &s) { return static_cast<int>(ToList(s, LB_GETCURSEL)); }

// The drop-down button, and the field left of it (the whole edit area of a simple combo).
RECT ButtonRect(HWND hwnd);
RECT FieldRect(HWND hwnd, const ComboState &s);
std::u16string ItemText(const ComboState &s, int index);
void PaintCombo(HWND hwnd, HDC dc, const ComboState &s);

}  // namespace user32
