// Scroll-bar geometry (arrows, track, thumb from range, page and position), hit testing, thumb
// positions and the classic painting.
#include <algorithm>

#include "scrollbar_private.h"

namespace user32 {
namespace {

constexpr int kMinThumb = 8;

int Length(const RECT &r, bool vertical) { return vertical ? RectHeight(r) : RectWidth(r); }
int Start(const RECT &r, bool vertical) { return vertical ? r.top : r.left; }

// Positions the thumb can take: min .. max - (page - 1).
int LastPosition(const ScrollValues &v) { return v.max - std::max(static_cast<int>(v.page) - 1, 0); }

int ThumbLength(const ScrollGeometry &g, const ScrollValues &v) {
  int track = Length(g.track, g.vertical);
  int thick = g.vertical ? RectWidth(g.bar) : RectHeight(g.bar);
  if (!v.page) return std::min(track, thick);
  int64_t range = static_cast<int64_t>(v.max) - v.min + 1;
  int length = static_cast<int>(track * static_cast<int64_t>(v.page) / std::max<int64_t>(range, 1));
  return std::max(length, kMinThumb);
}

void FillDither(HDC dc, const RECT &r) {
  static const WORD kPattern[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, kPattern);
  HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
  if (!brush) {
    FillSysColor(dc, r, COLOR_SCROLLBAR);
  } else {
    COLORREF text = SetTextColor(dc, GetSysColor(COLOR_3DFACE));
    COLORREF back = SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
    FillRect(dc, &r, brush);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    DeleteObject(brush);
  }
  if (bitmap) DeleteObject(bitmap);
}

}  // namespace

void NormalizeScroll(ScrollValues &v) {
  if (v.max < v.min) v.max = v.min;
  int64_t range = static_cast<int64_t>(v.max) - v.min + 1;
  if (v.page > range) v.page = static_cast<UINT>(range);
  v.pos = std::clamp(v.pos, v.min, std::max(v.min, LastPosition(v)));
}

bool IsScrollable(const ScrollValues &v) {
  if (!v.page) return v.max > v.min;
  return static_cast<int64_t>(v.max) - v.min + 1 > static_cast<int64_t>(v.page);
}

ScrollGeometry LayoutScrollBar(const RECT &bar, bool vertical, const ScrollValues &v, bool enabled) {
  ScrollGeometry g;
  g.vertical = vertical;
  g.bar = bar;
  int length = Length(bar, vertical);
  int arrow = std::min(vertical ? RectWidth(bar) : RectHeight(bar), length / 2);
  if (vertical) {
    g.arrowUp = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
    g.arrowDown = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    g.track = RECT{bar.left, bar.top + arrow, bar.right, bar.bottom - arrow};
  } else {
    g.arrowUp = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
    g.arrowDown = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
    g.track = RECT{bar.left + arrow, bar.top, bar.right - arrow, bar.bottom};
  }
  if (!enabled || !IsScrollable(v) || v.disabledArrows == ESB_DISABLE_BOTH) return g;
  int track = Length(g.track, vertical), thumb = ThumbLength(g, v);
  if (thumb >= track) return g;
  int span = LastPosition(v) - v.min;
  int at = v.tracking ? v.trackPos : v.pos;
  int offset = span > 0 ? static_cast<int>(static_cast<int64_t>(track - thumb) * (at - v.min) / span) : 0;
  int start = Start(g.track, vertical) + offset;
  g.thumb =
      vertical ? RECT{bar.left, start, bar.right, start + thumb} : RECT{start, bar.top, start + thumb, bar.bottom};
  g.hasThumb = true;
  return g;
}

ScrollPart HitScrollBar(const ScrollGeometry &g, POINT pt) {
  if (!PtInRect(&g.bar, pt)) return ScrollPart::None;
  if (PtInRect(&g.arrowUp, pt)) return ScrollPart::ArrowUp;
  if (PtInRect(&g.arrowDown, pt)) return ScrollPart::ArrowDown;
  if (!g.hasThumb) return ScrollPart::None;
  if (PtInRect(&g.thumb, pt)) return ScrollPart::Thumb;
  int at = g.vertical ? pt.y : pt.x;
  return at < Start(g.thumb, g.vertical) ? ScrollPart::PageUp : ScrollPart::PageDown;
}

int ThumbPosition(const ScrollGeometry &g, const ScrollValues &v, int offset) {
  int track = Length(g.track, g.vertical), thumb = ThumbLength(g, v);
  int room = track - thumb;
  if (room <= 0) return v.min;
  offset = std::clamp(offset, 0, room);
  int span = LastPosition(v) - v.min;
  return v.min + static_cast<int>((static_cast<int64_t>(offset) * span + room / 2) / room);
}

void PaintScrollBar(HDC dc, const ScrollGeometry &g, const ScrollValues &v, bool enabled, ScrollPart pressed,
                    HBRUSH trackBrush) {
  bool active = enabled && IsScrollable(v);
  UINT up = g.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, down = g.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  RECT r = g.arrowUp;
  if (RectWidth(r) > 0 && RectHeight(r) > 0) {
    UINT state = up | (pressed == ScrollPart::ArrowUp ? DFCS_PUSHED | DFCS_FLAT : 0) |
                 (!active || (v.disabledArrows & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0);
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  }
  r = g.arrowDown;
  if (RectWidth(r) > 0 && RectHeight(r) > 0) {
    UINT state = down | (pressed == ScrollPart::ArrowDown ? DFCS_PUSHED | DFCS_FLAT : 0) |
                 (!active || (v.disabledArrows & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0);
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  }
  if (RectWidth(g.track) <= 0 || RectHeight(g.track) <= 0) return;
  if (trackBrush) FillRect(dc, &g.track, trackBrush);
  else FillDither(dc, g.track);
  if (!g.hasThumb) return;
  // The page area being pressed shows dark.
  if (pressed == ScrollPart::PageUp || pressed == ScrollPart::PageDown) {
    RECT page = g.track;
    if (pressed == ScrollPart::PageUp)
      (g.vertical ? page.bottom : page.right) = g.vertical ? g.thumb.top : g.thumb.left;
    else (g.vertical ? page.top : page.left) = g.vertical ? g.thumb.bottom : g.thumb.right;
    FillSysColor(dc, page, COLOR_3DDKSHADOW);
  }
  RECT thumb = g.thumb;
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

}  // namespace user32
