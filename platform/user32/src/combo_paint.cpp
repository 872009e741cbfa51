// Painting combo boxes: the sunken frame, the drop-down button and the selection field of a
// drop-down list (owner-drawn too).
#include "combo_private.h"

namespace user32 {
namespace {

void PaintSelectionField(HWND hwnd, HDC dc, const ComboState &s, RECT field, bool disabled) {
  DWORD style = StyleOf(hwnd);
  HWND target = NotifyTarget(hwnd);
  UINT message = disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLORLISTBOX;
  auto brush = target ? reinterpret_cast<HBRUSH>(SendMessageW(target, message, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(hwnd)))
                      : nullptr;
  if (!brush) brush = DefaultControlColor(dc, message);
  if (!IsHollowBrush(brush)) FillRect(dc, &field, brush);
  RECT item = field;
  InflateRect(&item, -1, -1);
  int sel = CurSel(s);
  bool highlight = s.focused && !s.dropped;
  if (IsOwnerDraw(style)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(ControlId(hwnd));
    dis.itemID = static_cast<UINT>(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = item;
    dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(sel))) : 0;
    SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (highlight) {
    FillSysColor(dc, item, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (disabled) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  if (sel >= 0) {
    std::u16string text = ItemText(s, sel);
    RECT box = item;
    box.left += 1;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (highlight) DrawFocusRect(dc, &item);
}

}  // namespace

void PaintCombo(HWND hwnd, HDC dc, const ComboState &s) {
  DWORD style = StyleOf(hwnd);
  bool disabled = !IsWindowEnabled(hwnd);
  SavedDC keep(dc);
  if (s.font) SelectObject(dc, s.font);
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT frame = rc;
  if (ComboType(style) == CBS_SIMPLE) {
    frame.bottom = FieldWindowHeight(s);
    HWND target = NotifyTarget(hwnd);
    auto brush = target ? reinterpret_cast<HBRUSH>(SendMessageW(target, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(hwnd)))
                        : nullptr;
    if (brush && !IsHollowBrush(brush)) FillRect(dc, &rc, brush);
  }
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  RECT inner = frame;
  InflateRect(&inner, -2, -2);
  FillSysColor(dc, inner, disabled ? COLOR_3DFACE : COLOR_WINDOW);
  RECT button = ButtonRect(hwnd);
  if (button.right > button.left) {
    UINT state = DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0);
    DrawFrameControl(dc, &button, DFC_SCROLL, state);
  }
  if (!HasEdit(style)) PaintSelectionField(hwnd, dc, s, FieldRect(hwnd, s), disabled);
}

}  // namespace user32
