// Engine line, path, gradient and glyph drawing on engine bitmaps: EngLineTo, EngStrokePath,
// EngFillPath, EngStrokeAndFillPath, EngGradientFill, EngTextOut.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine_private.h"

namespace winddi {
namespace {

using winplat::ddi::PixelsOf;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Pixels of a pen or brush with a mix, through the clip.
class Painter {
 public:
  Painter(gdi::Surface &dest, const gdi::Region &clip, uint32_t value, uint8_t rop)
      : dest_(dest), clip_(clip), value_(value), rop_(rop), bytes_(gdi::WorkBytes(dest.bitsPerPixel)) {}
  void Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= dest_.width || y >= dest_.height || !clip_.Contains(x, y)) return;
    uint8_t pat[4], dst[4];
    Store(pat, value_);
    Store(dst, gdi::ReadPixel(dest_, x, y));
    gdi::Rop3Bytes(rop_, dst, nullptr, pat, static_cast<size_t>(bytes_));
    uint32_t out = 0;
    for (int i = 0; i < bytes_; ++i) out |= uint32_t{dst[i]} << (8 * i);
    if (dest_.bitsPerPixel == 1) out = out & 1;
    gdi::WritePixel(dest_, x, y, out);
  }
  // Bresenham from (x1,y1) to (x2,y2), the last pixel excluded.
  void Line(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    while (x1 != x2 || y1 != y2) {
      Plot(x1, y1);
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x1 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y1 += sy;
      }
    }
  }

 private:
  void Store(uint8_t *out, uint32_t v) const {
    if (dest_.bitsPerPixel == 1) v = v ? 0xFF : 0;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  gdi::Surface &dest_;
  const gdi::Region &clip_;
  uint32_t value_;
  uint8_t rop_;
  int bytes_;
};

// The device value of a solid brush (patterned pens draw with their brush's solid colour).
bool SolidValue(BRUSHOBJ *pbo, const gdi::Surface &dest, uint32_t *value) {
  if (!pbo) return false;
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    *value = pbo->iSolidColor;
    return true;
  }
  gdi::BrushSpec spec;
  gdi::DrawColors colors;
  if (!BrushSpecOf(pbo, dest, &spec, &colors)) return false;
  *value = gdi::ColorToPixel(dest, spec.color);
  return true;
}

using Polygon = std::vector<std::pair<double, double>>;

// The figures of a path as polygons in pixels, Beziers flattened.
std::vector<Polygon> Flatten(PATHOBJ *ppo) {
  std::vector<Polygon> out;
  std::lock_guard lock(EngineLock());
  EngPath *path = PathOf(ppo);
  if (!path) return out;
  for (const auto &figure : path->figures) {
    Polygon poly;
    for (size_t i = 0; i < figure.points.size(); ++i) {
      if (i > 0 && figure.bezier[i] && i + 2 < figure.points.size() + 0 && figure.bezier[i + 1] && figure.bezier[i + 2]) {
        double x0 = figure.points[i - 1].x / 16.0, y0 = figure.points[i - 1].y / 16.0;
        double x1 = figure.points[i].x / 16.0, y1 = figure.points[i].y / 16.0;
        double x2 = figure.points[i + 1].x / 16.0, y2 = figure.points[i + 1].y / 16.0;
        double x3 = figure.points[i + 2].x / 16.0, y3 = figure.points[i + 2].y / 16.0;
        for (int k = 1; k <= 16; ++k) {
          double t = k / 16.0, m = 1 - t;
          poly.emplace_back(m * m * m * x0 + 3 * m * m * t * x1 + 3 * m * t * t * x2 + t * t * t * x3,
                            m * m * m * y0 + 3 * m * m * t * y1 + 3 * m * t * t * y2 + t * t * t * y3);
        }
        i += 2;
      } else {
        poly.emplace_back(figure.points[i].x / 16.0, figure.points[i].y / 16.0);
      }
    }
    if (figure.closed && poly.size() > 1) poly.push_back(poly.front());
    out.push_back(std::move(poly));
  }
  return out;
}

// Pixel centres inside the polygons (alternate or winding rule), as spans.
gdi::Region ScanConvert(const std::vector<Polygon> &polys, bool winding, const gdi::Surface &dest) {
  double top = 1e18, bottom = -1e18;
  for (const auto &p : polys)
    for (auto [x, y] : p) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  std::vector<gdi::Span> spans;
  int y0 = std::max(0, static_cast<int>(std::floor(top))), y1 = std::min(dest.height, static_cast<int>(std::ceil(bottom)) + 1);
  std::vector<std::pair<double, int>> crossings;
  for (int y = y0; y < y1; ++y) {
    double cy = y + 0.5;
    crossings.clear();
    for (const auto &p : polys) {
      size_t n = p.size();
      for (size_t i = 0; i < n; ++i) {
        auto [ax, ay] = p[i];
        auto [bx, by] = p[(i + 1) % n];
        if ((ay <= cy) == (by <= cy)) continue;
        double x = ax + (cy - ay) * (bx - ax) / (by - ay);
        crossings.emplace_back(x, by > ay ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      wind += winding ? crossings[i].second : 1;
      bool inside = winding ? wind != 0 : (wind & 1);
      if (!inside) continue;
      int l = std::max(0, static_cast<int>(std::ceil(crossings[i].first - 0.5)));
      int r = std::min(dest.width, static_cast<int>(std::ceil(crossings[i + 1].first - 0.5)));
      if (l < r) spans.push_back(gdi::Span{y, l, r});
    }
  }
  return gdi::Region::FromSpans(std::move(spans));
}

BOOL FillRegion(SURFOBJ *pso, const gdi::Region &area, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  if (area.IsEmpty()) return TRUE;
  CLIPOBJ *co = winplat::ddi::CreateRegionClip(area);
  BOOL ok = EngPaint(pso, co, pbo, pptlBrushOrg, mix);
  EngDeleteClip(co);
  return ok;
}

// A geometric wide stroke as a region: a rectangle along every segment, discs at round joins
// and caps, caps extended by half the width for ENDCAP_SQUARE.
gdi::Region WideStroke(const std::vector<Polygon> &polys, const LINEATTRS &la, const gdi::Surface &dest) {
  double half = la.elWidth.e / 2.0;
  bool roundJoin = la.iJoin == JOIN_ROUND, roundCap = la.iEndCap == ENDCAP_ROUND, squareCap = la.iEndCap == ENDCAP_SQUARE;
  gdi::Region out;
  auto add = [&](const Polygon &poly) { out = out.Combine(ScanConvert({poly}, false, dest), RGN_OR); };
  auto disc = [&](double cx, double cy) {
    Polygon d;
    for (int k = 0; k < 24; ++k)
      d.emplace_back(cx + half * std::cos(k * M_PI / 12), cy + half * std::sin(k * M_PI / 12));
    add(d);
  };
  for (const auto &poly : polys) {
    bool closed = poly.size() > 2 && poly.front() == poly.back();
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
      auto [ax, ay] = poly[i];
      auto [bx, by] = poly[i + 1];
      double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
      if (len == 0) continue;
      double ux = dx / len * half, uy = dy / len * half;
      double sa = (!closed && i == 0 && squareCap) ? 1 : 0, sb = (!closed && i + 2 == poly.size() && squareCap) ? 1 : 0;
      add({{ax - sa * ux - uy, ay - sa * uy + ux}, {bx + sb * ux - uy, by + sb * uy + ux},
           {bx + sb * ux + uy, by + sb * uy - ux}, {ax - sa * ux + uy, ay - sa * uy - ux}});
      bool joinAtB = closed || i + 2 < poly.size();
      if (joinAtB ? roundJoin : roundCap) disc(bx, by);
      if (i == 0 && !closed && roundCap) disc(ax, ay);
    }
  }
  return out;
}

}  // namespace
}  // namespace winddi

using namespace winddi;

BOOL APIENTRY EngLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL *prclBounds, MIX mix) {
  auto dest = PixelsOf(pso);
  uint32_t value = 0;
  if (!dest || !SolidValue(pbo, *dest, &value)) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region clip = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  Painter(*dest, clip, value, MixToRop3(mix)).Line(x1, y1, x2, y2);
  return TRUE;
}

BOOL APIENTRY EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo,
                            POINTL *pptlBrushOrg, LINEATTRS *plineattrs, MIX mix) {
  auto dest = PixelsOf(pso);
  uint32_t value = 0;
  if (!dest || !ppo || !SolidValue(pbo, *dest, &value)) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region clip = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  if (plineattrs && (plineattrs->fl & LA_GEOMETRIC) && plineattrs->elWidth.e > 1.0f) {
    gdi::Region area = WideStroke(Flatten(ppo), *plineattrs, *dest).Combine(clip, RGN_AND);
    BRUSHOBJ solid{value, nullptr, 0};
    return FillRegion(pso, area, &solid, pptlBrushOrg, mix);
  }
  Painter painter(*dest, clip, value, MixToRop3(mix));
  for (const auto &poly : Flatten(ppo)) {
    for (size_t i = 0; i + 1 < poly.size(); ++i)
      painter.Line(static_cast<int>(std::lround(std::floor(poly[i].first))),
                   static_cast<int>(std::lround(std::floor(poly[i].second))),
                   static_cast<int>(std::lround(std::floor(poly[i + 1].first))),
                   static_cast<int>(std::lround(std::floor(poly[i + 1].second))));
    if (!poly.empty()) {  // the last point of an open figure is drawn too
      painter.Plot(static_cast<int>(std::floor(poly.back().first)), static_cast<int>(std::floor(poly.back().second)));
    }
  }
  return TRUE;
}

BOOL APIENTRY EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
  auto dest = PixelsOf(pso);
  if (!dest || !ppo || !pbo) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region area = ScanConvert(Flatten(ppo), flOptions == FP_WINDINGMODE, *dest)
                         .Combine(ClipRegion(pco, RECT{0, 0, dest->width, dest->height}), RGN_AND);
  return FillRegion(pso, area, pbo, pptlBrushOrg, mix);
}

BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pboStroke,
                                   LINEATTRS *plineattrs, BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, R2_COPYPEN | (R2_COPYPEN << 8));
}

// Rectangles (GRADIENT_FILL_RECT_H/V) and triangles; colours interpolated per pixel centre.
BOOL APIENTRY EngGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL *prclExtents, POINTL *pptlDitherOrg, ULONG ulMode) {
  auto dest = PixelsOf(psoDest);
  if (!dest || !pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region clip = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  auto put = [&](int x, int y, double r, double g, double b) {
    if (!clip.Contains(x, y)) return;
    auto c8 = [](double v) { return static_cast<BYTE>(std::clamp(v / 256.0, 0.0, 255.0)); };
    gdi::WritePixel(*dest, x, y, gdi::ColorToPixel(*dest, RGB(c8(r), c8(g), c8(b))));
  };
  for (ULONG m = 0; m < nMesh; ++m) {
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const auto &t = static_cast<GRADIENT_TRIANGLE *>(pMesh)[m];
      if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) return Fail(ERROR_INVALID_PARAMETER);
      const TRIVERTEX &a = pVertex[t.Vertex1], &b = pVertex[t.Vertex2], &c = pVertex[t.Vertex3];
      double det = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
      if (det == 0) continue;
      int l = std::max<LONG>(0, std::min({a.x, b.x, c.x})), r = std::min<LONG>(dest->width, std::max({a.x, b.x, c.x}));
      int tp = std::max<LONG>(0, std::min({a.y, b.y, c.y})), bt = std::min<LONG>(dest->height, std::max({a.y, b.y, c.y}));
      for (int y = tp; y < bt; ++y)
        for (int x = l; x < r; ++x) {
          double px = x + 0.5, py = y + 0.5;
          double wb = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / det;
          double wc = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / det;
          double wa = 1 - wb - wc;
          if (wa < 0 || wb < 0 || wc < 0) continue;
          put(x, y, wa * a.Red + wb * b.Red + wc * c.Red, wa * a.Green + wb * b.Green + wc * c.Green,
              wa * a.Blue + wb * b.Blue + wc * c.Blue);
        }
    } else {
      const auto &gr = static_cast<GRADIENT_RECT *>(pMesh)[m];
      if (gr.UpperLeft >= nVertex || gr.LowerRight >= nVertex) return Fail(ERROR_INVALID_PARAMETER);
      const TRIVERTEX &a = pVertex[gr.UpperLeft], &b = pVertex[gr.LowerRight];
      int l = std::max<LONG>(0, std::min(a.x, b.x)), r = std::min<LONG>(dest->width, std::max(a.x, b.x));
      int tp = std::max<LONG>(0, std::min(a.y, b.y)), bt = std::min<LONG>(dest->height, std::max(a.y, b.y));
      bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
      double span = horizontal ? double(b.x - a.x) : double(b.y - a.y);
      for (int y = tp; y < bt; ++y)
        for (int x = l; x < r; ++x) {
          double f = span == 0 ? 0 : ((horizontal ? x - a.x : y - a.y)) / span;
          put(x, y, a.Red + f * (b.Red - a.Red), a.Green + f * (b.Green - a.Green), a.Blue + f * (b.Blue - a.Blue));
        }
    }
  }
  return TRUE;
}

VOID APIENTRY STROBJ_vEnumStart(STROBJ *pstro) {}

// The engine's strings carry all their glyph positions at once.
BOOL APIENTRY STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos) {
  if (!pstro || !pc || !ppgpos) return FALSE;
  *pc = pstro->pgp ? pstro->cGlyphs : 0;
  *ppgpos = pstro->pgp;
  return FALSE;
}

DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ *pstro) { return 0; }

ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ *pfo, ULONG cjSize, FONTINFO *pfi) {
  if (!pfi || cjSize == 0) return;
  FONTINFO info{};
  info.cjThis = sizeof(FONTINFO);
  info.flCaps = FO_DEVICE_FONT;
  memcpy(pfi, &info, std::min<size_t>(cjSize, sizeof(info)));
}

// Glyph bitmaps (1 bpp, rows byte-aligned) in the foreground brush, after the opaque rectangle.
BOOL APIENTRY EngTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                         RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  auto dest = PixelsOf(pso);
  uint32_t value = 0;
  if (!dest || !pstro || !SolidValue(pboFore, *dest, &value)) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region clip = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  if (prclOpaque && pboOpaque) {
    gdi::Region box = clip.Intersect(RECT{prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom});
    if (!FillRegion(pso, box, pboOpaque, pptlOrg, R2_COPYPEN | (R2_COPYPEN << 8))) return FALSE;
  }
  Painter painter(*dest, clip, value, MixToRop3(mix));
  ULONG count = 0;
  GLYPHPOS *glyphs = nullptr;
  STROBJ_vEnumStart(pstro);
  STROBJ_bEnum(pstro, &count, &glyphs);
  for (ULONG i = 0; i < count; ++i) {
    if (!glyphs[i].pgdf || !glyphs[i].pgdf->pgb) continue;
    const GLYPHBITS *gb = glyphs[i].pgdf->pgb;
    LONG rowBytes = (gb->sizlBitmap.cx + 7) / 8;
    const BYTE *bits = gb->aj;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
        if (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
          painter.Plot(glyphs[i].ptl.x + gb->ptlOrigin.x + x, glyphs[i].ptl.y + gb->ptlOrigin.y + y);
  }
  return TRUE;
}

// The engine hands strokes already in device space: its transforms are the identity.
ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform) {
  if (pxform) *pxform = XFORML{1, 0, 0, 1, 0, 0};
  return GX_IDENTITY;
}

BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (!pvIn || !pvOut || iMode > XF_INV_FXTOL) return Fail(ERROR_INVALID_PARAMETER);
  auto *in = static_cast<POINTL *>(pvIn);
  auto *out = static_cast<POINTL *>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    POINTL p = in[i];
    if (iMode == XF_LTOFX) p = POINTL{p.x * 16, p.y * 16};
    if (iMode == XF_INV_FXTOL) p = POINTL{p.x >> 4, p.y >> 4};
    out[i] = p;
  }
  return TRUE;
}
