// Scan conversion: polygons to pixel spans, Bresenham lines with dash styles, wide strokes.
#include "scan_convert.h"

#include <algorithm>
#include <cmath>

namespace gdi32 {

using winplat::gdi::Region;
using winplat::gdi::Span;

namespace {

struct Edge {
  double top, bottom;  // top < bottom
  double xTop, slope;  // x at top, dx/dy
  int direction;
};

double SignedArea(const Contour &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const PointF &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

Contour Oriented(Contour p) {
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  return p;
}

Contour Circle(PointF c, double r) {
  int n = std::clamp(static_cast<int>(r * 4), 8, 64);
  Contour p;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

}  // namespace

Region FillPolygons(const std::vector<Contour> &polygons, bool winding, const RECT &limit) {
  std::vector<Edge> edges;
  double yMin = 1e300, yMax = -1e300;
  for (const Contour &poly : polygons) {
    for (size_t i = 0; i < poly.size(); ++i) {
      PointF a = poly[i], b = poly[(i + 1) % poly.size()];
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), dir});
      yMin = std::min(yMin, a.y);
      yMax = std::max(yMax, b.y);
    }
  }
  std::vector<Span> spans;
  if (edges.empty()) return Region();
  int first = std::max(static_cast<int>(std::floor(yMin - 0.5)), static_cast<int>(limit.top));
  int last = std::min(static_cast<int>(std::ceil(yMax)), static_cast<int>(limit.bottom));
  std::vector<std::pair<double, int>> crossings;
  for (int y = first; y < last; ++y) {
    double yc = y + 0.5;
    crossings.clear();
    for (const Edge &e : edges)
      if (e.top <= yc && yc < e.bottom) crossings.emplace_back(e.xTop + (yc - e.top) * e.slope, e.direction);
    std::sort(crossings.begin(), crossings.end());
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      count += winding ? crossings[i].second : 1;
      bool inside = winding ? count != 0 : (count & 1);
      if (!inside) continue;
      int left = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      int right = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      left = std::max(left, static_cast<int>(limit.left));
      right = std::min(right, static_cast<int>(limit.right));
      if (right > left) spans.push_back({y, left, right});
    }
  }
  return Region::FromSpans(std::move(spans));
}

std::vector<int> CosmeticDashes(UINT style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
  }
  return {};
}

void LineWalker::Plot(int x, int y) {
  bool on = true;
  if (!dashes_.empty()) {
    on = (dash_ % 2) == 0;
    if (++used_ >= dashes_[dash_]) {
      used_ = 0;
      dash_ = (dash_ + 1) % dashes_.size();
    }
  }
  if (x < limit_.left || x >= limit_.right || y < limit_.top || y >= limit_.bottom) return;
  (on ? on_ : off_).push_back({y, x, x + 1});
}

void LineWalker::Pixel(POINT p) { Plot(p.x, p.y); }

void LineWalker::Skip(int64_t pixels) {
  if (dashes_.empty() || pixels <= 0) return;
  int64_t period = 0;
  for (int d : dashes_) period += d;
  for (pixels %= period; pixels > 0; --pixels)
    if (++used_ >= dashes_[dash_]) {
      used_ = 0;
      dash_ = (dash_ + 1) % dashes_.size();
    }
}

void LineWalker::Segment(POINT from, POINT to) {
  int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  int64_t steps = std::max(adx, ady);
  // Only the steps whose pixel can fall inside the limit (a pixel of slack either side) are
  // walked; coordinate(i) = start + delta * i / steps, give or take one.
  int64_t lo = 0, hi = steps;
  auto restrict = [&](int64_t start, int64_t delta, int64_t low, int64_t high) {
    if (delta == 0) {
      if (start < low - 1 || start > high) lo = hi;
      return;
    }
    double a = static_cast<double>(low - 1 - start) * steps / delta;
    double b = static_cast<double>(high + 1 - start) * steps / delta;
    if (a > b) std::swap(a, b);
    lo = std::max<int64_t>(lo, static_cast<int64_t>(std::floor(std::max(a, -1.0))));
    hi = std::min<int64_t>(hi, static_cast<int64_t>(std::ceil(std::min(b, static_cast<double>(steps)))) + 1);
  };
  restrict(from.x, dx, limit_.left, limit_.right);
  restrict(from.y, dy, limit_.top, limit_.bottom);
  lo = std::clamp<int64_t>(lo, 0, steps);
  hi = std::clamp<int64_t>(hi, lo, steps);
  Skip(lo);
  // The minor coordinate rounds to the nearest pixel, halves going the way the line runs.
  for (int64_t i = lo; i < hi; ++i) {
    int64_t x, y;
    if (adx >= ady) {
      x = from.x + (dx > 0 ? i : -i);
      int64_t num = 2 * i * ady + adx;
      y = from.y + (dy >= 0 ? 1 : -1) * (num / (2 * adx));
    } else {
      y = from.y + (dy > 0 ? i : -i);
      int64_t num = 2 * i * adx + ady;
      x = from.x + (dx >= 0 ? 1 : -1) * (num / (2 * ady));
    }
    Plot(static_cast<int>(x), static_cast<int>(y));
  }
  Skip(steps - hi);
}

Region WideLine(const std::vector<PointF> &input, bool closed, double width, UINT endCap, UINT join,
                const RECT &limit) {
  // Through pixel centres: point (x, y) is at (x + 0.5, y + 0.5) in corner coordinates.
  std::vector<PointF> pts;
  for (const PointF &p : input)
    if (pts.empty() || pts.back().x != p.x + 0.5 || pts.back().y != p.y + 0.5) pts.push_back({p.x + 0.5, p.y + 0.5});
  if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
  double h = width / 2;
  std::vector<Contour> pieces;
  if (pts.size() == 1) {
    pieces.push_back(Oriented(Circle(pts[0], h)));
    return FillPolygons(pieces, true, limit);
  }
  size_t segments = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    PointF a = pts[i], b = pts[(i + 1) % pts.size()];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len == 0) continue;
    double ux = dx / len, uy = dy / len, nx = -uy * h, ny = ux * h;
    bool firstEnd = !closed && i == 0, lastEnd = !closed && i + 1 == segments;
    if (endCap == PS_ENDCAP_SQUARE) {
      if (firstEnd) a = {a.x - ux * h, a.y - uy * h};
      if (lastEnd) b = {b.x + ux * h, b.y + uy * h};
    }
    pieces.push_back(Oriented({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}));
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    bool end = !closed && (i == 0 || i + 1 == pts.size());
    bool round = end ? endCap == PS_ENDCAP_ROUND : join == PS_JOIN_ROUND;
    if (round) {
      pieces.push_back(Oriented(Circle(pts[i], h)));
    } else if (!end) {
      // Bevel (and, simply, miter) joins: the triangle between the two segment ends.
      PointF prev = pts[(i + pts.size() - 1) % pts.size()], next = pts[(i + 1) % pts.size()], c = pts[i];
      auto normal = [&](PointF a, PointF b) {
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        return len == 0 ? PointF{0, 0} : PointF{-dy / len * h, dx / len * h};
      };
      PointF n1 = normal(prev, c), n2 = normal(c, next);
      pieces.push_back(Oriented({c, {c.x + n1.x, c.y + n1.y}, {c.x + n2.x, c.y + n2.y}}));
      pieces.push_back(Oriented({c, {c.x - n1.x, c.y - n1.y}, {c.x - n2.x, c.y - n2.y}}));
    }
  }
  return FillPolygons(pieces, true, limit);
}

void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF> *out) {
  // Enough steps that no chord strays far from the curve: the control polygon's length bounds it.
  double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                  std::hypot(p3.x - p2.x, p3.y - p2.y);
  int steps = std::clamp(static_cast<int>(std::sqrt(length) * 2), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out->push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

Region InnerBand(const Region &whole, int pixels, const RECT &limit) {
  // Outside the limit widened by the band's depth nothing can reach the limit's pixels.
  Region shape = whole.Intersect(RECT{limit.left - pixels - 1, limit.top - pixels - 1, limit.right + pixels + 1,
                                      limit.bottom + pixels + 1});
  Region inner = shape;
  for (int i = 0; i < pixels && !inner.IsEmpty(); ++i) {
    Region next = inner;
    for (POINT d : {POINT{1, 0}, POINT{-1, 0}, POINT{0, 1}, POINT{0, -1}}) {
      Region shifted = inner;
      shifted.Offset(d.x, d.y);
      next = next.Combine(shifted, RGN_AND);
    }
    inner = std::move(next);
  }
  return shape.Combine(inner, RGN_DIFF).Intersect(limit);
}

}  // namespace gdi32
