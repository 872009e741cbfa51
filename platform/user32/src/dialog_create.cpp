// Creating dialogs from templates: the font and dialog units, the frame's style, size and place,
// the controls, WM_SETFONT and WM_INITDIALOG; CreateDialog*, DialogBox*, MapDialogRect and
// GetDialogBaseUnits.
#include <cstring>

#include "dialog_private.h"
#include "dialog_template.h"

namespace user32 {
namespace {

constexpr size_t kInMemoryTemplateLimit = 1 << 20;

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

HFONT CreateTemplateFont(const DialogTemplate &t) {
  LOGFONTW lf{};
  int points = t.pointSize == 0x7FFF ? 8 : t.pointSize;  // 0x7FFF: the message font
  lf.lfHeight = -ScaleDiv(points, ScreenDpi(), 72);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  winplat::wstring face = t.faceName;
  if ((t.style & DS_SHELLFONT) == DS_SHELLFONT && winplat::EqualNoCase(face, u"MS Shell Dlg")) face = u"MS Shell Dlg 2";
  size_t n = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
  std::memcpy(lf.lfFaceName, face.data(), n * sizeof(WCHAR));
  return CreateFontIndirectW(&lf);
}

RECT WorkArea() {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// Where the frame goes: the template's x, y place the client area in the owner's client area
// (the parent's for a child, the screen with DS_ABSALIGN or no owner).
POINT FramePosition(const DialogTemplate &t, DWORD style, HWND owner, SIZE base, const RECT &adjusted) {
  int w = RectWidth(adjusted), h = RectHeight(adjusted);
  if (style & DS_CENTER) {
    if (style & WS_CHILD) {
      RECT pc{};
      GetClientRect(owner, &pc);
      return POINT{(RectWidth(pc) - w) / 2, (RectHeight(pc) - h) / 2};
    }
    RECT work = WorkArea();
    return POINT{work.left + (RectWidth(work) - w) / 2, work.top + (RectHeight(work) - h) / 2};
  }
  if (style & DS_CENTERMOUSE) {
    POINT cursor{};
    GetCursorPos(&cursor);
    return POINT{cursor.x - w / 2, cursor.y - h / 2};
  }
  POINT pos{ScaleDiv(t.x, base.cx, 4) + adjusted.left, ScaleDiv(t.y, base.cy, 8) + adjusted.top};
  if (!(style & (WS_CHILD | DS_ABSALIGN)) && owner) ClientToScreen(owner, &pos);
  return pos;
}

POINT KeepOnScreen(POINT pos, SIZE size) {
  RECT work = WorkArea();
  if (pos.x + size.cx > work.right) pos.x = work.right - size.cx;
  if (pos.y + size.cy > work.bottom) pos.y = work.bottom - size.cy;
  if (pos.x < work.left) pos.x = work.left;
  if (pos.y < work.top) pos.y = work.top;
  return pos;
}

bool TakesClientEdge(LPCWSTR cls) {
  if (IS_INTRESOURCE(cls)) return false;
  return winplat::EqualNoCase(cls, u"Edit") || winplat::EqualNoCase(cls, u"ListBox");
}

}  // namespace

SIZE BaseUnitsOfFont(HFONT font) {
  static const WCHAR kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  MeasureDC measure(font);
  SIZE extent = measure.Extent(kAlphabet, 52);
  TEXTMETRICW tm = measure.Metrics();
  SIZE base{(extent.cx / 26 + 1) / 2, tm.tmHeight};
  if (base.cx <= 0) base.cx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
  if (base.cy <= 0) base.cy = 13;
  return base;
}

const BYTE *FindDialogTemplate(HINSTANCE instance, LPCWSTR name, size_t *size) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  const BYTE *bytes = data ? static_cast<const BYTE *>(LockResource(data)) : nullptr;
  if (!bytes) return nullptr;
  *size = SizeofResource(instance, res);
  return bytes;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate &t, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal) {
  DWORD style = t.style, exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (style & DS_SYSMODAL) exStyle |= WS_EX_TOPMOST;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  bool visible = (style & WS_VISIBLE) != 0;
  style &= ~WS_VISIBLE;
  if (parent == GetDesktopWindow()) parent = nullptr;
  HWND owner = parent;
  if (parent && !(style & WS_CHILD)) {
    HWND root = GetAncestor(parent, GA_ROOT);
    if (root) owner = root;
  }

  HFONT font = t.hasFont ? CreateTemplateFont(t) : nullptr;
  SIZE base = BaseUnitsOfFont(font);
  RECT frame{0, 0, ScaleDiv(t.cx, base.cx, 4), ScaleDiv(t.cy, base.cy, 8)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  SIZE size{RectWidth(frame), RectHeight(frame)};
  POINT pos = FramePosition(t, style, owner, base, frame);
  if (!(style & WS_CHILD)) pos = KeepOnScreen(pos, size);

  LPCWSTR cls = t.className.Empty() ? WC_DIALOG : t.className.AsResourceName();
  HWND dialog = CreateWindowExW(exStyle, cls, t.title.c_str(), style, pos.x, pos.y, size.cx, size.cy, owner, nullptr,
                                instance, nullptr);
  if (!dialog) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto info = EnsureDialogInfo(dialog);
  info->font = font;
  info->ownsFont = font != nullptr;
  info->baseUnits = base;
  info->modal = modal;
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (!IsWindow(dialog)) return nullptr;

  for (const DialogItemTemplate &item : t.items) {
    LPCWSTR itemClass = item.className.AsResourceName();
    if (item.className.isOrdinal) {
      LPCWSTR known = ControlClassOfOrdinal(item.className.ordinal);
      itemClass = known ? known : MAKEINTATOM(item.className.ordinal);
    }
    WCHAR ordinalTitle[3] = {0xFFFF, item.title.ordinal, 0};
    LPCWSTR title = item.title.isOrdinal ? ordinalTitle : item.title.text.c_str();
    DWORD itemStyle = item.style | WS_CHILD, itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // Dialogs draw the borders of edit fields and lists in 3-D.
    if ((itemStyle & WS_BORDER) && TakesClientEdge(itemClass)) {
      itemStyle &= ~WS_BORDER;
      itemEx |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExW(itemEx, itemClass, title, itemStyle, ScaleDiv(item.x, base.cx, 4),
                                   ScaleDiv(item.y, base.cy, 8), ScaleDiv(item.cx, base.cx, 4),
                                   ScaleDiv(item.cy, base.cy, 8), dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                   const_cast<BYTE *>(item.creationData));
    if (!control) {
      if (style & DS_NOFAILCREATE) continue;
      DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (!info->hasDefId && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
      info->hasDefId = true;
      info->defId = item.id;
    }
  }

  HWND focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
  LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  if (!IsWindow(dialog)) return nullptr;
  if (setFocus && focus && IsWindow(focus)) {
    info->savedFocus = focus;
    if (IsWindowVisible(dialog)) DialogSetFocus(dialog, focus);
  }
  if (visible && !modal && !info->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (style & DS_SETFOREGROUND) SetForegroundWindow(dialog);
  }
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace user32

using namespace user32;

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  DialogTemplate t;
  if (!lpTemplate ||
      !ParseDialogTemplate(reinterpret_cast<const BYTE *>(lpTemplate), kInMemoryTemplateLimit, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDialogFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  size_t size = 0;
  const BYTE *bytes = FindDialogTemplate(hInstance, lpTemplateName, &size);
  if (!bytes) return nullptr;
  DialogTemplate t;
  if (!ParseDialogTemplate(bytes, size, &t)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  DialogTemplate t;
  if (!hDialogTemplate ||
      !ParseDialogTemplate(reinterpret_cast<const BYTE *>(hDialogTemplate), kInMemoryTemplateLimit, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND dialog = CreateDialogFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, true);
  if (!dialog) return -1;
  return RunModalDialog(dialog, GetWindow(dialog, GW_OWNER));
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  size_t size = 0;
  const BYTE *bytes = FindDialogTemplate(hInstance, lpTemplateName, &size);
  if (!bytes) return -1;
  DialogTemplate t;
  if (!ParseDialogTemplate(bytes, size, &t)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  HWND dialog = CreateDialogFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, true);
  if (!dialog) return -1;
  return RunModalDialog(dialog, GetWindow(dialog, GW_OWNER));
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  auto info = DialogInfoOf(hDlg);
  if (!info || !lpRect) {
    SetLastError(info ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE base = info->baseUnits.cx ? info->baseUnits : BaseUnitsOfFont(info->font);
  lpRect->left = ScaleDiv(lpRect->left, base.cx, 4);
  lpRect->right = ScaleDiv(lpRect->right, base.cx, 4);
  lpRect->top = ScaleDiv(lpRect->top, base.cy, 8);
  lpRect->bottom = ScaleDiv(lpRect->bottom, base.cy, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
  static const SIZE base = BaseUnitsOfFont(nullptr);
  return MAKELONG(base.cx, base.cy);
}
