// Painting the Button control in the classic look: 3-D push buttons with the default frame,
// check boxes, radio buttons, group boxes, images, focus rectangles and owner drawing.
#include "button_private.h"
#include "image_private.h"

namespace user32 {
namespace {

UINT HorizontalFormat(DWORD style, UINT fallback) {
  switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
  }
}

// Draws a button's text in |box| with its BS_ alignment; returns where the text went.
RECT DrawLabel(HDC dc, const winplat::wstring &text, RECT box, DWORD style, UINT horizontal, bool disabled) {
  UINT format = horizontal;
  int length = static_cast<int>(text.size());
  RECT measured = box;
  if (style & BS_MULTILINE) {
    format |= DT_WORDBREAK;
    DrawTextW(dc, text.c_str(), length, &measured, format | DT_CALCRECT);
  } else {
    format |= DT_SINGLELINE;
    DrawTextW(dc, text.c_str(), length, &measured, format | DT_CALCRECT);
  }
  int height = RectHeight(measured), width = RectWidth(measured);
  RECT where = box;
  switch (style & BS_VCENTER) {
    case BS_TOP: where.bottom = where.top + height; break;
    case BS_BOTTOM: where.top = where.bottom - height; break;
    default:
      where.top = box.top + (RectHeight(box) - height) / 2;
      where.bottom = where.top + height;
      break;
  }
  DrawControlText(dc, text.c_str(), length, where, format, disabled);
  // The text's own extent, for the focus rectangle.
  RECT extent = where;
  if (horizontal == DT_CENTER) extent.left = box.left + (RectWidth(box) - width) / 2;
  else if (horizontal == DT_RIGHT) extent.left = box.right - width;
  extent.right = extent.left + width;
  return extent;
}

bool HasImage(DWORD style, const ButtonState &s) { return s.image && (style & (BS_BITMAP | BS_ICON)); }

void PaintPush(HWND hwnd, HDC dc, RECT rc, DWORD style, const ButtonState &s, bool disabled) {
  ControlColor(hwnd, dc, WM_CTLCOLORBTN);
  bool isDefault = ButtonType(style) == BS_DEFPUSHBUTTON;
  bool down = s.pushed || ((style & BS_PUSHLIKE) && s.check == BST_CHECKED);
  RECT r = rc;
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (s.pushed && isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillSysColor(dc, r, COLOR_3DFACE);
    InflateRect(&r, -1, -1);
  } else {
    UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (s.pushed) state |= DFCS_PUSHED;
    else if (down) state |= DFCS_CHECKED;
    DrawFrameControl(dc, &r, DFC_BUTTON, state);
  }
  RECT content = r;
  if (down) OffsetRect(&content, 1, 1);
  if (HasImage(style, s)) {
    DrawImageCentered(dc, s.image, s.imageType, content);
  } else {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, WindowText(hwnd), content, style, HorizontalFormat(style, DT_CENTER), disabled);
  }
  if (s.focused) {
    RECT focus = rc;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND hwnd, HDC dc, RECT rc, DWORD style, const ButtonState &s, bool disabled) {
  if (HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC)) FillRect(dc, &rc, brush);
  UINT type = ButtonType(style);
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  int box = radio ? kRadioSize : kCheckBoxSize;
  bool leftText = (style & BS_LEFTTEXT) != 0;
  int x = leftText ? rc.right - box : rc.left;
  int y;
  switch (style & BS_VCENTER) {
    case BS_TOP: y = rc.top; break;
    case BS_BOTTOM: y = rc.bottom - box; break;
    default: y = rc.top + (RectHeight(rc) - box) / 2; break;
  }
  if (radio)
    DrawRadioCircle(dc, x, y, s.check == BST_CHECKED, s.pushed, disabled);
  else
    DrawCheckBoxSquare(dc, x, y, s.check == BST_CHECKED, s.check == BST_INDETERMINATE, s.pushed, disabled);

  RECT text = rc;
  if (leftText) text.right -= box + 4;
  else text.left += box + 4;
  RECT extent;
  if (HasImage(style, s)) {
    DrawImageCentered(dc, s.image, s.imageType, text);
    extent = text;
  } else {
    SetBkMode(dc, TRANSPARENT);
    extent = DrawLabel(dc, WindowText(hwnd), text, style, HorizontalFormat(style, DT_LEFT), disabled);
  }
  if (s.focused) {
    InflateRect(&extent, 1, 1);
    IntersectRect(&extent, &extent, &rc);
    DrawFocusRect(dc, &extent);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, RECT rc, DWORD style, bool disabled) {
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  winplat::wstring text = WindowText(hwnd);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT frame = rc;
  frame.top += tm.tmHeight / 2;
  RECT caption{};
  if (!text.empty()) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    caption = RECT{rc.left + 7, rc.top, rc.left + 7 + size.cx + 2, rc.top + tm.tmHeight};
    if (caption.right > rc.right - 7) caption.right = rc.right - 7;
  }
  {
    SavedDC keep(dc);
    if (!text.empty()) ExcludeClipRect(dc, caption.left, caption.top, caption.right, caption.bottom);
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  }
  if (text.empty()) return;
  if (brush) FillRect(dc, &caption, brush);
  SetBkMode(dc, TRANSPARENT);
  RECT inner = caption;
  inner.left += 1;
  DrawControlText(dc, text.c_str(), static_cast<int>(text.size()), inner, DT_LEFT | DT_TOP | DT_SINGLELINE, disabled);
}

void PaintOwnerDrawn(HWND hwnd, HDC dc, RECT rc, const ButtonState &s, bool disabled) {
  ControlColor(hwnd, dc, WM_CTLCOLORBTN);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(ControlId(hwnd));
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = rc;
  SendMessageW(NotifyTarget(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

}  // namespace

SIZE ImageSize(HANDLE image, UINT type) {
  if (!image) return SIZE{0, 0};
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(image, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
  }
  return IconSizeOf(static_cast<HICON>(image));
}

void DrawImageCentered(HDC dc, HANDLE image, UINT type, const RECT &box) {
  SIZE size = ImageSize(image, type);
  if (size.cx <= 0 || size.cy <= 0) return;
  int x = box.left + (RectWidth(box) - size.cx) / 2, y = box.top + (RectHeight(box) - size.cy) / 2;
  if (type == IMAGE_BITMAP) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
  }
}

void PaintButton(HWND hwnd, HDC dc, const ButtonState &s) {
  DWORD style = StyleOf(hwnd);
  UINT type = ButtonType(style);
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool disabled = !IsWindowEnabled(hwnd);
  SavedDC keep(dc);
  if (s.font) SelectObject(dc, s.font);
  if (type == BS_OWNERDRAW) PaintOwnerDrawn(hwnd, dc, rc, s, disabled);
  else if (type == BS_GROUPBOX) PaintGroupBox(hwnd, dc, rc, style, disabled);
  else if (IsPushType(type) || (style & BS_PUSHLIKE)) PaintPush(hwnd, dc, rc, style, s, disabled);
  else PaintCheck(hwnd, dc, rc, style, s, disabled);
}

}  // namespace user32
