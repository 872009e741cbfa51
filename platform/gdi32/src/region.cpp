// Regions as y-x banded rectangles: construction from spans, boolean combination, queries.
#include <algorithm>
#include <climits>
#include <utility>

#include "winplat/raster.h"

namespace winplat::gdi {
namespace {

using Intervals = std::vector<std::pair<int, int>>;

bool Apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
  }
  return a;
}

void CombineIntervals(const Intervals &a, const Intervals &b, int mode, Intervals &out) {
  out.clear();
  size_t ia = 0, ib = 0;
  int edgeA = 0, edgeB = 0;  // 0: next is a start, 1: next is an end
  bool inA = false, inB = false, inOut = false;
  int start = 0;
  while (ia < a.size() || ib < b.size()) {
    int xa = ia < a.size() ? (edgeA ? a[ia].second : a[ia].first) : INT_MAX;
    int xb = ib < b.size() ? (edgeB ? b[ib].second : b[ib].first) : INT_MAX;
    int x = std::min(xa, xb);
    while (ia < a.size() && (edgeA ? a[ia].second : a[ia].first) == x) {
      inA = !inA;
      if (edgeA) ++ia;
      edgeA ^= 1;
    }
    while (ib < b.size() && (edgeB ? b[ib].second : b[ib].first) == x) {
      inB = !inB;
      if (edgeB) ++ib;
      edgeB ^= 1;
    }
    bool now = Apply(mode, inA, inB);
    if (now != inOut) {
      if (now) start = x;
      else if (x > start) out.emplace_back(start, x);
      inOut = now;
    }
  }
}

// Appends a band, merging it into the previous one when they touch and hold the same spans.
void AppendBand(std::vector<RECT> &rects, size_t &lastBandStart, int top, int bottom, const Intervals &spans) {
  if (spans.empty() || bottom <= top) return;
  if (lastBandStart < rects.size() && rects[lastBandStart].bottom == top &&
      rects.size() - lastBandStart == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = rects[lastBandStart + i].left == spans[i].first && rects[lastBandStart + i].right == spans[i].second;
    if (same) {
      for (size_t i = lastBandStart; i < rects.size(); ++i) rects[i].bottom = bottom;
      return;
    }
  }
  lastBandStart = rects.size();
  for (const auto &s : spans) rects.push_back(RECT{s.first, top, s.second, bottom});
}

// The bands of a region: [begin, end) index ranges sharing top and bottom.
struct BandCursor {
  const std::vector<RECT> &rects;
  size_t index = 0;
  // Spans of the band covering [y, ...), advancing past bands that end at or before y.
  void SpansAt(int y, Intervals &out) {
    out.clear();
    while (index < rects.size() && rects[index].bottom <= y) ++index;
    if (index >= rects.size() || rects[index].top > y) return;
    int top = rects[index].top;
    for (size_t i = index; i < rects.size() && rects[i].top == top; ++i) out.emplace_back(rects[i].left, rects[i].right);
  }
};

}  // namespace

Region::Region(const RECT &rect) {
  if (rect.left < rect.right && rect.top < rect.bottom) rects_.push_back(rect);
}

Region Region::FromSpans(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
    return a.y != b.y ? a.y < b.y : a.left < b.left;
  });
  Region region;
  size_t lastBand = SIZE_MAX;
  Intervals row;
  size_t i = 0;
  while (i < spans.size()) {
    int y = spans[i].y;
    row.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      if (spans[i].right <= spans[i].left) continue;
      if (!row.empty() && spans[i].left <= row.back().second) row.back().second = std::max(row.back().second, spans[i].right);
      else row.emplace_back(spans[i].left, spans[i].right);
    }
    AppendBand(region.rects_, lastBand, y, y + 1, row);
  }
  return region;
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b{INT_MAX, rects_.front().top, INT_MIN, rects_.back().bottom};
  for (const RECT &r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

int Region::Type() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
  for (const RECT &r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT &rect) const {
  for (const RECT &r : rects_) {
    if (r.top >= rect.bottom) break;
    if (r.bottom > rect.top && r.left < rect.right && r.right > rect.left) return true;
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  for (RECT &r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

Region Region::MirroredX(int width) const {
  Region out;
  size_t lastBand = SIZE_MAX;
  Intervals row;
  size_t i = 0;
  while (i < rects_.size()) {
    int top = rects_[i].top, bottom = rects_[i].bottom;
    size_t end = i;
    while (end < rects_.size() && rects_[end].top == top) ++end;
    row.clear();
    for (size_t k = end; k > i; --k) row.emplace_back(width - rects_[k - 1].right, width - rects_[k - 1].left);
    AppendBand(out.rects_, lastBand, top, bottom, row);
    i = end;
  }
  return out;
}

Region Region::Combine(const Region &other, int mode) const {
  std::vector<int> ys;
  ys.reserve((rects_.size() + other.rects_.size()) * 2);
  for (const RECT &r : rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT &r : other.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  size_t lastBand = SIZE_MAX;
  BandCursor a{rects_}, b{other.rects_};
  Intervals sa, sb, result;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    a.SpansAt(ys[i], sa);
    b.SpansAt(ys[i], sb);
    CombineIntervals(sa, sb, mode, result);
    AppendBand(out.rects_, lastBand, ys[i], ys[i + 1], result);
  }
  return out;
}

bool Region::operator==(const Region &other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

}  // namespace winplat::gdi
