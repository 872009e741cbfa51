// The "Static" class: text labels, icons and bitmaps (STM_SETIMAGE/STM_SETICON), rectangles,
// frames, etched lines, owner drawing and SS_NOTIFY clicks.
#include "button_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_ICON;
  bool ownsImage = false;  // a bitmap the control loaded from its template
};

UINT StaticType(DWORD style) { return style & SS_TYPEMASK; }

bool IsTextType(UINT type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// Sizes the control to its image unless the style keeps the control's own size.
void FitToImage(HWND hwnd, const StaticState &s) {
  DWORD style = StyleOf(hwnd);
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  SIZE size = ImageSize(s.image, s.imageType);
  if (size.cx <= 0 || size.cy <= 0) return;
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE SetImage(HWND hwnd, StaticState *s, HANDLE image, UINT type) {
  HANDLE old = s->image;
  if (s->ownsImage && old && old != image) {
    DeleteObject(old);
    old = nullptr;
  }
  s->ownsImage = false;
  s->image = image;
  s->imageType = type;
  FitToImage(hwnd, *s);
  Redraw(hwnd);
  return old;
}

// The image a template names in the control's title: an ordinal or a resource name.
void LoadTemplateImage(HWND hwnd, StaticState *s, const CREATESTRUCTW &cs) {
  DWORD style = static_cast<DWORD>(cs.style);
  UINT type = StaticType(style);
  if ((type != SS_ICON && type != SS_BITMAP) || !cs.lpszName) return;
  LPCWSTR name = cs.lpszName;
  if (name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
  else if (!name[0]) return;
  if (type == SS_BITMAP) {
    s->image = LoadBitmapW(cs.hInstance, name);
    s->imageType = IMAGE_BITMAP;
    s->ownsImage = s->image != nullptr;
    return;
  }
  UINT flags = LR_SHARED | ((style & SS_REALSIZEIMAGE) ? 0 : LR_DEFAULTSIZE);
  s->image = LoadImageW(cs.hInstance, name, IMAGE_ICON, 0, 0, flags);
  s->imageType = IMAGE_ICON;
  if (!s->image) {
    s->image = LoadImageW(cs.hInstance, name, IMAGE_CURSOR, 0, 0, flags);
    s->imageType = IMAGE_CURSOR;
  }
}

UINT TextFormat(DWORD style, DWORD exStyle) {
  UINT type = StaticType(style);
  UINT format = DT_EXPANDTABS;
  if (type == SS_CENTER) format |= DT_CENTER;
  else if (type == SS_RIGHT || (exStyle & WS_EX_RIGHT)) format |= DT_RIGHT;
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
  else format |= DT_WORDBREAK;
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
  }
  if (exStyle & WS_EX_RTLREADING) format |= DT_RTLREADING;
  return format;
}

void PaintImage(HWND hwnd, HDC dc, const RECT &rc, DWORD style, const StaticState &s) {
  UINT type = StaticType(style);
  if (type == SS_ICON) {
    if (HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC)) FillRect(dc, &rc, brush);
    if (!s.image) return;
    if (style & SS_CENTERIMAGE) DrawImageCentered(dc, s.image, IMAGE_ICON, rc);
    else if (style & SS_REALSIZECONTROL)
      DrawIconEx(dc, 0, 0, static_cast<HICON>(s.image), RectWidth(rc), RectHeight(rc), 0, nullptr, DI_NORMAL);
    else DrawIconEx(dc, 0, 0, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  if (!s.image) return;
  SIZE size = ImageSize(s.image, IMAGE_BITMAP);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, s.image);
  if (style & SS_CENTERIMAGE) {
    // The rest of the control takes the colour of the bitmap's top-left pixel.
    FillColor(dc, rc, GetPixel(memory, 0, 0));
    BitBlt(dc, (RectWidth(rc) - size.cx) / 2, (RectHeight(rc) - size.cy) / 2, size.cx, size.cy, memory, 0, 0,
           SRCCOPY);
  } else if (style & SS_REALSIZECONTROL) {
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, RectWidth(rc), RectHeight(rc), memory, 0, 0, size.cx, size.cy, SRCCOPY);
  } else {
    BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

void PaintStatic(HWND hwnd, HDC dc, const StaticState &s) {
  DWORD style = StyleOf(hwnd);
  UINT type = StaticType(style);
  RECT rc;
  GetClientRect(hwnd, &rc);
  SavedDC keep(dc);
  if (s.font) SelectObject(dc, s.font);
  bool disabled = !IsWindowEnabled(hwnd);
  switch (type) {
    case SS_BLACKRECT: FillSysColor(dc, rc, COLOR_3DDKSHADOW); return;
    case SS_GRAYRECT: FillSysColor(dc, rc, COLOR_3DSHADOW); return;
    case SS_WHITERECT: FillSysColor(dc, rc, COLOR_3DHILIGHT); return;
    case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DHILIGHT)); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); return;
    case SS_ICON:
    case SS_BITMAP: PaintImage(hwnd, dc, rc, style, s); return;
    case SS_OWNERDRAW: {
      ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(ControlId(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = disabled ? ODS_DISABLED : 0;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = rc;
      SendMessageW(NotifyTarget(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    default: break;
  }
  if (!IsTextType(type)) return;
  if (HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC)) FillRect(dc, &rc, brush);
  winplat::wstring text = WindowText(hwnd);
  if (text.empty()) return;
  DrawControlText(dc, text.c_str(), static_cast<int>(text.size()), rc, TextFormat(style, ExStyleOf(hwnd)),
                  disabled);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState *s = ControlState<StaticState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  UINT type = StaticType(style);
  switch (msg) {
    case WM_NCCREATE: {
      s = AttachControlState<StaticState>(hwnd);
      CREATESTRUCTW cs = *reinterpret_cast<CREATESTRUCTW *>(lParam);
      LoadTemplateImage(hwnd, s, cs);
      if (StaticType(static_cast<DWORD>(cs.style)) == SS_ICON || StaticType(static_cast<DWORD>(cs.style)) == SS_BITMAP)
        cs.lpszName = u"";
      if (cs.style & SS_SUNKEN)
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyleOf(hwnd) | WS_EX_STATICEDGE));
      return DefWindowProcW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&cs));
    }
    case WM_CREATE:
      if (s->image) FitToImage(hwnd, *s);
      return 0;
    case WM_NCDESTROY:
      if (s->ownsImage && s->image) DeleteObject(s->image);
      DetachControlState<StaticState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(hwnd, msg, wParam, [&](HDC dc) { PaintStatic(hwnd, dc, *s); });
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      Redraw(hwnd);
      return 0;
    case STM_SETICON:
      if (type != SS_ICON) return 0;
      return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(wParam), IMAGE_ICON));
    case STM_GETICON: return type == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE: {
      bool fits = (wParam == IMAGE_BITMAP && type == SS_BITMAP) ||
                  ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON);
      if (!fits) return 0;
      return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(lParam), static_cast<UINT>(wParam)));
    }
    case STM_GETIMAGE: {
      bool fits = (wParam == IMAGE_BITMAP && type == SS_BITMAP) ||
                  ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON);
      return fits ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterStatic() { RegisterControlClass(u"Static", StaticProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 32512); }
const SystemClassInit g_static(RegisterStatic);

}  // namespace
}  // namespace user32
