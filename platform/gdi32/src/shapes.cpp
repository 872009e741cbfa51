// Lines and shapes: MoveToEx/LineTo, polylines, Bezier curves, polygons, rectangles, ellipses,
// single pixels; pens as pixel sets painted with the DC's ROP2.
#include <algorithm>
#include <cmath>

#include "gdi_private.h"
#include "scan_convert.h"

namespace gdi32 {

StrokePen PenOf(DcObject &dc) {
  StrokePen pen;
  auto object = std::static_pointer_cast<PenObject>(dc.state.pen.object);
  if (!object || (object->style & PS_STYLE_MASK) == PS_NULL) return pen;
  pen.null = false;
  pen.color = dc.ResolveColor(object->dcPen ? dc.state.dcPenColor : object->color);
  pen.style = object->style & PS_STYLE_MASK;
  double width = object->width <= 1 ? 1 : dc.LogicalToDeviceLength(object->width);
  // Wider than any surface makes no difference, and costs.
  pen.width = std::clamp(static_cast<int>(std::lround(std::min(width, 4096.0))), 1, 4096);
  pen.geometric = pen.width > 1;
  // Wide pens draw solid lines.
  if (pen.geometric && pen.style != PS_INSIDEFRAME) pen.style = PS_SOLID;
  pen.endCap = object->style & 0x00000F00;
  pen.join = object->style & 0x0000F000;
  return pen;
}

bool PaintStroke(DcObject &dc, const StrokePen &pen, const Region &on, const Region &off) {
  uint8_t rop = winplat::gdi::Rop2ToRop3(dc.state.rop2);
  BrushSpec spec;
  spec.color = pen.color;
  bool ok = dc.DevicePaint(on, spec, rop);
  if (!off.IsEmpty() && dc.state.bkMode == OPAQUE) {
    spec.color = dc.ResolveColor(dc.state.bkColor);
    ok = dc.DevicePaint(off, spec, rop) && ok;
  }
  return ok;
}

bool PaintFill(DcObject &dc, const Region &area) {
  auto brush = std::static_pointer_cast<BrushObject>(dc.state.brush.object);
  if (!brush || brush->style == BS_NULL) return true;
  return dc.DevicePaint(area, dc.SpecOfBrush(*brush), winplat::gdi::Rop2ToRop3(dc.state.rop2));
}

namespace {

// Rows worth rasterising: the clip bounds (shapes far off the surface cost nothing).
RECT Limit(DcObject &dc) {
  const Region &clip = dc.Clip();
  return clip.IsEmpty() ? RECT{0, 0, 0, 0} : clip.Bounds();
}

std::vector<PointF> ToSurface(const DcObject &dc, const POINT *pts, size_t count) {
  std::vector<PointF> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double x, y;
    dc.ToSurface(pts[i].x, pts[i].y, &x, &y);
    out.push_back({x, y});
  }
  return out;
}

POINT Rounded(PointF p) { return POINT{RoundToLong(p.x), RoundToLong(p.y)}; }

// A pen's pixels along surface points: "on" and, for styled cosmetic pens, "off" (the gaps).
void StrokePixels(DcObject &dc, const StrokePen &pen, const std::vector<PointF> &pts, bool closed, Region *on,
                  Region *off) {
  if (pen.geometric) {
    std::vector<PointF> rounded;
    for (const PointF &p : pts) rounded.push_back({static_cast<double>(RoundToLong(p.x)), static_cast<double>(RoundToLong(p.y))});
    *on = WideLine(rounded, closed, pen.width, pen.endCap, pen.join, Limit(dc));
    *off = Region();
    return;
  }
  LineWalker walker(CosmeticDashes(pen.style), Limit(dc));
  for (size_t i = 0; i + 1 < pts.size(); ++i) walker.Segment(Rounded(pts[i]), Rounded(pts[i + 1]));
  if (closed && pts.size() > 1) walker.Segment(Rounded(pts.back()), Rounded(pts.front()));
  if (pts.size() == 1 && closed) walker.Pixel(Rounded(pts[0]));
  *on = walker.On();
  *off = walker.Off();
}

bool DrawPolyline(DcObject &dc, const std::vector<PointF> &pts) {
  StrokePen pen = PenOf(dc);
  if (pen.null || pts.size() < 2) return true;
  Region on, off;
  StrokePixels(dc, pen, pts, false, &on, &off);
  return PaintStroke(dc, pen, on, off);
}

// A closed shape given by its pixel set |shape| (the area a 1-pixel pen outlines): the pen
// takes a band |width| pixels deep along its inside edge, the brush the rest.
bool DrawClosedShape(DcObject &dc, const Region &shape, const Region &nullPenShape) {
  StrokePen pen = PenOf(dc);
  if (pen.null) return PaintFill(dc, nullPenShape);
  Region band = InnerBand(shape, pen.width, Limit(dc));
  bool ok = PaintFill(dc, shape.Combine(band, RGN_DIFF));
  return PaintStroke(dc, pen, band, Region()) && ok;
}

// The box a shape's outline follows: the pen straddles the box's edge (half outside), or for
// PS_INSIDEFRAME stays inside it.
RECT OutlineBox(const RECT &box, const StrokePen &pen) {
  if (pen.null || pen.width <= 1 || pen.style == PS_INSIDEFRAME) return box;
  int grow = (pen.width - 1) / 2, growFar = pen.width / 2;
  return RECT{box.left - grow, box.top - grow, box.right + growFar, box.bottom + growFar};
}

template <class F>
BOOL WithDc(HDC hdc, F &&f) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  GdiGuard guard(GdiLock());
  return f(*dc) ? TRUE : FALSE;
}

}  // namespace

}  // namespace gdi32

using namespace gdi32;

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return WithDc(hdc, [&](DcObject &dc) {
    if (lppt) *lppt = dc.state.currentPos;
    dc.state.currentPos = POINT{x, y};
    return true;
  });
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  return WithDc(hdc, [&](DcObject &dc) {
    POINT pts[2] = {dc.state.currentPos, POINT{x, y}};
    dc.state.currentPos = pts[1];
    return DrawPolyline(dc, ToSurface(dc, pts, 2));
  });
}

BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, [&](DcObject &dc) { return DrawPolyline(dc, ToSurface(dc, apt, static_cast<size_t>(cpt))); });
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt) {
  if (!apt || !cpt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, [&](DcObject &dc) {
    std::vector<POINT> pts{dc.state.currentPos};
    pts.insert(pts.end(), apt, apt + cpt);
    dc.state.currentPos = apt[cpt - 1];
    return DrawPolyline(dc, ToSurface(dc, pts.data(), pts.size()));
  });
}

namespace {

BOOL Bezier(HDC hdc, const POINT *apt, DWORD cpt, bool fromCurrent) {
  if (!apt || (fromCurrent ? cpt % 3 != 0 : (cpt < 1 || (cpt - 1) % 3 != 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, [&](DcObject &dc) {
    std::vector<POINT> controls;
    if (fromCurrent) controls.push_back(dc.state.currentPos);
    controls.insert(controls.end(), apt, apt + cpt);
    if (fromCurrent && cpt) dc.state.currentPos = apt[cpt - 1];
    std::vector<PointF> c = ToSurface(dc, controls.data(), controls.size());
    std::vector<PointF> flat{c[0]};
    for (size_t i = 0; i + 3 < c.size(); i += 3) FlattenBezier(c[i], c[i + 1], c[i + 2], c[i + 3], &flat);
    return DrawPolyline(dc, flat);
  });
}

BOOL Polygons(HDC hdc, const POINT *apt, const INT *counts, int polygons) {
  return WithDc(hdc, [&](DcObject &dc) {
    std::vector<Contour> fill;
    std::vector<std::vector<PointF>> outlines;
    const POINT *p = apt;
    for (int i = 0; i < polygons; ++i) {
      std::vector<PointF> pts = ToSurface(dc, p, static_cast<size_t>(counts[i]));
      p += counts[i];
      Contour corners;
      for (const PointF &q : pts) corners.push_back({static_cast<double>(RoundToLong(q.x)), static_cast<double>(RoundToLong(q.y))});
      fill.push_back(corners);
      outlines.push_back(std::move(pts));
    }
    StrokePen pen = PenOf(dc);
    Region on, off;
    for (const auto &outline : outlines) {
      if (pen.null) break;
      Region a, b;
      StrokePixels(dc, pen, outline, true, &a, &b);
      on = on.Combine(a, RGN_OR);
      off = off.Combine(b, RGN_OR);
    }
    Region area = FillPolygons(fill, dc.state.polyFillMode == WINDING, Limit(dc));
    bool ok = PaintFill(dc, area.Combine(on, RGN_DIFF).Combine(off, RGN_DIFF));
    if (!pen.null) ok = PaintStroke(dc, pen, on, off) && ok;
    return ok;
  });
}

// A rectangle-bounded shape: the logical box on the surface, and its pixel sets with a pen and
// with the null pen (which leaves out the right and bottom edges).
template <class Shape>
BOOL BoxedShape(HDC hdc, int left, int top, int right, int bottom, Shape &&shape) {
  return WithDc(hdc, [&](DcObject &dc) {
    RECT box = dc.RectToSurface(RECT{left, top, right, bottom});
    if (box.right - box.left < 1 || box.bottom - box.top < 1) return true;
    StrokePen pen = PenOf(dc);
    RECT outline = OutlineBox(box, pen);
    RECT nullBox{box.left, box.top, box.right - 1, box.bottom - 1};
    RECT limit = Limit(dc);
    RECT rows{limit.left - pen.width - 1, limit.top - pen.width - 1, limit.right + pen.width + 1, limit.bottom + pen.width + 1};
    return DrawClosedShape(dc, shape(dc, outline, rows), shape(dc, nullBox, rows));
  });
}

}  // namespace

BOOL WINAPI PolyBezier(HDC hdc, const POINT *apt, DWORD cpt) { return Bezier(hdc, apt, cpt, false); }
BOOL WINAPI PolyBezierTo(HDC hdc, const POINT *apt, DWORD cpt) { return Bezier(hdc, apt, cpt, true); }

BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  INT count = cpt;
  return Polygons(hdc, apt, &count, 1);
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT *apt, const INT *asz, int csz) {
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < csz; ++i)
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  return Polygons(hdc, apt, asz, csz);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return BoxedShape(hdc, left, top, right, bottom,
                    [](DcObject &, const RECT &box, const RECT &rows) { return Region(box).Intersect(rows); });
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return BoxedShape(hdc, left, top, right, bottom, [&](DcObject &dc, const RECT &box, const RECT &rows) {
    double scale = dc.LogicalToDeviceLength(1);
    return RoundRectRegion(box, RoundToLong(width * scale), RoundToLong(height * scale), rows);
  });
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return BoxedShape(hdc, left, top, right, bottom,
                    [](DcObject &, const RECT &box, const RECT &rows) { return EllipseRegion(box, rows); });
}

namespace {

// The pixel of a logical point, or false outside the clip region.
bool PixelAt(DcObject &dc, int x, int y, POINT *p) {
  *p = dc.ToSurface(x, y);
  return dc.surface() && dc.Clip().Contains(p->x, p->y);
}

}  // namespace

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  GdiGuard guard(GdiLock());
  POINT p;
  if (dc->printer) {
    // A printer's page is drawn later: the pixel goes as a one-pixel fill.
    p = dc->ToSurface(x, y);
    BrushSpec spec;
    spec.color = dc->ResolveColor(color);
    if (!dc->Clip().Contains(p.x, p.y) || !dc->DevicePaint(Region(RECT{p.x, p.y, p.x + 1, p.y + 1}), spec, 0xF0))
      return CLR_INVALID;
    return spec.color;
  }
  if (!PixelAt(*dc, x, y, &p)) return CLR_INVALID;
  Surface &s = *dc->surface();
  uint32_t value = winplat::gdi::ColorToPixel(s, dc->ResolveColor(color));
  winplat::gdi::WritePixel(s, p.x, p.y, value);
  return winplat::gdi::PixelToColor(s, value);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  GdiGuard guard(GdiLock());
  POINT p;
  if (!PixelAt(*dc, x, y, &p)) return CLR_INVALID;
  const Surface &s = *dc->surface();
  return winplat::gdi::PixelToColor(s, winplat::gdi::ReadPixel(s, p.x, p.y));
}
