// ChooseColorW: 48 basic colours and the 16 custom colours as a grid of boxes and, opened fully,
// a preview with red/green/blue edits and "Add to Custom Colors".
#include <algorithm>
#include <array>

#include "comdlg_private.h"

namespace comdlg {
namespace {

constexpr int kRedId = 706, kGreenId = 707, kBlueId = 708, kAddId = 712, kDefineId = 719;
constexpr int kBasicLabelId = 0x2D0, kCustomLabelId = 0x2D1;
constexpr int kMargin = 8;
constexpr int kCellW = 24, kCellH = 22, kBoxW = 20, kBoxH = 18;
constexpr int kLeftWidth = kMargin * 2 + kCellW * 8;
constexpr int kRightWidth = 190;
constexpr int kBasicTop = kMargin + 18;
constexpr int kCustomTop = kBasicTop + kCellH * 6 + 26;
constexpr int kDefineTop = kCustomTop + kCellH * 2 + 8;
constexpr int kButtonsTop = kDefineTop + 23 + 8;
constexpr int kHeight = kButtonsTop + 23 + kMargin;

constexpr COLORREF Rgb(unsigned hex) { return RGB((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF); }
constexpr std::array<COLORREF, 48> kBasic = {
    Rgb(0xFF8080), Rgb(0xFFFF80), Rgb(0x80FF80), Rgb(0x00FF80), Rgb(0x80FFFF), Rgb(0x0080FF), Rgb(0xFF80C0), Rgb(0xFF80FF),
    Rgb(0xFF0000), Rgb(0xFFFF00), Rgb(0x80FF00), Rgb(0x00FF40), Rgb(0x00FFFF), Rgb(0x0080C0), Rgb(0x8080C0), Rgb(0xFF00FF),
    Rgb(0x804040), Rgb(0xFF8040), Rgb(0x00FF00), Rgb(0x008080), Rgb(0x004080), Rgb(0x8080FF), Rgb(0x800040), Rgb(0xFF0080),
    Rgb(0x800000), Rgb(0xFF8000), Rgb(0x008000), Rgb(0x008040), Rgb(0x0000FF), Rgb(0x0000A0), Rgb(0x800080), Rgb(0x8000FF),
    Rgb(0x400000), Rgb(0x804000), Rgb(0x004000), Rgb(0x004040), Rgb(0x000080), Rgb(0x000040), Rgb(0x400040), Rgb(0x400080),
    Rgb(0x000000), Rgb(0x808000), Rgb(0x808040), Rgb(0x808080), Rgb(0x408080), Rgb(0xC0C0C0), Rgb(0x400040), Rgb(0xFFFFFF),
};

struct ColorDialog {
  CHOOSECOLORW *cc;
  COLORREF current = 0;
  std::array<COLORREF, 16> custom{};
  int selected = -1;  // 0-47 basic, 48-63 custom, -1 none
  int nextCustom = 0;
  bool full = false;
  bool updating = false;
  HWND hwnd = nullptr;
};

RECT BoxRect(int index) {
  bool custom = index >= 48;
  int i = custom ? index - 48 : index;
  int x = kMargin + (i % 8) * kCellW, y = (custom ? kCustomTop : kBasicTop) + (i / 8) * kCellH;
  return {x, y, x + kBoxW, y + kBoxH};
}

COLORREF BoxColor(const ColorDialog &d, int index) {
  return index < 48 ? kBasic[static_cast<size_t>(index)] : d.custom[static_cast<size_t>(index - 48)];
}

RECT PreviewRect() { return {kLeftWidth + 8, kBasicTop, kLeftWidth + kRightWidth - kMargin, kBasicTop + 60}; }

void ShowEdits(ColorDialog &d) {
  d.updating = true;
  SetDlgItemInt(d.hwnd, kRedId, GetRValue(d.current), FALSE);
  SetDlgItemInt(d.hwnd, kGreenId, GetGValue(d.current), FALSE);
  SetDlgItemInt(d.hwnd, kBlueId, GetBValue(d.current), FALSE);
  d.updating = false;
}

void SetCurrent(ColorDialog &d, COLORREF color, int box) {
  d.current = color & 0xFFFFFF;
  d.selected = box;
  if (box < 0)
    for (int i = 0; i < 48; ++i)
      if (kBasic[static_cast<size_t>(i)] == d.current) d.selected = i;
  ShowEdits(d);
  InvalidateRect(d.hwnd, nullptr, TRUE);
}

void SetFull(ColorDialog &d, bool full) {
  d.full = full;
  for (int id : {kRedId, kGreenId, kBlueId, kAddId, kRedId + 100, kGreenId + 100, kBlueId + 100})
    if (HWND c = GetDlgItem(d.hwnd, id)) ShowWindow(c, full ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(d.hwnd, kDefineId), !full && !(d.cc->Flags & CC_PREVENTFULLOPEN));
  RECT wr;
  GetWindowRect(d.hwnd, &wr);
  RECT r = {0, 0, kLeftWidth + (full ? kRightWidth : 0), kHeight};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(d.hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(d.hwnd, GWL_EXSTYLE)));
  SetWindowPos(d.hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Layout(ColorDialog &d) {
  HWND h = d.hwnd;
  AddControl(h, u"Static", u"&Basic colors:", SS_LEFT, kBasicLabelId, kMargin, kMargin, kLeftWidth - 2 * kMargin, 16);
  AddControl(h, u"Static", u"&Custom colors:", SS_LEFT, kCustomLabelId, kMargin, kCustomTop - 18,
             kLeftWidth - 2 * kMargin, 16);
  AddControl(h, u"Button", u"&Define Custom Colors >>", BS_PUSHBUTTON | WS_TABSTOP, kDefineId, kMargin, kDefineTop,
             kLeftWidth - 2 * kMargin, 23);
  AddControl(h, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, kMargin, kButtonsTop, 75, 23);
  AddControl(h, u"Button", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kMargin + 81, kButtonsTop, 75, 23);
  int x = kLeftWidth + 8, y = PreviewRect().bottom + 12;
  const char16_t *labels[] = {u"&Red:", u"&Green:", u"Bl&ue:"};
  const int ids[] = {kRedId, kGreenId, kBlueId};
  for (int i = 0; i < 3; ++i) {
    AddControl(h, u"Static", labels[i], SS_LEFT, ids[i] + 100, x, y + 3, 50, 16);
    HWND e = AddControl(h, u"Edit", u"0", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, ids[i], x + 54, y, 50, 21,
                        WS_EX_CLIENTEDGE);
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    y += 27;
  }
  AddControl(h, u"Button", u"&Add to Custom Colors", BS_PUSHBUTTON | WS_TABSTOP, kAddId, x, kDefineTop,
             kRightWidth - 16, 23);
  SizeDialog(h, kLeftWidth + kRightWidth, kHeight);
  SetFull(d, (d.cc->Flags & CC_FULLOPEN) && !(d.cc->Flags & CC_PREVENTFULLOPEN));
  SetCurrent(d, (d.cc->Flags & CC_RGBINIT) ? d.cc->rgbResult : 0, -1);
}

void Paint(ColorDialog &d, HDC dc) {
  for (int i = 0; i < 64; ++i) {
    RECT r = BoxRect(i);
    RECT frame = r;
    InflateRect(&frame, 1, 1);
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    HBRUSH b = CreateSolidBrush(BoxColor(d, i));
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (i == d.selected) {
      RECT sel = r;
      InflateRect(&sel, 3, 3);
      FrameRect(dc, &sel, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&sel, -1, -1);
      FrameRect(dc, &sel, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  if (d.full) {
    RECT p = PreviewRect();
    DrawEdge(dc, &p, EDGE_SUNKEN, BF_RECT);
    InflateRect(&p, -2, -2);
    HBRUSH b = CreateSolidBrush(d.current);
    FillRect(dc, &p, b);
    DeleteObject(b);
  }
}

int BoxAt(POINT pt) {
  for (int i = 0; i < 64; ++i) {
    RECT r = BoxRect(i);
    InflateRect(&r, 2, 2);
    if (PtInRect(&r, pt)) return i;
  }
  return -1;
}

void EditsChanged(ColorDialog &d) {
  if (d.updating) return;
  auto value = [&](int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(d.hwnd, id, &ok, FALSE);
    return static_cast<BYTE>(ok ? std::min(v, 255u) : 0);
  };
  d.current = RGB(value(kRedId), value(kGreenId), value(kBlueId));
  d.selected = -1;
  InvalidateRect(d.hwnd, nullptr, TRUE);
}

winplat::CommonDialogShown Describe(ColorDialog &d) {
  winplat::CommonDialogShown shown = Shown(winplat::CommonDialogKind::kColor, d.hwnd, d.cc->hwndOwner, d.cc->Flags);
  shown.color = d.current;
  shown.customColors.assign(d.custom.begin(), d.custom.end());
  return shown;
}

INT_PTR CALLBACK ColorDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto *d = reinterpret_cast<ColorDialog *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<ColorDialog *>(lp);
    d->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    Layout(*d);
    PostMessageW(hwnd, kAnswerMessage, 0, 0);
    return TRUE;
  }
  if (!d) return FALSE;
  switch (msg) {
    case kAnswerMessage:
      RunAnswerStep(hwnd, Describe(*d), [&](const winplat::CommonDialogAnswer &a) {
        SetCurrent(*d, a.color, -1);
        return true;
      });
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(*d, dc);
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      POINT pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int box = BoxAt(pt);
      if (box >= 48) d->nextCustom = box - 48;
      if (box >= 0) SetCurrent(*d, BoxColor(*d, box), box);
      return TRUE;
    }
    case WM_LBUTTONDBLCLK:
      if (BoxAt({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}) >= 0)
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          d->cc->rgbResult = d->current;
          std::copy(d->custom.begin(), d->custom.end(), d->cc->lpCustColors);
          EndDialog(hwnd, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(hwnd, IDCANCEL); return TRUE;
        case kDefineId: SetFull(*d, true); return TRUE;
        case kAddId:
          d->custom[static_cast<size_t>(d->nextCustom)] = d->current;
          SetCurrent(*d, d->current, 48 + d->nextCustom);
          d->nextCustom = (d->nextCustom + 1) % 16;
          return TRUE;
        case kRedId: case kGreenId: case kBlueId:
          if (HIWORD(wp) == EN_CHANGE) EditsChanged(*d);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace
}  // namespace comdlg

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
  using namespace comdlg;
  SetError(0);
  if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!lpcc->lpCustColors) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (lpcc->hwndOwner && !IsWindow(lpcc->hwndOwner)) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  ColorDialog d{lpcc};
  std::copy(lpcc->lpCustColors, lpcc->lpCustColors + 16, d.custom.begin());
  std::vector<WORD> t = EmptyDialogTemplate(u"Color");
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), lpcc->hwndOwner,
                                      ColorDialogProc, reinterpret_cast<LPARAM>(&d));
  if (r == -1 || r == 0) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return r == IDOK;
}
