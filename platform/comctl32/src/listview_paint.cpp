// The list view's report layout, hit testing and painting with custom draw.
#include <algorithm>

#include "listview_private.h"

namespace comctl::lv {
namespace {

constexpr int kStateWidth = 16;
constexpr int kTextPad = 6;

int FontHeight(HWND hwnd, ListView *lv) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(lv->font));
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

bool Report(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT; }

COLORREF Or(COLORREF c, int sys) { return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c; }

}  // namespace

int RowHeight(HWND hwnd, ListView *lv) {
  int h = FontHeight(hwnd, lv) + 3;
  if (lv->exStyle & LVS_EX_CHECKBOXES) h = std::max(h, 17);
  return h;
}

int HeaderHeight(HWND hwnd, ListView *lv) {
  if (!Report(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER)) return 0;
  return FontHeight(hwnd, lv) + 7;
}

int CountPerPage(HWND hwnd, ListView *lv) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int h = rc.bottom - HeaderHeight(hwnd, lv);
  return std::max(0, h / RowHeight(hwnd, lv));
}

int TotalWidth(ListView *lv) {
  int w = 0;
  for (auto &c : lv->columns) w += c.cx;
  return w;
}

int ColumnLeft(ListView *lv, int column) {
  int x = 0;
  for (int i = 0; i < column && i < static_cast<int>(lv->columns.size()); ++i) x += lv->columns[static_cast<size_t>(i)].cx;
  return x;
}

RECT RowRect(HWND hwnd, ListView *lv, int item) {
  int h = RowHeight(hwnd, lv);
  int y = HeaderHeight(hwnd, lv) + (item - lv->top) * h;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int width = lv->columns.empty() ? rc.right : TotalWidth(lv);
  return {-lv->scrollX, y, -lv->scrollX + width, y + h};
}

RECT CheckBoxRect(HWND hwnd, ListView *lv, int item) {
  RECT row = RowRect(hwnd, lv, item);
  int h = row.bottom - row.top;
  int x = row.left + 2 + lv->items[static_cast<size_t>(item)].indent * kStateWidth;
  int y = row.top + (h - 13) / 2;
  return {x, y, x + 13, y + 13};
}

bool ItemRect(HWND hwnd, ListView *lv, int item, int code, RECT *out) {
  if (item < 0 || item >= static_cast<int>(lv->items.size())) return false;
  RECT row = RowRect(hwnd, lv, item);
  int col0 = lv->columns.empty() ? row.right - row.left : lv->columns[0].cx;
  int left = row.left + lv->items[static_cast<size_t>(item)].indent * kStateWidth;
  if (lv->exStyle & LVS_EX_CHECKBOXES) left += kStateWidth + 2;
  RECT icon = {left, row.top, left, row.bottom};  // no image lists: the icon is empty
  RECT label = {icon.right, row.top, std::max<LONG>(icon.right, row.left + col0), row.bottom};
  switch (code) {
    case LVIR_BOUNDS: *out = row; return true;
    case LVIR_ICON: *out = icon; return true;
    case LVIR_LABEL: *out = label; return true;
    case LVIR_SELECTBOUNDS:
      *out = (lv->exStyle & LVS_EX_FULLROWSELECT) ? RECT{icon.left, row.top, row.right, row.bottom}
                                                  : RECT{icon.left, row.top, label.right, row.bottom};
      return true;
  }
  return false;
}

bool SubItemRect(HWND hwnd, ListView *lv, int item, int sub, int code, RECT *out) {
  if (item < 0 || item >= static_cast<int>(lv->items.size())) return false;
  if (sub == 0) return ItemRect(hwnd, lv, item, code, out);
  if (sub < 0 || sub >= static_cast<int>(lv->columns.size())) return false;
  if (code != LVIR_BOUNDS && code != LVIR_LABEL && code != LVIR_ICON) return false;
  RECT row = RowRect(hwnd, lv, item);
  int x = row.left + ColumnLeft(lv, sub);
  *out = {x, row.top, x + lv->columns[static_cast<size_t>(sub)].cx, row.bottom};
  if (code == LVIR_ICON) out->right = out->left;
  return true;
}

int ColumnAt(HWND hwnd, ListView *lv, POINT pt) {
  if (pt.y < 0 || pt.y >= HeaderHeight(hwnd, lv)) return -1;
  int x = pt.x + lv->scrollX;
  int left = 0;
  for (size_t i = 0; i < lv->columns.size(); ++i) {
    if (x >= left && x < left + lv->columns[i].cx) return static_cast<int>(i);
    left += lv->columns[i].cx;
  }
  return -1;
}

int HitTest(HWND hwnd, ListView *lv, LVHITTESTINFO *info) {
  info->flags = 0;
  info->iItem = -1;
  info->iSubItem = 0;
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT pt = info->pt;
  int header = HeaderHeight(hwnd, lv);
  if (pt.y < header) { info->flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE; return -1; }
  if (pt.y >= rc.bottom) { info->flags = LVHT_BELOW; return -1; }
  if (pt.x < 0) { info->flags = LVHT_TOLEFT; return -1; }
  if (pt.x >= rc.right) { info->flags = LVHT_TORIGHT; return -1; }
  int row = lv->top + (pt.y - header) / RowHeight(hwnd, lv);
  if (row >= static_cast<int>(lv->items.size())) { info->flags = LVHT_NOWHERE; return -1; }
  int x = pt.x + lv->scrollX;
  int left = 0;
  int sub = -1;
  for (size_t i = 0; i < lv->columns.size(); ++i) {
    if (x >= left && x < left + lv->columns[i].cx) { sub = static_cast<int>(i); break; }
    left += lv->columns[i].cx;
  }
  if (sub < 0 && !lv->columns.empty()) { info->flags = LVHT_NOWHERE; return -1; }
  info->iItem = row;
  info->iSubItem = std::max(sub, 0);
  RECT label, icon;
  ItemRect(hwnd, lv, row, LVIR_LABEL, &label);
  ItemRect(hwnd, lv, row, LVIR_ICON, &icon);
  if (sub > 0) {
    info->flags = LVHT_ONITEMLABEL;
  } else if (pt.x < icon.left) {
    info->flags = (lv->exStyle & LVS_EX_CHECKBOXES) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMICON;
    if (lv->exStyle & LVS_EX_CHECKBOXES) {
      RECT box = CheckBoxRect(hwnd, lv, row);
      if (pt.x < box.left) info->flags = LVHT_ONITEMICON;
    }
  } else {
    info->flags = LVHT_ONITEMLABEL;
  }
  return row;
}

void UpdateScrollBars(HWND hwnd, ListView *lv) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int page = CountPerPage(hwnd, lv);
  int count = static_cast<int>(lv->items.size());
  int maxTop = std::max(0, count - std::max(page, 1));
  lv->top = std::clamp(lv->top, 0, maxTop);
  SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, count > 0 ? count - 1 : 0, static_cast<UINT>(page), lv->top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  int total = TotalWidth(lv);
  lv->scrollX = std::clamp(lv->scrollX, 0, std::max(0, total - static_cast<int>(rc.right)));
  SCROLLINFO sh = {sizeof(sh), SIF_RANGE | SIF_PAGE | SIF_POS, 0, total > 0 ? total - 1 : 0, static_cast<UINT>(rc.right), lv->scrollX, 0};
  SetScrollInfo(hwnd, SB_HORZ, &sh, TRUE);
}

namespace {

void DrawHeader(HWND hwnd, ListView *lv, HDC hdc, int height) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int x = -lv->scrollX;
  for (size_t i = 0; i < lv->columns.size(); ++i) {
    const Column &c = lv->columns[i];
    RECT r = {x, 0, x + c.cx, height};
    bool pressed = lv->pressedColumn == static_cast<int>(i);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (pressed ? BF_FLAT : 0));
    RECT t = {r.left + kTextPad + (pressed ? 1 : 0), r.top + (pressed ? 1 : 0), r.right - kTextPad, r.bottom};
    UINT align = (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                 : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(hdc, c.text.c_str(), static_cast<int>(c.text.size()), &t,
              align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    x += c.cx;
  }
  if (x < rc.right) {
    RECT r = {x, 0, rc.right, height};
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
  }
}

struct ItemColours {
  COLORREF text, back;
};

void DrawCell(HDC hdc, const std::u16string &text, RECT cell, int fmt, COLORREF colour, bool first) {
  RECT t = {cell.left + (first ? 2 : kTextPad), cell.top, cell.right - (first ? 2 : kTextPad), cell.bottom};
  UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
               : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  SetTextColor(hdc, colour);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &t,
            align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace

void Paint(HWND hwnd, ListView *lv, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  COLORREF back = Or(lv->back, COLOR_WINDOW);
  Fill(hdc, rc, back);
  HFONT font = ControlFont(lv->font);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  int header = HeaderHeight(hwnd, lv);
  HRGN clip = CreateRectRgn(0, header, rc.right, rc.bottom);
  SelectClipRgn(hdc, clip);

  NMLVCUSTOMDRAW cd = {};
  cd.clrText = Or(lv->text, COLOR_WINDOWTEXT);
  cd.clrTextBk = Or(lv->textBack, COLOR_WINDOW);
  cd.nmcd.rc = rc;
  LRESULT want = CustomDraw(hwnd, &cd.nmcd, CDDS_PREPAINT, hdc, rc);
  bool report = Report(hwnd);
  int rowH = RowHeight(hwnd, lv);
  int count = static_cast<int>(lv->items.size());
  bool hasFocus = GetFocus() == hwnd;
  bool showAlways = GetWindowLongW(hwnd, GWL_STYLE) & LVS_SHOWSELALWAYS;
  if (!(want & CDRF_SKIPDEFAULT)) {
    for (int i = lv->top; i < count; ++i) {
      RECT row = RowRect(hwnd, lv, i);
      if (row.top >= rc.bottom) break;
      const Item &item = lv->items[static_cast<size_t>(i)];
      bool selected = (item.state & LVIS_SELECTED) && (hasFocus || showAlways);
      UINT cdis = ((item.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((item.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
      if (((item.state & LVIS_STATEIMAGEMASK) >> 12) == 2) cdis |= CDIS_CHECKED;
      NMLVCUSTOMDRAW icd = {};
      icd.clrText = Or(lv->text, COLOR_WINDOWTEXT);
      icd.clrTextBk = Or(lv->textBack, COLOR_WINDOW);
      LRESULT itemWant = 0;
      SelectObject(hdc, font);
      if (want & CDRF_NOTIFYITEMDRAW) {
        itemWant = CustomDraw(hwnd, &icd.nmcd, CDDS_ITEMPREPAINT, hdc, row, static_cast<DWORD_PTR>(i), cdis, item.lParam);
        if (!(itemWant & CDRF_NEWFONT)) SelectObject(hdc, font);
      }
      if (itemWant & CDRF_SKIPDEFAULT) continue;
      HGDIOBJ itemFont = GetCurrentObject(hdc, OBJ_FONT);
      bool customText = icd.clrText != Or(lv->text, COLOR_WINDOWTEXT);
      bool customBack = icd.clrTextBk != Or(lv->textBack, COLOR_WINDOW) && icd.clrTextBk != CLR_NONE;
      COLORREF selBack = hasFocus ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
      COLORREF selText = hasFocus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
      // The checkbox.
      if (lv->exStyle & LVS_EX_CHECKBOXES) {
        RECT box = CheckBoxRect(hwnd, lv, i);
        UINT image = (item.state & LVIS_STATEIMAGEMASK) >> 12;
        if (image) DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (image == 2 ? DFCS_CHECKED : 0));
      }
      int columns = report ? std::max<int>(1, static_cast<int>(lv->columns.size())) : 1;
      for (int sub = 0; sub < columns; ++sub) {
        RECT cell;
        if (sub == 0) ItemRect(hwnd, lv, i, LVIR_LABEL, &cell);
        else SubItemRect(hwnd, lv, i, sub, LVIR_BOUNDS, &cell);
        NMLVCUSTOMDRAW scd = icd;
        scd.iSubItem = sub;
        LRESULT subWant = 0;
        if (itemWant & CDRF_NOTIFYSUBITEMDRAW) {
          SelectObject(hdc, itemFont);
          subWant = CustomDraw(hwnd, &scd.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, hdc, cell, static_cast<DWORD_PTR>(i),
                               cdis, item.lParam);
          if (!(subWant & CDRF_NEWFONT)) SelectObject(hdc, itemFont);
          if (subWant & CDRF_SKIPDEFAULT) continue;
        }
        bool highlight = selected && (sub == 0 || (lv->exStyle & LVS_EX_FULLROWSELECT));
        bool subText = scd.clrText != Or(lv->text, COLOR_WINDOWTEXT);
        bool subBack = scd.clrTextBk != Or(lv->textBack, COLOR_WINDOW) && scd.clrTextBk != CLR_NONE;
        COLORREF textColour = highlight && !subText && !customText ? selText : scd.clrText;
        if (highlight) {
          RECT hl = cell;
          if (sub == 0 && !(lv->exStyle & LVS_EX_FULLROWSELECT)) {
            std::u16string t = ItemText(hwnd, lv, i, 0);
            SIZE ext = {};
            GetTextExtentPoint32W(hdc, t.c_str(), static_cast<int>(t.size()), &ext);
            hl.right = std::min<LONG>(cell.right, cell.left + ext.cx + 4);
          }
          Fill(hdc, hl, selBack);
        } else if (subBack || customBack) {
          Fill(hdc, cell, scd.clrTextBk);
        }
        int fmt = sub < static_cast<int>(lv->columns.size()) ? lv->columns[static_cast<size_t>(sub)].fmt : LVCFMT_LEFT;
        DrawCell(hdc, ItemText(hwnd, lv, i, sub), cell, sub == 0 ? LVCFMT_LEFT : fmt, textColour, sub == 0);
        if (subWant & CDRF_NOTIFYPOSTPAINT)
          CustomDraw(hwnd, &scd.nmcd, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, hdc, cell, static_cast<DWORD_PTR>(i), cdis,
                     item.lParam);
      }
      if (lv->exStyle & LVS_EX_GRIDLINES) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, row.left, row.bottom - 1, nullptr);
        LineTo(hdc, row.right, row.bottom - 1);
        SelectObject(hdc, old);
        DeleteObject(pen);
      }
      if ((item.state & LVIS_FOCUSED) && hasFocus) {
        RECT f;
        ItemRect(hwnd, lv, i, LVIR_SELECTBOUNDS, &f);
        if (!(lv->exStyle & LVS_EX_FULLROWSELECT)) {
          std::u16string t = ItemText(hwnd, lv, i, 0);
          SIZE ext = {};
          GetTextExtentPoint32W(hdc, t.c_str(), static_cast<int>(t.size()), &ext);
          f.right = std::min<LONG>(f.right, f.left + ext.cx + 4);
        }
        DrawFocusRect(hdc, &f);
      }
      if (itemWant & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(hwnd, &icd.nmcd, CDDS_ITEMPOSTPAINT, hdc, row, static_cast<DWORD_PTR>(i), cdis, item.lParam);
      (void)rowH;
    }
    if ((lv->exStyle & LVS_EX_GRIDLINES) && report) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
      HGDIOBJ old = SelectObject(hdc, pen);
      int x = -lv->scrollX;
      for (auto &c : lv->columns) {
        x += c.cx;
        MoveToEx(hdc, x - 1, header, nullptr);
        LineTo(hdc, x - 1, rc.bottom);
      }
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
  }
  SelectClipRgn(hdc, nullptr);
  DeleteObject(clip);
  SelectObject(hdc, font);
  if (header) DrawHeader(hwnd, lv, hdc, header);
  if (want & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, &cd.nmcd, CDDS_POSTPAINT, hdc, rc);
  SelectObject(hdc, oldFont);
}

}  // namespace comctl::lv
