// Rasterising geometry into regions: polygon fills, cosmetic and wide lines, Bezier flattening.
#pragma once

#include <vector>

#include "winplat/raster.h"

namespace gdi32 {

struct PointF {
  double x;
  double y;
};
using Contour = std::vector<PointF>;

// Pixels whose centres (x + 0.5, y + 0.5) lie inside the polygons (ALTERNATE or WINDING),
// vertices taken as pixel corners; only rows in [limit.top, limit.bottom).
winplat::gdi::Region FillPolygons(const std::vector<Contour> &polygons, bool winding, const RECT &limit);

// The dash lengths of a cosmetic pen style, in pixels; empty for a solid line.
std::vector<int> CosmeticDashes(UINT style);

// Walks 1-pixel lines (the last point of each segment excluded), sorting pixels into "on" and
// "off" dash spans; the dash phase runs on across segments.
class LineWalker {
 public:
  // Pixels outside |limit| are skipped (their dashes still count).
  LineWalker(std::vector<int> dashes, const RECT &limit) : dashes_(std::move(dashes)), limit_(limit) {}
  void Segment(POINT from, POINT to);
  // The pixel at |p| (a figure's closing point when nothing follows it).
  void Pixel(POINT p);
  winplat::gdi::Region On() const { return winplat::gdi::Region::FromSpans(on_); }
  winplat::gdi::Region Off() const { return winplat::gdi::Region::FromSpans(off_); }

 private:
  void Plot(int x, int y);
  void Skip(int64_t pixels);
  std::vector<int> dashes_;
  RECT limit_;
  size_t dash_ = 0;
  int used_ = 0;
  std::vector<winplat::gdi::Span> on_, off_;
};

// A polyline drawn with a pen |width| pixels wide (lines through pixel centres); round, square
// or flat ends and round, bevel or miter joins.
winplat::gdi::Region WideLine(const std::vector<PointF> &points, bool closed, double width, UINT endCap, UINT join,
                              const RECT &limit);

// Appends a flattened cubic Bezier from p0 to p3 (p0 itself not appended).
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF> *out);

// S minus S shrunk by |pixels| (4-neighbour steps): the band along a region's inside edge,
// worked out only inside |limit|.
winplat::gdi::Region InnerBand(const winplat::gdi::Region &shape, int pixels, const RECT &limit);

}  // namespace gdi32
