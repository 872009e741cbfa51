// DrawTextW and DrawTextExW: formatting rectangle, alignment, clipping, prefixes, DT_CALCRECT.
#include <algorithm>

#include "drawtext_private.h"

using namespace user32::drawtext;

namespace {

// Draws a 1-pixel-high bar in the text colour (the prefix underline).
void DrawBar(HDC hdc, RECT bar, const RECT *clip) {
  if (clip) {
    bar.left = std::max(bar.left, clip->left);
    bar.right = std::min(bar.right, clip->right);
    bar.top = std::max(bar.top, clip->top);
    bar.bottom = std::min(bar.bottom, clip->bottom);
  }
  if (bar.right <= bar.left || bar.bottom <= bar.top) return;
  COLORREF previous = SetBkColor(hdc, GetTextColor(hdc));
  ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &bar, nullptr, 0, nullptr);
  SetBkColor(hdc, previous);
}

}  // namespace

int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, void *lpdtp) {
  auto *params = static_cast<DRAWTEXTPARAMS *>(lpdtp);
  if (!hdc || !lprc || (!lpchText && cchText != 0) || (params && params->cbSize != sizeof(DRAWTEXTPARAMS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchText < 0) cchText = lpchText ? static_cast<int>(std::char_traits<char16_t>::length(lpchText)) : 0;
  TEXTMETRICW tm;
  if (!GetTextMetricsW(hdc, &tm)) return 0;

  RECT rc = *lprc;
  if (params) {
    rc.left += params->iLeftMargin;
    rc.right -= params->iRightMargin;
    params->uiLengthDrawn = 0;
  }
  Options o;
  o.format = format;
  o.width = rc.right - rc.left;
  int tabChars = 8;
  if (format & DT_TABSTOP) tabChars = (format >> 8) & 0xFF;
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  o.tabWidth = std::max(1, tabChars) * tm.tmAveCharWidth;
  if (format & DT_TABSTOP) o.format &= ~0xFF00u;  // the high byte was the tab length
  const UINT f = o.format;

  std::u16string source(lpchText ? lpchText : u"", static_cast<size_t>(cchText));
  std::vector<int> marked;
  std::u16string text = (f & DT_NOPREFIX) ? source : StripPrefixes(source, &marked);
  if (f & DT_HIDEPREFIX) marked.clear();
  MeasureFn measure = [hdc](const WCHAR *s, int n, int *cumulative) {
    SIZE size;
    if (!GetTextExtentExPointW(hdc, s, n, 0, nullptr, cumulative, &size)) std::fill(cumulative, cumulative + n, 0);
  };
  std::vector<Line> lines = BreakLines(text, marked, o, measure);

  const int lineHeight = tm.tmHeight + ((f & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const bool single = (f & DT_SINGLELINE) != 0;
  int top = rc.top;
  if (single && (f & DT_VCENTER)) top = rc.top + (rc.bottom - rc.top - lineHeight) / 2;
  if (single && (f & DT_BOTTOM)) top = rc.bottom - lineHeight;
  if ((f & DT_EDITCONTROL) && !single && lineHeight > 0) {
    KeepWholeLines(&lines, static_cast<size_t>(std::max(0, rc.bottom - rc.top) / lineHeight), o, measure);
  }
  const int total = lineHeight * static_cast<int>(lines.size());

  if (f & DT_MODIFYSTRING && lpchText && !lines.empty() &&
      (f & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
    const std::u16string &shown = lines.front().text;
    for (size_t i = 0; i < shown.size() && i < static_cast<size_t>(cchText) + 4; ++i) lpchText[i] = shown[i];
    if (shown.size() < static_cast<size_t>(cchText) + 4) lpchText[shown.size()] = 0;
  }
  if (params) params->uiLengthDrawn = static_cast<UINT>(cchText);

  if (f & DT_CALCRECT) {
    int widest = 0;
    for (const Line &line : lines) widest = std::max(widest, line.width);
    lprc->right = lprc->left + widest + (params ? params->iLeftMargin + params->iRightMargin : 0);
    lprc->bottom = lprc->top + total;
    return total;
  }

  UINT align = GetTextAlign(hdc);
  SetTextAlign(hdc, TA_LEFT | TA_TOP | ((f & DT_RTLREADING) ? TA_RTLREADING : 0));
  const bool clip = !(f & DT_NOCLIP);
  const UINT options = (clip ? ETO_CLIPPED : 0) | ((f & DT_RTLREADING) ? ETO_RTLREADING : 0);
  int y = top;
  for (const Line &line : lines) {
    if (clip && y >= rc.bottom) break;
    int x = rc.left;
    if (f & DT_CENTER) x = rc.left + (o.width - line.width) / 2;
    else if (f & DT_RIGHT) x = rc.right - line.width;
    if (!(f & DT_PREFIXONLY) && !line.text.empty()) {
      if ((f & DT_EXPANDTABS) && line.text.find(u'\t') != std::u16string::npos) {
        std::vector<int> ext = LineExtents(line.text, o, measure);
        for (size_t i = 0; i < line.text.size();) {
          size_t j = line.text.find(u'\t', i);
          if (j == std::u16string::npos) j = line.text.size();
          int startX = i ? ext[i - 1] : 0;
          if (j > i) {
            ExtTextOutW(hdc, x + startX, y, options, &rc, line.text.data() + i, static_cast<UINT>(j - i), nullptr);
          }
          i = j + 1;
        }
      } else {
        ExtTextOutW(hdc, x, y, options, &rc, line.text.data(), static_cast<UINT>(line.text.size()), nullptr);
      }
    }
    if (line.prefix >= 0) {
      std::vector<int> ext = LineExtents(line.text, o, measure);
      int x0 = line.prefix ? ext[line.prefix - 1] : 0, x1 = ext[line.prefix];
      RECT bar{x + x0, y + tm.tmAscent + 1, x + x1, y + tm.tmAscent + 2};
      DrawBar(hdc, bar, clip ? &rc : nullptr);
    }
    y += lineHeight;
  }
  SetTextAlign(hdc, align);
  if (single && (f & (DT_VCENTER | DT_BOTTOM))) return top - rc.top + lineHeight;
  return total;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  // DT_MODIFYSTRING writes into the caller's buffer, as on Windows.
  return DrawTextExW(hdc, const_cast<LPWSTR>(lpchText), cchText, lprc, format, nullptr);
}
